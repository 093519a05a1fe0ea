#include "ZelkPluginTest.h"
#include "zelk-host/EditorWindow.h"
#include "zelk-host/LivePlayer.h"
#include "unit/LoopbackServer.h"

// The plug-in's own editor, opened through the real VST3 interface in a window on the display
// (Xvfb in CI) and read back from the screen: what a user of a host sees.

namespace
{
    constexpr juce::uint32 darkGridBg = 0xFF111111;
    constexpr juce::uint32 darkGridHighlightRow = 0xFF202020;

    /** The plug-in's settings file in this process's HOME, with the OpenGL setting given, and an
        update check at start-up only when a service address is given. Every instance reads it
        when it is built and when its editor opens. */
    void writeSettings (bool openGL, const juce::String& updateService = {})
    {
        const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".Zelk").getChildFile ("Zelk.");
        file.getParentDirectory().createDirectory();
        const auto check = updateService.isEmpty() ? juce::String ("  <VALUE name=\"checkForUpdates\" val=\"0\"/>\n")
                                                   : "  <VALUE name=\"checkForUpdates\" val=\"1\"/>\n"
                                                     "  <VALUE name=\"serviceBaseUrl\" val=\"" + updateService + "\"/>\n";
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"openGL\" val=\"" + juce::String (openGL ? 1 : 0) + "\"/>\n" + check
                              + "  <VALUE name=\"themeName\" val=\"Dark\"/>\n</PROPERTIES>\n");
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
    testing::AssertionResult showsPatternGrid (const juce::Image& screen, const GridGeometry& grid, const std::vector<int>& playing = {})
    {
        if (! screen.isValid())
            return testing::AssertionFailure() << "the screen cannot be read";

        const auto isPlaying = [&] (int row) { return std::find (playing.begin(), playing.end(), row) != playing.end(); };
        juce::StringArray wrong;

        const struct { std::vector<int> rows; juce::uint32 colour; } expected[] = { { { 4, 8, 12 }, darkGridHighlightRow },
                                                                                  { { 1, 5, 15 }, darkGridBg } };

        for (const auto& e : expected)
        {
            for (const auto row : e.rows)
            {
                if (isPlaying (row))
                    continue;

                const auto at = grid.inRow (row);

                if (const auto result = near (screen.getPixelAt (at.x, at.y), juce::Colour (e.colour)); ! result)
                    wrong.add ("row " + juce::String (row) + ": " + result.message());
            }
        }

        if (wrong.isEmpty())
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << wrong.joinIntoString ("; ");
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

    /** The window's pixels once accept takes them, or the last ones read at the deadline: a
        view embedded through the host is black until the plug-in has drawn it. */
    template <typename Accept>
    juce::Image captureWhen (const EditorWindow& window, Accept&& accept)
    {
        return pumpUntilRead ([&] { return window.capture(); }, accept);
    }

    /** The playing rows that the window shows once accept takes them, or the last ones seen. */
    template <typename Accept>
    std::vector<int> playingRowsWhen (const EditorWindow& window, const GridGeometry& grid, Accept&& accept)
    {
        return pumpUntilRead ([&] { return findPlayingRows (window.capture(), grid); }, accept);
    }

    /** A plain window over an area of the screen. When it goes, the window system asks the
        windows it covered to draw that area again, as when a user moves another window off an
        editor: a redraw of an embedded plug-in view that the host cannot ask for itself. */
    class Cover : public juce::Component
    {
    public:
        static constexpr juce::uint32 colour = 0xFFFF00FF;

        explicit Cover (juce::Rectangle<int> area)
        {
            setOpaque (true);
            setBounds (area);
            addToDesktop (0);
            setVisible (true);
        }

        ~Cover() override    { removeFromDesktop(); }

        void paint (juce::Graphics& g) override    { g.fillAll (juce::Colour (colour)); }
    };

    /** The window's pixels after a cover over it has shown and gone again: drawn anew by the
        plug-in, or the cover's colour where it has not drawn by the deadline. */
    juce::Image redrawnAfterCover (const EditorWindow& window, const GridGeometry& grid)
    {
        const auto inGrid = grid.inRow (5);
        const auto showsCover = [&] (const juce::Image& screen)
        {
            return screen.isValid() && screen.getPixelAt (inGrid.x, inGrid.y) == juce::Colour (Cover::colour);
        };

        {
            const Cover cover (window.getScreenBounds());
            EXPECT_TRUE (showsCover (captureWhen (window, showsCover))) << "the cover never showed";
        }

        return captureWhen (window, [&] (const juce::Image& screen) { return showsPatternGrid (screen, grid); });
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

        /** A second instance, its editor right of this one's, both showing the demo song at the
            design size. The windows close before the second instance goes. */
        struct SideBySide
        {
            std::unique_ptr<HostedPlugin> other;
            std::unique_ptr<EditorWindow> left, right;
        };

        void openSideBySide (SideBySide& two)
        {
            juce::String error;
            two.other = HostedPlugin::load (bundle(), error);
            ASSERT_NE (two.other, nullptr) << error;

            plugin().setPluginState (demoSongAtSize (730, 530));
            two.other->setPluginState (demoSongAtSize (730, 530));

            two.left = EditorWindow::open (instance(), {});
            two.right = EditorWindow::open (two.other->getInstance(), { 760, 0 });
            ASSERT_NE (two.left, nullptr);
            ASSERT_NE (two.right, nullptr);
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

        const GridGeometry grid (size.x, size.y);
        const auto screen = captureWhen (*window, [&] (const juce::Image& image) { return showsPatternGrid (image, grid); });
        EXPECT_TRUE (showsPatternGrid (screen, grid));
    }
}

TEST_P (EditorThroughTheHost, thePlayingRowMovesWhileTheHostPlays)
{
    plugin().setPluginState (demoSongAtSize (730, 530));
    const GridGeometry grid (730, 530);
    auto window = EditorWindow::open (instance(), {});
    ASSERT_NE (window, nullptr);

    // At 120 bpm a row plays for 125 ms.
    LivePlayer player (instance(), Timeline(), 512, { 60, 64, 67 });
    player.start();
    const auto first = playingRowsWhen (*window, grid, [] (const std::vector<int>& rows) { return ! rows.empty(); });
    const auto second = playingRowsWhen (*window, grid, [&] (const std::vector<int>& rows) { return ! rows.empty() && rows != first; });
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

    // Each editor shows while the player renders a block, however the scheduler shares out the
    // cores.
    for (int round = 0; round < 50; ++round)
    {
        auto window = EditorWindow::open (instance(), {});
        ASSERT_NE (window, nullptr) << "round " << round;
        const auto blocks = player.getRenderedBlocks();
        EditorWindow::pump (20);
        ASSERT_TRUE (pumpUntil ([&] { return player.getRenderedBlocks() > blocks; })) << "no block rendered in round " << round;
    }

    // Still playing, and the last editor opens as the first did.
    const auto blocks = player.getRenderedBlocks();
    auto window = EditorWindow::open (instance(), {});
    ASSERT_NE (window, nullptr);
    const GridGeometry grid (730, 530);
    const auto shows = [&] (const juce::Image& screen)
    {
        const auto playing = findPlayingRows (screen, grid);
        return ! playing.empty() && showsPatternGrid (screen, grid, playing);
    };
    const auto screen = captureWhen (*window, shows);
    const auto rendered = pumpUntilRead ([&] { return player.getRenderedBlocks(); },
                                         [&] (juce::int64 count) { return count > blocks; });
    player.stop();

    EXPECT_GT (rendered, blocks);
    const auto playing = findPlayingRows (screen, grid);
    EXPECT_FALSE (playing.empty());
    EXPECT_TRUE (showsPatternGrid (screen, grid, playing));
}

TEST_P (EditorThroughTheHost, twoInstancesShowTheirEditorsSideBySide)
{
    SideBySide two;
    ASSERT_NO_FATAL_FAILURE (openSideBySide (two));
    const GridGeometry grid (730, 530);
    const auto showsGrid = [&] (const juce::Image& screen) { return showsPatternGrid (screen, grid); };

    EXPECT_TRUE (showsPatternGrid (captureWhen (*two.left, showsGrid), grid));
    EXPECT_TRUE (showsPatternGrid (captureWhen (*two.right, showsGrid), grid));
}

// Two views share the host's one run loop (JUCE's host gives every view the same one, as hosts with
// a single loop do): closing either must leave the plug-in attached to the loop for the other,
// which keeps getting the window system's events, its posted messages and its timers. Covering
// and uncovering the view shows whether it still draws.
TEST_P (EditorThroughTheHost, closingOneOfTwoEditorsLeavesTheOtherDrawing)
{
    SideBySide two;
    ASSERT_NO_FATAL_FAILURE (openSideBySide (two));
    const GridGeometry grid (730, 530);

    // Each picture is drawn anew, over a cover's colour.
    EXPECT_TRUE (showsPatternGrid (redrawnAfterCover (*two.right, grid), grid)) << "both open";

    two.left.reset();
    EXPECT_TRUE (showsPatternGrid (redrawnAfterCover (*two.right, grid), grid)) << "the other closed";
}

//==============================================================================
// The update check at start-up, asked of a service on the loopback interface. Hosts build an
// editor that they never show, to learn whether the plug-in has one (JUCE's VST3 host does so
// in hasEditor): the check belongs to the first editor that shows.
namespace
{
    const juce::String updateReply ("<Reply Success=\"1\" Version=\"1.2.0\"><Message>Faster exports.</Message></Reply>");

    /** The prompt as it shows over an editor of the design size in the Dark theme: its title bar
        and its panel undimmed, the grid around them dimmed. */
    testing::AssertionResult showsPrompt (const juce::Image& screen)
    {
        if (! screen.isValid())
            return testing::AssertionFailure() << "the screen cannot be read";

        const auto titleBar = screen.getPixelAt (156, 116);
        const auto panel = screen.getPixelAt (158, 160);
        const auto gridRow = GridGeometry (730, 530).inRow (12);
        const auto dimmed = juce::Colour (darkGridHighlightRow).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0xCC));
        // The panel runs from the theme's lighter sunken colour at its top to the darker one.
        const auto inPanelRange = [] (juce::Colour c)
        {
            const auto within = [] (int value, int low, int high) { return value >= low - 3 && value <= high + 3; };
            return within (c.getRed(), 0x37, 0x48) && within (c.getGreen(), 0x3D, 0x4E) && within (c.getBlue(), 0x40, 0x50);
        };

        juce::StringArray wrong;

        if (const auto result = near (titleBar, juce::Colour (0xFF222323)); ! result)
            wrong.add ("title bar: " + juce::String (result.message()));

        if (! inPanelRange (panel))
            wrong.add ("panel: #" + panel.toDisplayString (false));

        if (const auto result = near (screen.getPixelAt (gridRow.x, gridRow.y), dimmed); ! result)
            wrong.add ("grid: " + juce::String (result.message()));

        if (wrong.isEmpty())
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << wrong.joinIntoString ("; ");
    }

    class EditorThroughTheHostUpdateCheck : public ZelkPluginTest
    {
    protected:
        void SetUp() override
        {
            writeSettings (false);
            ZelkPluginTest::SetUp();
            plugin().setPluginState (demoSongAtSize (730, 530));
        }

        /** Starts the service and lets the settings ask it at start-up; the editors read the
            settings file when they open. */
        void serve (LoopbackServer::Handler handler)
        {
            server = std::make_unique<LoopbackServer> (std::move (handler));
            ASSERT_TRUE (server->isListening());
            writeSettings (false, server->getBaseAddress());
        }

        /** The instance's editor as a host opens it: built once unseen to learn that there is
            one, then again in a window. */
        static std::unique_ptr<EditorWindow> openAsAHostDoes (juce::AudioPluginInstance& pluginInstance, juce::Point<int> topLeft)
        {
            EXPECT_TRUE (pluginInstance.hasEditor());
            return EditorWindow::open (pluginInstance, topLeft);
        }

        std::unique_ptr<LoopbackServer> server;
    };
}

