/*
 * Tests the ASSIGN page through two rigs: AssignRig, which holds a page, its settings, a table and
 * a desktop, and EditorWithAssignPage, which wraps a whole editor with a running processor.
 * AssignRig tests seed rows with setTriggers, move the cursor with placeCursor, send keys with
 * type, and compare the song as a string such as "60 [60 64] 1 | - [] -", where each row is note,
 * held keys and pattern, and "-" marks an unset value. Menu answers arrive through the message
 * loop, so tests that pick an item pump messages before reading the result. Tests that delete the
 * page or editor check that a late answer leaves the song unchanged.
 */
#include "AssignTestSupport.h"
#include "ShownEditor.h"

// The ASSIGN page around the table: its layout, its cells as painted, the "Assign Edit" menu,
// built and read back, chosen from, and open while the page goes; and the page as the editor's
// tab, worked through the editor's window.

namespace
{
    using namespace keys;

    // Header column ids, numbered from 1; id 5 has no column and is used as the case for any other
    // id.
    constexpr int hash = 1, key = 2, heldKeys = 3, pattern = 4;

    /** The largest difference of any colour channel between two colours. */
    int channelDistance (juce::Colour a, juce::Colour b)
    {
        // Alpha is ignored; for example, (255, 0, 0) against (200, 10, 0) gives jmax (55, 10, 0) =
        // 55.
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    }

    /** The largest distance of any pixel inside the cell (its grid lines left out) from the
        background, taken at the cell's inner corner. */
    int strongestInk (const juce::Image& table, juce::Rectangle<int> cell)
    {
        // The background is read two pixels in from the top-left corner. The loops then start one
        // pixel in, which skips the grid line on the left and top, and they stop before the right
        // and bottom edges. A cell painted in one colour gives 0.
        const auto background = table.getPixelAt (cell.getX() + 2, cell.getY() + 2);
        auto strongest = 0;

        for (int y = cell.getY() + 1; y < cell.getBottom(); ++y)
            for (int x = cell.getX() + 1; x < cell.getRight(); ++x)
                strongest = juce::jmax (strongest, channelDistance (table.getPixelAt (x, y), background));

        return strongest;
    }

    // Captures the whole table, with the image not clipped to the component's bounds.
    juce::Image snapshotOf (AssignTable& table)
    {
        return table.createComponentSnapshot (table.getLocalBounds(), false);
    }
}

//==============================================================================
TEST (AssignPage, isBuiltWithItsNamesTextsAndFocusRules)
{
    // A fresh rig whose page is built on the rig's own settings; the checks below read only its
    // initial state.
    AssignRig rig;
    auto& page = *rig.page;

    EXPECT_EQ (page.getName(), "PlaylistComponent");
    EXPECT_EQ (page.assignTable.getName(), "AssignTable");
    EXPECT_EQ (page.settings, &rig.settings);
    EXPECT_EQ (page.assignTable.getSettings(), &rig.settings);

    EXPECT_EQ (page.menuButton.getName(), "D");
    EXPECT_EQ (page.menuButton.getButtonText(), "{Q}");
    EXPECT_EQ (page.menuButton.getStyle(), juce::DrawableButton::ImageAboveTextLabel);
    EXPECT_TRUE (page.menuButton.getTooltip().isEmpty());
    EXPECT_FALSE (page.menuButton.getWantsKeyboardFocus());
    EXPECT_TRUE (page.assignTable.getWantsKeyboardFocus());

    // Children front to back after the layout: the table, the captions, then the button in front.
    const std::vector<juce::String> children { "AssignTable", "KEY", "PATTERN", "NOTES PRESSED", "{Q}" };
    std::vector<juce::String> found;

    // getChildren runs back to front, so the vector records z-order. Labels and buttons are
    // identified by their text, and any other child by its component name.
    for (auto* child : page.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            found.push_back (label->getText());
        else if (auto* button = dynamic_cast<juce::Button*> (child))
            found.push_back (button->getButtonText());
        else
            found.push_back (child->getName());
    }

    EXPECT_EQ (found, children);

    for (auto* label : { &page.keyHeader, &page.heldKeysHeader, &page.patternHeader })
    {
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        EXPECT_FALSE (label->getWantsKeyboardFocus());
    }

    auto& columns = page.assignTable.getHeader();
    // Passing false counts every column, hidden ones included, so a hidden fifth column would
    // still fail here.
    ASSERT_EQ (columns.getNumColumns (false), 4);

    for (auto [id, title] : { std::pair<int, const char*> { hash, "#" }, { key, "Key" }, { heldKeys, "Held Keys" }, { pattern, "Pattern" } })
        EXPECT_EQ (columns.getColumnName (id), title);

    // Font fitting per column: "#" 2 characters, Key 4, Held Keys 23, Pattern 20, others 2.
    for (auto [id, characters] : { std::pair<int, int> { hash, 2 }, { key, 4 }, { heldKeys, 23 }, { pattern, 20 }, { 5, 2 } })
        EXPECT_EQ (page.assignSource.getColumnTextWidthInChars (id), characters) << id;
}

