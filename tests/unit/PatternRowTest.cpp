/*
 * Tests PatternRow editing on the current pattern of a fresh model: typed text per column,
 * clamping in setters, undo snapshots, effective offset and gate under shuffle, length adjustment
 * and gate adjust, stepping values with adjustValue, and controller values queued while editing.
 * The fixture switches off the song's shared pattern settings, so the pattern's own shuffle and
 * gate adjust are read. It also holds a SongEdit lock for the whole of each test. Going by their
 * ranges in the tables, columns 2 to 9 are the note columns, 10 the gate, 11 velocity, 12 the
 * offset (or, in repeat view, the repeat count) and 13 the controller value.
 */
#include "SongTestFixture.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <functional>
#include <string>

namespace
{
    /** A row of the current pattern of a fresh model, with its pattern's own settings in use,
        edited under the engine lock as the editor edits it. */
    class PatternRowTest : public SongModelTest
    {
    protected:
        PatternRowTest()
        {
            // With this false, the row's effective getters read the pattern's own settings rather
            // than the song's global ones.
            song.globalPatternSettings = false;
        }

        PatternRow& row (int index = 0) const    { return *current().getRow (index); }

        // A member, so it is taken once the base class has built the model and is held until the
        // test ends.
        const AppSettings::SongEdit lock { *settings };
    };

    //==========================================================================
    struct TextCase
    {
        int column;
        bool repeatView;
        const char* before;     // typed first, when set
        const char* text;
        bool accepted;
        int value;              // getValue of the column (the note index for note columns)
        int trans;              // note columns only
        const char* shown;      // getCellText of the column, when set
    };

    class PatternRowText : public PatternRowTest, public testing::WithParamInterface<TextCase> {};
}

// before must be accepted, or the refusal checks that follow would test the wrong starting value.
// The transposition is read only on note columns, since only they have one.
TEST_P (PatternRowText, typedTextIsTakenOrRefusedWithinTheColumnsLimits)
{
    const auto& c = GetParam();
    settings->repeatView = c.repeatView;
    auto& r = row();

    if (c.before != nullptr)
    {
        ASSERT_TRUE (r.setValueFromText (c.before, c.column));
    }

    EXPECT_EQ (r.setValueFromText (c.text, c.column), c.accepted);
    EXPECT_EQ (r.getValue (c.column, false), c.value);

    if (c.column >= PatternRow::firstNoteColumn && c.column <= PatternRow::lastNoteColumn)
    {
        EXPECT_EQ (r.getValue (c.column, true), c.trans);
    }

    if (c.shown != nullptr)
    {
        EXPECT_EQ (r.getCellText (c.column), juce::String (c.shown));
    }
}

// Index and transposition are written "n+t" or "n-t". An index past 99 clamps to 99, even with
// twenty digits. A transposition on index 0, a missing or out-of-range transposition, a leading
// zero or space, and trailing letters are all refused, and the cell keeps its old value. After
// "4+2", typing "-", "" or "0" clears the cell, while "6" replaces the index and drops the
// transposition.
INSTANTIATE_TEST_SUITE_P (Notes, PatternRowText, testing::Values (
    TextCase { 2, false, nullptr, "3+12", true, 3, 12, "3+12" },
    TextCase { 2, false, nullptr, "5-12", true, 5, -12, "5-12" },
    TextCase { 2, false, nullptr, "7+99", true, 7, 99, "7+99" },
    TextCase { 2, false, nullptr, "250", true, 99, 0, "99" },
    TextCase { 2, false, nullptr, "12345678901234567890", true, 99, 0, "99" },
    TextCase { 2, false, nullptr, "12345678901234567890+5", true, 99, 5, "99+5" },
    TextCase { 2, false, nullptr, "0+5", false, 0, 0, "-" },
    TextCase { 2, false, nullptr, "3+", false, 0, 0, "-" },
    TextCase { 2, false, nullptr, "3+123", false, 0, 0, "-" },
    TextCase { 2, false, nullptr, "05", false, 0, 0, "-" },
    TextCase { 2, false, nullptr, " 5", false, 0, 0, "-" },
    TextCase { 2, false, nullptr, "5a", false, 0, 0, "-" },
    TextCase { 2, false, "4+2", "-", true, 0, 0, "-" },
    TextCase { 2, false, "4+2", "", true, 0, 0, "-" },
    TextCase { 2, false, "4+2", "0", true, 0, 0, "-" },
    TextCase { 2, false, "4+2", "x", false, 4, 2, "4+2" },
    TextCase { 2, false, "4+2", "6", true, 6, 0, "6" },
    TextCase { 9, false, nullptr, "8-1", true, 8, -1, "8-1" }));

