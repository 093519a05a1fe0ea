/*
 * Drives note generation through the engine and checks what it sends and at which sample. A
 * parameterised table sets up one row's cells, gate, repeat count, offset, velocity and controller
 * values, plus held or pressed notes and the pattern's priority, not-found rule and gate adjust,
 * then compares all output up to three steps past that row. The further tests call generateNotes
 * directly to inspect the scheduled and recorded message lists, tick times, out-of-range rows,
 * removal by id and ticks skipped within a step. The last two run processBlock at an extreme tempo
 * and turn the run switch off part way through a row.
 */
#include "EngineRunFixture.h"

// Note generation through the engine's block entry: what one row sends, and exactly where.
// A step is 6000 samples and a hundredth 60 (see EngineRunTest).

namespace
{
    // The numbers the pattern's not-found rule takes, as the table passes them; the table also
    // tries 7, which is none of these, and expects silence.
    enum NotFound
    {
        playAsFirst = 1,
        prevPressed = 2,
        dontPlay = 3,
        cyclePressed = 4
    };

    // A note column's value: note is the 1-based index into the held-note list, and trans shifts
    // the result in semitones, so index 1 over held 60 with trans -12 sends 48.
    struct Cell
    {
        int note;
        int trans = 0;
    };

    // Defaults give one full-gate note at the row's start with velocity 100 and no controller
    // values. The table's brace lists fill the fields in declaration order: cells, gate, repeat,
    // offset, vel, ccs.
    struct RowSetup
    {
        std::vector<Cell> cells;
        int gate = 100;
        int repeat = 1;
        int offset = 0;
        int vel = 100;
        std::vector<CcEvent> ccs = {};
    };

    // A case gives either held (set directly) or pressed (played as keys at sample 0), leaving the
    // other empty.
    struct GenerationCase
    {
        const char* name;
        std::vector<int> held;       // the held-note list as it stands (-1: an empty entry), latched
        std::vector<int> pressed;    // or keys pressed at the start, ordered by the priority
        int priority;
        int notFound;
        int gateAdjust;
        int row;
        RowSetup setup;
        std::vector<EngineOutput> expected;
    };

    // Lets googletest print a failing case by its name instead of its raw bytes.
    void PrintTo (const GenerationCase& c, std::ostream* os)    { *os << c.name; }

    using E = EngineRunTest;

    class Generation : public EngineRunTest,
                       public testing::WithParamInterface<GenerationCase>
    {
    protected:
        // Writes through raw, so nothing is clamped and no undo snapshot is taken; the caller must
        // hold the song and engine locks that raw checks. Only the first cells.size() columns are
        // written, and controller events are appended to whatever the row already has.
        void setRow (int index, const RowSetup& setup)
        {
            auto& row = *current().getRow (index);
            const auto values = raw (row);
            values.gate = setup.gate;
            values.repeat = setup.repeat;
            values.startOffset = setup.offset;
            values.vel = setup.vel;

            for (size_t c = 0; c < setup.cells.size(); ++c)
            {
                raw (row.getCell ((int) c)).note = setup.cells[c].note;
                raw (row.getCell ((int) c)).trans = setup.cells[c].trans;
            }

            for (const auto& event : setup.ccs)
                values.ccEvents.add (event);
        }
    };
}

TEST_P (Generation, aRowSendsItsNotesAtTheirSamples)
{
    const auto& c = GetParam();

    {
        // Only the pattern settings and the row are written under this lock. It is released before
        // the notes are set and the engine runs.
        const AppSettings::SongEdit lock (*settings);
        current().setNotePriority (c.priority);
        current().setNoteNotFound (c.notFound);
        current().setGateAdjust (c.gateAdjust);
        setRow (c.row, c.setup);
    }

    // An empty held list is not written, so in the pressed cases the list comes only from the key
    // presses, ordered by the priority.
    if (! c.held.empty())
        setHeldNotes (c.held);

    for (auto note : c.pressed)
        press (note, 0);

    // Every other row is empty, and no note lasts longer than two steps.
    EXPECT_EQ (playUntil (at (c.row + 3)), c.expected);
}