TEST (AssignPage, layoutPutsTheSixteenRowsAtTheBottomAndTheCaptionsAboveTheirColumns)
{
    struct Case
    {
        const char* name;
        int editorWidth, editorHeight;
        juce::Rectangle<int> page;
        int rowHeight, strip;
        std::array<int, 4> columnWidths;     // "#", Key, Held Keys, Pattern
        juce::Rectangle<int> button;
    };

    // In each case the strip plus sixteen rows fills the page height (21 + 16 × 21 = 357, and 44 +
    // 16 × 31 = 540). The four column widths also add up to the page width (20 + 108 + 285 + 287 =
    // 700, and 30 + 163 + 428 + 429 = 1050).
    const Case cases[] = {
        { "at the design size", 730, 530, { 0, 0, 700, 357 }, 21, 21, { 20, 108, 285, 287 }, { 0, 2, 30, 16 } },
        { "one and a half times as large", 1095, 795, { 0, 0, 1050, 540 }, 31, 44, { 30, 163, 428, 429 }, { 0, 10, 45, 24 } },
    };

    AssignRig rig;
    auto& page = *rig.page;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The editor size is set before setBounds, so the layout that setBounds triggers sees the
        // new size. The same rig serves both cases, which also checks that the layout can be
        // redone.
        rig.settings.lookAndFeel.editorWidth = c.editorWidth;
        rig.settings.lookAndFeel.editorHeight = c.editorHeight;
        page.setBounds (c.page);

        EXPECT_EQ (page.assignTable.getBounds(), juce::Rectangle<int> (0, c.strip, c.page.getWidth(), c.page.getHeight()));
        EXPECT_EQ (page.assignTable.getRowHeight(), c.rowHeight);
        // Checks the case data itself: the rows must fill exactly what the strip leaves.
        EXPECT_EQ (c.strip + 16 * c.rowHeight, c.page.getHeight());

        auto& columns = page.assignTable.getHeader();

        for (int id = 1; id <= 4; ++id)
            EXPECT_EQ (columns.getColumnWidth (id), c.columnWidths[(size_t) id - 1]) << id;

        // Each caption starts after the row-number column and sits over its own column, at the
        // strip's height.
        const auto rowNumbers = c.columnWidths[0];
        EXPECT_EQ (page.keyHeader.getBounds(), juce::Rectangle<int> (rowNumbers, 0, c.columnWidths[1], c.strip));
        EXPECT_EQ (page.heldKeysHeader.getBounds(),
                   juce::Rectangle<int> (rowNumbers + c.columnWidths[1], 0, c.columnWidths[2], c.strip));
        EXPECT_EQ (page.patternHeader.getBounds(),
                   juce::Rectangle<int> (rowNumbers + c.columnWidths[1] + c.columnWidths[2], 0, c.columnWidths[3], c.strip));
        EXPECT_DOUBLE_EQ (page.keyHeader.fontHeightFactor, 0.4f);
        EXPECT_EQ (page.menuButton.getBounds(), c.button);
    }
}

