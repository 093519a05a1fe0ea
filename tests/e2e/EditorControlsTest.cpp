#include "ScreenPointer.h"
#include "ZelkPluginTest.h"
#include "zelk-host/EditorWindow.h"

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
    };
}

TEST_F (EditorThroughTheHostControls, automationShowsInTheSlidersAndLists)
{
    auto window = EditorWindow::open (instance(), {});
    ASSERT_NE (window, nullptr);
    ASSERT_EQ (window->getEditor().getWidth(), 730);
    EditorWindow::pump (300);
    const auto before = window->capture();
    ASSERT_TRUE (before.isValid());

    // The host plays automation: shuffle 50 %, gate reduce 25 %, "High to low" and "Don't play".
    auto renderer = createRenderer (Timeline(), BlockPlan::fixed (512));
    setParameter ("shuffle", 0.5f);
    setParameter ("gateAdjust", 0.625f);
    setParameter ("notePriority", 0.5f);
    setParameter ("notFound", 1.0f);
    renderer->renderNextBlock();
    EditorWindow::pump (300);
    const auto after = window->capture();
    ASSERT_TRUE (after.isValid());

    for (const auto top : { shuffleTop, gateTop })
    {
        SCOPED_TRACE (top == shuffleTop ? "shuffle" : "gate reduce");
        EXPECT_TRUE (same (pixel (before, inBar (top, 0.2f)), pixel (before, inBar (top, 0.85f)))) << "empty bar";
        EXPECT_FALSE (same (pixel (after, inBar (top, 0.2f)), pixel (before, inBar (top, 0.2f)))) << "filled to a half";
        EXPECT_TRUE (same (pixel (after, inBar (top, 0.85f)), pixel (before, inBar (top, 0.85f)))) << "not beyond";
    }

    // Each list's lit LED moves from the first item to the chosen one.
    const struct { const char* name; int top, row; } lists[] = { { "note priority", priorityTop, 1 },
                                                                 { "not found", notFoundTop, 3 } };

    for (const auto& list : lists)
    {
        SCOPED_TRACE (list.name);
        const auto lit = pixel (before, ledOf (list.top, 0));
        const auto unlit = pixel (before, ledOf (list.top, list.row));
        ASSERT_FALSE (same (lit, unlit));
        EXPECT_TRUE (same (pixel (after, ledOf (list.top, list.row)), lit));
        EXPECT_TRUE (same (pixel (after, ledOf (list.top, 0)), unlit));
    }
}

TEST_F (EditorThroughTheHostControls, theMouseOnTheControlsMovesTheHostParameters)
{
    ScreenPointer pointer;
    ASSERT_TRUE (pointer.isAvailable()) << "the display offers no XTest extension";

    auto window = EditorWindow::open (instance(), {});
    ASSERT_NE (window, nullptr);
    EditorWindow::pump (300);
    const auto origin = window->getScreenBounds().getPosition();

    const auto click = [&] (juce::Point<int> at)
    {
        pointer.moveTo (origin + at);
        EditorWindow::pump (50);
        pointer.press();
        EditorWindow::pump (50);
        pointer.release();
        EditorWindow::pump (100);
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
    EditorWindow::pump (100);
    EXPECT_NEAR (parameterValue ("shuffle"), 0.5f, 0.03f);

    // Each parameter is read before the next control is used: every change pushes them all.
    click (ledOf (priorityTop, 2) + juce::Point<int> (40, 0));   // "ORDER PRESSED"
    EXPECT_FLOAT_EQ (parameterValue ("notePriority"), 1.0f);
    EXPECT_FLOAT_EQ (parameterValue ("moveNotesLeft"), 1.0f) << "order pressed keeps move-left on";

    click (ledOf (notFoundTop, 2) + juce::Point<int> (40, 0));   // "CYCLE PRESSED"
    EXPECT_FLOAT_EQ (parameterValue ("notFound"), 2.0f / 3.0f);

    click ({ 200, 170 });                                         // "HOLD MODE"
    EXPECT_FLOAT_EQ (parameterValue ("holdMode"), 1.0f);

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
