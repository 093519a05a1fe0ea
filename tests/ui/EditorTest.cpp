#include "EditorRig.h"

// The editor window of a real processor: its size rules, its layout on the scaled design, its
// pages, the display of the playing row and its keyboard focus.

namespace
{
    /** A design rectangle scaled as the editor scales its children. */
    juce::Rectangle<int> scaled (float sx, float sy, float x, float y, float w, float h)
    {
        return { (int) (sx * x), (int) (sy * y), (int) (sx * w), (int) (sy * h) };
    }
}

//==============================================================================
TEST (EditorSize, initialSize)
{
    struct Case
    {
        const char* name;
        juce::Point<int> song, settings, expected;
    };

    const Case cases[] = {
        { "nothing stored anywhere",            { 0, 0 },       { -1, -1 },     { 1200, 800 } },
        { "the song's size first",              { 1000, 600 },  { 900, 700 },   { 1000, 600 } },
        { "a song of 0 x 0 gives the settings", { 0, 0 },       { 900, 700 },   { 900, 700 } },
        { "a song side of 0 is ignored",        { 1000, 0 },    { 900, 700 },   { 900, 700 } },
        { "a negative song side is ignored",    { 1000, -5 },   { 900, 700 },   { 900, 700 } },
        { "settings of -1 x -1 give the default", { 0, 0 },     { -1, -1 },     { 1200, 800 } },
        { "a settings side of 0 is ignored",    { 0, 0 },       { 900, 0 },     { 1200, 800 } },
        { "a small stored size is kept here",   { 500, 300 },   { -1, -1 },     { 500, 300 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ZelkAudioProcessorEditor::chooseInitialSize (c.song, c.settings), c.expected) << c.name;
}

TEST (EditorSize, maximumSize)
{
    using Area = std::optional<juce::Rectangle<int>>;

    struct Case
    {
        const char* name;
        Area userArea;
        juce::Point<int> expected;
    };

    const Case cases[] = {
        { "the main display's user area",    juce::Rectangle<int> (0, 30, 1920, 1050), { 1920, 1050 } },
        { "a small screen",                  juce::Rectangle<int> (0, 0, 1024, 600),   { 1024, 600 } },
        { "never below the design size",     juce::Rectangle<int> (0, 0, 640, 480),    { 730, 530 } },
        { "no main display",                 std::nullopt,                             { 16384, 16384 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ZelkAudioProcessorEditor::chooseMaximumSize (c.userArea), c.expected) << c.name;
}

TEST (EditorSize, opensAtTheStoredSizeWithinTheLimits)
{
    struct Case
    {
        const char* name;
        int songWidth, songHeight, settingsWidth, settingsHeight;
        juce::Point<int> expected;
    };

    // The screen of the test display is 1920 x 1080.
    const Case cases[] = {
        { "the song's size",                  1000, 600, -1, -1,   { 1000, 600 } },
        { "the settings' size",               0, 0, 900, 640,      { 900, 640 } },
        { "the default",                      0, 0, -1, -1,        { 1200, 800 } },
        { "a small size opens at the design", 500, 300, -1, -1,    { 730, 530 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig rig (false, [&] (AppSettings& file) { file.setWindowSize (c.settingsWidth, c.settingsHeight); });

        {
            const AppSettings::ModelLock lock (rig.settings());
            rig.settings().song.windowWidth = c.songWidth;
            rig.settings().song.windowHeight = c.songHeight;
        }

        auto& editor = rig.open();
        EXPECT_EQ (juce::Point<int> (editor.getWidth(), editor.getHeight()), c.expected);
        EXPECT_EQ (rig.settings().song.windowWidth, editor.getWidth());
        EXPECT_EQ (rig.settings().lookAndFeel.editorHeight, editor.getHeight());
    }
}

//==============================================================================
TEST (EditorLayout, childrenOnTheScaledDesign)
{
    struct Place
    {
        const char* name;
        std::function<juce::Component& (ZelkAudioProcessorEditor&)> child;
        float x, y, w, h;
    };

    using E = ZelkAudioProcessorEditor;
    const Place places[] = {
        { "bpmLabel",              [] (E& e) -> juce::Component& { return e.bpmLabel; },                120, 120, 50, 20 },
        { "bpmCaption",            [] (E& e) -> juce::Component& { return e.bpmCaption; },              15, 120, 80, 20 },
        { "speedMenuButton",       [] (E& e) -> juce::Component& { return *e.speedMenuButton; },        172, 120, 30, 20 },
        { "holdModeToggle",        [] (E& e) -> juce::Component& { return e.holdModeToggle; },          120, 160, 160, 20 },
        { "holdOptionsCaption",    [] (E& e) -> juce::Component& { return e.holdOptionsCaption; },      15, 160, 80, 20 },
        { "moveNotesLeftToggle",   [] (E& e) -> juce::Component& { return e.moveNotesLeftToggle; },     120, 185, 160, 20 },
        { "moveNotesLeftCaption",  [] (E& e) -> juce::Component& { return e.moveNotesLeftCaption; },    15, 185, 80, 20 },
        { "notePriorityList",      [] (E& e) -> juce::Component& { return e.notePriorityList; },        120, 220, 160, 60 },
        { "notePriorityCaption",   [] (E& e) -> juce::Component& { return e.notePriorityCaption; },     15, 220, 80, 20 },
        { "notFoundList",          [] (E& e) -> juce::Component& { return e.notFoundList; },            120, 295, 160, 80 },
        { "notFoundCaption",       [] (E& e) -> juce::Component& { return e.notFoundCaption; },         15, 295, 80, 20 },
        { "stepsSlider",           [] (E& e) -> juce::Component& { return e.stepsSlider; },             120, 390, 100, 20 },
        { "stepsCaption",          [] (E& e) -> juce::Component& { return e.stepsCaption; },            15, 390, 80, 20 },
        { "ccSlider",              [] (E& e) -> juce::Component& { return e.ccSlider; },                120, 420, 100, 20 },
        { "ccCaption",             [] (E& e) -> juce::Component& { return e.ccCaption; },               15, 420, 80, 20 },
        { "usedCcsButton",         [] (E& e) -> juce::Component& { return *e.usedCcsButton; },          220, 420, 30, 20 },
        { "gateReduceSlider",      [] (E& e) -> juce::Component& { return e.gateReduceSlider; },        120, 460, 170, 20 },
        { "gateReduceCaption",     [] (E& e) -> juce::Component& { return e.gateReduceCaption; },       15, 460, 80, 20 },
        { "shuffleSlider",         [] (E& e) -> juce::Component& { return e.shuffleSlider; },           120, 490, 170, 20 },
        { "shuffleCaption",        [] (E& e) -> juce::Component& { return e.shuffleCaption; },          15, 490, 80, 20 },
        { "patternBox",            [] (E& e) -> juce::Component& { return e.patternBox; },              375, 15, 245, 20 },
        { "patternCaption",        [] (E& e) -> juce::Component& { return e.patternCaption; },          310, 15, 60, 20 },
        { "patternMenuButton",     [] (E& e) -> juce::Component& { return *e.patternMenuButton; },      685, 15, 30, 20 },
        { "chainButton",           [] (E& e) -> juce::Component& { return *e.chainButton; },            620, 15, 20, 20 },
        { "previousPatternButton", [] (E& e) -> juce::Component& { return *e.previousPatternButton; },  640, 15, 20, 20 },
        { "nextPatternButton",     [] (E& e) -> juce::Component& { return *e.nextPatternButton; },      660, 15, 20, 20 },
        { "settingsButton",        [] (E& e) -> juce::Component& { return *e.settingsButton; },         305, 50, 80, 30 },
        { "notesPressedLabel",     [] (E& e) -> juce::Component& { return e.notesPressedLabel; },       310, 52, 400, 30 },
        { "slot 1 number",         [] (E& e) -> juce::Component& { return e.slotNumberLabels[0]; },     311, 90, 48, 26 },
        { "slot 8 number",         [] (E& e) -> juce::Component& { return e.slotNumberLabels[7]; },     661, 90, 48, 26 },
        { "slot 1 value",          [] (E& e) -> juce::Component& { return e.slotValueLabels[0]; },      311, 120, 48, 20 },
        { "slot 8 value",          [] (E& e) -> juce::Component& { return e.slotValueLabels[7]; },      661, 120, 48, 20 },
        { "debugRunToggle",        [] (E& e) -> juce::Component& { return e.debugRunToggle; },          280, 10, 30, 20 },
    };

    for (const auto size : { juce::Point<int> (730, 530), juce::Point<int> (1167, 530), juce::Point<int> (1168, 530),
                             juce::Point<int> (1460, 530), juce::Point<int> (1200, 800) })
    {
        SCOPED_TRACE (juce::String (size.x) + " x " + juce::String (size.y));
        EditorRig rig;
        auto& editor = rig.open();
        editor.setSize (size.x, size.y);

        ASSERT_EQ (editor.getWidth(), size.x);
        ASSERT_EQ (editor.getHeight(), size.y);
        const auto sx = (float) size.x / 730.0f;
        const auto sy = (float) size.y / 530.0f;

        for (const auto& p : places)
            EXPECT_EQ (p.child (editor).getBounds(), scaled (sx, sy, p.x, p.y, p.w, p.h)) << p.name;

        const auto tabsY = (int) (sy * 5.0f + (float) (int) (sy * 160.0f));
        EXPECT_EQ (editor.tabs.getBounds(), juce::Rectangle<int> ((int) (sx * 310.0f), tabsY, (int) (sx * 400.0f), (int) (sy * 345.0f)));
        EXPECT_EQ (editor.holdButton->getBounds(),
                   juce::Rectangle<int> ((int) (sx * 635.0f + 1.0f), (int) (sy * 50.0f), (int) (sx * 80.0f), (int) (sy * 30.0f)));

        // The export buttons on the tab bar end no lower than it.
        const auto p = (int) ((float) tabsY - 2.0f * sy);
        const auto t = (float) p + 20.0f * sy > (float) (tabsY + 30) ? p - (int) ((float) p + 20.0f * sy - (float) (tabsY + 30)) : p;
        EXPECT_EQ (editor.exportMenuButton->getBounds(),
                   juce::Rectangle<int> ((int) (sx * 655.0f + 1.0f), t, (int) (sx * 30.0f), (int) (sy * 20.0f)));
        EXPECT_EQ (editor.dragButton->getBounds(),
                   juce::Rectangle<int> ((int) (sx * 685.0f + 1.0f), t, (int) (sx * 30.0f), (int) (sy * 20.0f)));
        EXPECT_LE (editor.dragButton->getBottom(), tabsY + 30);

        EXPECT_EQ (editor.prompt.getBounds(), editor.getLocalBounds());
        EXPECT_EQ (editor.debugInfoLabel.getBounds(), juce::Rectangle<int> (10, 0, (int) (sx * 300.0f), (int) (sy * 160.0f)));
        EXPECT_EQ (rig.settings().wideGridLayout, sx >= 1.6f);
    }
}

TEST (EditorLayout, aWindowTallerThanTheDesignIsCutDownToIt)
{
    EditorRig rig;
    auto& editor = rig.open();

    editor.setSize (730, 800);
    EXPECT_EQ (editor.getHeight(), 530);

    editor.setSize (1460, 530);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1460, 530));
    EXPECT_EQ (editor.tabs.getWidth(), 800);
    EXPECT_EQ (rig.settings().song.windowWidth, 1460);
    EXPECT_EQ (rig.settings().song.windowHeight, 530);
}

//==============================================================================
TEST (Editor, opensOnThePatternPageWithTheGridAndNeverDeletesItsPages)
{
    EditorRig rig;
    rig.settings().currentTab = 1;

    for (int round = 0; round < 2; ++round)
    {
        auto& editor = rig.open();
        ASSERT_EQ (editor.tabs.getNumTabs(), 2);
        EXPECT_EQ (editor.tabs.getTabNames(), juce::StringArray ({ "PATTERN", "ASSIGN" }));
        EXPECT_EQ (editor.tabs.getCurrentTabIndex(), 0);
        EXPECT_EQ (editor.tabs.getTabContentComponent (0), &editor.patternComponent);
        EXPECT_EQ (editor.tabs.getTabContentComponent (1), &editor.assignComponent);
        EXPECT_TRUE (editor.patternComponent.isVisible());
        EXPECT_FALSE (editor.assignComponent.isVisible());

        editor.tabs.setCurrentTabIndex (1);
        EXPECT_EQ (rig.settings().currentTab, 1);
        rig.editor.reset();
    }
}

TEST (Editor, onlyTheGridTakesTheKeyboardFocus)
{
    EditorRig rig;
    auto& editor = rig.open();

    EXPECT_TRUE (editor.patternComponent.table.getWantsKeyboardFocus());

    const juce::Component* others[] = { &editor.patternComponent, &editor.stepsSlider, &editor.holdModeToggle,
                                        &editor.patternBox, &editor.notePriorityList };

    for (const auto* component : others)
        EXPECT_FALSE (component->getWantsKeyboardFocus()) << component->getName();
}

TEST (Editor, thePlayingRowMovesAsTheStepEventsFallDue)
{
    EditorRig rig;
    auto& editor = rig.open();
    editor.setSize (730, 530);
    OnDesktop desktop (editor);
    auto& sync = rig.settings().uiSync;

    editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
    ASSERT_TRUE (sync.displayShowing.load());

    for (const auto row : { 2, 3, -1 })
    {
        SCOPED_TRACE (row);
        sync.postEvent ({ UiNoteEvent::stepStart, 0.0, row });
        editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);

        EXPECT_EQ (sync.playingStep.load(), row);
        EXPECT_EQ (sync.getNumEvents(), 0);

        const auto image = editor.patternComponent.createComponentSnapshot (editor.patternComponent.getLocalBounds());
        auto& table = editor.patternComponent.table;
        const auto cell = table.getCellPosition (3, 2, true).translated (0, table.getY());
        const auto expected = row == 2 ? rig.settings().lookAndFeel.gridPlayingRow : rig.settings().lookAndFeel.gridBg;
        EXPECT_TRUE (colourNear (image.getPixelAt (cell.getX() + 4, cell.getCentreY()), expected));
    }
}

TEST (Editor, raisesTheDisplayFlagOnlyWhileItShows)
{
    EditorRig rig;
    auto& sync = rig.settings().uiSync;

    {
        auto& editor = rig.open();
        editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
        EXPECT_FALSE (sync.displayShowing.load());

        OnDesktop desktop (editor);
        editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
        EXPECT_TRUE (sync.displayShowing.load());

        editor.setVisible (false);
        editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
        EXPECT_FALSE (sync.displayShowing.load());

        editor.setVisible (true);
        editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
        EXPECT_TRUE (sync.displayShowing.load());
    }

    rig.editor.reset();
    EXPECT_FALSE (sync.displayShowing.load());
}

TEST (Editor, theRefreshShowsTheModelInTheControls)
{
    EditorRig rig;
    rig.settings().loadDemoSong();
    auto& editor = rig.open();
    OnDesktop desktop (editor);
    editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);

    juce::String name;
    int steps = 0, priority = 0;

    {
        const AppSettings::ModelLock lock (rig.settings());
        const auto* pattern = rig.settings().engine.getCurrentPattern();
        name = pattern->getDisplayName();
        steps = pattern->steps;
        priority = pattern->getNotePriority();
    }

    EXPECT_EQ (editor.patternBox.getText(), name);
    EXPECT_EQ ((int) editor.stepsSlider.getValue(), steps);
    EXPECT_EQ (editor.notePrioritySource->getSelectedId(), priority);
    EXPECT_EQ (editor.bpmLabel.getText(), juce::String (rig.settings().song.bpm.load(), 2));

    // A change nobody flagged reaches the controls at the next tick.
    {
        const AppSettings::ModelLock lock (rig.settings());
        rig.settings().engine.getCurrentPattern()->steps = steps == 5 ? 6 : 5;
    }

    editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
    EXPECT_EQ ((int) editor.stepsSlider.getValue(), steps == 5 ? 6 : 5);
}

TEST (Editor, focusGoesToTheGridButNeverFromTheOpenPrompt)
{
    EditorRig rig;
    auto& editor = rig.open();
    OnDesktop desktop (editor);

    editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
    EXPECT_TRUE (editor.patternComponent.table.hasKeyboardFocus (false));

    auto* input = editor.prompt.addTextInput ("NAME", "x", 20);
    editor.prompt.show ([] (int) { return true; });
    ASSERT_TRUE (input->hasKeyboardFocus (false));

    for (int tick = 0; tick < 3; ++tick)
        editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);

    EXPECT_TRUE (input->hasKeyboardFocus (false));

    editor.prompt.close();
    editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
    EXPECT_TRUE (editor.patternComponent.table.hasKeyboardFocus (false));
}

TEST (Editor, attachesAnOpenGLContextOnlyWhenTheSettingSaysSo)
{
    // Opening and painting with the context on a display is tested through the real bundle.
    for (const auto openGL : { false, true })
    {
        EditorRig rig (openGL);
        auto& editor = rig.open();
        EXPECT_EQ (editor.openGLContext.getTargetComponent(), openGL ? &editor : nullptr);
    }
}

//==============================================================================
namespace
{
    /** An editor of a real processor in the theme given, at the design size, painted as it
        stands when no resize is under way. */
    class EditorPaint : public testing::TestWithParam<const char*>
    {
    protected:
        EditorPaint()
            : rig (false, [] (AppSettings& file) { file.themeName = GetParam(); }),
              editor (rig.open (730, 530))
        {
            editor.isResizing = false;
        }

        juce::Image render()
        {
            return editor.createComponentSnapshot (editor.getLocalBounds());
        }

        /** The summed difference of every channel from the reference, over the area. */
        static juce::int64 difference (const juce::Image& image, const juce::Image& reference, juce::Rectangle<int> area)
        {
            juce::int64 sum = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto a = image.getPixelAt (x, y);
                    const auto b = reference.getPixelAt (x, y);
                    sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                           + std::abs (a.getBlue() - b.getBlue());
                }
            }

            return sum;
        }

        EditorRig rig;
        ZelkAudioProcessorEditor& editor;
        LookAndFeel1& lf = rig.settings().lookAndFeel;
    };

    INSTANTIATE_TEST_SUITE_P (Themes, EditorPaint, testing::Values ("Light", "Dark"),
                              [] (const auto& testCase) { return std::string (testCase.param); });
}

