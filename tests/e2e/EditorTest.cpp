#include "ZelkPluginTest.h"
#include "zelk-host/EditorWindow.h"
#include "zelk-host/LivePlayer.h"

// The plug-in's own editor, opened through the real VST3 interface in a window on the display
// (Xvfb in CI) and read back from the screen: what a user of a host sees.

namespace
{
    constexpr juce::uint32 darkGridBg = 0xFF111111;
    constexpr juce::uint32 darkGridHighlightRow = 0xFF202020;

    /** The plug-in's settings file in this process's HOME, with the OpenGL setting given and no
        update check. Every instance reads it when it is built and when its editor opens. */
    void writeSettings (bool openGL)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".Zelk").getChildFile ("Zelk.");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"openGL\" val=\"" + juce::String (openGL ? 1 : 0) + "\"/>\n"
                              "  <VALUE name=\"checkForUpdates\" val=\"0\"/>\n"
                              "  <VALUE name=\"themeName\" val=\"Dark\"/>\n</PROPERTIES>\n");
    }

    /** The demo song with the editor's size stored in it. */
    juce::MemoryBlock demoSongAtSize (int width, int height)
    {
        auto song = juce::parseXML (juce::File (ZELK_DEMO_SONG));
        song->setAttribute ("windowWidth", width);
        song->setAttribute ("windowHeight", height);
        return bytesOf (song->toString());
    }

    /** Where the editor of a given size draws the pattern grid's rows: the page on the scaled
        design below the tab bar, the rows of height / 17 ending at its bottom. */
    struct GridGeometry
    {
        GridGeometry (int width, int height)
        {
            const auto sx = (float) width / 730.0f;
            const auto sy = (float) height / 530.0f;
            const auto tabsY = (int) (sy * 5.0f + (float) (int) (sy * 160.0f));
            const auto pageHeight = (int) (sy * 345.0f) - 30;
            rowHeight = pageHeight / 17;
            firstRowTop = tabsY + 30 + pageHeight - 16 * rowHeight;
            const auto rowNumbers = (int) (sx * 20.0f);
            const auto dataColumns = sx >= 1.6f ? 12 : 8;
            const auto columnWidth = ((int) (sx * 400.0f) - rowNumbers) / dataColumns;
            // Inside the second note column, clear of its grid line and of its centred text.
            sampleX = (int) (sx * 310.0f) + rowNumbers + columnWidth + 4;
        }

        juce::Point<int> inRow (int row) const
        {
            return { sampleX, firstRowTop + row * rowHeight + rowHeight / 2 };
        }

        int rowHeight = 0, firstRowTop = 0, sampleX = 0;
    };

    testing::AssertionResult near (juce::Colour actual, juce::Colour expected)
    {
        const auto close = [] (int a, int b) { return std::abs (a - b) <= 3; };

        if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
            && close (actual.getBlue(), expected.getBlue()))
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "#" << actual.toDisplayString (false) << " is not #"
                                           << expected.toDisplayString (false);
    }

    /** The grid as the Dark theme draws it: every fourth row marked, the others plain, but for
        the rows that are playing. */
    void expectPatternGrid (const juce::Image& screen, const GridGeometry& grid, const std::vector<int>& playing = {})
    {
        ASSERT_TRUE (screen.isValid());
        const auto isPlaying = [&] (int row) { return std::find (playing.begin(), playing.end(), row) != playing.end(); };

        for (const auto row : { 4, 8, 12 })
        {
            const auto at = grid.inRow (row);

            if (isPlaying (row))
                continue;

            EXPECT_TRUE (near (screen.getPixelAt (at.x, at.y), juce::Colour (darkGridHighlightRow))) << "row " << row;
        }

        for (const auto row : { 1, 5, 15 })
        {
            const auto at = grid.inRow (row);

            if (isPlaying (row))
                continue;

            EXPECT_TRUE (near (screen.getPixelAt (at.x, at.y), juce::Colour (darkGridBg))) << "row " << row;
        }
    }

    /** The rows drawn in the playing row's colour, which in the Dark theme is far lighter than
        any other row's. */
    std::vector<int> findPlayingRows (const juce::Image& screen, const GridGeometry& grid)
    {
        std::vector<int> rows;

        for (int row = 0; row < 16; ++row)
        {
            const auto at = grid.inRow (row);

            if (screen.getPixelAt (at.x, at.y).getBrightness() > 0.45f)
                rows.push_back (row);
        }

        return rows;
    }

    class EditorThroughTheHost : public ZelkPluginTest,
                                 public testing::WithParamInterface<bool>
    {
    protected:
        void SetUp() override
        {
            writeSettings (GetParam());
            ZelkPluginTest::SetUp();
        }
    };

    INSTANTIATE_TEST_SUITE_P (OpenGL, EditorThroughTheHost, testing::Values (false, true),
                              [] (const auto& testCase) { return std::string (testCase.param ? "on" : "off"); });
}