// The gate clamps into 1 to 1600, so 9999 is stored as 1600 and "0" and "abc" both as 1; five
// digits are refused and the default 100 stays. Velocity clamps to 0..127 and refuses "1000". On
// row 0 the offset clamps 80 to 67 and refuses 100, 0 and empty text. In repeat view, 9 is stored
// as 3 and 0 as 1, while "1" and "10" are refused. The controller clears to -1 on empty or
// negative text, and columns 1 and 14 take nothing.
INSTANTIATE_TEST_SUITE_P (Values, PatternRowText, testing::Values (
    TextCase { 10, false, nullptr, "250", true, 250, 0, "250" },
    TextCase { 10, false, nullptr, "9999", true, 1600, 0, "1600" },
    TextCase { 10, false, nullptr, "0", true, 1, 0, "1" },
    TextCase { 10, false, nullptr, "abc", true, 1, 0, "1" },
    TextCase { 10, false, nullptr, "12345", false, 100, 0, "100" },
    TextCase { 11, false, nullptr, "127", true, 127, 0, "127" },
    TextCase { 11, false, nullptr, "999", true, 127, 0, "127" },
    TextCase { 11, false, nullptr, "-5", true, 0, 0, "0" },
    TextCase { 11, false, nullptr, "1000", false, 100, 0, "100" },
    TextCase { 12, false, nullptr, "30", true, 30, 0, "30" },
    TextCase { 12, false, nullptr, "80", true, 67, 0, "67" },
    TextCase { 12, false, nullptr, "100", false, 0, 0, "" },
    TextCase { 12, false, nullptr, "0", false, 0, 0, "" },
    TextCase { 12, false, nullptr, "", false, 0, 0, "" },
    TextCase { 12, true, nullptr, "2", true, 2, 0, nullptr },
    TextCase { 12, true, nullptr, "9", true, 3, 0, nullptr },
    TextCase { 12, true, nullptr, "0", true, 1, 0, nullptr },
    TextCase { 12, true, nullptr, "1", false, 1, 0, nullptr },
    TextCase { 12, true, nullptr, "10", false, 1, 0, nullptr },
    TextCase { 13, false, nullptr, "64", true, 64, 0, "64" },
    TextCase { 13, false, nullptr, "999", true, 127, 0, "127" },
    TextCase { 13, false, "64", "", true, -1, 0, "" },
    TextCase { 13, false, "64", "-1", true, -1, 0, "" },
    TextCase { 13, false, "64", "-5", true, -1, 0, "" },
    TextCase { 13, false, nullptr, "1000", false, -1, 0, "" },
    TextCase { 1, false, nullptr, "5", false, -1, 0, "" },
    TextCase { 14, false, nullptr, "5", false, -1, 0, "" }));

//==============================================================================
namespace
{
    struct ClampCase
    {
        int column;
        bool repeatView;
        int value, stored;
    };

    class PatternRowClamp : public PatternRowTest, public testing::WithParamInterface<ClampCase> {};
}

// Clamped ranges shown: note index 0..99, gate 1..1600, velocity 0..127, offset 0..67 on row 0,
// repeat 1..3, and controller -1..127, with -1 kept as the empty value.
TEST_P (PatternRowClamp, settersKeepValuesInTheirRanges)
{
    const auto& c = GetParam();
    settings->repeatView = c.repeatView;

    row().setValue (c.column, c.value, false);
    EXPECT_EQ (row().getValue (c.column, false), c.stored);
}

INSTANTIATE_TEST_SUITE_P (Table, PatternRowClamp, testing::Values (
    ClampCase { 2, false, 150, 99 },
    ClampCase { 2, false, -3, 0 },
    ClampCase { 10, false, 0, 1 },
    ClampCase { 10, false, 5000, 1600 },
    ClampCase { 11, false, -5, 0 },
    ClampCase { 11, false, 300, 127 },
    ClampCase { 12, false, 80, 67 },
    ClampCase { 12, false, -3, 0 },
    ClampCase { 12, true, 0, 1 },
    ClampCase { 12, true, 9, 3 },
    ClampCase { 13, false, 200, 127 },
    ClampCase { 13, false, -1, -1 }));

