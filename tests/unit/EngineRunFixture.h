#pragma once

#include "SongTestFixture.h"
#include <map>
#include <ostream>

/** One message that left the engine, at its absolute sample position in the run. */
struct EngineOutput
{
    juce::int64 sample;
    std::vector<int> bytes;

    bool operator== (const EngineOutput& other) const    { return sample == other.sample && bytes == other.bytes; }
};

inline void PrintTo (const EngineOutput& out, std::ostream* os)
{
    *os << "@" << out.sample << " ";
    printBytes (out.bytes, os);
}

/** Runs the live engine of a fresh model through its block entry, as the processor does: 48 kHz,
    120 bpm, blocks of 512 samples and a host that plays from position 0. A step then lasts 6000
    samples and a hundredth 60, and step 0 starts at sample 0 (at() gives any tick's sample). */
class EngineRunTest : public SongModelTest
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr double bpm = 120.0;
    static constexpr int blockSize = 512;

    static constexpr juce::int64 at (int step, int hundredth = 0)    { return step * 6000LL + hundredth * 60LL; }

    static EngineOutput on (juce::int64 sample, int note, int velocity)   { return { sample, { 0x90, note, velocity } }; }
    static EngineOutput off (juce::int64 sample, int note)                { return { sample, { 0x80, note, 0 } }; }
    static EngineOutput cc (juce::int64 sample, int number, int value)    { return { sample, { 0xb0, number, value } }; }

protected:
    ArpEngine& engine()    { return settings->engine; }

    /** The held notes, latched, set under the engine lock as the editor sets them. */
    void setHeldNotes (const std::vector<int>& notes)
    {
        const AppSettings::SongEdit lock (*settings);
        engine().setHeldNotes (notes);
    }

    void press (int note, juce::int64 sample)
    {
        input.insert ({ sample, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
    }

    void release (int note, juce::int64 sample)
    {
        input.insert ({ sample, juce::MidiMessage::noteOff (1, note) });
    }

    /** Renders blocks up to endSample (the last block cut short to end there); returns what
        came out on the way. */
    std::vector<EngineOutput> playUntil (juce::int64 endSample)
    {
        std::vector<EngineOutput> out;

        while (played < endSample)
        {
            const auto length = (int) juce::jmin ((juce::int64) blockSize, endSample - played);
            EventList events;

            for (auto it = input.begin(); it != input.end() && it->first < played + length;)
            {
                events.emplace_back (it->second.withTimeStamp ((double) juce::jmax ((juce::int64) 0, it->first - played)));
                it = input.erase (it);
            }

            {
                // As the processor holds it around the engine's block, in which it first follows
                // the keys pressed at the input.
                const AppSettings::ModelLock lock (*settings);

                for (const auto& e : events)
                {
                    if (MidiMessageEx::isRelease (e.message))
                        engine().removePressedKey (e.message);
                    else if (MidiMessageEx::isNoteOn (e.message))
                        engine().addPressedKey (e.message);
                }

                engine().processBlock (hostPosition(), sampleRate, length, events);
            }

            for (const auto& e : events)
                out.push_back ({ played + e.samplePosition, bytesOf (e.message) });

            played += length;
        }

        return out;
    }

    /** Marks every row so that its note tells where it came from: column 1 plays held note 1
        transposed by 20 x the pattern's index + the row (up to five patterns, held note 1 at
        most 32). */
    void markRows (int patternIndex)
    {
        const AppSettings::SongEdit edit (*settings);
        auto& marked = pattern (patternIndex);

        for (int r = 0; r < marked.getNumRows(); ++r)
        {
            const auto column = raw (marked.getRow (r)->getCell (0));
            column.note = 1;
            column.trans = 20 * patternIndex + r;
        }
    }

    /** What the marked rows played at the starts of steps first..last, as "A0 A1 B0", given
        the held note 1; "--" for a step that started no note. */
    static std::string playedRows (const std::vector<EngineOutput>& out, int heldNote, int first, int last)
    {
        std::string text;

        for (int step = first; step <= last; ++step)
        {
            std::string item = "--";

            for (const auto& e : out)
            {
                if (e.sample == at (step) && e.bytes[0] == 0x90)
                {
                    const auto mark = e.bytes[1] - heldNote;
                    item = std::string (1, (char) ('A' + mark / 20)) + std::to_string (mark % 20);
                }
            }

            text += (text.empty() ? "" : " ") + item;
        }

        return text;
    }

    bool hostPlaying = true;

private:
    juce::Optional<juce::AudioPlayHead::PositionInfo> hostPosition() const
    {
        return hostPlaying ? playingAt ((double) played / (sampleRate * 60.0 / bpm), bpm) : stoppedWithTempo (bpm);
    }

    std::multimap<juce::int64, juce::MidiMessage> input;
    juce::int64 played = 0;
};