// For example, with offset 30, two repeats share min(100, 70) = 70 hundredths, 35 each, so the
// notes start at 30 and 65 and the last ends at 100, which is step 1. Gate adjust 50 halves a full
// gate to 50, -100 doubles it to 200 (step 2), and 100 leaves it. With gate adjust 99, each of
// three 33-hundredth repeats still lasts one hundredth.
INSTANTIATE_TEST_SUITE_P (Rows, Generation, testing::Values (
    GenerationCase { "threeColumnsPlayTheFirstThreeEntries", { 60, 64, 67 }, {}, 1, playAsFirst, 0, 4,
                     { { { 1 }, { 2 }, { 3 } }, 50 },
                     { E::on (E::at (4), 60, 100), E::on (E::at (4), 64, 100), E::on (E::at (4), 67, 100),
                       E::off (E::at (4, 50), 60), E::off (E::at (4, 50), 64), E::off (E::at (4, 50), 67) } },

    // An index beyond the held notes, under each not-found rule.
    GenerationCase { "playAsFirstPlaysEntryOne", { 60, 64, 67 }, {}, 1, playAsFirst, 0, 0, { { { 4 } }, 50 },
                     { E::on (0, 60, 100), E::off (E::at (0, 50), 60) } },
    GenerationCase { "prevPressedPlaysTheEntryBefore", { 60, 64, 67 }, {}, 1, prevPressed, 0, 0, { { { 4 } }, 50 },
                     { E::on (0, 67, 100), E::off (E::at (0, 50), 67) } },
    GenerationCase { "cyclePressedWrapsAroundTheHeldNotes", { 60, 64, 67 }, {}, 1, cyclePressed, 0, 0, { { { 4 } }, 50 },
                     { E::on (0, 60, 100), E::off (E::at (0, 50), 60) } },
    GenerationCase { "dontPlayPlaysNothing", { 60, 64, 67 }, {}, 1, dontPlay, 0, 0, { { { 4 } }, 50 }, {} },
    GenerationCase { "prevPressedTwoBeyondTheListPlaysNothing", { 60, 64, 67 }, {}, 1, prevPressed, 0, 0, { { { 6 } }, 50 }, {} },
    GenerationCase { "anUnknownRulePlaysNothing", { 60, 64, 67 }, {}, 1, 7, 0, 0, { { { 4 } }, 50 }, {} },

    // An empty entry (move-left off).
    GenerationCase { "cyclePressedLandingOnTheEmptyEntryPlaysNothing", { 60, -1, 67 }, {}, 1, cyclePressed, 0, 0, { { { 2 } }, 50 }, {} },
    GenerationCase { "prevPressedOverAnEmptyEntryPlaysTheOneBefore", { 60, -1, 67 }, {}, 1, prevPressed, 0, 0, { { { 2 } }, 50 },
                     { E::on (0, 60, 100), E::off (E::at (0, 50), 60) } },
    GenerationCase { "playAsFirstWithTheFirstEntryEmptyPlaysNothing", { -1, 64 }, {}, 1, playAsFirst, 0, 0, { { { 1 } }, 50 }, {} },

    // The note priority orders the entries that the columns and the rules count.
    GenerationCase { "highToLowPlaysTheHighestFirst", {}, { 60, 64, 67 }, 2, playAsFirst, 0, 0, { { { 1 }, { 3 } }, 50 },
                     { E::on (0, 67, 100), E::on (0, 60, 100), E::off (E::at (0, 50), 67), E::off (E::at (0, 50), 60) } },
    GenerationCase { "highToLowPrevPressedGivesTheNextLower", {}, { 60, 64, 67 }, 2, prevPressed, 0, 0, { { { 4 } }, 50 },
                     { E::on (0, 60, 100), E::off (E::at (0, 50), 60) } },
    GenerationCase { "orderPressedKeepsThePressOrder", {}, { 67, 60, 64 }, 3, playAsFirst, 0, 0, { { { 2 } }, 50 },
                     { E::on (0, 60, 100), E::off (E::at (0, 50), 60) } },

    GenerationCase { "twoColumnsGivingTheSameNoteStartItOnce", { 60 }, {}, 1, playAsFirst, 0, 0, { { { 1 }, { 2 } }, 50 },
                     { E::on (0, 60, 100), E::off (E::at (0, 50), 60) } },
    GenerationCase { "aTranspositionAboveTheRangeIsIgnored", { 120 }, {}, 1, playAsFirst, 0, 0, { { { 1, 12 } }, 50 },
                     { E::on (0, 120, 100), E::off (E::at (0, 50), 120) } },
    GenerationCase { "aTranspositionBelowTheRangeIsIgnored", { 5 }, {}, 1, playAsFirst, 0, 0, { { { 1, -12 } }, 50 },
                     { E::on (0, 5, 100), E::off (E::at (0, 50), 5) } },
    GenerationCase { "aTranspositionInsideTheRangeApplies", { 60 }, {}, 1, playAsFirst, 0, 0, { { { 1, -12 } }, 50 },
                     { E::on (0, 48, 100), E::off (E::at (0, 50), 48) } },

    // Lengths.
    GenerationCase { "aGateAbove100EndsInTheNextStep", { 60 }, {}, 1, playAsFirst, 0, 0, { { { 1 } }, 150 },
                     { E::on (0, 60, 100), E::off (E::at (1, 50), 60) } },
    GenerationCase { "gateAdjust50HalvesTheNote", { 60 }, {}, 1, playAsFirst, 50, 0, { { { 1 } }, 100 },
                     { E::on (0, 60, 100), E::off (E::at (0, 50), 60) } },
    GenerationCase { "gateAdjustMinus100DoublesIt", { 60 }, {}, 1, playAsFirst, -100, 0, { { { 1 } }, 100 },
                     { E::on (0, 60, 100), E::off (E::at (2), 60) } },
    GenerationCase { "gateAdjust100LeavesTheGate", { 60 }, {}, 1, playAsFirst, 100, 0, { { { 1 } }, 100 },
                     { E::on (0, 60, 100), E::off (E::at (1), 60) } },

    // Repeats: the spacing is min(gate, 100 - offset) / repeats, each note that long times the
    // gate factor.
    GenerationCase { "threeRepeatsOfAFullGate", { 60 }, {}, 1, playAsFirst, 0, 0, { { { 1 } }, 100, 3 },
                     { E::on (0, 60, 100),
                       E::off (E::at (0, 33), 60), E::on (E::at (0, 33), 60, 100),
                       E::off (E::at (0, 66), 60), E::on (E::at (0, 66), 60, 100),
                       E::off (E::at (0, 99), 60) } },
    GenerationCase { "twoRepeatsOfAHalfGate", { 60 }, {}, 1, playAsFirst, 0, 0, { { { 1 } }, 50, 2 },
                     { E::on (0, 60, 100),
                       E::off (E::at (0, 25), 60), E::on (E::at (0, 25), 60, 100),
                       E::off (E::at (0, 50), 60) } },
    GenerationCase { "twoRepeatsAfterAnOffsetShareWhatIsLeftOfTheStep", { 60 }, {}, 1, playAsFirst, 0, 0, { { { 1 } }, 100, 2, 30 },
                     { E::on (E::at (0, 30), 60, 100),
                       E::off (E::at (0, 65), 60), E::on (E::at (0, 65), 60, 100),
                       E::off (E::at (1), 60) } },
    GenerationCase { "repeatsShortenedToNothingLastOneHundredth", { 60 }, {}, 1, playAsFirst, 99, 0, { { { 1 } }, 100, 3 },
                     { E::on (0, 60, 100), E::off (E::at (0, 1), 60),
                       E::on (E::at (0, 33), 60, 100), E::off (E::at (0, 34), 60),
                       E::on (E::at (0, 66), 60, 100), E::off (E::at (0, 67), 60) } },
    GenerationCase { "repeatsOfAOneHundredthGateStayOneHundredthApart", { 60 }, {}, 1, playAsFirst, 0, 0, { { { 1 } }, 1, 2 },
                     { E::on (0, 60, 100),
                       E::off (E::at (0, 1), 60), E::on (E::at (0, 1), 60, 100),
                       E::off (E::at (0, 2), 60) } },

    GenerationCase { "velocity0SendsANoteOnOfVelocity0", { 60 }, {}, 1, playAsFirst, 0, 0, { { { 1 } }, 100, 1, 0, 0 },
                     { E::on (0, 60, 0), E::off (E::at (1), 60) } },
    GenerationCase { "controllerValuesGoBeforeTheNotes", { 60 }, {}, 1, playAsFirst, 0, 0,
                     { { { 1 } }, 50, 1, 0, 90, { { 74, 10 }, { 1, 127 } } },
                     { E::cc (0, 74, 10), E::cc (0, 1, 127), E::on (0, 60, 90), E::off (E::at (0, 50), 60) } },
    GenerationCase { "aRowOfControllerValuesOnly", { 60 }, {}, 1, playAsFirst, 0, 0,
                     { {}, 50, 1, 0, 90, { { 7, 64 } } },
                     { E::cc (0, 7, 64) } }),
    [] (const testing::TestParamInfo<GenerationCase>& testCase) { return std::string (testCase.param.name); });

