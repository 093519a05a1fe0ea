/*
 * Tests the assign table's editing keys and upkeep, each on an AssignRig whose triggers are
 * written and read back as text such as "60 [60 64] 1 | - [] -": per row the key, the held chord
 * and the pattern index, with "-" for none and rows joined by "|". Most tests run a list of cases
 * over one shared rig, and resetRig puts back the triggers, cursor, copied range and current
 * pattern before each case. A case types keys, checks whether the table consumed them, then
 * compares the trigger text with the expected string or with the text read before the keys. Other
 * tests call the table's upkeep directly: the single empty trigger kept at the end, the stable
 * sort by key with the cursor following its trigger, and the cursor's return after a smaller song
 * replaces the current one.
 */
#include "AssignTestSupport.h"

// The assign table's keys typed through the window's peer to the focused table, each checked
// against the song's triggers afterwards.

namespace
{
    using namespace keys;

    // Column indices of the assign table as placeCursor, selectRange and the expected selection
    // rectangles use them; column 1 is the row-number column that the case names call #.
    constexpr int hash = 1, key = 2, heldKeys = 3, pattern = 4;

    /** 60 with a chord and pattern 1, 62 alone, the empty row. */
    const std::vector<TriggerValues> standardTriggers { { 60, { 60, 64 }, 1 }, { 62, {}, -1 }, { -1, {}, -1 } };

    /** Puts the rig back to a known state between cases that share it. */
    void resetRig (AssignRig& rig, const std::vector<TriggerValues>& triggers, int column, int row)
    {
        // An empty list stands for the standard triggers, so no case here can reach a song without
        // triggers through resetRig; keepsOneEmptyTrigger calls setTriggers directly for that.
        rig.setTriggers (triggers.empty() ? standardTriggers : triggers);
        rig.placeCursor (column, row);
        // With the copied range cleared, each case starts with nothing to paste, so a Ctrl+V can
        // never paste what an earlier case copied; the "nothing copied" paste case depends on
        // this.
        rig.table().copiedRange = {};

        const AppSettings::SongEdit lock (rig.settings);
        // The current pattern is put back as well, because Return on Pattern moves it and + on
        // Pattern gives a patternless trigger whatever is current, so a left-over value would
        // change what later cases store and expect.
        rig.settings.engine.setCurrentPatternIndex (AssignRig::currentPattern, true);
    }
}