// With offset 30 and adjustment on, a gate of 90 becomes 100 - 30 = 70 and 70 stays 70. A gate of
// 120 is kept, since gates above 100 are not cut, and with adjustment off 90 is kept.
TEST_F (PatternRowTest, aGateIsEndedAtTheStepEndOnlyWhileTheOffsetWouldCarryItPast)
{
    struct Case { bool adjustLength; int gate, stored; };
    const Case cases[] = { { true, 90, 70 }, { true, 70, 70 }, { true, 120, 120 }, { false, 90, 90 } };

    for (const auto& c : cases)
    {
        auto& r = row (2);
        // Raw writes restore the same gate and offset before each case, bypassing the setters
        // under test.
        raw (r).gate = 100;
        raw (r).startOffset = 30;
        current().setAdjustNoteLengthForOffsets (c.adjustLength);

        r.setGate (c.gate);
        EXPECT_EQ (r.getGate(), c.stored) << c.gate;
    }
}

// A transposition on an empty cell is dropped and records no snapshot. Then 150 is refused,
// leaving -7 in place, and clearing the note index resets the transposition to 0.
TEST_F (PatternRowTest, aTranspositionNeedsANoteAndTheTransposeRange)
{
    auto& cell = row().getCell (3);

    cell.setTranspose (5);
    EXPECT_EQ (cell.getTranspose(), 0);
    EXPECT_EQ (song.undoHistory.size(), 0);

    cell.setNoteIndex (4);
    cell.setTranspose (-7);
    cell.setTranspose (150);
    EXPECT_EQ (cell.getTranspose(), -7);
    EXPECT_EQ (cell.getText(), "4-7");

    cell.setNoteIndex (0);
    EXPECT_EQ (cell.getTranspose(), 0);
    EXPECT_EQ (cell.getText(), "-");
}

// An edit that leaves the value as it was records no snapshot, and neither does typing "-" into an
// empty cell. reset records none even when it changes a raw velocity of 3 back to the default.
TEST_F (PatternRowTest, settersRecordOneSnapshotPerChange)
{
    struct Case { const char* what; std::function<void (PatternRow&)> edit; int snapshots; };
    const Case cases[] = {
        { "same velocity",  [] (PatternRow& r) { r.setVelocity (100); }, 0 },
        { "velocity",       [] (PatternRow& r) { r.setVelocity (50); }, 1 },
        { "same gate",      [] (PatternRow& r) { r.setGate (100); }, 0 },
        { "gate",           [] (PatternRow& r) { r.setGate (0); }, 1 },
        { "same offset",    [] (PatternRow& r) { r.setStartOffset (0); }, 0 },
        { "same repeat",    [] (PatternRow& r) { r.setRepeat (1); }, 0 },
        { "cc removal",     [] (PatternRow& r) { r.setCcValue (7, -1); }, 1 },
        { "empty to empty", [] (PatternRow& r) { r.getCell (0).setNoteIndex (0); }, 0 },
        { "note",           [] (PatternRow& r) { r.getCell (0).setNoteIndex (5); }, 1 },
        { "typed note",     [] (PatternRow& r) { r.setValueFromText ("5+7", 2); }, 1 },
        { "typed clear",    [] (PatternRow& r) { r.setValueFromText ("-", 2); }, 0 },
        { "reset",          [] (PatternRow& r) { raw (r).vel = 3; r.reset(); }, 0 } };

    for (const auto& c : cases)
    {
        // Resetting the row and clearing the history first makes each count belong to its own edit
        // alone.
        row().reset();
        song.undoHistory.clear();

        c.edit (row());
        EXPECT_EQ (song.undoHistory.size(), c.snapshots) << c.what;
    }
}

//==============================================================================
namespace
{
    struct EffectiveCase
    {
        bool shared;
        int shuffle;
        bool adjustLength;
        int rowIndex, offset, gate, gateAdjust;
        int effectiveOffset, effectiveGate, adjustedGate;
        bool offsetEditable;
    };

