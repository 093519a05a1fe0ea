#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <optional>

/** What the host plays: sample rate, tempo, whether the transport runs, where it starts and
    whether it loops. The bar is always 4/4.

    The renderer reads it before every block, so a change made between blocks takes effect in the
    next block. */
struct Timeline
{
    /** How much of its position the host reports, to imitate the hosts that report less. */
    enum class PositionReport
    {
        full,           // time, tempo, musical position, bar start, time signature, loop
        withoutTempo,   // time in samples and seconds, playing and looping flags only
        none            // the play head has no position at all
    };

    static constexpr int beatsPerBar = 4;

    double sampleRate = 48000.0;
    double bpm = 120.0;
    bool playing = true;
    double startPpq = 0.0;
    /** When set, the transport jumps back to the loop start once it reaches the loop end. */
    std::optional<juce::AudioPlayHead::LoopPoints> loop;
    PositionReport report = PositionReport::full;

    double samplesPerQuarterNote() const noexcept    { return sampleRate * 60.0 / bpm; }
    double samplesPerBar() const noexcept            { return samplesPerQuarterNote() * beatsPerBar; }
    /** The musical position that lies the given number of samples after the start, ignoring loops. */
    double ppqAtSample (juce::int64 samplePosition) const noexcept
    {
        return startPpq + (double) samplePosition / samplesPerQuarterNote();
    }
};
