#include "core/plugin/BlockMidiWriter.h"
#include <algorithm>

BlockMidiWriter::BlockMidiWriter()
{
    order.reserve (maxBlockEvents);
}

void BlockMidiWriter::write (const EventList& events, int numSamples, juce::MidiBuffer& midi)
{
    midi.clear();

    // The host must never see an offset outside the block.
    const auto lastSample = juce::jmax (0, numSamples - 1);
    auto inOrder = true;
    order.clear();

    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto position = juce::jlimit (0, lastSample, events[i].samplePosition);
        inOrder = inOrder && (order.empty() || order.back().first <= position);
        order.emplace_back (position, i);
    }

    // The list's place breaks ties, so equal positions keep the list's order.
    if (! inOrder)
        std::sort (order.begin(), order.end());

    for (const auto& [position, index] : order)
        append (events[index].message, position, midi);
}

void BlockMidiWriter::append (const juce::MidiMessage& message, int samplePosition, juce::MidiBuffer& midi)
{
    const auto* bytes = message.getRawData();
    const auto size = message.getRawDataSize();
    const auto status = size > 0 ? (int) bytes[0] : 0;

    // A channel message of its full length is stored as the buffer stores it: the position, the
    // length and the bytes. Anything else goes through addEvent, which also puts it at the end
    // here but keeps the framework's own rules for what it stores.
    // Program change and channel pressure have one data byte, the other channel messages two.
    const auto fullLength = (status & 0xe0) == 0xc0 ? 2 : 3;

    if (status < 0x80 || status >= 0xf0 || size != fullLength)
    {
        midi.addEvent (message, samplePosition);
        return;
    }

    auto& data = midi.data;
    const auto offset = data.size();
    data.insertMultiple (offset, 0, (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + size);

    auto* d = data.begin() + offset;
    juce::writeUnaligned<juce::int32> (d, samplePosition);
    d += sizeof (juce::int32);
    juce::writeUnaligned<juce::uint16> (d, (juce::uint16) size);
    d += sizeof (juce::uint16);
    std::copy (bytes, bytes + size, d);
}
