#include "EditorRig.h"

// The editor's own mouse gestures, worked with the mouse through the window's peer: the logo
// corner's run switch, the note slots latched by mouse and the drag of the MIDI export.

namespace
{
    /** The editor of a fresh processor, at the size given, in a window of the display. */
    struct MouseRig
    {
        explicit MouseRig (int width = 730, int height = 530)
            : editor (rig.open (width, height)),
              desktop (editor),
              mouse (desktop, editor)
        {
        }

        /** The held-note list as note numbers, -1 for an empty entry, and their latches. */
        std::vector<std::pair<int, bool>> heldNotes()
        {
            const AppSettings::SongEdit lock (rig.settings());
            std::vector<std::pair<int, bool>> notes;

            for (const auto& held : rig.settings().engine.getHeldNotes())
                notes.emplace_back (held.note, held.latched);

            return notes;
        }

        int pressedSlot()
        {
            const AppSettings::SongEdit lock (rig.settings());
            return rig.settings().engine.getNextNoteSlot();
        }

        juce::Point<int> slot (int index)
        {
            return mouse.centreOf (editor.slotValueLabels[(size_t) index]);
        }

        EditorRig rig;
        ZelkAudioProcessorEditor& editor;
        OnDesktop desktop;
        EditorMouse mouse;
    };

    /** Sends the block's MIDI through the processor, as a host does with its transport stopped. */
    void playBlock (ZelkAudioProcessor& processor, const juce::MidiMessage& message)
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        processor.processBlock (audio, midi);
    }
}