//==============================================================================================
using NoteGeneration = EngineRunTest;

// Rows 3 and 4 both play held entry 1 for a full step. The first note's off at step 4 is sent
// before the second note's on at the same sample, so note 60 is never started while it still
// sounds.
TEST_F (NoteGeneration, aNoteEndingWhereTheNextRowStartsItAgainEndsFirst)
{
    // underLock runs the raw writes with the locks they require.
    underLock ([this]
    {
        for (int r : { 3, 4 })
            raw (current().getRow (r)->getCell (0)).note = 1;
    });

    setHeldNotes ({ 60 });

    EXPECT_EQ (playUntil (at (5, 1)), (std::vector<EngineOutput> { on (at (3), 60, 100), off (at (4), 60), on (at (4), 60, 100),
                                                                   off (at (5), 60) }));
}

// Row 0 sends its first note-on before notes are disabled at (0, 10). After that, its already
// scheduled repeat and both note-offs still go out, but row 1 sends neither its note nor
// controller 7.
TEST_F (NoteGeneration, withNotesDisabledRowsStartNothingButRepeatsAndNoteOffsStillGo)
{
    underLock ([this]
    {
        auto& first = *current().getRow (0);
        raw (first.getCell (0)).note = 1;
        raw (first).repeat = 2;
        raw (first).gate = 100;
        auto& second = *current().getRow (1);
        raw (second.getCell (0)).note = 1;
        raw (second).ccEvents.add ({ 7, 1 });
    });

    setHeldNotes ({ 60 });
    playUntil (at (0, 10));
    engine().notesEnabled = false;

    EXPECT_EQ (playUntil (at (3)), (std::vector<EngineOutput> { off (at (0, 50), 60), on (at (0, 50), 60, 100), off (at (1), 60) }));
}

