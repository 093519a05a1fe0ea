#pragma once

#include "core/engine/StepProcessor.h"
#include <utility>
#include <vector>

/** Writes a block's event list into the host's MIDI buffer.

    The buffer ends up as MidiBuffer::addEvent would leave it after adding the events one by one
    (by sample position, and in list order within one position), but addEvent searches the buffer
    from its start for every event, so a block's output cost grew with the square of its length:
    half the time of a busy 2048-sample block. The list is nearly always in order already; this
    orders it once and appends each event at the buffer's end. Its storage is made when it is
    built, so writing never allocates beyond what the buffer itself needs.
*/
class BlockMidiWriter
{
public:
    BlockMidiWriter();

    /** Replaces the buffer's content; offsets outside the block are moved to its nearest edge. */
    void write (const EventList& events, int numSamples, juce::MidiBuffer& midi);

private:
    /** Adds one event behind every event in the buffer, which must all lie at or before it. */
    static void append (const juce::MidiMessage& message, int samplePosition, juce::MidiBuffer& midi);

    /** Each event's clamped sample position and its place in the list. */
    std::vector<std::pair<int, size_t>> order;
};