//==============================================================================
TEST (EditorMouse, aClickInTheLogoCornerSwitchesTheArpeggiatorOffAndOn)
{
    struct Case
    {
        int width, height;
        juce::Point<int> at;
        bool toggles;
    };

    const Case cases[] = {
        { 730, 530,   { 275, 100 }, true },
        { 730, 530,   { 0, 0 },     true },
        { 730, 530,   { 276, 50 },  false },
        { 730, 530,   { 100, 101 }, false },
        { 1460, 1060, { 550, 200 }, true },
        { 1460, 1060, { 275, 100 }, true },
        { 1460, 1060, { 551, 100 }, false },
        { 1460, 1060, { 300, 201 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " at " + c.at.toString());
        MouseRig m (c.width, c.height);
        ASSERT_EQ (m.editor.getHeight(), c.height);
        ASSERT_EQ (m.editor.getComponentAt (c.at), &m.editor) << "the point lies on a child";
        auto& runSwitch = m.rig.settings().runSwitch;

        m.mouse.click (c.at);
        EXPECT_EQ (runSwitch.load(), ! c.toggles);

        m.mouse.click (c.at);
        EXPECT_TRUE (runSwitch.load());
    }
}

TEST (EditorMouse, theStatusPanelCoversTheLogoCorner)
{
    MouseRig m;
    m.rig.settings().debugShowInfo = true;
    // As the refresh shows it while "debugShowInfo" is on.
    m.editor.debugInfoLabel.setVisible (true);

    m.mouse.click ({ 100, 50 });
    EXPECT_TRUE (m.rig.settings().runSwitch.load());
}

TEST (EditorMouse, aNoteIsLatchedByPressAndReleaseOnItsSlot)
{
    using Notes = std::vector<std::pair<int, bool>>;
    constexpr int outside = -1;

    struct Case
    {
        const char* name;
        bool startLatched;
        int pressOn, releaseOn;
        Notes expected;
    };

    // The held notes are 60, 62, 64 and 67, none of their keys down.
    const Case cases[] = {
        { "press and release on a held note latches it", false, 2, 2,
          { { 60, false }, { 62, false }, { 64, true }, { 67, false } } },
        { "the same on a latched note unlatches and, its key up, releases it", true, 2, 2,
          { { 60, false }, { 62, false }, { 67, false } } },
        { "release on another slot latches nothing", false, 2, 3,
          { { 60, false }, { 62, false }, { 64, false }, { 67, false } } },
        { "release outside the editor latches nothing", false, 2, outside,
          { { 60, false }, { 62, false }, { 64, false }, { 67, false } } },
        { "a slot beyond the held notes latches nothing", false, 5, 5,
          { { 60, false }, { 62, false }, { 64, false }, { 67, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MouseRig m;

        {
            const AppSettings::SongEdit lock (m.rig.settings());
            auto& engine = m.rig.settings().engine;

            for (const auto note : { 64, 60, 67, 62 })
                engine.holdNote (note, -1);

            if (c.startLatched)
                engine.setHeldNoteLatched (2, true, false);
        }

        m.mouse.press (m.slot (c.pressOn));
        EXPECT_EQ (m.pressedSlot(), c.pressOn);

        const auto releaseAt = c.releaseOn == outside ? juce::Point<int> (-40, 300) : m.slot (c.releaseOn);
        m.mouse.dragTo (releaseAt);
        m.mouse.release (releaseAt);

        EXPECT_EQ (m.heldNotes(), c.expected);
        EXPECT_EQ (m.pressedSlot(), -1);
    }
}

TEST (EditorMouse, aNotePlayedWhileTheSlotIsHeldDownGoesIntoItLatched)
{
    MouseRig m;
    auto& processor = *m.rig.processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    // With the arpeggiator off, a played note goes straight into the held notes.
    m.rig.settings().runSwitch = false;

    m.mouse.press (m.slot (1));
    playBlock (processor, juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100));
    playBlock (processor, juce::MidiMessage::noteOff (1, 72));

    EXPECT_EQ (m.pressedSlot(), -1);
    const std::vector<std::pair<int, bool>> latchedInSlot { { -1, false }, { 72, true } };
    EXPECT_EQ (m.heldNotes(), latchedInSlot);

    // The slot was taken by the note: the release toggles nothing.
    m.mouse.release (m.slot (1));
    EXPECT_EQ (m.heldNotes(), latchedInSlot);
}

//==============================================================================
TEST (EditorMouse, eachDragGestureExportsAndDragsTheFileOnce)
{
    MouseRig m;
    auto& settings = m.rig.settings();
    settings.midiExportSource = 3;

    {
        const AppSettings::SongEdit lock (settings);
        settings.engine.savedHeldNotes[0] = { 60, 64, 67 };
    }

    // The refresh enables the drag button once there is a chord.
    settings.uiSync.raise (UiSync::controlsChanged);
    m.editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
    ASSERT_TRUE (m.editor.dragButton->isEnabled());

    struct Drag
    {
        juce::StringArray files;
        const juce::Component* source;
        std::unique_ptr<juce::MidiFile> midi;
    };

    std::vector<Drag> drags;
    m.editor.dragFilesOut = [&drags] (const juce::StringArray& files, juce::Component& source)
    {
        // Read and remove the file: a second export within the gesture would bring it back.
        const juce::File file (files[0]);
        juce::FileInputStream in (file);
        auto midi = std::make_unique<juce::MidiFile>();

        if (! in.openedOk() || ! midi->readFrom (in))
            midi.reset();

        file.deleteFile();
        drags.push_back ({ files, &source, std::move (midi) });
        return true;
    };

    const auto button = m.mouse.centreOf (*m.editor.dragButton);

    for (int gesture = 1; gesture <= 2; ++gesture)
    {
        SCOPED_TRACE (gesture);
        m.mouse.press (button);

        // X11 keeps sending drag events after the system drag has returned.
        for (int step = 1; step <= 6; ++step)
            m.mouse.dragTo (button.translated (-15 * step, 10 * step));

        m.mouse.release (button.translated (-90, 60));

        ASSERT_EQ ((int) drags.size(), gesture);
        const auto& drag = drags.back();
        ASSERT_EQ (drag.files.size(), 1);
        EXPECT_TRUE (drag.files[0].endsWith ("/Zelk.mid"));
        EXPECT_EQ (drag.source, m.editor.dragButton.get());
        EXPECT_FALSE (juce::File (drag.files[0]).exists()) << "exported again after the drag started";

        ASSERT_NE (drag.midi, nullptr) << "not a MIDI file";
        EXPECT_EQ (drag.midi->getTimeFormat(), 480);
        ASSERT_EQ (drag.midi->getNumTracks(), 1);

        std::vector<int> notes;

        for (const auto* event : *drag.midi->getTrack (0))
            if (event->message.isNoteOn())
                notes.push_back (event->message.getNoteNumber());

        EXPECT_EQ (notes, (std::vector<int> { 60, 64, 67 }));
    }
}

TEST (EditorMouse, aDragFromTheDisabledButtonOrTheBackgroundExportsNothing)
{
    MouseRig m;
    int drags = 0;
    m.editor.dragFilesOut = [&drags] (const juce::StringArray&, juce::Component&) { return ++drags > 0; };

    // No chord is saved: the refresh leaves the drag button disabled.
    m.editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
    ASSERT_FALSE (m.editor.dragButton->isEnabled());

    for (const auto start : { m.mouse.centreOf (*m.editor.dragButton), juce::Point<int> (290, 300) })
    {
        m.mouse.press (start);
        m.mouse.dragTo (start.translated (-40, 40));
        m.mouse.release (start.translated (-40, 40));
    }

    EXPECT_EQ (drags, 0);
}