//==============================================================================
TEST (AssignTable, keysByColumn)
{
    struct Case
    {
        const char* name;
        std::vector<TriggerValues> triggers;   // empty: the standard ones
        int column, row;
        juce::KeyPress key;
        bool consumed;
        const char* expected;                  // nullptr: unchanged
        // The current pattern index expected after the key; only the Return on Pattern case
        // changes it, to 1, the pattern of its trigger.
        int currentPattern = AssignRig::currentPattern;
        // Picks how a typed digit maps to a pattern index: with numbering from 1, digit 5 gives
        // index 4; from 0 it gives index 5.
        bool numbersFromZero = false;
        bool numpad = true;
    };

    // Worked numbers: '5' on row 1's Pattern stores index 4, '9' names index 8, past the eight
    // patterns 0 to 7, and Delete on row 0's Key keeps the trigger because of its chord, keyless,
    // so it sorts after 62.
    const Case cases[] = {
        { "5 on Pattern picks the pattern numbered 5", {}, pattern, 1, digit ('5'), true, "60 [60 64] 1 | 62 [] 4 | - [] -" },
        { "5 on Pattern with numbers from 0 picks index 5", {}, pattern, 1, digit ('5'), true, "60 [60 64] 1 | 62 [] 5 | - [] -", AssignRig::currentPattern, true },
        { "0 on Pattern with numbers from 1 changes nothing", {}, pattern, 1, digit ('0'), true, nullptr },
        { "9 beyond the eight patterns changes nothing", {}, pattern, 0, digit ('9'), true, nullptr },
        { "numpad 5 acts as 5", {}, pattern, 1, plainKey (juce::KeyPress::numberPad5), true, "60 [60 64] 1 | 62 [] 4 | - [] -" },
        { "numpad 5 passes on while the number pad is off", {}, pattern, 1, plainKey (juce::KeyPress::numberPad5), false, nullptr, AssignRig::currentPattern, false, false },
        { "5 on Key passes on", {}, key, 1, digit ('5'), false, nullptr },
        { "F5 on Pattern is consumed and changes nothing", {}, pattern, 1, f5(), true, nullptr },
        { "F5 on Held Keys passes on", {}, heldKeys, 1, f5(), false, nullptr },
        { "Delete on Key keeps a trigger with a chord, keyless, after the others", {}, key, 0, del(), true, "62 [] - | - [60 64] 1 | - [] -" },
        { "Delete on Key removes a trigger left empty", {}, key, 1, del(), true, "60 [60 64] 1 | - [] -" },
        { "Delete on Held Keys clears the chord", {}, heldKeys, 0, del(), true, "60 [] 1 | 62 [] - | - [] -" },
        { "Backspace on Pattern clears the pattern", {}, pattern, 0, backspace(), true, "60 [60 64] - | 62 [] - | - [] -" },
        { "+ on Held Keys transposes the chord", {}, heldKeys, 0, plus(), true, "60 [61 65] 1 | 62 [] - | - [] -" },
        { "= acts as +", {}, heldKeys, 0, equals(), true, "60 [61 65] 1 | 62 [] - | - [] -" },
        { "- on Held Keys transposes down", {}, heldKeys, 0, minus(), true, "60 [59 63] 1 | 62 [] - | - [] -" },
        { "alt + + on Held Keys moves an octave", {}, heldKeys, 0, altPlus(), true, "60 [72 76] 1 | 62 [] - | - [] -" },
        { "+ on a chord reaching 127 leaves it", { { 60, { 100, 127 }, -1 }, { -1, {}, -1 } }, heldKeys, 0, plus(), true, nullptr },
        { "+ on Held Keys without a chord changes nothing", {}, heldKeys, 1, plus(), true, nullptr },
        { "+ on Pattern gives a trigger without one the current pattern", {}, pattern, 1, plus(), true, "60 [60 64] 1 | 62 [] 2 | - [] -" },
        { "+ on Pattern steps to the next pattern", {}, pattern, 0, plus(), true, "60 [60 64] 2 | 62 [] - | - [] -" },
        { "- on Pattern steps to the previous pattern", {}, pattern, 0, minus(), true, "60 [60 64] 0 | 62 [] - | - [] -" },
        { "+ on the last pattern stays", { { 60, {}, 7 }, { -1, {}, -1 } }, pattern, 0, plus(), true, nullptr },
        { "- on the first pattern stays", { { 60, {}, 0 }, { -1, {}, -1 } }, pattern, 0, minus(), true, nullptr },
        { "d is consumed and changes nothing", {}, key, 0, letter ('d'), true, nullptr },
        { "a consumed key leaves one empty row after the triggers", { { 60, {}, -1 } }, key, 0, letter ('d'), true, "60 [] - | - [] -" },
        { "another letter passes on", {}, key, 0, letter ('q'), false, nullptr },
        { "ctrl + x passes on and changes nothing", {}, key, 0, ctrlX(), false, nullptr },
        { "Escape passes on while no capture runs", {}, key, 0, escape(), false, nullptr },
        { "Return on Pattern selects the trigger's pattern", {}, pattern, 0, enter(), true, nullptr, 1 },
        { "Return on Pattern without a pattern changes nothing", {}, pattern, 1, enter(), true, nullptr },
        { "Return on # changes nothing", {}, hash, 0, enter(), true, nullptr },
        { "+ on # passes on", {}, hash, 0, plus(), false, nullptr },
    };

    AssignRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both settings are set on every case rather than in resetRig, so a case that turns one of
        // them off cannot leak into the next case.
        rig.settings.gridNumbersFromZero = c.numbersFromZero;
        rig.settings.useNumpad = c.numpad;
        resetRig (rig, c.triggers, c.column, c.row);
        const auto before = rig.triggers();
        // Keys typed through the peer reach the table only while it holds the focus itself;
        // without it type would report every key as not consumed.
        ASSERT_TRUE (rig.table().hasKeyboardFocus (false));

        EXPECT_EQ (rig.type (c.key), c.consumed);

        // A null expectation means the key must leave the song exactly as read before it.
        EXPECT_EQ (rig.triggers(), c.expected != nullptr ? std::string (c.expected) : before);
        EXPECT_EQ (currentPatternIndexOf (rig.settings), c.currentPattern);
        // None of these keys may start a capture from the MIDI input.
        EXPECT_FALSE (rig.captureFlag());
    }
}