    class PatternRowEffective : public PatternRowTest, public testing::WithParamInterface<EffectiveCase> {};
}

// shared decides whether the song's global shuffle and gate adjust or the pattern's own are
// written, and so which of them the row reads.
TEST_P (PatternRowEffective, offsetAndGateFollowShuffleLengthAdjustmentAndGateAdjust)
{
    const auto& c = GetParam();
    auto& p = current();
    song.globalPatternSettings = c.shared;
    (c.shared ? song.globalShuffle : raw (p).shuffle) = c.shuffle;
    (c.shared ? song.globalGateAdjust : raw (p).gateAdjust) = c.gateAdjust;
    p.setAdjustNoteLengthForOffsets (c.adjustLength);
    auto& r = row (c.rowIndex);
    raw (r).startOffset = c.offset;
    raw (r).gate = c.gate;

    EXPECT_EQ (r.getEffectiveStartOffset(), c.effectiveOffset);
    EXPECT_EQ (r.getEffectiveGate(), c.effectiveGate);
    EXPECT_EQ (r.getAdjustedGate(), c.adjustedGate);
    EXPECT_EQ (r.canEditStartOffset(), c.offsetEditable);
    EXPECT_EQ (r.getGateText(), juce::String (c.effectiveGate));
    EXPECT_EQ (r.getStartOffsetText(), c.effectiveOffset == 0 ? juce::String() : juce::String (c.effectiveOffset));
}

// Offset 30 with gate 90 gives gate 70, and row 0 offset 67 leaves 33. Shuffle takes over odd
// rows' offsets: 1 gives offset 1 and gate 99, 50 gives 34 and 66, and 100 on row 3 gives 67 and
// 33, none of them editable. Even row 2 keeps its own 10. Shared shuffle 50 overrides row 1's own
// offset 5. Gate adjust 50 halves an adjusted gate of 100 to 50, leaves a gate of 1 at 1, and -100
// doubles 100 to 200.
INSTANTIATE_TEST_SUITE_P (Table, PatternRowEffective, testing::Values (
    EffectiveCase { false, 0, true, 1, 30, 90, 0, 30, 70, 70, true },
    EffectiveCase { false, 0, true, 1, 30, 120, 0, 30, 120, 120, true },
    EffectiveCase { false, 0, false, 1, 30, 90, 0, 30, 90, 90, true },
    EffectiveCase { false, 0, true, 0, 67, 100, 0, 67, 33, 33, true },
    EffectiveCase { false, 1, true, 1, 0, 100, 0, 1, 99, 99, false },
    EffectiveCase { false, 50, true, 1, 0, 100, 0, 34, 66, 66, false },
    EffectiveCase { false, 50, true, 2, 10, 100, 0, 10, 90, 90, true },
    EffectiveCase { false, 100, true, 3, 0, 100, 0, 67, 33, 33, false },
    EffectiveCase { false, 50, false, 1, 0, 100, 0, 34, 100, 100, false },
    EffectiveCase { true, 50, true, 1, 5, 100, 0, 34, 66, 66, false },
    EffectiveCase { false, 0, true, 0, 0, 100, 50, 0, 100, 50, true },
    EffectiveCase { false, 0, true, 0, 0, 1, 50, 0, 1, 1, true },
    EffectiveCase { false, 0, true, 0, 0, 100, 100, 0, 100, 100, true },
    EffectiveCase { false, 0, true, 0, 0, 100, -100, 0, 100, 200, true }));

// Pattern shuffle 50 makes row 1 refuse an offset whether set directly or typed, and the row's
// stored offset stays 0. Even row 2 still accepts one.
TEST_F (PatternRowTest, aShuffledOddRowRefusesAnOffset)
{
    raw (current()).shuffle = 50;

    EXPECT_FALSE (row (1).setStartOffset (20));
    EXPECT_FALSE (row (1).setValueFromText ("20", PatternRow::offsetColumn));
    EXPECT_EQ (row (1).getStartOffset(), 0);
    EXPECT_TRUE (row (2).setStartOffset (20));
}

//==============================================================================
namespace
{
    struct AdjustCase
    {
        int column;
        bool repeatView;
        int value;              // the stored value; for note columns the note index
        int trans;
        int delta;
        bool coarse, transposePart, severalCells;
        int expected;           // getValue of the same part afterwards
    };

