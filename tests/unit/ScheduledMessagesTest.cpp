#include "TestSupport.h"
#include "core/engine/ScheduledMessages.h"
#include <gtest/gtest.h>

namespace
{
    /** A note's two messages as the engine schedules them, sharing a new id. */
    struct Note
    {
        MidiMessageEx on, off;
    };

    MidiMessageEx at (const juce::MidiMessage& message, juce::int64 tick, const juce::Uuid& id)
    {
        MidiMessageEx scheduled (message);
        scheduled.step = (int) (tick / 100);
        scheduled.hundredth = (int) (tick % 100);
        scheduled.id = id;
        return scheduled;
    }

    /** Ticks count hundredths from step 0. */
    Note note (int number, juce::int64 onTick, juce::int64 offTick)
    {
        const juce::Uuid id;
        return { at (juce::MidiMessage::noteOn (1, number, (juce::uint8) 100), onTick, id),
                 at (juce::MidiMessage::noteOff (1, number), offTick, id) };
    }

    std::vector<int> noteNumbers (const ScheduledMessages& list)
    {
        std::vector<int> numbers;

        for (const auto& message : list)
            numbers.push_back ((message.message.isNoteOn() ? 1 : -1) * message.message.getNoteNumber());

        return numbers;
    }

    constexpr auto never = std::numeric_limits<juce::int64>::max();
}

// The engine adds its notes as pairs and the list then ends a note without searching; messages
// pushed one by one (as the tests and an edited list do) take the searching way. Both must agree.
TEST (ScheduledMessages, notesAddedAsPairsAndMessagesPushedOneByOneEndAlike)
{
    const std::vector<Note> notes { note (60, 0, 25), note (64, 0, 50), note (67, 25, 50), note (72, 33, 99) };
    ScheduledMessages pairs, singles;
    pairs.reserve (16);
    singles.reserve (16);

    for (const auto& n : notes)
    {
        pairs.addNote (n.on, n.off);
        singles.push_back (n.on);
        singles.push_back (n.off);
    }

    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ (pairs.findNoteOn (i), singles.findNoteOn (i)) << i;

    EXPECT_EQ (pairs.findNoteOn (3), 2u) << "a note-off's note-on";

    // The note-offs of 64 and 67 end their notes.
    pairs.removeNotes ({ 3, 5 });
    singles.removeNotes ({ 3, 5 });

    EXPECT_EQ (noteNumbers (pairs), (std::vector<int> { 60, -60, 72, -72 }));
    EXPECT_EQ (noteNumbers (singles), noteNumbers (pairs));

    // The places freed are used again, and the list still reads in scheduling order.
    const auto added = note (48, 40, 60);
    pairs.addNote (added.on, added.off);
    EXPECT_EQ (noteNumbers (pairs), (std::vector<int> { 60, -60, 72, -72, 48, -48 }));
    EXPECT_EQ (pairs.findNoteOn (5), 4u);
}

TEST (ScheduledMessages, aNoteOffWithoutItsNoteOnHasNone)
{
    ScheduledMessages list;
    list.push_back (note (60, 0, 25).off);

    EXPECT_EQ (list.findNoteOn (0), ScheduledMessages::none);
}

TEST (ScheduledMessages, theNextDueTicksFollowEveryChange)
{
    ScheduledMessages list;
    list.reserve (16);
    EXPECT_EQ (list.getNextNoteOffTick (0), never);
    EXPECT_EQ (list.getNextNoteOnTick (0), never);

    for (const auto& n : { note (60, 0, 25), note (64, 25, 50), note (67, 33, 99) })
        list.addNote (n.on, n.off);

    // A note-off is due from its tick on; a note-on only on its own tick.
    EXPECT_EQ (list.getNextNoteOffTick (0), 25);
    EXPECT_EQ (list.getNextNoteOffTick (60), 60);
    EXPECT_EQ (list.getNextNoteOnTick (0), 0);
    EXPECT_EQ (list.getNextNoteOnTick (1), 25);
    EXPECT_EQ (list.getNextNoteOnTick (26), 33);
    EXPECT_EQ (list.getNextNoteOnTick (34), never);

    // Asked for an earlier tick again, as a test driving the engine by hand may.
    EXPECT_EQ (list.getNextNoteOnTick (1), 25);

    list.removeNotes ({ 1 });
    EXPECT_EQ (list.getNextNoteOffTick (0), 50);
    EXPECT_EQ (list.getNextNoteOnTick (0), 25);

    const auto early = note (70, 30, 40);
    list.addNote (early.on, early.off);
    EXPECT_EQ (list.getNextNoteOffTick (0), 40);
    EXPECT_EQ (list.getNextNoteOnTick (26), 30);

    list.clear();
    EXPECT_EQ (list.getNextNoteOffTick (0), never);
    EXPECT_EQ (list.getNextNoteOnTick (0), never);
}

TEST (ScheduledMessages, placingAMessageIsWhatTheListAndItsEntrySay)
{
    ScheduledMessages list;
    const auto n = note (60, 0, 25);
    list.addNote (n.on, n.off);
    list.place (1, 30.0, 17);

    EXPECT_EQ (list[1].samplePosition, 17);
    EXPECT_EQ (list[1].tickTime, 30.0);
    EXPECT_EQ (list.getEntry (1).samplePosition, 17);
    EXPECT_EQ (list[1].id, n.off.id);
}