TEST (AssignTable, stepsKeysUpToAndDownToTheEndsOfTheNoteRange)
{
    struct Case
    {
        const char* name;
        std::vector<TriggerValues> triggers;
        int row, anchorRow;                  // anchorRow -1: no selection
        juce::KeyPress key;
        const char* expected;                // nullptr: unchanged
        int cursorRow;
    };

    // Worked example for the skip case: + on 60 finds 61 and 62 taken and stops at 63, which sorts
    // after 61 and 62, so the cursor follows its trigger to row 2. A selection that cannot step as
    // a whole, like one holding key 0 under -, leaves every row as it was.
    const Case cases[] = {
        { "+ at 127 leaves the key", { { 127, {}, -1 }, { -1, {}, -1 } }, 0, -1, plus(), nullptr, 0 },
        { "- at 0 leaves the key: no step down to no key", { { 0, {}, -1 }, { -1, {}, -1 } }, 0, -1, minus(), nullptr, 0 },
        { "- on a selection whose first key is 0 leaves every row", { { 0, {}, -1 }, { 5, {}, -1 }, { -1, {}, -1 } }, 0, 1, minus(), nullptr, 0 },
        { "alt + + beyond 127 leaves the key", { { 120, {}, -1 }, { -1, {}, -1 } }, 0, -1, altPlus(), nullptr, 0 },
        { "alt + + moves an octave", { { 60, {}, -1 }, { -1, {}, -1 } }, 0, -1, altPlus(), "72 [] - | - [] -", 0 },
        { "alt + - moves an octave down", { { 60, {}, -1 }, { -1, {}, -1 } }, 0, -1, altMinus(), "48 [] - | - [] -", 0 },
        { "+ skips taken keys and the cursor follows its trigger",
          { { 60, {}, -1 }, { 61, {}, -1 }, { 62, {}, -1 }, { 70, {}, -1 }, { -1, {}, -1 } }, 0, -1, plus(),
          "61 [] - | 62 [] - | 63 [] - | 70 [] - | - [] -", 2 },
        { "+ at 126 with 127 taken leaves the key", { { 126, {}, -1 }, { 127, {}, -1 }, { -1, {}, -1 } }, 0, -1, plus(), nullptr, 0 },
        { "- with every lower key taken leaves the key", { { 0, {}, -1 }, { 1, {}, -1 }, { -1, {}, -1 } }, 1, -1, minus(), nullptr, 1 },
        { "+ on a selection steps every row, the last first", { { 60, {}, -1 }, { 61, {}, -1 }, { -1, {}, -1 } }, 0, 1, plus(),
          "61 [] - | 62 [] - | - [] -", 0 },
        { "- on a selection steps every row, the first first", { { 60, {}, -1 }, { 61, {}, -1 }, { -1, {}, -1 } }, 0, 1, minus(),
          "59 [] - | 60 [] - | - [] -", 0 },
        { "+ on a keyless row takes the key after the row above", { { 60, {}, -1 }, { -1, {}, -1 } }, 1, -1, plus(),
          "60 [] - | 61 [] - | - [] -", 1 },
        { "- on a keyless row takes a free key below the row above", { { 60, {}, -1 }, { 61, {}, -1 }, { -1, { 50 }, -1 } }, 2, -1, minus(),
          "59 [50] - | 60 [] - | 61 [] - | - [] -", 0 },
        { "+ on the only, keyless row takes key 0", { { -1, {}, -1 } }, 0, -1, plus(), "0 [] - | - [] -", 0 },
        { "- on the only, keyless row changes nothing", { { -1, {}, -1 } }, 0, -1, minus(), nullptr, 0 },
        { "+ on a keyless row below 127 changes nothing", { { 127, {}, -1 }, { -1, {}, -1 } }, 1, -1, plus(), nullptr, 1 },
    };

    AssignRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        resetRig (rig, c.triggers, key, c.row);

        // The selection spans the Key column from the cursor's row to the anchor row. With 60 and
        // 61 under +, the expected 61 and 62 show the last row stepping first, freeing 61 for the
        // row above.
        if (c.anchorRow >= 0)
            rig.source().selectRange (key, c.row, key, c.anchorRow);

        const auto before = rig.triggers();

        EXPECT_TRUE (rig.type (c.key));

        EXPECT_EQ (rig.triggers(), c.expected != nullptr ? std::string (c.expected) : before);
        // The cursor row is checked because a step can re-sort the rows and the cursor must stay
        // on the trigger it stepped.
        EXPECT_EQ (rig.source().getCurrentRow(), c.cursorRow);
    }
}

