#pragma once

#include "core/engine/MidiMessageEx.h"
#include <array>
#include <initializer_list>
#include <limits>
#include <vector>

/** The generated note messages that wait for their ticks: each note-on and its note-off, which
    share an id, in the order they were scheduled. It reads like a vector of MidiMessageEx.

    Tick processing asks on every tick it handles what falls due, and ending notes takes entries
    out of the middle of the list. So beside each message the list keeps what those questions
    read, as plain values (see Entry), and a message stays in the place it was stored in until it
    leaves: taking entries out moves only those values. While every entry came in through
    addNote, a note-off's note-on is the entry just before it, so ending a note needs no search.
    Within the room reserved up front nothing allocates.
*/
class ScheduledMessages
{
public:
    /** A note id as two words, which compare as the id does. */
    struct Id
    {
        Id() = default;
        explicit Id (const juce::Uuid& id) noexcept;

        bool operator== (const Id& other) const noexcept    { return words[0] == other.words[0] && words[1] == other.words[1]; }

        std::array<juce::uint64, 2> words {};
    };

    /** What tick processing reads of a scheduled message, kept equal to the message. */
    struct Entry
    {
        /** The message's step x 100 + hundredth. */
        juce::int64 tick = 0;
        int status = 0;
        int samplePosition = -1;
        Id id;
        size_t slot = 0;

        // Every note ends with an 8n message of its own; a note-on of velocity 0 (a row of
        // velocity 0) is scheduled as a note-on like any other.
        bool isNoteOff() const noexcept    { return status == 0x80; }
        bool isNoteOn() const noexcept     { return status == 0x90; }
    };

    class Iterator
    {
    public:
        Iterator (const ScheduledMessages& list, size_t position) noexcept : owner (&list), index (position) {}

        const MidiMessageEx& operator*() const noexcept     { return (*owner)[index]; }
        Iterator& operator++() noexcept                     { ++index; return *this; }
        bool operator== (const Iterator& other) const noexcept    { return index == other.index; }
        bool operator!= (const Iterator& other) const noexcept    { return index != other.index; }

    private:
        const ScheduledMessages* owner;
        size_t index;
    };

    static constexpr size_t none = std::numeric_limits<size_t>::max();

    ScheduledMessages() = default;
    ScheduledMessages& operator= (std::initializer_list<MidiMessageEx> messages);

    size_t size() const noexcept        { return entries.size(); }
    bool empty() const noexcept         { return entries.empty(); }
    size_t capacity() const noexcept    { return entries.capacity(); }
    void reserve (size_t count);

    const MidiMessageEx& operator[] (size_t index) const noexcept    { return messages[entries[index].slot]; }
    const Entry& getEntry (size_t index) const noexcept              { return entries[index]; }
    Iterator begin() const noexcept    { return { *this, 0 }; }
    Iterator end() const noexcept      { return { *this, entries.size() }; }

    /** A generated note: its note-on, then its note-off, with an id that no entry has yet. */
    void addNote (const MidiMessageEx& noteOn, const MidiMessageEx& noteOff);
    /** Any message; the list then searches for note-ons by id. */
    void push_back (const MidiMessageEx& message);
    void clear() noexcept;

    /** Where and when the message at index went out. */
    void place (size_t index, double tickTime, int samplePosition) noexcept;

    /** The first tick from `tick` on at which a note-off is due: a note-off is due from its own
        tick on. INT64_MAX when there is none. */
    juce::int64 getNextNoteOffTick (juce::int64 tick) const noexcept;
    /** The first tick from `tick` on that a note-on falls on (a repeat is due on its own tick
        only). INT64_MAX when there is none. */
    juce::int64 getNextNoteOnTick (juce::int64 tick) const noexcept;

    /** The first note-on with the id of the entry at index, or none. */
    size_t findNoteOn (size_t index) const noexcept;

    /** Takes out the entries at the indexes (ascending), each with every entry of its id,
        keeping the others in order. */
    void removeNotes (const std::vector<size_t>& indexes);

    /** Takes out every entry with one of the ids, keeping the others in order; returns how many. */
    int removeIds (const std::vector<Id>& ids);

private:
    void append (const MidiMessageEx& message);
    void removePairs (const std::vector<size_t>& noteOffIndexes) noexcept;
    /** The next due ticks are kept until the list changes: a tick asks for them more than once,
        and the ticks between the list's changes ask the same. */
    void forgetDueTicks() noexcept;

    std::vector<Entry> entries;
    /** The stored messages, in no order; unusedSlots lists those that hold none now. */
    std::vector<MidiMessageEx> messages;
    std::vector<size_t> unusedSlots;
    std::vector<Id> idsToRemove;
    /** Every entry came in through addNote. */
    bool pairsOnly = true;

    static constexpr juce::int64 never = std::numeric_limits<juce::int64>::max();
    /** The earliest note-off tick, when known. */
    mutable juce::int64 earliestNoteOff = never;
    mutable bool earliestNoteOffKnown = true;
    /** The answer of getNextNoteOnTick for noteOnQuery, which holds for every tick from there up
        to the answer, when known. */
    mutable juce::int64 noteOnQuery = 0, nextNoteOn = never;
    mutable bool nextNoteOnKnown = false;
};