TEST_P (EditorPaint, theTabFrameAndThePatternBarAreDrawnAndALiveResizePaintsOnlyTheBar)
{
    ASSERT_EQ (lf.themeName, juce::String (GetParam()));

    // Inside the tab frame's left margin, half way down: the sunken panel's gradient there.
    const auto frameTop = editor.tabs.getY() + ZelkAudioProcessorEditor::ArpTabbedComponent::tabBarDepth;
    const auto frameBottom = editor.tabs.getBottom() + 5;
    const juce::Point<int> margin (editor.tabs.getX() - 2, (frameTop + frameBottom) / 2);
    const auto sunken = lf.sunkenBg1.interpolatedWith (lf.sunkenBg2, (float) (margin.y - frameTop) / (float) (frameBottom - frameTop));
    // The top line of the bar behind the pattern box, above the box itself.
    const juce::Point<int> bar (500, 14);

    struct Case
    {
        bool resizing;
        juce::Colour margin;
    };

    for (const auto& c : { Case { false, sunken }, Case { true, lf.bg1 } })
    {
        SCOPED_TRACE (c.resizing ? "during a live resize" : "at rest");
        editor.isResizing = c.resizing;
        const auto image = render();

        EXPECT_TRUE (colourNear (image.getPixelAt (margin.x, margin.y), c.margin));
        EXPECT_TRUE (colourNear (image.getPixelAt (bar.x, bar.y), lf.controlBg));
        EXPECT_FALSE (colourNear (image.getPixelAt (bar.x, bar.y - 2), lf.controlBg));
    }
}

TEST_P (EditorPaint, theLogoShowsInFullWhileTheArpeggiatorRunsAndFaintlyWhileItIsOff)
{
    // The logo's corner, clear of every control.
    const juce::Rectangle<int> corner (0, 0, 280, 100);
    juce::Image background (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    {
        juce::Graphics g (background);
        lf.drawEditorBackground (g, editor, lf.backgroundCache);
    }

    rig.settings().runSwitch = true;
    const auto running = difference (render(), background, corner);
    rig.settings().runSwitch = false;
    const auto off = difference (render(), background, corner);

    ASSERT_GT (running, 100000);
    EXPECT_NEAR ((double) off / (double) running, 0.1, 0.03);
}