TEST (AssignTable, copyAndPasteAcrossColumns)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> copied;         // x 0: nothing copied
        juce::Point<int> pasteAt;            // column, row
        const char* expected;                // nullptr: unchanged
    };

    // Four triggers mixing chords and patterns, with one (64) having neither, then the empty row.
    const std::vector<TriggerValues> triggers { { 60, { 60, 64 }, 1 }, { 62, { 62 }, 2 }, { 64, {}, -1 }, { 66, { 70 }, 3 }, { -1, {}, -1 } };

    // The overlapping case shows that paste writes what was copied, not what the rows hold while
    // pasting: rows 0 and 1 pasted at row 1 give row 2 the chord [62], not the [60 64] that row 1
    // has just received.
    const Case cases[] = {
        { "two chords onto two other rows", { heldKeys, 0, 0, 1 }, { heldKeys, 2 },
          "60 [60 64] 1 | 62 [62] 2 | 64 [60 64] - | 66 [62] 3 | - [] -" },
        { "chord and pattern together", { heldKeys, 0, 1, 0 }, { heldKeys, 3 },
          "60 [60 64] 1 | 62 [62] 2 | 64 [] - | 66 [60 64] 1 | - [] -" },
        { "every column but the key", { key, 0, 2, 0 }, { key, 2 },
          "60 [60 64] 1 | 62 [62] 2 | 64 [60 64] 1 | 66 [70] 3 | - [] -" },
        { "a pattern alone", { pattern, 1, 0, 0 }, { pattern, 2 },
          "60 [60 64] 1 | 62 [62] 2 | 64 [] 2 | 66 [70] 3 | - [] -" },
        { "a source without a pattern leaves the destination's", { pattern, 2, 0, 0 }, { pattern, 0 }, nullptr },
        { "the cursor in another column than the copied chords", { heldKeys, 0, 0, 0 }, { pattern, 2 }, nullptr },
        { "the cursor in the second of the copied columns", { key, 0, 2, 0 }, { heldKeys, 2 }, nullptr },
        { "nothing copied", { 0, 0, 0, 0 }, { heldKeys, 2 }, nullptr },
        { "rows beyond the triggers are skipped", { heldKeys, 0, 0, 1 }, { heldKeys, 4 },
          "60 [60 64] 1 | 62 [62] 2 | 64 [] - | 66 [70] 3 | - [60 64] - | - [] -" },
        { "a destination overlapping below takes the copied rows", { heldKeys, 0, 0, 1 }, { heldKeys, 1 },
          "60 [60 64] 1 | 62 [60 64] 2 | 64 [62] - | 66 [70] 3 | - [] -" },
    };

    AssignRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        resetRig (rig, triggers, key, 0);
        const auto before = rig.triggers();

        // No case copies from column 0, so x 0 marks the case with nothing copied, whose paste
        // must then change nothing.
        if (c.copied.getX() != 0)
        {
            // Copied as a user selects: shift and the cursor keys from the first cell.
            rig.placeCursor (c.copied.getX(), c.copied.getY());

            // The rectangle's width and height count cells beyond the first, so (key, 0, 2, 0)
            // needs two shift-right presses and spans Key to Pattern on row 0.
            for (int i = 0; i < c.copied.getWidth(); ++i)
                rig.type (keyWith (juce::KeyPress::rightKey, shift));

            for (int i = 0; i < c.copied.getHeight(); ++i)
                rig.type (shiftDown());

            ASSERT_EQ (rig.source().getSelectionRange(), c.copied);
            EXPECT_TRUE (rig.type (ctrlC()));
        }

        // Paste lands at the cursor; it only acts when the cursor is in the first copied column,
        // as the cases with other columns show.
        rig.placeCursor (c.pasteAt.x, c.pasteAt.y);
        EXPECT_TRUE (rig.type (ctrlV()));

        EXPECT_EQ (rig.triggers(), c.expected != nullptr ? std::string (c.expected) : before);
    }
}

