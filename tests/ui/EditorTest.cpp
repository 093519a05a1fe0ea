/*
 * Opens real ZelkAudioProcessorEditor instances through EditorRig, which saves a settings file in
 * a temporary home before building the processor. It checks the static size rules
 * chooseInitialSize and chooseMaximumSize, and the size an editor opens at. It also checks child
 * bounds at five sizes, the tab pages, keyboard focus, the playing-row highlight, the
 * displayShowing flag and painting in both themes. Refreshes are driven by calling timerCallback
 * with refreshTimer directly, and OnDesktop puts an editor on the desktop where a test needs it
 * showing.
 */
#include "EditorRig.h"

// The editor window of a real processor: its size rules, its layout on the scaled design, its
// pages, the display of the playing row and its keyboard focus.

//==============================================================================
TEST (EditorSize, initialSize)
{
    struct Case
    {
        const char* name;
        juce::Point<int> song, settings, expected;
    };

    // The song's size is used when both its sides are positive, and otherwise the settings' size
    // when both of its sides are positive; failing both, 1200 x 800 is used. A 500 x 300 song size
    // comes back as is: the raise to 730 x 530 happens only when the editor opens.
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

    // The maximum is the size of the main display's user area, with each side raised to at least
    // 730 x 530. With no main display the maximum is 16384 x 16384.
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
        // The settings size goes into the file before the processor is built. The song size is set
        // afterwards on the song the processor loaded.
        EditorRig rig (false, [&] (AppSettings& file) { file.setWindowSize (c.settingsWidth, c.settingsHeight); });

        {
            const AppSettings::SongEdit lock (rig.settings());
            rig.settings().song.windowWidth = c.songWidth;
            rig.settings().song.windowHeight = c.songHeight;
        }

        auto& editor = rig.open();
        EXPECT_EQ (juce::Point<int> (editor.getWidth(), editor.getHeight()), c.expected);
        // Once open, the editor writes its size back to the song's width and to the theme's
        // editorHeight.
        EXPECT_EQ (rig.settings().song.windowWidth, editor.getWidth());
        EXPECT_EQ (rig.settings().lookAndFeel.editorHeight, editor.getHeight());
    }
}

