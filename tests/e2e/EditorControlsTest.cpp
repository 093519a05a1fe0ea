#include "ScreenPointer.h"
#include "ZelkPluginTest.h"
#include "zelk-host/EditorWindow.h"
#include "unit/MessageLoopWaits.h"

// The editor's controls and the host parameters through the real VST3 interface: automation
// that the host plays shows in the controls, and the controls worked with the display's mouse
// reach the host's parameters. The editor is read back from the screen and the mouse moves the
// display's pointer, so these run alone (their suite name puts them among the serial tests).

namespace
{
    /** The settings file in this process's HOME: no OpenGL, no update check, the Dark theme. */
    void writeSettings()
    {
        const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".Zelk").getChildFile ("Zelk.");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"openGL\" val=\"0\"/>\n"
                              "  <VALUE name=\"checkForUpdates\" val=\"0\"/>\n"
                              "  <VALUE name=\"themeName\" val=\"Dark\"/>\n</PROPERTIES>\n");
    }

    /** A fresh song at the design size, so every control lies where the design puts it. */
    juce::MemoryBlock songAtDesignSize()
    {
        return bytesOf ("<zelk-song globalPatternSettings=\"1\" windowWidth=\"730\" windowHeight=\"530\">"
                        "<pattern steps=\"16\"/></zelk-song>");
    }

    // Places on the 730 x 530 design, in editor pixels.
    constexpr int barLeft = 120, barWidth = 170, shuffleTop = 490, gateTop = 460;
    constexpr int listLeft = 120, priorityTop = 220, notFoundTop = 295, rowHeight = 20;

    /** A point inside a bar slider's fill at the given part of its width, clear of the value's
        text in the middle. */
    juce::Point<int> inBar (int top, float part)
    {
        return { barLeft + (int) ((float) barWidth * part), top + 5 };
    }

    /** The middle of the LED of a list's row. */
    juce::Point<int> ledOf (int listTop, int row)
    {
        return { listLeft + 5, listTop + row * rowHeight + 10 };
    }

    juce::Colour pixel (const juce::Image& image, juce::Point<int> at)
    {
        return image.getPixelAt (at.x, at.y);
    }

    testing::AssertionResult same (juce::Colour a, juce::Colour b)
    {
        const auto close = [] (int x, int y) { return std::abs (x - y) <= 3; };

        if (close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue()))
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "#" << a.toDisplayString (false) << " is not #" << b.toDisplayString (false);
    }

    // Each list's lit LED moves from the first item to the chosen one.
    const struct { const char* name; int top, row; } lists[] = { { "note priority", priorityTop, 1 },
                                                                 { "not found", notFoundTop, 3 } };

    /** The editor has drawn its controls: each list's first LED lit, the others not. */
    testing::AssertionResult showsTheControls (const juce::Image& screen)
    {
        if (! screen.isValid())
            return testing::AssertionFailure() << "the screen cannot be read";

        for (const auto& list : lists)
            if (same (pixel (screen, ledOf (list.top, 0)), pixel (screen, ledOf (list.top, list.row))))
                return testing::AssertionFailure() << list.name << ": no LED lit";

        return testing::AssertionSuccess();
    }

    /** What the automation shows against the picture before it: both bars filled to a half and
        no further, and each list's chosen LED lit in place of the first. */
    testing::AssertionResult showsTheAutomation (const juce::Image& before, const juce::Image& after)
    {
        if (! after.isValid())
            return testing::AssertionFailure() << "the screen cannot be read";

        juce::StringArray wrong;

        for (const auto top : { shuffleTop, gateTop })
        {
            const juce::String bar (top == shuffleTop ? "shuffle" : "gate reduce");

            if (! same (pixel (before, inBar (top, 0.2f)), pixel (before, inBar (top, 0.85f))))
                wrong.add (bar + ": not empty before");

            if (same (pixel (after, inBar (top, 0.2f)), pixel (before, inBar (top, 0.2f))))
                wrong.add (bar + ": not filled to a half");

            if (const auto beyond = same (pixel (after, inBar (top, 0.85f)), pixel (before, inBar (top, 0.85f))); ! beyond)
                wrong.add (bar + ": filled beyond a half, " + beyond.message());
        }

        for (const auto& list : lists)
        {
            const auto lit = pixel (before, ledOf (list.top, 0));
            const auto unlit = pixel (before, ledOf (list.top, list.row));

            if (const auto chosen = same (pixel (after, ledOf (list.top, list.row)), lit); ! chosen)
                wrong.add (juce::String (list.name) + ": chosen LED " + chosen.message());

            if (const auto first = same (pixel (after, ledOf (list.top, 0)), unlit); ! first)
                wrong.add (juce::String (list.name) + ": first LED " + first.message());
        }

        if (wrong.isEmpty())
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << wrong.joinIntoString ("; ");
    }

    std::unique_ptr<juce::XmlElement> songDocument (HostedPlugin& plugin)
    {
        const auto state = plugin.getPluginState();
        return state.has_value() ? juce::parseXML (state->toString()) : nullptr;
    }

    class EditorThroughTheHostControls : public ZelkPluginTest
    {
    protected:
        void SetUp() override
        {
            writeSettings();
            ZelkPluginTest::SetUp();
            plugin().setPluginState (songAtDesignSize());
        }

        void setParameter (const char* id, float normalised)
        {
            auto* parameter = plugin().findParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (normalised);
        }

        float parameterValue (const char* id)
        {
            auto* parameter = plugin().findParameter (id);
            return parameter != nullptr ? parameter->getValue() : -1.0f;
        }

        /** The parameter's value once it lies within tolerance of the expected one, or the last
            value read: the editor's push reaches the host through the message loop. */
        float parameterValueWhen (const char* id, float expected, float tolerance = 1.0e-6f)
        {
            return pumpUntilRead ([&] { return parameterValue (id); },
                                  [&] (float value) { return std::abs (value - expected) <= tolerance; });
        }

        /** The editor's window once it shows the controls, or the last picture read. */
        static juce::Image controlsShownIn (const EditorWindow& window)
        {
            return pumpUntilRead ([&] { return window.capture(); }, showsTheControls);
        }
    };
}