TEST (AssignTable, pasteGivesWhatWasCopiedWhateverHappenedToTheRowsSince)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> copied;
        juce::Point<int> changeAt;           // column, row of the keys typed between copy and paste
        std::vector<juce::KeyPress> change;
        juce::Point<int> pasteAt;
        const char* expected;
    };

    const std::vector<TriggerValues> triggers { { 60, { 60, 64 }, 1 }, { 62, { 62 }, 2 }, { 64, {}, -1 }, { 66, { 70 }, 3 }, { -1, {}, -1 } };

    // Worked example for the first case: Key and Pattern of row 0 hold [60 64] 1; alt + + turns 60
    // into 72, which sorts last, and the paste at row 1, now 64, still gives it [60 64] 1.
    const Case cases[] = {
        { "a key stepped past the others sorts the copied trigger to the end", { heldKeys, 0, 1, 0 }, { key, 0 }, { altPlus() }, { heldKeys, 1 },
          "62 [62] 2 | 64 [60 64] 1 | 66 [70] 3 | 72 [60 64] 1 | - [] -" },
        { "a trigger deleted above the copied one moves it up", { heldKeys, 3, 0, 0 }, { key, 2 }, { del() }, { heldKeys, 0 },
          "60 [70] 1 | 62 [62] 2 | 66 [70] 3 | - [] -" },
        { "the copied chord transposed after the copy", { heldKeys, 0, 0, 0 }, { heldKeys, 0 }, { plus() }, { heldKeys, 2 },
          "60 [61 65] 1 | 62 [62] 2 | 64 [60 64] - | 66 [70] 3 | - [] -" },
        { "the copied pattern cleared after the copy", { pattern, 1, 0, 0 }, { pattern, 1 }, { del() }, { pattern, 0 },
          "60 [60 64] 2 | 62 [62] - | 64 [] - | 66 [70] 3 | - [] -" },
    };

    AssignRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        resetRig (rig, triggers, key, 0);

        rig.placeCursor (c.copied.getX(), c.copied.getY());

        // Every copied range here is a single row, so only shift-right presses are needed.
        for (int i = 0; i < c.copied.getWidth(); ++i)
            rig.type (keyWith (juce::KeyPress::rightKey, shift));

        ASSERT_EQ (rig.source().getSelectionRange(), c.copied);
        EXPECT_TRUE (rig.type (ctrlC()));

        // The keys typed here change the rows between the copy and the paste; the expected texts
        // show the paste still giving the values taken at the copy.
        rig.placeCursor (c.changeAt.x, c.changeAt.y);

        for (const auto& k : c.change)
            EXPECT_TRUE (rig.type (k));

        rig.placeCursor (c.pasteAt.x, c.pasteAt.y);
        EXPECT_TRUE (rig.type (ctrlV()));

        EXPECT_EQ (rig.triggers(), c.expected);
    }
}

