/*
 * Holds each message in a reusable slot and keeps one plain Entry per message in schedule order;
 * removals compact only the entries and hand their slots back to unusedSlots. The earliest
 * note-off tick and the next note-on tick are cached lazily: appends refine a cache that is known,
 * while clearing and removals drop it. Removal goes by position while pairsOnly holds, and
 * otherwise by id, screened through a 64-bit summary.
 */
#include "core/engine/ScheduledMessages.h"
#include <algorithm>
#include <cstring>

namespace
{
    // One bit of 64 for an id: OR-ed together, a set of ids is summed up in a word, and an id
    // whose bit is not in the summary is not in the set.
    juce::uint64 getSummaryBit (const ScheduledMessages::Id& id) noexcept
    {
        // The low six bits of the first word choose the bit, so distinct ids can share one; the
        // summary can only rule an id out.
        return juce::uint64 (1) << (id.words[0] & 63);
    }
}

ScheduledMessages::Id::Id (const juce::Uuid& id) noexcept
{
    // Copies the id's 16 raw bytes into the two words, so equal ids give equal words.
    std::memcpy (words.data(), id.getRawData(), sizeof (words));
}

ScheduledMessages& ScheduledMessages::operator= (std::initializer_list<MidiMessageEx> newMessages)
{
    clear();

    for (const auto& message : newMessages)
        push_back (message);

    return *this;
}

void ScheduledMessages::reserve (size_t count)
{
    entries.reserve (count);
    messages.reserve (count);
    unusedSlots.reserve (count);
    idsToRemove.reserve (count);
}

void ScheduledMessages::addNote (const MidiMessageEx& noteOn, const MidiMessageEx& noteOff)
{
    append (noteOn);
    append (noteOff);
}

void ScheduledMessages::push_back (const MidiMessageEx& message)
{
    append (message);
    // A single message that does not come through addNote ends the positional pairing until the
    // list empties.
    pairsOnly = false;
}

void ScheduledMessages::append (const MidiMessageEx& message)
{
    Entry entry;
    // For example, step 3 and hundredth 25 give tick 325; the 64-bit type keeps step x 100 from
    // overflowing.
    entry.tick = (juce::int64) message.step * 100 + message.hundredth;
    // The channel nibble is masked off, so isNoteOn and isNoteOff hold on any channel.
    entry.status = message.message.getRawData()[0] & 0xf0;
    entry.samplePosition = message.samplePosition;
    entry.id = Id (message.id);

    if (unusedSlots.empty())
    {
        entry.slot = messages.size();
        messages.push_back (message);
    }
    else
    {
        entry.slot = unusedSlots.back();
        unusedSlots.pop_back();
        messages[entry.slot] = message;
    }

    entries.push_back (entry);

    // A cache that is not known is left for the next query to rebuild.
    if (entry.isNoteOff() && earliestNoteOffKnown)
        earliestNoteOff = std::min (earliestNoteOff, entry.tick);

    // A new note-on before the cached query tick cannot change the answer for ticks from there on.
    if (entry.isNoteOn() && nextNoteOnKnown && entry.tick >= noteOnQuery)
        nextNoteOn = std::min (nextNoteOn, entry.tick);
}

void ScheduledMessages::clear() noexcept
{
    // The slots go back for reuse, and the messages vector keeps its size.
    for (const auto& entry : entries)
        unusedSlots.push_back (entry.slot);

    entries.clear();
    pairsOnly = true;
    forgetDueTicks();
}

void ScheduledMessages::forgetDueTicks() noexcept
{
    earliestNoteOffKnown = false;
    nextNoteOnKnown = false;
}

juce::int64 ScheduledMessages::getNextNoteOffTick (juce::int64 tick) const noexcept
{
    if (! earliestNoteOffKnown)
    {
        earliestNoteOff = never;

        for (const auto& entry : entries)
            if (entry.isNoteOff())
                earliestNoteOff = std::min (earliestNoteOff, entry.tick);

        earliestNoteOffKnown = true;
    }

    // An overdue note-off is due at once: with the earliest at 300, a query at tick 325 gives 325.
    return earliestNoteOff == never ? never : std::max (earliestNoteOff, tick);
}