//==============================================================================
TEST (EditorLayout, childrenOnTheScaledDesign)
{
    // Worked out by hand from the design: x and widths times width / 730, y and heights times
    // height / 530, cut to whole pixels. 1167 is just under 1.6 times the design's width and 1168
    // exactly 1.6 times, where the grid turns wide; at 1200 x 800 the buttons on the tab bar are
    // 30 pixels high and end 4 pixels above its bottom (248 + 30).
    constexpr juce::Point<int> sizes[] = { { 730, 530 }, { 1167, 530 }, { 1168, 530 }, { 1460, 530 }, { 1200, 800 } };
    constexpr bool wideGrid[] = { false, false, true, true, true };
    constexpr auto numSizes = std::size (sizes);

    using E = ZelkAudioProcessorEditor;
    using C = juce::Component;

    struct Place
    {
        const char* name;
        std::function<C& (E&)> child;
        // One rectangle for each entry of sizes, in the same order.
        juce::Rectangle<int> bounds[numSizes];
    };

    // For example, bpmLabel at 1167 x 530: x 120 × 1167 / 730 = 191.8 cuts to 191, and width 50 ×
    // 1.599 = 79.9 cuts to 79. At 1200 x 800, x becomes 197, y 120 × 800 / 530 = 181.1 cuts to
    // 181, and height 20 becomes 30.
    const Place places[] = {
        { "bpmLabel", [] (E& e) -> C& { return e.bpmLabel; },
          { { 120, 120, 50, 20 }, { 191, 120, 79, 20 }, { 192, 120, 80, 20 }, { 240, 120, 100, 20 }, { 197, 181, 82, 30 } } },
        { "bpmCaption", [] (E& e) -> C& { return e.bpmCaption; },
          { { 15, 120, 80, 20 }, { 23, 120, 127, 20 }, { 24, 120, 128, 20 }, { 30, 120, 160, 20 }, { 24, 181, 131, 30 } } },
        { "speedMenuButton", [] (E& e) -> C& { return *e.speedMenuButton; },
          { { 172, 120, 30, 20 }, { 274, 120, 47, 20 }, { 275, 120, 48, 20 }, { 344, 120, 60, 20 }, { 282, 181, 49, 30 } } },
        { "holdModeToggle", [] (E& e) -> C& { return e.holdModeToggle; },
          { { 120, 160, 160, 20 }, { 191, 160, 255, 20 }, { 192, 160, 256, 20 }, { 240, 160, 320, 20 }, { 197, 241, 263, 30 } } },
        { "holdOptionsCaption", [] (E& e) -> C& { return e.holdOptionsCaption; },
          { { 15, 160, 80, 20 }, { 23, 160, 127, 20 }, { 24, 160, 128, 20 }, { 30, 160, 160, 20 }, { 24, 241, 131, 30 } } },
        { "moveNotesLeftToggle", [] (E& e) -> C& { return e.moveNotesLeftToggle; },
          { { 120, 185, 160, 20 }, { 191, 185, 255, 20 }, { 192, 185, 256, 20 }, { 240, 185, 320, 20 }, { 197, 279, 263, 30 } } },
        { "moveNotesLeftCaption", [] (E& e) -> C& { return e.moveNotesLeftCaption; },
          { { 15, 185, 80, 20 }, { 23, 185, 127, 20 }, { 24, 185, 128, 20 }, { 30, 185, 160, 20 }, { 24, 279, 131, 30 } } },
        { "notePriorityList", [] (E& e) -> C& { return e.notePriorityList; },
          { { 120, 220, 160, 60 }, { 191, 220, 255, 60 }, { 192, 220, 256, 60 }, { 240, 220, 320, 60 }, { 197, 332, 263, 90 } } },
        { "notePriorityCaption", [] (E& e) -> C& { return e.notePriorityCaption; },
          { { 15, 220, 80, 20 }, { 23, 220, 127, 20 }, { 24, 220, 128, 20 }, { 30, 220, 160, 20 }, { 24, 332, 131, 30 } } },
        { "notFoundList", [] (E& e) -> C& { return e.notFoundList; },
          { { 120, 295, 160, 80 }, { 191, 295, 255, 80 }, { 192, 295, 256, 80 }, { 240, 295, 320, 80 }, { 197, 445, 263, 120 } } },
        { "notFoundCaption", [] (E& e) -> C& { return e.notFoundCaption; },
          { { 15, 295, 80, 20 }, { 23, 295, 127, 20 }, { 24, 295, 128, 20 }, { 30, 295, 160, 20 }, { 24, 445, 131, 30 } } },
        { "stepsSlider", [] (E& e) -> C& { return e.stepsSlider; },
          { { 120, 390, 100, 20 }, { 191, 390, 159, 20 }, { 192, 390, 160, 20 }, { 240, 390, 200, 20 }, { 197, 588, 164, 30 } } },
        { "stepsCaption", [] (E& e) -> C& { return e.stepsCaption; },
          { { 15, 390, 80, 20 }, { 23, 390, 127, 20 }, { 24, 390, 128, 20 }, { 30, 390, 160, 20 }, { 24, 588, 131, 30 } } },
        { "ccSlider", [] (E& e) -> C& { return e.ccSlider; },
          { { 120, 420, 100, 20 }, { 191, 420, 159, 20 }, { 192, 420, 160, 20 }, { 240, 420, 200, 20 }, { 197, 633, 164, 30 } } },
        { "ccCaption", [] (E& e) -> C& { return e.ccCaption; },
          { { 15, 420, 80, 20 }, { 23, 420, 127, 20 }, { 24, 420, 128, 20 }, { 30, 420, 160, 20 }, { 24, 633, 131, 30 } } },
        { "usedCcsButton", [] (E& e) -> C& { return *e.usedCcsButton; },
          { { 220, 420, 30, 20 }, { 351, 420, 47, 20 }, { 352, 420, 48, 20 }, { 440, 420, 60, 20 }, { 361, 633, 49, 30 } } },
        { "gateReduceSlider", [] (E& e) -> C& { return e.gateReduceSlider; },
          { { 120, 460, 170, 20 }, { 191, 460, 271, 20 }, { 192, 460, 272, 20 }, { 240, 460, 340, 20 }, { 197, 694, 279, 30 } } },
        { "gateReduceCaption", [] (E& e) -> C& { return e.gateReduceCaption; },
          { { 15, 460, 80, 20 }, { 23, 460, 127, 20 }, { 24, 460, 128, 20 }, { 30, 460, 160, 20 }, { 24, 694, 131, 30 } } },
        { "shuffleSlider", [] (E& e) -> C& { return e.shuffleSlider; },
          { { 120, 490, 170, 20 }, { 191, 490, 271, 20 }, { 192, 490, 272, 20 }, { 240, 490, 340, 20 }, { 197, 739, 279, 30 } } },
        { "shuffleCaption", [] (E& e) -> C& { return e.shuffleCaption; },
          { { 15, 490, 80, 20 }, { 23, 490, 127, 20 }, { 24, 490, 128, 20 }, { 30, 490, 160, 20 }, { 24, 739, 131, 30 } } },
        { "patternBox", [] (E& e) -> C& { return e.patternBox; },
          { { 375, 15, 245, 20 }, { 599, 15, 391, 20 }, { 600, 15, 392, 20 }, { 750, 15, 490, 20 }, { 616, 22, 402, 30 } } },
        { "patternCaption", [] (E& e) -> C& { return e.patternCaption; },
          { { 310, 15, 60, 20 }, { 495, 15, 95, 20 }, { 496, 15, 96, 20 }, { 620, 15, 120, 20 }, { 509, 22, 98, 30 } } },
        { "patternMenuButton", [] (E& e) -> C& { return *e.patternMenuButton; },
          { { 685, 15, 30, 20 }, { 1095, 15, 47, 20 }, { 1096, 15, 48, 20 }, { 1370, 15, 60, 20 }, { 1126, 22, 49, 30 } } },
        { "chainButton", [] (E& e) -> C& { return *e.chainButton; },
          { { 620, 15, 20, 20 }, { 991, 15, 31, 20 }, { 992, 15, 32, 20 }, { 1240, 15, 40, 20 }, { 1019, 22, 32, 30 } } },
        { "previousPatternButton", [] (E& e) -> C& { return *e.previousPatternButton; },
          { { 640, 15, 20, 20 }, { 1023, 15, 31, 20 }, { 1024, 15, 32, 20 }, { 1280, 15, 40, 20 }, { 1052, 22, 32, 30 } } },
        { "nextPatternButton", [] (E& e) -> C& { return *e.nextPatternButton; },
          { { 660, 15, 20, 20 }, { 1055, 15, 31, 20 }, { 1056, 15, 32, 20 }, { 1320, 15, 40, 20 }, { 1084, 22, 32, 30 } } },
        { "settingsButton", [] (E& e) -> C& { return *e.settingsButton; },
          { { 305, 50, 80, 30 }, { 487, 50, 127, 30 }, { 488, 50, 128, 30 }, { 610, 50, 160, 30 }, { 501, 75, 131, 45 } } },
        { "notesPressedLabel", [] (E& e) -> C& { return e.notesPressedLabel; },
          { { 310, 52, 400, 30 }, { 495, 52, 639, 30 }, { 496, 52, 640, 30 }, { 620, 52, 800, 30 }, { 509, 78, 657, 45 } } },
        { "slot 1 number", [] (E& e) -> C& { return e.slotNumberLabels[0]; },
          { { 311, 90, 48, 26 }, { 497, 90, 76, 26 }, { 497, 90, 76, 26 }, { 622, 90, 96, 26 }, { 511, 135, 78, 39 } } },
        { "slot 8 number", [] (E& e) -> C& { return e.slotNumberLabels[7]; },
          { { 661, 90, 48, 26 }, { 1056, 90, 76, 26 }, { 1057, 90, 76, 26 }, { 1322, 90, 96, 26 }, { 1086, 135, 78, 39 } } },
        { "slot 1 value", [] (E& e) -> C& { return e.slotValueLabels[0]; },
          { { 311, 120, 48, 20 }, { 497, 120, 76, 20 }, { 497, 120, 76, 20 }, { 622, 120, 96, 20 }, { 511, 181, 78, 30 } } },
        { "slot 8 value", [] (E& e) -> C& { return e.slotValueLabels[7]; },
          { { 661, 120, 48, 20 }, { 1056, 120, 76, 20 }, { 1057, 120, 76, 20 }, { 1322, 120, 96, 20 }, { 1086, 181, 78, 30 } } },
        { "debugRunToggle", [] (E& e) -> C& { return e.debugRunToggle; },
          { { 280, 10, 30, 20 }, { 447, 10, 47, 20 }, { 448, 10, 48, 20 }, { 560, 10, 60, 20 }, { 460, 15, 49, 30 } } },
        { "holdButton", [] (E& e) -> C& { return *e.holdButton; },
          { { 636, 50, 80, 30 }, { 1016, 50, 127, 30 }, { 1017, 50, 128, 30 }, { 1271, 50, 160, 30 }, { 1044, 75, 131, 45 } } },
        { "tabs", [] (E& e) -> C& { return e.tabs; },
          { { 310, 165, 400, 345 }, { 495, 165, 639, 345 }, { 496, 165, 640, 345 }, { 620, 165, 800, 345 }, { 509, 248, 657, 520 } } },
        { "exportMenuButton", [] (E& e) -> C& { return *e.exportMenuButton; },
          { { 656, 163, 30, 20 }, { 1048, 163, 47, 20 }, { 1049, 163, 48, 20 }, { 1311, 163, 60, 20 }, { 1077, 244, 49, 30 } } },
        { "dragButton", [] (E& e) -> C& { return *e.dragButton; },
          { { 686, 163, 30, 20 }, { 1096, 163, 47, 20 }, { 1097, 163, 48, 20 }, { 1371, 163, 60, 20 }, { 1127, 244, 49, 30 } } },
        { "debugInfoLabel", [] (E& e) -> C& { return e.debugInfoLabel; },
          { { 10, 0, 300, 160 }, { 10, 0, 479, 160 }, { 10, 0, 480, 160 }, { 10, 0, 600, 160 }, { 10, 0, 493, 241 } } },
        { "prompt", [] (E& e) -> C& { return e.prompt; },
          { { 0, 0, 730, 530 }, { 0, 0, 1167, 530 }, { 0, 0, 1168, 530 }, { 0, 0, 1460, 530 }, { 0, 0, 1200, 800 } } },
    };

    for (size_t size = 0; size < numSizes; ++size)
    {
        SCOPED_TRACE (juce::String (sizes[size].x) + " x " + juce::String (sizes[size].y));
        EditorRig rig;
        auto& editor = rig.open();
        // Resized after opening, so the stored-size rules play no part and every size starts from
        // the default file.
        editor.setSize (sizes[size].x, sizes[size].y);

        ASSERT_EQ (editor.getWidth(), sizes[size].x);
        ASSERT_EQ (editor.getHeight(), sizes[size].y);

        for (const auto& p : places)
            EXPECT_EQ (p.child (editor).getBounds(), p.bounds[size]) << p.name;

        EXPECT_EQ (rig.settings().wideGridLayout, wideGrid[size]);
    }
}