TEST (AssignTable, deleteOverASelectionClearsItsColumnsAndRemovesTheTriggersLeftEmpty)
{
    AssignRig rig;
    rig.setTriggers ({ { 60, { 60 }, -1 }, { 62, {}, 1 }, { 64, {}, -1 }, { 66, {}, -1 }, { -1, {}, -1 } });

    // Key and Held Keys of rows 1 to 3: 64 and 66 are left empty, 62 keeps its pattern, and the
    // cursor on row 3 comes back to the last trigger.
    rig.placeCursor (key, 3);
    // Selects from the cursor's cell on Key row 3 to Held Keys row 1, so two columns over three
    // rows.
    rig.source().selectRange (key, 3, heldKeys, 1);
    EXPECT_TRUE (rig.type (del()));

    EXPECT_EQ (rig.triggers(), "60 [60] - | - [] 1 | - [] -");
    EXPECT_EQ (rig.source().getCurrentRow(), 2);
    // After the delete, the selection collapses to the cursor's single cell.
    EXPECT_EQ (rig.source().getSelectionRange(), juce::Rectangle<int> (key, 2, 0, 0));
}

TEST (AssignTable, stepsChordsOfASelectionAgainAndAgain)
{
    AssignRig rig;
    rig.setTriggers ({ { 60, { 60 }, -1 }, { 62, { 62 }, -1 }, { -1, {}, -1 } });
    rig.placeCursor (heldKeys, 0);
    rig.type (shiftDown());

    // Each + steps every chord of the two selected rows by one semitone, so two presses take [60]
    // to [62] and [62] to [64].
    rig.type (plus());
    rig.type (plus());

    // The upkeep after each key sorts nothing here, so the selection stays for the next key.
    EXPECT_EQ (rig.triggers(), "60 [62] - | 62 [64] - | - [] -");
    EXPECT_EQ (rig.source().getSelectionRange(), juce::Rectangle<int> (heldKeys, 0, 0, 1));
}

//==============================================================================
TEST (AssignTable, thePatternCellEditorTakesNumbersOfAnyLength)
{
    struct Case
    {
        const char* name;
        bool numbersFromZero;
        const char* typed;
        int expectedPattern;             // -1: unchanged
        const char* editorText;          // what the editor holds before Return
    };

    // Worked example: under numbering from 1, "3q" leaves "3" in the editor, which names index 2;
    // "0" and "99" name no pattern, so the trigger keeps index 1.
    const Case cases[] = {
        { "1 and 2 select the pattern numbered 12", false, "12", 11, "12" },
        { "1 and 2 with numbers from 0 select index 12", true, "12", 12, "12" },
        { "a letter types nothing", false, "3q", 2, "3" },
        { "0 with numbers from 1 changes nothing", false, "0", -1, "0" },
        { "a number beyond the pattern list changes nothing", false, "99", -1, "99" },
        { "twenty digits change nothing", false, "98765432109876543210", -1, "98765432109876543210" },
    };

    AssignRig rig;

    // Thirteen patterns, so that the number 12 exists under either numbering.
    {
        // Patterns are built up to a total of thirteen, each appended at the song's current
        // pattern count, so that they follow the rig's own patterns.
        std::vector<std::unique_ptr<Pattern>> built;

        for (int i = AssignRig::numPatterns; i < 13; ++i)
            built.emplace_back (std::make_unique<Pattern> (rig.settings.song))->reset (true);

        const AppSettings::SongEdit lock (rig.settings);

        for (auto& p : built)
            rig.settings.song.setPattern (rig.settings.song.getNumPatterns(), std::move (p));
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.settings.gridNumbersFromZero = c.numbersFromZero;
        resetRig (rig, { { 60, {}, 1 }, { -1, {}, -1 } }, pattern, 0);

        EXPECT_TRUE (rig.type (f2()));
        ASSERT_TRUE (rig.table().isCellEditorVisible());
        // The editor opens holding the trigger's pattern index 1 in the grid's numbering: "2" when
        // numbering from 1, "1" when from 0.
        EXPECT_EQ (rig.table().cellEditor.getText(), c.numbersFromZero ? "1" : "2");
        EXPECT_EQ (rig.table().cellEditor.findColour (juce::TextEditor::backgroundColourId), rig.settings.lookAndFeel.gridStartOffset);

        // Each character is typed as a key carrying that character as its text, so digits reach
        // the editor as typed text.
        for (auto* character = c.typed; *character != 0; ++character)
            rig.type (plainKey (*character, (juce::juce_wchar) *character));

        EXPECT_EQ (rig.table().cellEditor.getText(), c.editorText);
        rig.type (enter());

        EXPECT_FALSE (rig.table().isCellEditorVisible());
        const AppSettings::SongLock lock (rig.settings);
        // An expectation of -1 means the trigger keeps the index 1 that resetRig gave it.
        EXPECT_EQ (rig.settings.song.getTrigger (0)->getPatternIndex(), c.expectedPattern >= 0 ? c.expectedPattern : 1);
    }
}