// Cell note 2 picks held entry two, 64, which trans 12 lifts to 76; heldNoteIndex reports that
// entry as 1. Three repeats of a full gate are 100 / 3 = 33 hundredths apart, and all six messages
// are scheduled when the row starts. Each note-on shares its id with its own note-off but not with
// any other repeat.
TEST_F (NoteGeneration, aRowsRepeatsAreScheduledWithWhereAndWhatTheyAreAndRecordedAsTheyGoOut)
{
    underLock ([this]
    {
        auto& row = *current().getRow (2);
        raw (row.getCell (0)).note = 2;
        raw (row.getCell (0)).trans = 12;
        raw (row).repeat = 3;
        raw (row).ccEvents.add ({ 74, 5 });
    });
    setHeldNotes ({ 60, 64 });

    // Just after the row's start: three note-ons (the first one sent) and their note-offs.
    playUntil (at (2, 1));
    // A copy, because playing on removes messages from the engine's list.
    const auto scheduled = engine().scheduledMessages;
    ASSERT_EQ (scheduled.size(), 6u);

    for (int k = 0; k < 3; ++k)
    {
        const auto& noteOn = scheduled[(size_t) (2 * k)];
        const auto& noteOff = scheduled[(size_t) (2 * k + 1)];

        EXPECT_TRUE (noteOn.message.isNoteOn());
        EXPECT_EQ (noteOn.message.getNoteNumber(), 76);
        EXPECT_EQ (noteOn.step, 2);
        EXPECT_EQ (noteOn.hundredth, 33 * k);
        EXPECT_EQ (noteOn.length, 33);
        EXPECT_EQ (noteOn.offStep, 2);
        EXPECT_EQ (noteOn.offHundredth, 33 * k + 33);
        EXPECT_EQ (noteOn.heldNoteIndex, 1);
        EXPECT_TRUE (noteOn.transposed);
        EXPECT_EQ (noteOn.isRepeat, k > 0);
        // Only the first note-on has gone out by (2, 1). Its sample position is its offset within
        // its 512-sample block, at (2) % 512; the repeats keep -1 until they are sent.
        EXPECT_EQ (noteOn.samplePosition, k == 0 ? (int) (at (2) % 512) : -1) << "a repeat has not gone out yet";

        EXPECT_TRUE (noteOff.message.isNoteOff());
        EXPECT_EQ (noteOff.id, noteOn.id);
        EXPECT_EQ (noteOff.step, 2);
        EXPECT_EQ (noteOff.hundredth, 33 * k + 33);
        EXPECT_FALSE (noteOn.id.isNull());

        for (int other = 0; other < k; ++other)
            EXPECT_NE (noteOn.id, scheduled[(size_t) (2 * other)].id);
    }

    // By step 3 every scheduled message has gone out, so the list is empty.
    playUntil (at (3));
    EXPECT_TRUE (engine().scheduledMessages.empty());

    std::vector<PlayedMessage> record;

    // The record holds the controller value and then six note messages, seven in all. Step 2 at
    // speed 1 is 2 * 120 = 240 ticks. The second note-on is trunc (2.33 * 120) = 279, computed in
    // float exactly as the test's expression does.
    for (size_t i = 0; i < engine().recordedMessages.size(); ++i)
        record.push_back (engine().recordedMessages[i]);
    ASSERT_EQ (record.size(), 7u);

    // The controller value, then note-on, note-off and the next repeat's note-on, three times over.
    EXPECT_EQ (bytesOf (record[0].getMessage()), (std::vector<int> { 0xb0, 74, 5 }));
    EXPECT_EQ (record[0].tickTime, 240.0f);

    for (int k = 0; k < 3; ++k)
    {
        const auto& noteOn = record[(size_t) (1 + 2 * k)];
        const auto& noteOff = record[(size_t) (2 + 2 * k)];

        EXPECT_EQ (bytesOf (noteOn.getMessage()), (std::vector<int> { 0x90, 76, 100 }));
        EXPECT_EQ (noteOn.step, 2);
        EXPECT_EQ (noteOn.hundredth, 33 * k);
        EXPECT_EQ (noteOn.tickTime, std::trunc ((2.0f + (float) (33 * k) / 100.0f) * 120.0f));

        EXPECT_EQ (bytesOf (noteOff.getMessage()), (std::vector<int> { 0x80, 76, 0 }));
        EXPECT_EQ (noteOff.step, 2);
        EXPECT_EQ (noteOff.hundredth, 33 * k + 33);
    }
}