juce::int64 ScheduledMessages::getNextNoteOnTick (juce::int64 tick) const noexcept
{
    // The cached answer stands for any tick from noteOnQuery up to the answer, since no note-on
    // lies between them.
    if (! (nextNoteOnKnown && noteOnQuery <= tick && tick <= nextNoteOn))
    {
        noteOnQuery = tick;
        nextNoteOn = never;

        for (const auto& entry : entries)
            if (entry.isNoteOn() && entry.tick >= tick)
                nextNoteOn = std::min (nextNoteOn, entry.tick);

        nextNoteOnKnown = true;
    }

    return nextNoteOn;
}

void ScheduledMessages::place (size_t index, double tickTime, int samplePosition) noexcept
{
    auto& entry = entries[index];
    auto& message = messages[entry.slot];
    message.tickTime = tickTime;
    message.samplePosition = samplePosition;
    entry.samplePosition = samplePosition;
}

size_t ScheduledMessages::findNoteOn (size_t index) const noexcept
{
    // Under pairsOnly, a note-off's note-on sits directly before it.
    if (pairsOnly)
        return entries[index].isNoteOn() ? index : index - 1;

    const auto& id = entries[index].id;

    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].isNoteOn() && entries[i].id == id)
            return i;

    return none;
}

void ScheduledMessages::removeNotes (const std::vector<size_t>& indexes)
{
    if (indexes.empty())
        return;

    // The positional shortcut needs every index to be a note-off; otherwise the entries are
    // matched by id.
    if (pairsOnly && std::all_of (indexes.begin(), indexes.end(), [this] (size_t i) { return entries[i].isNoteOff(); }))
    {
        removePairs (indexes);
        return;
    }

    idsToRemove.clear();

    for (auto index : indexes)
        idsToRemove.push_back (entries[index].id);

    removeIds (idsToRemove);
}

void ScheduledMessages::removePairs (const std::vector<size_t>& noteOffIndexes) noexcept
{
    // Each note-off takes the note-on just before it; the entries between move down.
    auto next = noteOffIndexes.begin();
    // Trace: entries [on A, off A, on B, off B] with index {1} free A's two slots and shift B down
    // to places 0 and 1.
    auto kept = *next - 1;

    for (auto i = kept; i < entries.size(); ++i)
    {
        // An entry is dropped when it is the pending note-off or the note-on just before it.
        if (next != noteOffIndexes.end() && i + 1 >= *next)
        {
            unusedSlots.push_back (entries[i].slot);

            if (i == *next)
                ++next;

            continue;
        }

        entries[kept++] = entries[i];
    }

    entries.resize (kept);
    forgetDueTicks();
}

int ScheduledMessages::removeIds (const std::vector<Id>& ids)
{
    // A tick ends a handful of notes, so the ids are few; the summary passes over most entries
    // after one test.
    juce::uint64 summary = 0;

    for (const auto& id : ids)
        summary |= getSummaryBit (id);

    const auto isListed = [&ids, summary] (const Entry& entry)
    {
        // The cheap bit test runs first, and only the ids it lets through are searched for.
        return (summary & getSummaryBit (entry.id)) != 0 && std::find (ids.begin(), ids.end(), entry.id) != ids.end();
    };

    const auto sizeBefore = entries.size();
    size_t kept = 0;

    for (size_t i = 0; i < sizeBefore; ++i)
    {
        if (isListed (entries[i]))
            unusedSlots.push_back (entries[i].slot);
        else
            entries[kept++] = entries[i];
    }

    entries.resize (kept);
    forgetDueTicks();

    // An empty list is again made only of addNote pairs.
    if (entries.empty())
        pairsOnly = true;

    return (int) (sizeBefore - kept);
}