TEST (AssignTable, theCellEditorOpensOnlyOnThePatternColumn)
{
    AssignRig rig;
    rig.setTriggers ({ { 60, { 60 }, 1 }, { -1, {}, -1 } });

    // F2 on Key or Held Keys opens no editor.
    for (auto column : { key, heldKeys })
    {
        rig.placeCursor (column, 0);
        rig.type (f2());
        EXPECT_FALSE (rig.table().isCellEditorVisible()) << column;
    }

    // The editor of the empty row's Pattern cell opens empty.
    rig.placeCursor (pattern, 1);
    rig.type (f2());
    ASSERT_TRUE (rig.table().isCellEditorVisible());
    EXPECT_EQ (rig.table().cellEditor.getText(), "");
    rig.type (escape());
    EXPECT_EQ (rig.triggers(), "60 [60] 1 | - [] -");
}

//==============================================================================
TEST (AssignTable, keepsOneEmptyTriggerAtTheEnd)
{
    // Builds count keyed triggers starting at key first, then empties triggers with no key, chord
    // or pattern.
    const auto keysFrom = [] (int first, int count, int empties)
    {
        std::vector<TriggerValues> values;

        for (int i = 0; i < count; ++i)
            values.push_back ({ first + i, {}, -1 });

        for (int i = 0; i < empties; ++i)
            values.push_back ({ -1, {}, -1 });

        return values;
    };

    struct Case
    {
        const char* name;
        std::vector<TriggerValues> triggers;
        int cursorRow;
        int expectedCount;
        bool endsEmpty;
        int expectedCursorRow;
    };

    // The cases show a limit of 16 triggers: fifteen full ones get a sixteenth, empty one, sixteen
    // full ones get none, and surplus empty triggers at the end are dropped down to one.
    const Case cases[] = {
        { "no trigger gets the empty one", {}, 0, 1, true, 0 },
        { "15 full triggers get the 16th, empty", keysFrom (40, 15, 0), 3, 16, true, 3 },
        { "16 full triggers get none", keysFrom (40, 16, 0), 3, 16, false, 3 },
        { "of several empty triggers at the end the first stays", keysFrom (40, 3, 4), 1, 4, true, 1 },
        { "15 full triggers and three empty ones keep one", keysFrom (40, 15, 3), 0, 16, true, 0 },
        { "a cursor beyond the triggers comes back to the last", keysFrom (40, 2, 1), 9, 3, true, 2 },
    };

    AssignRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.setTriggers (c.triggers);
        rig.placeCursor (key, c.cursorRow);

        // The upkeep is called directly, with no key typed, so only its own effect on the triggers
        // and cursor is checked.
        rig.source().ensureOneEmptyTrigger();

        const AppSettings::SongLock lock (rig.settings);
        const auto& triggers = rig.settings.song.getTriggers();
        ASSERT_EQ (triggers.size(), c.expectedCount);
        EXPECT_EQ (triggers.getLast()->isEmpty(), c.endsEmpty);

        // Every trigger except a final empty one must be non-empty, so no empty trigger remains in
        // the middle.
        for (int i = 0; i < triggers.size() - (c.endsEmpty ? 1 : 0); ++i)
            EXPECT_FALSE (triggers[i]->isEmpty()) << i;

        // A cursor row past the end, such as 9 among three rows, is pulled back to the last row,
        // 2.
        EXPECT_EQ (rig.source().getCurrentRow(), c.expectedCursorRow);
    }
}