// The first take records its note-on and note-off. Pressing again at step 4 starts a new take,
// whose record holds only the new note's two messages, with steps counted from 0 again.
TEST_F (NoteGeneration, theRecordStartsAfreshWithEachTake)
{
    underLock ([this] { raw (current().getRow (0)->getCell (0)).note = 1; });
    press (60, 0);
    release (60, at (1));
    playUntil (at (3));
    ASSERT_EQ (engine().recordedMessages.size(), 2u);

    press (62, at (4));
    playUntil (at (5, 50));

    ASSERT_EQ (engine().recordedMessages.size(), 2u);
    EXPECT_EQ (engine().recordedMessages[0].getMessage().getNoteNumber(), 62);
    EXPECT_EQ (engine().recordedMessages[0].step, 0);
}

namespace
{
    struct TickTimeCase
    {
        int step;
        int hundredth;
        float speed;
        double expected;
    };
}

// At speed 1 a step is 120 ticks, so (4, 50) gives 4.5 * 120 = 540. Speed 2 halves that to 270 and
// speed 0.5 doubles it to 1080, and a hundredth of -25 gives -30.
TEST_F (NoteGeneration, tickTimesAreSinglePrecisionMidiTicksOfTheSongsSpeed)
{
    const TickTimeCase cases[] = { { 4, 50, 1.0f, 540.0 }, { 0, -25, 1.0f, -30.0 }, { 4, 50, 2.0f, 270.0 },
                                   { 4, 50, 0.5f, 1080.0 },
                                   // Where single and double precision part: 125.99999 and 245.99999.
                                   { 1, 5, 1.0f, 125.0 }, { 2, 5, 1.0f, 246.0 } };

    for (const auto& c : cases)
    {
        song.speed = c.speed;
        MidiMessageEx noteOn (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        MidiMessageEx noteOff (juce::MidiMessage::noteOff (1, 60));
        noteOn.id = noteOff.id = juce::Uuid();
        // The note-on's step is far from the note-off's, so only the note-off can be generated
        // here; the note-on must still leave the list with it.
        noteOn.step = -7;
        noteOff.step = c.step;
        noteOff.hundredth = c.hundredth;
        engine().scheduledMessages = { noteOn, noteOff };

        EventList events;
        const AppSettings::ModelLock lock (*settings);
        // The fourth argument is false, as it is for every tick but the row's first in the
        // passed-over tests, so only the scheduled list can yield events. Sample offset 17 must
        // come back as the event's sample position.
        engine().generateNotes (0, c.step, c.hundredth, false, 17, events);

        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].tickTime, c.expected) << c.step << "." << c.hundredth << " at speed " << c.speed;
        EXPECT_EQ (events[0].samplePosition, 17);
        EXPECT_TRUE (engine().scheduledMessages.empty()) << "the note-on goes with its note-off";
    }
}