//==============================================================================
TEST_P (EditorThroughTheHost, opensAtTheStoredSizeAndShowsThePatternGrid)
{
    for (const auto size : { juce::Point<int> (1000, 600), juce::Point<int> (730, 530), juce::Point<int> (1460, 530) })
    {
        SCOPED_TRACE (juce::String (size.x) + " x " + juce::String (size.y));
        plugin().setPluginState (demoSongAtSize (size.x, size.y));

        auto window = EditorWindow::open (instance(), {});
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getEditor().getWidth(), size.x);
        EXPECT_EQ (window->getEditor().getHeight(), size.y);

        EditorWindow::pump (300);
        expectPatternGrid (window->capture(), GridGeometry (size.x, size.y));
    }
}

TEST_P (EditorThroughTheHost, thePlayingRowMovesWhileTheHostPlays)
{
    plugin().setPluginState (demoSongAtSize (730, 530));
    const GridGeometry grid (730, 530);
    auto window = EditorWindow::open (instance(), {});
    ASSERT_NE (window, nullptr);

    // At 120 bpm a row plays for 125 ms; the two pictures lie 300 ms apart.
    LivePlayer player (instance(), Timeline(), 512, { 60, 64, 67 });
    player.start();
    EditorWindow::pump (700);
    const auto first = findPlayingRows (window->capture(), grid);
    EditorWindow::pump (300);
    const auto second = findPlayingRows (window->capture(), grid);
    player.stop();

    // A row lights when its step starts and goes dark at the next one.
    EXPECT_FALSE (first.empty());
    EXPECT_FALSE (second.empty());
    EXPECT_LE (first.size(), 2u);
    EXPECT_NE (first, second);
}

TEST_P (EditorThroughTheHost, closesAndReopensFiftyTimesWhileAnotherThreadPlays)
{
    plugin().setPluginState (demoSongAtSize (730, 530));
    LivePlayer player (instance(), Timeline(), 512, { 60, 64, 67 });
    player.start();

    for (int round = 0; round < 50; ++round)
    {
        auto window = EditorWindow::open (instance(), {});
        ASSERT_NE (window, nullptr) << "round " << round;
        EditorWindow::pump (20);
    }

    // Still playing, and the last editor opens as the first did.
    const auto blocks = player.getRenderedBlocks();
    auto window = EditorWindow::open (instance(), {});
    EditorWindow::pump (300);
    const auto screen = window->capture();
    player.stop();

    EXPECT_GT (player.getRenderedBlocks(), blocks);
    const GridGeometry grid (730, 530);
    ASSERT_TRUE (screen.isValid());
    const auto playing = findPlayingRows (screen, grid);
    EXPECT_FALSE (playing.empty());
    expectPatternGrid (screen, grid, playing);
}

TEST_P (EditorThroughTheHost, twoInstancesShowTheirEditorsSideBySide)
{
    juce::String error;
    auto other = HostedPlugin::load (bundle(), error);
    ASSERT_NE (other, nullptr) << error;

    plugin().setPluginState (demoSongAtSize (730, 530));
    other->setPluginState (demoSongAtSize (730, 530));
    const GridGeometry grid (730, 530);

    auto left = EditorWindow::open (instance(), {});
    auto right = EditorWindow::open (other->getInstance(), { 760, 0 });
    ASSERT_NE (left, nullptr);
    ASSERT_NE (right, nullptr);
    EditorWindow::pump (300);

    expectPatternGrid (left->capture(), grid);
    expectPatternGrid (right->capture(), grid);

    // Closing one leaves the other drawing with its own look.
    left.reset();
    right->getEditor().repaint();
    EditorWindow::pump (200);
    expectPatternGrid (right->capture(), grid);
}