//==============================================================================
TEST (AssignPage, cellsShowUnsetValuesFaintlyAndRowsBeyondTheTriggersEmpty)
{
    AssignRig rig;
    // Row 0 has every value set, row 1 has every value unset, and rows from 2 on have no trigger
    // at all.
    rig.setTriggers ({ { 60, { 60, 64 }, 1 }, { -1, {}, -1 } });
    rig.placeCursor (key, 1);
    const auto image = snapshotOf (rig.table());
    auto& lf = rig.settings.lookAndFeel;
    // The strongest ink a cell can show, used as the scale for the thresholds below.
    const auto full = channelDistance (lf.controlText, lf.gridBg);

    for (int column = key; column <= pattern; ++column)
    {
        const auto set = strongestInk (image, rig.table().getCellPosition (column, 0, true));
        const auto unset = strongestInk (image, rig.table().getCellPosition (column, 1, true));
        const auto beyond = strongestInk (image, rig.table().getCellPosition (column, 5, true));

        // For example, if full is 200, a set cell must exceed 100, and an unset dash must fall
        // between 1 and 200 / 5 + 4 = 44. Row 5 lies past the triggers, so it must be blank.
        EXPECT_GT (set, full / 2) << column;
        EXPECT_GT (unset, 0) << column << ": the dash is drawn";
        EXPECT_LE (unset, full / 5 + 4) << column << ": at a fifth of the text's strength";
        EXPECT_EQ (beyond, 0) << column;
    }
}

TEST (AssignPage, theCaptureMarksTheCursorCellWhileItRuns)
{
    AssignRig rig;
    rig.placeCursor (heldKeys, 0);
    auto& lf = rig.settings.lookAndFeel;
    const auto cell = rig.table().getCellPosition (heldKeys, 0, true);
    // A point three pixels in from the cell's left edge at mid-height, where the capture fill
    // shows.
    const auto probe = juce::Point<int> (cell.getX() + 3, cell.getCentreY());

    // Enter on the Held Keys column starts a capture, which paints the cursor cell in the active
    // edit colour. Escape ends it, and the colour must go.
    rig.type (enter());
    ASSERT_TRUE (rig.captureFlag());
    EXPECT_EQ (snapshotOf (rig.table()).getPixelAt (probe.x, probe.y), lf.textEditBgActive);

    rig.type (escape());
    EXPECT_NE (snapshotOf (rig.table()).getPixelAt (probe.x, probe.y), lf.textEditBgActive);
}

//==============================================================================
TEST (AssignPage, theMenuHoldsItsItemsAndCapturesOnlyFromTheKeyColumns)
{
    struct Expected
    {
        const char* text;
        const char* shortcut;
    };

    // The items in menu order; their ids are expected to run 1 to 7 in this order.
    const Expected expected[] = {
        { "Cut", "Ctrl + X" }, { "Copy", "Ctrl + C" }, { "Paste", "Ctrl + V" }, { "Delete", "Del" },
        { "Inc", "+" }, { "Dec", "-" }, { "Set Note(s) From MIDI", "Enter" },
    };

    AssignRig rig;

    for (auto column : { hash, key, heldKeys, pattern })
    {
        SCOPED_TRACE (column);
        rig.placeCursor (column, 0);
        // The menu is rebuilt for each column, because which items are enabled depends on the
        // cursor's column.
        const auto menu = rig.page->createAssignEditMenu();

        ASSERT_EQ (menu.items.size(), (int) std::size (expected));

        for (int i = 0; i < menu.items.size(); ++i)
        {
            const auto& item = menu.items.getReference (i);
            // Only the last item, the MIDI capture, changes with the column: it is enabled on Key
            // and Held Keys, and disabled on "#" and Pattern.
            const auto capture = i == menu.items.size() - 1;
            EXPECT_EQ (item.itemID, i + 1);
            EXPECT_EQ (item.text, expected[i].text);
            EXPECT_EQ (item.shortcutKeyDescription, expected[i].shortcut);
            EXPECT_EQ (item.isEnabled, ! capture || column == key || column == heldKeys) << item.text;
            EXPECT_FALSE (item.isTicked);
            EXPECT_TRUE (item.settingKey.isEmpty());
        }

        // As shown: the header first, a separator between Delete and Inc.
        juce::StringArray shown;

        // Walks the built PopupMenu, which also holds the section header and the separator; the
        // items list has neither.
        for (juce::PopupMenu::MenuItemIterator it (menu.menu); it.next();)
        {
            const auto& item = it.getItem();
            shown.add (item.isSectionHeader ? "[" + item.text + "]" : (item.isSeparator ? juce::String ("---") : item.text));
        }

        EXPECT_EQ (shown.joinIntoString (","), "[Assign Edit],Cut,Copy,Paste,Delete,---,Inc,Dec,Set Note(s) From MIDI");
    }
}