    class PatternRowAdjust : public PatternRowTest, public testing::WithParamInterface<AdjustCase> {};
}

TEST_P (PatternRowAdjust, stepsByOneOrToTheCoarseGrid)
{
    const auto& c = GetParam();
    settings->repeatView = c.repeatView;
    auto& r = row (2);
    // One raw view serves every case, and the switch writes only the part that the column tested
    // reads back.
    const auto stored = raw (r);

    switch (c.column)
    {
        case PatternRow::gateColumn:     stored.gate = c.value; break;
        case PatternRow::velocityColumn: stored.vel = c.value; break;
        case PatternRow::offsetColumn:   (c.repeatView ? stored.repeat : stored.startOffset) = c.value; break;
        // A negative start value adds no event, leaving the row without a value for the pattern's
        // last controller.
        case PatternRow::ccColumn:       if (c.value >= 0) stored.ccEvents.add ({ current().getLastCc(), c.value }); break;
        default:                         raw (r.getCell (0)).note = c.value; raw (r.getCell (0)).trans = c.trans; break;
    }

    r.adjustValue (c.column, c.delta, c.coarse, c.transposePart, c.severalCells);
    EXPECT_EQ (r.getValue (c.column, c.transposePart), c.expected);
}

// Coarse velocity steps give 100 to 112 or 80, 127 down to 112, and 120 up to 127. Coarse gate
// steps give 110 to 125 or 75, while a gate of 1 stays 1. An empty controller value (-1) stepped
// up becomes 0, and 0 stepped down fine becomes -1. A coarse step moves offset 0 to 16 and 60 to
// 64. Repeat 1 goes to 2, and 3 is kept.
INSTANTIATE_TEST_SUITE_P (Values, PatternRowAdjust, testing::Values (
    AdjustCase { 11, false, 100, 0, 1, true, false, false, 112 },
    AdjustCase { 11, false, 100, 0, -1, true, false, false, 80 },
    AdjustCase { 11, false, 127, 0, -1, true, false, false, 112 },
    AdjustCase { 11, false, 120, 0, 1, true, false, false, 127 },
    AdjustCase { 11, false, 100, 0, 1, false, false, false, 101 },
    AdjustCase { 11, false, 0, 0, -1, false, false, false, 0 },
    AdjustCase { 10, false, 110, 0, 1, true, false, false, 125 },
    AdjustCase { 10, false, 110, 0, -1, true, false, false, 75 },
    AdjustCase { 10, false, 1, 0, -1, true, false, false, 1 },
    AdjustCase { 10, false, 100, 0, 1, false, false, false, 101 },
    AdjustCase { 13, false, -1, 0, 1, true, false, false, 0 },
    AdjustCase { 13, false, -1, 0, -1, true, false, false, -1 },
    AdjustCase { 13, false, 64, 0, 1, true, false, false, 80 },
    AdjustCase { 13, false, 0, 0, -1, false, false, false, -1 },
    AdjustCase { 12, false, 0, 0, 1, true, false, false, 16 },
    AdjustCase { 12, false, 60, 0, 1, true, false, false, 64 },
    AdjustCase { 12, true, 1, 0, 1, true, false, false, 2 },
    AdjustCase { 12, true, 3, 0, 1, true, false, false, 3 }));

// A fine step fills an empty single cell with index 1, but with severalCells an empty cell stays
// empty, even on a coarse step. Stepping the transposition part of index 5 gives 1 fine, but 0 on
// a coarse step across several cells. A coarse step of 12 on a transposition of 0 gives 12, while
// at 95 the same step leaves 95.
INSTANTIATE_TEST_SUITE_P (Notes, PatternRowAdjust, testing::Values (
    AdjustCase { 2, false, 0, 0, 1, false, false, false, 1 },
    AdjustCase { 2, false, 0, 0, 1, false, false, true, 0 },
    AdjustCase { 2, false, 0, 0, 1, true, false, true, 0 },
    AdjustCase { 2, false, 5, 0, 1, true, false, true, 6 },
    AdjustCase { 2, false, 1, 0, -1, false, false, false, 0 },
    AdjustCase { 2, false, 5, 0, 1, false, true, true, 1 },
    AdjustCase { 2, false, 5, 0, 1, true, true, true, 0 },
    AdjustCase { 2, false, 5, 0, 12, true, true, false, 12 },
    AdjustCase { 2, false, 5, 95, 12, true, true, false, 95 }));