TEST (EditorLayout, aWindowTallerThanTheDesignIsCutDownToIt)
{
    EditorRig rig;
    auto& editor = rig.open();

    // 800 is taller than the design at 730 wide, so the height is cut to 530.
    editor.setSize (730, 800);
    EXPECT_EQ (editor.getHeight(), 530);

    editor.setSize (1460, 530);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1460, 530));
    // The tabs' design width of 400 doubles to 800, and the song stores the new size.
    EXPECT_EQ (editor.tabs.getWidth(), 800);
    EXPECT_EQ (rig.settings().song.windowWidth, 1460);
    EXPECT_EQ (rig.settings().song.windowHeight, 530);
}

//==============================================================================
TEST (Editor, opensOnThePatternPageWithTheGridAndNeverDeletesItsPages)
{
    EditorRig rig;
    // currentTab is 1 before each opening, yet each editor must start on tab 0.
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
        // The second round opens a new editor over the same processor and again expects both pages
        // and tab 0.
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
    // On the desktop the editor is showing, so the refresh sets displayShowing.
    OnDesktop desktop (editor);
    auto& sync = rig.settings().uiSync;

    editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);
    ASSERT_TRUE (sync.displayShowing.load());

    for (const auto row : { 2, 3, -1 })
    {
        SCOPED_TRACE (row);
        // A stepStart at time 0.0 is already due, so one timer call applies it and empties the
        // queue.
        sync.postEvent ({ UiNoteEvent::stepStart, 0.0, row });
        editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);

        EXPECT_EQ (sync.playingStep.load(), row);
        EXPECT_EQ (sync.getNumEvents(), 0);

        const auto image = editor.patternComponent.createComponentSnapshot (editor.patternComponent.getLocalBounds());
        auto& table = editor.patternComponent.table;
        // Column id 3 in row 2, moved into patternComponent coordinates by the table's y. The
        // pixel 4 in from the cell's left edge must show gridPlayingRow only while row 2 plays;
        // rows 3 and -1 leave it at gridBg.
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
        // Not yet on the desktop, so the editor does not show.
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

    // Destroying the editor clears the flag.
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
        const AppSettings::SongEdit lock (rig.settings());
        const auto* pattern = &currentPatternOf (rig.settings());
        name = pattern->getDisplayName();
        steps = pattern->getSteps();
        priority = pattern->getNotePriority();
    }

    EXPECT_EQ (editor.patternBox.getText(), name);
    EXPECT_EQ ((int) editor.stepsSlider.getValue(), steps);
    EXPECT_EQ (editor.notePrioritySource->getSelectedId(), priority);
    // The label holds the tempo with two decimals.
    EXPECT_EQ (editor.bpmLabel.getText(), juce::String (rig.settings().song.bpm.load(), 2));

    // A change nobody flagged reaches the controls at the next tick.
    {
        const AppSettings::SongEdit lock (rig.settings());
        // raw() writes steps directly, with no flag raised. The new value is 6 if steps was 5 and
        // 5 otherwise, so it always differs from the old one.
        raw (*rig.settings().engine.getCurrentPattern()).steps = steps == 5 ? 6 : 5;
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
    // The open prompt's input holds focus, and three ticks must not take it back to the grid.
    editor.prompt.show ([] (int) { return true; });
    ASSERT_TRUE (input->hasKeyboardFocus (false));

    for (int tick = 0; tick < 3; ++tick)
        editor.timerCallback (ZelkAudioProcessorEditor::refreshTimer);

    EXPECT_TRUE (input->hasKeyboardFocus (false));

    editor.prompt.close();
    // With the prompt closed, the next tick gives focus to the grid again.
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
        // The context is attached to the editor only when the file asked for OpenGL.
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
        // The theme is written into the file before the processor loads it, and the editor opens
        // at the design size.
        EditorPaint()
            : rig (false, [] (AppSettings& file) { file.themeName = GetParam(); }),
              editor (rig.open (730, 530))
        {
            // Cleared so the full paint is taken; the first test sets it per case.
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
    // The gradient runs from sunkenBg1 at frameTop to sunkenBg2 at frameBottom. The margin sits at
    // their midpoint, so the expected colour lies about half way between the two.
    const auto sunken = lf.sunkenBg1.interpolatedWith (lf.sunkenBg2, (float) (margin.y - frameTop) / (float) (frameBottom - frameTop));
    // The top line of the bar behind the pattern box, above the box itself.
    const juce::Point<int> bar (500, 14);

    struct Case
    {
        bool resizing;
        juce::Colour margin;
    };

    // At rest the margin shows the sunken gradient, and during a live resize only plain bg1. The
    // bar behind the pattern box is drawn in both cases.
    for (const auto& c : { Case { false, sunken }, Case { true, lf.bg1 } })
    {
        SCOPED_TRACE (c.resizing ? "during a live resize" : "at rest");
        editor.isResizing = c.resizing;
        const auto image = render();

        EXPECT_TRUE (colourNear (image.getPixelAt (margin.x, margin.y), c.margin));
        EXPECT_TRUE (colourNear (image.getPixelAt (bar.x, bar.y), lf.controlBg));
        // Two pixels higher the bar's colour must not show, so the check lands on the bar's top
        // line.
        EXPECT_FALSE (colourNear (image.getPixelAt (bar.x, bar.y - 2), lf.controlBg));
    }
}

TEST_P (EditorPaint, theLogoShowsInFullWhileTheArpeggiatorRunsAndFaintlyWhileItIsOff)
{
    // The logo's corner, clear of every control.
    const juce::Rectangle<int> corner (0, 0, 280, 100);
    // The background is drawn alone with the theme's background routine, so the difference over
    // the corner is what the logo adds.
    juce::Image background (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    {
        juce::Graphics g (background);
        lf.drawEditorBackground (g, editor, lf.backgroundCache);
    }

    rig.settings().runSwitch = true;
    const auto running = difference (render(), background, corner);
    rig.settings().runSwitch = false;
    const auto off = difference (render(), background, corner);

    // The running logo must stand out clearly. Switched off, it adds about a tenth of that
    // difference, between 0.07 and 0.13 of it.
    ASSERT_GT (running, 100000);
    EXPECT_NEAR ((double) off / (double) running, 0.1, 0.03);
}