TEST_F (EditorThroughTheHostUpdateCheck, theFirstEditorShownChecksAndShowsTheAnswer)
{
    ASSERT_NO_FATAL_FAILURE (serve (answer (200, updateReply)));

    const auto window = openAsAHostDoes (instance(), {});
    ASSERT_NE (window, nullptr);

    EXPECT_TRUE (showsPrompt (captureWhen (*window, [] (const juce::Image& screen) { return showsPrompt (screen); })));
    EXPECT_EQ (server->getRequestLines().size(), 1);
}

TEST_F (EditorThroughTheHostUpdateCheck, anotherEditorOfTheSameInstanceDoesNotCheckAgain)
{
    ASSERT_NO_FATAL_FAILURE (serve (answer (200, updateReply)));
    const auto showsAPrompt = [] (const juce::Image& screen) { return showsPrompt (screen); };
    const GridGeometry grid (730, 530);

    {
        const auto first = openAsAHostDoes (instance(), {});
        ASSERT_NE (first, nullptr);
        ASSERT_TRUE (showsPrompt (captureWhen (*first, showsAPrompt)));
    }

    const auto reopened = openAsAHostDoes (instance(), {});
    ASSERT_NE (reopened, nullptr);
    ASSERT_TRUE (showsPatternGrid (captureWhen (*reopened, [&] (const juce::Image& screen) { return showsPatternGrid (screen, grid); }), grid));

    // Another instance checks for itself. Its answer comes after any the reopened editor would
    // have asked for: that one showed long before the other instance's editor was built.
    juce::String error;
    auto other = HostedPlugin::load (bundle(), error);
    ASSERT_NE (other, nullptr) << error;
    other->setPluginState (demoSongAtSize (730, 530));
    auto otherWindow = openAsAHostDoes (other->getInstance(), { 760, 0 });
    ASSERT_NE (otherWindow, nullptr);
    EXPECT_TRUE (showsPrompt (captureWhen (*otherWindow, showsAPrompt)));
    ASSERT_TRUE (pumpPostedMessages());

    EXPECT_EQ (server->getRequestLines().size(), 2);
    EXPECT_TRUE (showsPatternGrid (reopened->capture(), grid));
}

TEST_F (EditorThroughTheHostUpdateCheck, theWindowDrawsAndClosesWhileTheServiceKeepsTheCheckWaiting)
{
    ASSERT_NO_FATAL_FAILURE (serve (neverAnswer));
    const GridGeometry grid (730, 530);

    auto window = openAsAHostDoes (instance(), {});
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (pumpUntil ([this] { return server->getRequestLines().size() == 1; }));

    // The request hangs; the message thread still runs the editor, which draws and closes.
    EXPECT_TRUE (showsPatternGrid (captureWhen (*window, [&] (const juce::Image& screen) { return showsPatternGrid (screen, grid); }), grid));
    window.reset();
}
