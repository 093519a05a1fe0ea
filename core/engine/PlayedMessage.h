#pragma once

#include "core/engine/MidiMessageEx.h"
#include <array>

/** One message in the engine's record of what it played: only what the export of played notes
    reads, as a plain value of 16 bytes, so that the export copies a record of many thousand
    messages under the engine lock in a moment. */
struct PlayedMessage
{
    PlayedMessage() = default;

    /** The engine plays note and controller messages of three bytes; a longer one would keep
        only its first three. */
    explicit PlayedMessage (const MidiMessageEx& played) noexcept
        : size ((juce::uint8) juce::jmin (played.message.getRawDataSize(), 3)),
          step (played.step),
          hundredth (played.hundredth),
          tickTime ((float) played.tickTime)
    {
        std::copy (played.message.getRawData(), played.message.getRawData() + size, bytes.begin());
    }

    juce::MidiMessage getMessage() const    { return juce::MidiMessage (bytes.data(), size); }

    std::array<juce::uint8, 3> bytes {};
    juce::uint8 size = 0;
    int step = -1;
    int hundredth = -1;
    /** The engine's tick times are whole numbers computed in single precision, which this holds
        exactly. */
    float tickTime = -1.0f;
};