TEST (AssignPage, eachMenuItemDoesWhatItsKeyDoes)
{
    struct Step
    {
        const char* item;
        int column, row;
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        const char* expected;                // nullptr: unchanged
        bool capturing = false;
    };

    // Worked cases: pasting row 0's held keys onto row 1 gives it [60 64]. Inc on Held Keys raises
    // each note, so [60 64] becomes [61 65]. Dec on Pattern takes 1 to 0. Delete on Pattern unsets
    // it to "-". Capture on Key changes no value but sets the flag.
    const Case cases[] = {
        { "Cut changes nothing", { { "Cut", heldKeys, 0 } }, nullptr },
        { "Copy and Paste", { { "Copy", heldKeys, 0 }, { "Paste", heldKeys, 1 } }, "60 [60 64] 1 | 62 [60 64] - | - [] -" },
        { "Delete", { { "Delete", pattern, 0 } }, "60 [60 64] - | 62 [] - | - [] -" },
        { "Inc", { { "Inc", heldKeys, 0 } }, "60 [61 65] 1 | 62 [] - | - [] -" },
        { "Dec", { { "Dec", pattern, 0 } }, "60 [60 64] 0 | 62 [] - | - [] -" },
        { "Set Note(s) From MIDI", { { "Set Note(s) From MIDI", key, 1 } }, nullptr, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh rig, so a copy buffer or a capture flag can't carry over from one
        // case to the next.
        AssignRig rig;
        rig.setTriggers ({ { 60, { 60, 64 }, 1 }, { 62, {}, -1 }, { -1, {}, -1 } });
        const auto before = rig.triggers();

        for (const auto& step : c.steps)
        {
            rig.placeCursor (step.column, step.row);
            rig.page->runAssignMenuItem (menuItem (*rig.page, step.item));
        }

        // When expected is null, the song must read exactly as it did before the steps.
        EXPECT_EQ (rig.triggers(), c.expected != nullptr ? std::string (c.expected) : before);
        EXPECT_EQ (rig.captureFlag(), c.capturing);
    }
}

TEST (AssignPage, theMenuButtonOpensTheMenuAndAnItemPickedThereActsOnTheTable)
{
    AssignRig rig;
    rig.setTriggers ({ { 60, { 60, 64 }, 1 }, { -1, {}, -1 } });
    rig.placeCursor (heldKeys, 0);
    auto& button = rig.page->menuButton;
    auto& modal = *juce::ModalComponentManager::getInstance();

    // The click opens the menu as the only modal component, and the button stays toggled on while
    // the menu is open.
    Mouse (*rig.desktop).click (button, button.getLocalBounds().getCentre());
    ASSERT_EQ (modal.getNumModalComponents(), 1);
    EXPECT_TRUE (button.getToggleState());

    // Down to the fifth item, "Inc", past the separator.
    for (int i = 0; i < 5; ++i)
        rig.type (plainKey (juce::KeyPress::downKey));

    rig.type (enter());
    // The picked item is run from the message loop, so the test pumps until the menu's answer has
    // cleared the toggle.
    pumpUntil ([&button] { return ! button.getToggleState(); });

    EXPECT_EQ (rig.triggers(), "60 [61 65] 1 | - [] -");
    EXPECT_FALSE (button.getToggleState());
}

TEST (AssignPage, aRightClickOnACellOpensTheMenuAtTheMouse)
{
    AssignRig rig;
    auto& modal = *juce::ModalComponentManager::getInstance();

    // A right-click opens the same menu at the mouse and leaves the button untoggled.
    Mouse (*rig.desktop).rightClick (rig.table(), cellCentre (rig.table(), heldKeys, 0));

    EXPECT_EQ (modal.getNumModalComponents(), 1);
    EXPECT_FALSE (rig.page->menuButton.getToggleState());
    // Returns true only if a menu was open. The pump then runs the queued dismissal before the rig
    // is destroyed.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessages();
}

TEST (AssignPage, aMenuAnswerAfterThePageHasGoneTouchesNothing)
{
    // The page goes while its menu is open, or after an item was picked but before the answer
    // arrived.
    for (const bool pickFirst : { false, true })
    {
        SCOPED_TRACE (pickFirst ? "picked, then the page went" : "the page went with the menu open");
        AssignRig rig;
        rig.setTriggers ({ { 60, { 60, 64 }, 1 }, { -1, {}, -1 } });
        rig.placeCursor (heldKeys, 0);
        // Opens the menu from the page directly, targeted at its button.
        rig.page->showAssignEditMenu (&rig.page->menuButton);
        ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

        if (pickFirst)
        {
            // Five presses down reach "Inc", as in the button test, so the picked case would raise
            // the held keys if the answer still ran.
            for (int i = 0; i < 5; ++i)
                rig.type (plainKey (juce::KeyPress::downKey));

            rig.type (enter());
        }

        // Destroying the page must close its menu at once. The pump then delivers any answer
        // already posted, and that answer must not change the song.
        rig.page.reset();
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "the page closed its menu";
        ASSERT_TRUE (pumpPostedMessages());

        EXPECT_EQ (rig.triggers(), "60 [60 64] 1 | - [] -");
    }
}

//==============================================================================
namespace
{
    /** An editor on the display whose processor plays blocks of 512 samples; the song holds
        three patterns. */
    struct EditorWithAssignPage
    {
        EditorWithAssignPage()
        {
            // The block size matches the 512-sample buffers that play sends.
            shown.processor->setRateAndBufferSizeDetails (48000.0, 512);
            // The song starts with one pattern, so two more give indices 0 to 2, and digit '2'
            // below is a valid pattern.
            settings().addNewPattern (false);
            settings().addNewPattern (false);
        }

        AppSettings& settings()       { return shown.settings(); }
        AssignComponent& page()       { return shown->assignComponent; }
        AssignTable& table()          { return page().assignTable; }
        Mouse mouse()                 { return Mouse (shown.desktop); }

        /** A click on the tab's button, then the refresh tick that hands the focus to the page. */
        void showTab (int index)
        {
            // The tick after the click is what moves the keyboard focus onto the page.
            auto& button = *shown->tabs.getTabbedButtonBar().getTabButton (index);
            mouse().click (button, button.getLocalBounds().getCentre());
            shown.tick();
        }

        void play (const juce::MidiMessage& message)
        {
            juce::MidiBuffer midi;
            midi.addEvent (message, 0);
            juce::AudioBuffer<float> audio (2, 512);
            shown.processor->processBlock (audio, midi);
        }

        std::string firstTrigger()
        {
            // The song is read under its edit lock.
            const AppSettings::SongEdit lock (settings());
            const auto& trigger = *settings().song.getTrigger (0);
            return (juce::String (trigger.getNote()) + " " + juce::String (trigger.getPatternIndex())).toStdString();
        }

        // Members are built in declaration order and destroyed in reverse, so the settings file
        // outlives the editor.
        EditorSettingsFile file;
        ShownEditor shown;
    };
}

TEST (AssignPage, itsTabShowsTheTableAndTheKeysTypedThereReachOnlyTheTable)
{
    EditorWithAssignPage rig;
    auto& editor = *rig.shown;
    ASSERT_FALSE (rig.page().isShowing());

    rig.showTab (1);

    EXPECT_EQ (rig.settings().currentTab, 1);
    EXPECT_TRUE (rig.table().isShowing());
    EXPECT_FALSE (editor.patternComponent.isShowing());
    EXPECT_EQ (rig.page().getLocalBounds(), editor.tabs.getCurrentContentComponent()->getLocalBounds());
    // The maxTriggers rows below the caption strip fill the page exactly.
    EXPECT_EQ (rig.table().getY() + AssignSource::maxTriggers * rig.table().getRowHeight(), rig.page().getHeight());
    EXPECT_TRUE (rig.table().hasKeyboardFocus (false));

    // A capture into the Key column from a note played on the input.
    rig.mouse().click (rig.table(), cellCentre (rig.table(), key, 0));
    EXPECT_TRUE (rig.shown.type (enter()));
    EXPECT_TRUE (rig.settings().midiCaptureActive.load());
    rig.play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // The timer callback is called directly so the captured note is taken now; one note into Key
    // ends the capture.
    rig.page().assignSource.timerCallback();
    EXPECT_FALSE (rig.settings().midiCaptureActive.load());

    // A digit on the Pattern column picks the pattern of that number (numbered from 0 here).
    rig.mouse().click (rig.table(), cellCentre (rig.table(), pattern, 0));
    // Pattern 2 exists because the rig added two patterns; the note 60 comes from the capture
    // above.
    EXPECT_TRUE (rig.shown.type (digit ('2')));
    EXPECT_EQ (rig.firstTrigger(), "60 2");

    // Escape without a capture and ctrl + up are not the table's, and the editor's own commands
    // (clear the held notes, select the previous pattern) are not reached from this page.
    const auto currentPattern = [&rig]
    {
        const AppSettings::SongEdit lock (rig.settings());
        return rig.settings().engine.getCurrentPatternIndex();
    };

    const auto patternBefore = currentPattern();
    // The current pattern must be above 0, or ctrl + up selecting the previous pattern could not
    // be seen.
    ASSERT_GT (patternBefore, 0);
    // Both keys are refused (false), so neither reaches the editor's own handlers.
    EXPECT_FALSE (rig.shown.type (escape()));
    EXPECT_FALSE (rig.shown.type (keyWith (juce::KeyPress::upKey, ctrl)));
    EXPECT_EQ (currentPattern(), patternBefore);
    EXPECT_EQ (editor.tabs.getCurrentTabIndex(), 1);

    const AppSettings::SongEdit lock (rig.settings());
    // Note 60 from the capture is still held, which shows the Escape above did not clear the held
    // notes.
    EXPECT_EQ (rig.settings().engine.getHeldNoteNumbers (true), juce::Array<int> ({ 60 }));
}

TEST (AssignPage, aCaptureEndsWhenTheEditorLeavesThePageOrCloses)
{
    struct Case
    {
        const char* name;
        std::function<void (EditorWithAssignPage&)> leave;
    };

    const Case cases[] = {
        { "the PATTERN tab shown", [] (EditorWithAssignPage& rig) { rig.showTab (0); } },
        // Deleted in its window, as a host deletes it: the table goes before it could lose the
        // focus, so the page itself must end the capture.
        { "the editor closing", [] (EditorWithAssignPage& rig) { rig.shown.editor.reset(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorWithAssignPage rig;
        rig.showTab (1);
        rig.mouse().click (rig.table(), cellCentre (rig.table(), heldKeys, 0));
        rig.shown.type (enter());
        // The note is taken by the capture, so the arpeggiator stays stopped while the capture
        // runs.
        rig.play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        ASSERT_TRUE (rig.settings().midiCaptureActive.load());
        ASSERT_FALSE (rig.settings().engine.isArpRunning());

        // Both ways of leaving must end the capture. After that, a new note must start the
        // arpeggiator again.
        c.leave (rig);

        EXPECT_FALSE (rig.settings().midiCaptureActive.load());
        rig.play (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
        EXPECT_TRUE (rig.settings().engine.isArpRunning());
    }
}

TEST (AssignPage, itsMenuOpenWhenTheEditorClosesTouchesNothing)
{
    // The editor is deleted in its window with the "Assign Edit" menu open, or after "Inc" was
    // picked but before the answer arrived.
    for (const bool picked : { false, true })
    {
        SCOPED_TRACE (picked ? "picked" : "open");
        EditorWithAssignPage rig;
        rig.showTab (1);
        rig.mouse().click (rig.table(), cellCentre (rig.table(), pattern, 0));
        // Digit '1' sets only the pattern of row 0; its note stays unset at -1.
        rig.shown.type (digit ('1'));
        ASSERT_EQ (rig.firstTrigger(), "-1 1");

        auto& button = rig.page().menuButton;
        rig.mouse().click (button, button.getLocalBounds().getCentre());
        ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

        if (picked)
        {
            // Moves down to "Inc". If the answer ran after the editor was gone, the pattern would
            // change from 1 to 2.
            for (int i = 0; i < 5; ++i)
                rig.shown.type (plainKey (juce::KeyPress::downKey));

            rig.shown.type (enter());
        }

        // Deleting the editor must close its menu at once. The pump then delivers any posted
        // answer, and the trigger must still read "-1 1".
        rig.shown.editor.reset();
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        ASSERT_TRUE (pumpPostedMessages());

        EXPECT_EQ (rig.firstTrigger(), "-1 1");
    }
}
