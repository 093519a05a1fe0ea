/*
 * Runs a scripted live session. A LivePlayer renders a held chord on its own thread while the
 * message thread opens the editor, sends clicks and keys through DesktopInput, resizes, saves and
 * restores state, and closes the editor. Every action goes through Steps, which times it, pumps
 * the message loop for 300 ms and prints one line. The player starts just after the window opens
 * and stops only after the editor has closed, so every step happens while audio is being rendered.
 */
#include "LiveSession.h"
#include "DesktopInput.h"
#include "EditorWindow.h"
#include "LivePlayer.h"
#include "Vst3StateCodec.h"
#include <stdexcept>

namespace
{
    constexpr int blockSize = 512;
    // Each step is followed by this much message-loop time, so the timers, repaints and window
    // events it caused run before the next step.
    constexpr int settleMilliseconds = 300;
    // The editor's design size, in which the places clicked are given.
    constexpr float designWidth = 730.0f, designHeight = 530.0f;

    /** The current pattern that a saved state names: the song document's root carries it among
        its first attributes, so a large document need not be parsed. */
    juce::String currentPatternIn (const juce::MemoryBlock& hostState)
    {
        // Only the first 4096 bytes are decoded. A state the codec cannot unwrap prints "unknown",
        // and a root without the attribute gives an empty name.
        const auto state = Vst3StateCodec::unwrapPluginState (hostState);

        if (! state.has_value())
            return "unknown";

        const auto head = juce::String::fromUTF8 (static_cast<const char*> (state->getData()),
                                                  (int) juce::jmin ((size_t) 4096, state->getSize()));
        return head.fromFirstOccurrenceOf ("currentPattern=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    }

    class Steps
    {
    public:
        explicit Steps (const std::function<void (const juce::String&)>& printer) : print (printer) {}

        /** Does one step, lets the message loop run, and prints when the step began, in seconds of
            the system's monotonic clock (on which a preloaded probe reports its longest holds),
            and how long the step itself took. */
        void operator() (const juce::String& name, const std::function<void()>& action)
        {
            const auto started = juce::Time::getMillisecondCounterHiRes();
            action();
            const auto took = juce::Time::getMillisecondCounterHiRes() - started;
            EditorWindow::pump (settleMilliseconds);
            print (name.paddedRight (' ', 40) + juce::String (started / 1000.0, 3).paddedLeft (' ', 12)
                   + juce::String (took, 1).paddedLeft (' ', 10) + " ms");
        }

    private:
        std::function<void (const juce::String&)> print;
    };

    /** A point of the editor, given at its design size, on the screen. */
    juce::Point<int> onScreen (const EditorWindow& window, float x, float y)
    {
        const auto bounds = window.getScreenBounds();
        // Points scale by the window's current size over the design size, so a click keeps its
        // place after a resize. At 1168 pixels wide, x 402 lands 402 * 1168 / 730 = 643 pixels
        // from the left edge.
        return bounds.getTopLeft() + juce::Point<int> ((int) (x * (float) bounds.getWidth() / designWidth),
                                                       (int) (y * (float) bounds.getHeight() / designHeight));
    }

    void workTheEditor (EditorWindow& window, Steps& step, const std::function<void (const juce::String&)>& print)
    {
        // Without input, the session still runs its idle, resize, save and restore steps; only the
        // clicks and keys are skipped.
        auto input = DesktopInput::open();

        if (input == nullptr)
        {
            print ("No XTest on this display: the session sends no keys or clicks");
            return;
        }

        // Keys go to the focused window, so the innermost window inside the editor's native window
        // is focused before anything is typed.
        input->focusInnermostWindowOf (window.getNativeHandle());
        step ("click on a note cell of row 5", [&] { input->click (onScreen (window, 402.0f, 303.0f)); });

        const struct { const char* name; const char* key; bool ctrl; } keys[] = {
            { "Ctrl+Down (next pattern)",     "Down",   true },
            { "Ctrl+Down (next pattern)",     "Down",   true },
            { "Ctrl+Up (previous pattern)",   "Up",     true },
            { "F10 (chain toggle)",           "F10",    false },
            { "F10 (chain toggle)",           "F10",    false },
            { "Ctrl+Insert (new pattern)",    "Insert", true },
            { "5 in the note cell",           "5",      false },
            { "Ctrl+Z (undo)",                "z",      true },
            { "Ctrl+Y (redo)",                "y",      true },
            { "Ctrl+Up (previous pattern)",   "Up",     true },
        };

        // Keys are sent in the array's order, each as its own timed step, so a repeated entry is a
        // second press with its own printed line.
        for (const auto& key : keys)
            step (key.name, [&] { input->typeKey (key.key, key.ctrl); });

        step ("click on the ASSIGN tab", [&] { input->click (onScreen (window, 405.0f, 170.0f)); });
        // The action itself pumps the loop, so this step's printed time is the 500 ms pump rather
        // than a click.
        step ("idle on the ASSIGN page", [] { EditorWindow::pump (500); });
        step ("click on the PATTERN tab", [&] { input->click (onScreen (window, 328.0f, 170.0f)); });
    }
}

void LiveSession::run (HostedPlugin& plugin, const Options& options, const std::function<void (const juce::String&)>& print)
{
    auto& instance = plugin.getInstance();
    Timeline timeline;
    timeline.bpm = options.bpm;
    // The player prepares the plug-in in its constructor, before the editor exists, and holds the
    // C major chord from its first block.
    LivePlayer player (instance, timeline, blockSize, options.notes);
    auto window = EditorWindow::open (instance, {});

    // Throwing here leaves the player unstarted, and its destructor still stops it and releases
    // the plug-in.
    if (window == nullptr)
        throw std::runtime_error ("the plug-in has no editor");

    player.start();
    Steps step (print);
    // An idleSeconds of 2.0 gives a 2000 ms pump, and the cast drops any fraction of a
    // millisecond.
    const auto idle = [&] { EditorWindow::pump ((int) (options.idleSeconds * 1000.0)); };

    print ("step                                              at    message thread");
    step ("idle with the editor open", idle);
    workTheEditor (*window, step, print);
    step ("resize the editor to 1168 x 600", [&] { window->resize (1168, 600); });
    step ("resize the editor to 730 x 530", [&] { window->resize (730, 530); });

    // Each save replaces the one before, so the restore below reloads the state taken by the last
    // save.
    juce::MemoryBlock saved;

    for (int i = 0; i < options.saves; ++i)
    {
        // The block is emptied before each save, so the size printed below belongs to that save
        // alone.
        step ("save the state (getStateInformation)", [&] { saved.reset(); instance.getStateInformation (saved); });
        print ("  " + juce::String ((juce::int64) saved.getSize()) + " bytes, current pattern " + currentPatternIn (saved));
    }

    step ("restore the state (setStateInformation)", [&] { instance.setStateInformation (saved.getData(), (int) saved.getSize()); });
    step ("idle with the editor open", idle);
    // Destroying the window closes the editor while the audio thread is still playing; the player
    // is stopped only afterwards.
    step ("close the editor", [&] { window.reset(); });
    player.stop();
    print ("The audio thread played " + juce::String (player.getRenderedBlocks()) + " blocks of " + juce::String (blockSize) + " samples");
}