//==============================================================================
TEST_F (PatternRowTest, theEditedControllerMovesToTheEndOfTheRowsList)
{
    // Editing a controller moves it to the end of the row's list, and a value of -1 removes it.
    // The pattern's used controllers, across all rows, come back ascending as 1, 7, 64, and the
    // mask has exactly those three bits set.
    auto& r = row();
    auto ccOrder = [&r]
    {
        juce::StringArray order;

        for (const auto& event : r.getCcEvents())
            order.add (juce::String (event.cc) + "=" + juce::String (event.value));

        return order.joinIntoString (",");
    };

    // The flag is cleared first, so its being raised afterwards can only come from setCcValue.
    settings->uiSync.clear (UiSync::controlsChanged);
    r.setCcValue (7, 64);
    EXPECT_TRUE (settings->uiSync.isRaised (UiSync::controlsChanged));
    r.setCcValue (1, 10);
    EXPECT_EQ (ccOrder(), "7=64,1=10");
    r.setCcValue (7, 65);
    EXPECT_EQ (ccOrder(), "1=10,7=65");
    r.setCcValue (1, -1);
    EXPECT_EQ (ccOrder(), "7=65");

    row (9).setCcValue (64, 1);
    row (3).setCcValue (1, 2);
    EXPECT_EQ (current().getUsedCcNumbers(), juce::Array<int> ({ 1, 7, 64 }));
    const auto mask = current().getUsedCcMask();
    EXPECT_EQ (mask.count(), 3u);
    EXPECT_TRUE (mask[64]);
}

namespace
{
    struct SendCase
    {
        bool setting;
        int value;
        int queuedValue;   // -1: nothing queued
    };

    class PatternRowSend : public PatternRowTest, public testing::WithParamInterface<SendCase> {};
}

// An edited value goes into pendingOutput as a channel 1 controller message, clamped so that 200
// is sent as 127. Removing the value with -1 queues nothing, and so does any edit while
// sendCCsWhileEditing is off.
TEST_P (PatternRowSend, editedControllerValuesAreQueuedForTheNextBlock)
{
    const auto& c = GetParam();
    settings->sendCCsWhileEditing = c.setting;
    settings->pendingOutput.clear();

    row().setCcValue (7, c.value);

    if (c.queuedValue < 0)
    {
        EXPECT_TRUE (settings->pendingOutput.empty());
        return;
    }

    ASSERT_EQ (settings->pendingOutput.size(), 1u);
    const auto& message = settings->pendingOutput.front();
    EXPECT_TRUE (message.isControllerOfType (7));
    EXPECT_EQ (message.getChannel(), 1);
    EXPECT_EQ (message.getControllerValue(), c.queuedValue);
}

INSTANTIATE_TEST_SUITE_P (Table, PatternRowSend, testing::Values (
    SendCase { true, 64, 64 },
    SendCase { true, 0, 0 },
    SendCase { true, 200, 127 },
    SendCase { true, -1, -1 },
    SendCase { false, 64, -1 }));

// While no block takes them (the host stopped its audio), edited values wait in the queue, whose
// room was made when the model was built: it is never grown under the engine lock, and what
// goes beyond it is dropped.
TEST_F (PatternRowTest, theQueueKeepsToItsRoomWhileNoBlockTakesIt)
{
    // The unchanged data pointer shows the queue never reallocated. The last value is (capacity -
    // 1) % 128, so the sends beyond capacity were dropped rather than pushing out older ones.
    settings->pendingOutput.clear();
    const auto* const room = settings->pendingOutput.data();
    constexpr auto capacity = (int) AppSettings::pendingOutputCapacity;

    for (int i = 0; i < capacity + 100; ++i)
        row().sendCcWhileEditing (7, i % 128);

    ASSERT_EQ (settings->pendingOutput.size(), AppSettings::pendingOutputCapacity);
    EXPECT_EQ (settings->pendingOutput.data(), room);
    EXPECT_EQ (settings->pendingOutput.back().getControllerValue(), (capacity - 1) % 128);
}