// Every row has a note and the fourth argument is true, so the silence comes only from the local
// steps -1, numRows and 1000 lying outside the pattern.
TEST_F (NoteGeneration, aRowIndexOutsideThePatternPlaysNothing)
{
    underLock ([this]
    {
        for (auto* row : current().getRows())
            raw (row->getCell (0)).note = 1;
    });

    setHeldNotes ({ 60 });

    for (const auto localStep : { -1, Pattern::numRows, 1000 })
    {
        EventList events;
        const AppSettings::ModelLock lock (*settings);
        engine().generateNotes (localStep, 0, 0, true, 0, events);
        EXPECT_TRUE (events.empty()) << localStep;
    }
}

// The ids tag messages 0 to 5 in turn, so ids 0 and 2 cover messages 0, 2, 3 and 5: four are
// removed and notes 61 and 64 stay in their order. An id no message carries removes nothing and
// returns 0.
TEST_F (NoteGeneration, removingScheduledMessagesByIdKeepsTheOthersInOrder)
{
    std::vector<juce::Uuid> ids { juce::Uuid(), juce::Uuid(), juce::Uuid() };

    for (int i = 0; i < 6; ++i)
    {
        MidiMessageEx message (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100));
        message.id = ids[(size_t) i % 3];
        engine().scheduledMessages.push_back (message);
    }

    EXPECT_EQ (engine().removeScheduledById ({ ids[0], ids[2] }), 4);
    ASSERT_EQ (engine().scheduledMessages.size(), 2u);
    EXPECT_EQ (engine().scheduledMessages[0].message.getNoteNumber(), 61);
    EXPECT_EQ (engine().scheduledMessages[1].message.getNoteNumber(), 64);
    EXPECT_EQ (engine().removeScheduledById ({ juce::Uuid() }), 0);
}

//==============================================================================================
// Ticks the clock passes over (beyond its cap per block, at absurd tempos). Row 0 plays held
// note 1 twice: (0, 0) to (0, 25) and a repeat from (0, 25) to (0, 50). Each tick is handed
// its hundredth as its sample offset.
namespace
{
    // ticks lists the hundredths that get a generateNotes call; the hundredths between them are
    // never processed.
    struct PassedOverCase
    {
        const char* name;
        std::vector<int> ticks;   // the hundredths of step 0 that are processed
        std::vector<EngineOutput> expected;
    };

    void PrintTo (const PassedOverCase& c, std::ostream* os)    { *os << c.name; }

    // Both ends are included, so hundredths (0, 99) gives 100 ticks.
    std::vector<int> hundredths (int first, int last)
    {
        std::vector<int> ticks;

        for (int h = first; h <= last; ++h)
            ticks.push_back (h);

        return ticks;
    }