TEST (AssignTable, sortsByKeyStablyWithKeylessTriggersLastAndTheCursorFollows)
{
    AssignRig rig;
    // Keyed and keyless triggers are mixed, and the keyless ones differ by pattern or chord, so
    // the expected order shows whether the sort is stable.
    rig.setTriggers ({ { -1, {}, 3 }, { 64, {}, -1 }, { -1, { 50 }, -1 }, { 60, {}, -1 }, { -1, {}, 5 }, { 62, {}, -1 } });
    rig.placeCursor (key, 1);
    rig.source().selectRange (key, 1, heldKeys, 3);

    // Keyed triggers sort by key, 60, 62, 64, and the keyless ones follow in their earlier order:
    // pattern 3, chord [50], pattern 5.
    rig.source().sortTriggersKeepCursor();

    EXPECT_EQ (rig.triggers(), "60 [] - | 62 [] - | 64 [] - | - [] 3 | - [50] - | - [] 5");
    // The cursor was on 64, row 1, and follows it to row 2.
    EXPECT_EQ (rig.source().getCurrentRow(), 2);
    // The selected rows no longer hold what was selected.
    EXPECT_EQ (rig.source().getSelectionRange(), juce::Rectangle<int> (key, 2, 0, 0));

    // A sort that moves nothing keeps the selection.
    rig.source().selectRange (key, 2, heldKeys, 0);
    // Here the rows are already in order, so the selection from row 2 to row 0 stays as (key, 0,
    // 1, 2).
    rig.source().sortTriggersKeepCursor();
    EXPECT_EQ (rig.source().getSelectionRange(), juce::Rectangle<int> (key, 0, 1, 2));
}

//==============================================================================
TEST (AssignTable, aSongReplacedByOneWithFewerTriggersLeavesNoKeyActingBeyondThem)
{
    struct Case
    {
        const char* name;
        int column;
        std::vector<juce::KeyPress> keys;
    };

    // Each case acts on a cursor that the replaced song leaves on row 4, beyond the one remaining
    // trigger and the empty row.
    const Case cases[] = {
        { "a digit on Pattern", pattern, { digit ('3') } },
        { "+ on Pattern", pattern, { plus() } },
        { "+ on Key", key, { plus() } },
        { "- on Held Keys", heldKeys, { minus() } },
        { "Delete", key, { del() } },
        { "Return on Key", key, { enter() } },
        { "Return on Pattern", pattern, { enter() } },
        { "copy and paste", heldKeys, { ctrlC(), ctrlV() } },
        { "F2 and a number", pattern, { f2(), digit ('5'), enter() } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AssignRig rig;

        // The document that replaces the song: one trigger (and the empty row the reader adds).
        rig.setTriggers ({ { 48, { 48 }, 1 } });
        // The state saved here holds only trigger 48; restoring it later replaces the five
        // triggers set next.
        juce::MemoryBlock state;
        rig.processor.getStateInformation (state);

        rig.setTriggers ({ { 60, {}, 1 }, { 61, {}, 1 }, { 62, {}, 1 }, { 63, {}, 1 }, { 64, {}, 1 }, { -1, {}, -1 } });
        rig.placeCursor (c.column, 4);
        // After the restore the cursor still stands on row 4, which no longer exists.
        rig.processor.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_EQ (rig.triggers(), "48 [48] 1 | - [] -");
        // The table must report no current trigger for a row beyond the song.
        ASSERT_EQ (rig.readSong ([&rig] { return rig.source().getCurrentTrigger(); }), nullptr);

        // Paints the table once while the cursor is still beyond the triggers.
        rig.table().createComponentSnapshot (rig.table().getLocalBounds());

        for (const auto& k : c.keys)
            rig.type (k);

        // No case may start a capture, Return on Key included, since the first key only brings the
        // cursor back.
        EXPECT_FALSE (rig.captureFlag());

        // The first key brings the cursor back onto a trigger, where the next one acts.
        EXPECT_EQ (rig.source().getCurrentRow(), 1);
        // Only the first trigger is compared, since a later key in a case acts on row 1 and may
        // fill the empty row.
        EXPECT_EQ (rig.triggers().substr (0, 9), "48 [48] 1");
    }
}