TEST_F (PatternRowTest, nothingIsQueuedAboveTheControllerRange)
{
    // Neither 128 nor -1 is queued.
    row().sendCcWhileEditing (7, 128);
    row().sendCcWhileEditing (7, -1);

    EXPECT_TRUE (settings->pendingOutput.empty());
}

TEST (PatternRowWhileRunning, nothingIsQueuedWhileTheArpeggiatorRuns)
{
    const ScopedTemporaryHome home;
    // A full processor at 48000 Hz with 512-sample blocks. The note-on at sample 0 in the first
    // block starts the arpeggiator, which the assertion then requires.
    ZelkAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000, 512);
    auto& settings = processor.getAppSettings();

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processor.processBlock (audio, midi);

    ASSERT_TRUE (settings.isArpRunning());

    settings.pendingOutput.clear();

    {
        const AppSettings::SongEdit lock (settings);
        settings.engine.getCurrentPattern()->getRow (0)->setCcValue (7, 64);
    }

    EXPECT_TRUE (settings.pendingOutput.empty());
}

//==============================================================================
TEST_F (PatternRowTest, aNewRowShowsDefaultsAndResetValueRestoresThem)
{
    auto& r = row();
    // Texts for columns 1 to 13, at index column - 1: a blank row number, eight empty note cells,
    // gate and velocity at 100, and no offset or controller value.
    const juce::String fresh[] = { "", "-", "-", "-", "-", "-", "-", "-", "-", "100", "100", "", "" };

    for (int column = PatternRow::rowNumberColumn; column <= PatternRow::ccColumn; ++column)
        EXPECT_EQ (r.getCellText (column), fresh[column - 1]) << column;

    EXPECT_EQ (r.getRepeatText(), "");

    // Every column is given a non-default value, and the repeat is set through the offset column
    // in repeat view. The repeat is reset while repeat view is on, and the offset only after
    // switching back.
    for (int column = PatternRow::firstNoteColumn; column <= PatternRow::ccColumn; ++column)
        r.setValueFromText (column <= PatternRow::lastNoteColumn ? "3+4" : "9", column);

    settings->repeatView = true;
    r.setValueFromText ("2", PatternRow::offsetColumn);
    EXPECT_EQ (r.getRepeatText(), "2");

    for (int column = PatternRow::firstNoteColumn; column <= PatternRow::ccColumn; ++column)
        r.resetValue (column);

    settings->repeatView = false;
    r.resetValue (PatternRow::offsetColumn);

    for (int column = PatternRow::rowNumberColumn; column <= PatternRow::ccColumn; ++column)
        EXPECT_EQ (r.getCellText (column), fresh[column - 1]) << column;

    EXPECT_EQ (r.getRepeatText(), "");
    EXPECT_EQ (r.getCell (0).getTranspose(), 0);
}

// Pasted text may carry overlong UTF-8 forms, which the framework keeps as they came; the cell
// reads them as the characters they stand for, and cutting the text up writes past no storage.
TEST_F (PatternRowTest, typedTextWithOverlongFormsReadsAsItsCharacters)
{
    // Builds the juce::String from the raw bytes exactly as they are, as pasted text arrives.
    const auto typed = [] (const std::string& bytes) { return juce::String::createStringFromData (bytes.data(), (int) bytes.size()); };

    // The typed text is expected to give note index 5 and transposition 37.
    EXPECT_TRUE (row().setValueFromText (typed ("\xc0\xb5+\xc0\xb3" "7"), PatternRow::firstNoteColumn));
    EXPECT_EQ (row().getCell (0).getNoteIndex(), 5);
    EXPECT_EQ (row().getCell (0).getTranspose(), 37);

    std::string longTail ("5");

    for (int i = 0; i < 40; ++i)
        longTail += "\xc0\xb3";

    // After the leading 5, forty more byte pairs are still accepted: the note index clamps to
    // maxNoteIndex and no transposition is set.
    EXPECT_TRUE (row().setValueFromText (typed (longTail), PatternRow::firstNoteColumn));
    EXPECT_EQ (row().getCell (0).getNoteIndex(), NoteColumn::maxNoteIndex);
    EXPECT_EQ (row().getCell (0).getTranspose(), 0);
}