    // Appends b to a copy of a.
    std::vector<int> joined (std::vector<int> a, const std::vector<int>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    class PassedOverTicks : public EngineRunTest,
                            public testing::WithParamInterface<PassedOverCase> {};
}

// With ticks 0, 30 and 60, the note-off due at 25 goes out at tick 30. The repeat due at 25 never
// sounds, so there is no second note-off. Skipping tick 50 moves the repeat's note-off to 55, and
// with only ticks 0 and 99 the single note-off lands at 99.
TEST_P (PassedOverTicks, aNoteOffGoesOutOnTheFirstTickAtOrPastItsOwnAndAPassedOverRepeatNeverSounds)
{
    const auto& c = GetParam();
    underLock ([this]
    {
        auto& row = *current().getRow (0);
        raw (row.getCell (0)).note = 1;
        raw (row).gate = 50;
        raw (row).repeat = 2;
    });
    setHeldNotes ({ 60 });

    std::vector<EngineOutput> out;

    for (const auto h : c.ticks)
    {
        EventList events;
        const AppSettings::ModelLock lock (*settings);
        // h == 0 passes true only on the row's first tick, where the row's notes start.
        engine().generateNotes (0, 0, h, h == 0, h, events);

        for (const auto& e : events)
            out.push_back ({ e.samplePosition, bytesOf (e.message) });
    }

    EXPECT_EQ (out, c.expected);
    EXPECT_TRUE (engine().scheduledMessages.empty()) << "every note has left the list";
}

INSTANTIATE_TEST_SUITE_P (Rows, PassedOverTicks, testing::Values (
    PassedOverCase { "everyTick", hundredths (0, 99),
                     { E::on (0, 60, 100), E::off (25, 60), E::on (25, 60, 100), E::off (50, 60) } },
    PassedOverCase { "bothNoteOffTicksPassedOver", { 0, 30, 60 },
                     { E::on (0, 60, 100), E::off (30, 60) } },
    PassedOverCase { "theRepeatsNoteOffTickPassedOver", joined (hundredths (0, 49), { 55 }),
                     { E::on (0, 60, 100), E::off (25, 60), E::on (25, 60, 100), E::off (55, 60) } },
    PassedOverCase { "theWholeStepPassedOver", { 0, 99 },
                     { E::on (0, 60, 100), E::off (99, 60) } }),
    [] (const testing::TestParamInfo<PassedOverCase>& testCase) { return std::string (testCase.param.name); });

// A gate of 150 ends each note half a step into the next one. The counter checks that note-offs
// never outrun note-ons within the output, and that at most the one held note is left sounding at
// each block's end.
TEST_F (NoteGeneration, beyondTheClocksTickCapEveryNoteStillEnds)
{
    // Every note ends halfway through the next step, so the clock's last step in a block
    // leaves a note-off on a tick it passes over.
    underLock ([this]
    {
        for (auto* row : current().getRows())
        {
            raw (row->getCell (0)).note = 1;
            raw (*row).gate = 150;
        }
    });

    setHeldNotes ({ 60 });

    // A step lasts 0.72 samples: a block spans about 70000 ticks and the clock hands on about
    // 600.
    const auto position = playingAt (0.0, 1.0e6);

    int sounding = 0;
    size_t mostScheduled = 0;

    for (int block = 0; block < 100; ++block)
    {
        EventList events;

        {
            const AppSettings::SongEdit lock (*settings);
            engine().processBlock (position, sampleRate, blockSize, events);
        }

        for (const auto& e : events)
        {
            // Controller and other messages leave the count as it is.
            sounding += e.message.isNoteOn() ? 1 : e.message.isNoteOff() ? -1 : 0;
            ASSERT_GE (sounding, 0) << "a note-off before its note-on in block " << block;
        }

        ASSERT_LE (sounding, 1) << "notes left sounding after block " << block;
        mostScheduled = juce::jmax (mostScheduled, engine().scheduledMessages.size());
    }

    // No more than the last row's note waits at a block's end.
    EXPECT_LE (mostScheduled, 2u);
}

// The run switch goes off at (0, 10). The first note gets its note-off at that block's start,
// followed by controller 0x7b with value 0, and the repeat due at (0, 25) is never sent.
TEST_F (NoteGeneration, turningTheRunSwitchOffBeforeARepeatEndsOnlyTheNoteThatSounded)
{
    underLock ([this]
    {
        auto& row = *current().getRow (0);
        raw (row.getCell (0)).note = 1;
        raw (row).gate = 50;
        raw (row).repeat = 2;
    });
    setHeldNotes ({ 60 });

    EXPECT_EQ (playUntil (at (0, 10)), (std::vector<EngineOutput> { on (0, 60, 100) }));

    settings->runSwitch = false;

    EXPECT_EQ (playUntil (at (1)), (std::vector<EngineOutput> { off (at (0, 10), 60), cc (at (0, 10), 0x7b, 0) }));
}