TEST_F (EditorThroughTheHostControls, automationShowsInTheSlidersAndLists)
{
    auto window = EditorWindow::open (instance(), {});
    ASSERT_NE (window, nullptr);
    ASSERT_EQ (window->getEditor().getWidth(), 730);
    const auto before = controlsShownIn (*window);
    ASSERT_TRUE (showsTheControls (before));

    // The host plays automation: shuffle 50 %, gate reduce 25 %, "High to low" and "Don't play".
    auto renderer = createRenderer (Timeline(), BlockPlan::fixed (512));
    setParameter ("shuffle", 0.5f);
    setParameter ("gateAdjust", 0.625f);
    setParameter ("notePriority", 0.5f);
    setParameter ("notFound", 1.0f);
    renderer->renderNextBlock();

    const auto after = pumpUntilRead ([&] { return window->capture(); },
                                      [&] (const juce::Image& screen) { return showsTheAutomation (before, screen); });
    EXPECT_TRUE (showsTheAutomation (before, after));
}

TEST_F (EditorThroughTheHostControls, theMouseOnTheControlsMovesTheHostParameters)
{
    ScreenPointer pointer;
    ASSERT_TRUE (pointer.isAvailable()) << "the display offers no XTest extension";

    auto window = EditorWindow::open (instance(), {});
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (showsTheControls (controlsShownIn (*window)));
    const auto origin = window->getScreenBounds().getPosition();

    const auto click = [&] (juce::Point<int> at)
    {
        pointer.moveTo (origin + at);
        EditorWindow::pump (50);
        pointer.press();
        EditorWindow::pump (50);
        pointer.release();
    };

    // The shuffle bar dragged to its middle.
    pointer.moveTo (origin + inBar (shuffleTop + 5, 0.2f));
    EditorWindow::pump (50);
    pointer.press();
    EditorWindow::pump (50);

    for (const auto part : { 0.3f, 0.4f, 0.5f })
    {
        pointer.moveTo (origin + inBar (shuffleTop + 5, part));
        EditorWindow::pump (30);
    }

    pointer.release();
    EXPECT_NEAR (parameterValueWhen ("shuffle", 0.5f, 0.03f), 0.5f, 0.03f);

    // Each parameter is read before the next control is used: every change pushes them all.
    click (ledOf (priorityTop, 2) + juce::Point<int> (40, 0));   // "ORDER PRESSED"
    EXPECT_FLOAT_EQ (parameterValueWhen ("notePriority", 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (parameterValue ("moveNotesLeft"), 1.0f) << "order pressed keeps move-left on";

    click (ledOf (notFoundTop, 2) + juce::Point<int> (40, 0));   // "CYCLE PRESSED"
    EXPECT_FLOAT_EQ (parameterValueWhen ("notFound", 2.0f / 3.0f), 2.0f / 3.0f);

    click ({ 200, 170 });                                         // "HOLD MODE"
    EXPECT_FLOAT_EQ (parameterValueWhen ("holdMode", 1.0f), 1.0f);

    // The song that the host stores holds what the parameters show.
    const auto song = songDocument (plugin());
    ASSERT_NE (song, nullptr);
    const auto* pattern = song->getChildByName ("pattern");
    ASSERT_NE (pattern, nullptr);
    EXPECT_EQ (pattern->getIntAttribute ("notePriority"), 3);
    EXPECT_EQ (pattern->getIntAttribute ("noteNotFound"), 4);
    EXPECT_EQ (pattern->getIntAttribute ("shuffle"), juce::roundToInt (parameterValue ("shuffle") * 100.0f));
    EXPECT_EQ (song->getIntAttribute ("holdMode"), 1);
}
