#pragma once

#include "SongTestFixture.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <algorithm>
#include <functional>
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

/** Runs a whole processor as a host runs it: 48 kHz, 120 bpm, a transport that plays from
    position 0 (or stands still with its tempo), blocks of the sizes in blockSizes in turn. Input
    and the host's own changes (parameter automation, a program change) are placed at absolute
    samples; a change applies before the block that holds its sample, as a host applies it. A step
    lasts 6000 samples and, while the transport plays from 0 and the song waits for the beat,
    step 0 starts at sample 0. */
class ProcessorRunTest : public testing::Test
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr double bpm = 120.0;

    static constexpr juce::int64 at (int step, int hundredth = 0)    { return step * 6000LL + hundredth * 60LL; }

protected:
    ProcessorRunTest()     { processor.setPlayHead (&host); }
    ~ProcessorRunTest() override    { processor.setPlayHead (nullptr); }

    AppSettings& model()    { return processor.getAppSettings(); }

    /** The song's pattern at the index; call it where the test's thread is the song's only writer. */
    Pattern& pattern (int index)    { return *model().song.getPattern (index); }

    /** Appends a fresh pattern, chained after the one before it or not; the song then keeps
        each pattern's own settings. */
    Pattern& addPattern (bool chained)
    {
        auto& song = model().song;
        const AppSettings::SongEdit edit (model());
        song.globalPatternSettings = false;
        auto added = std::make_unique<Pattern> (song);
        added->reset (true);
        added->setChainAfterPrevious (chained);
        auto change = song.prepareInsertion (song.getNumPatterns(), std::move (added));
        song.applyChange (change);
        return *song.getPatterns().getLast();
    }

    /** A trigger key that selects the pattern at the index and stands for no chord. */
    void addTrigger (int note, int patternIndex)
    {
        auto& song = model().song;
        const AppSettings::SongEdit edit (model());
        auto& trigger = appendTrigger (song);
        raw (trigger).note = note;
        trigger.setPatternByIndex (patternIndex);
    }

    /** The row plays the held notes with these numbers (1 = the first), each transposed. */
    void setRowNotes (int patternIndex, int row, std::initializer_list<int> heldNoteNumbers, int transpose = 0)
    {
        const AppSettings::SongEdit edit (model());
        auto& target = *pattern (patternIndex).getRow (row);
        int column = 0;

        for (auto number : heldNoteNumbers)
        {
            const auto cell = raw (target.getCell (column++));
            cell.note = number;
            cell.trans = transpose;
        }
    }

    void send (juce::int64 sample, const juce::MidiMessage& message)    { input.insert ({ sample, message }); }
    void press (int note, juce::int64 sample, int channel = 1)          { send (sample, juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100)); }
    void release (int note, juce::int64 sample, int channel = 1)        { send (sample, juce::MidiMessage::noteOff (channel, note)); }

    /** What the host does before the block that holds the sample. */
    void atSample (juce::int64 sample, std::function<void()> action)    { actions.insert ({ sample, std::move (action) }); }

    /** The host automates a parameter to a value in its own units (an index for a choice). */
    void automate (juce::int64 sample, juce::RangedAudioParameter& parameter, float value)
    {
        atSample (sample, [&parameter, value] { parameter.setValueNotifyingHost (parameter.convertTo0to1 (value)); });
    }

    /** Renders blocks up to endSample (the last block cut short to end there); returns what
        left the processor on the way, at absolute samples. */
    std::vector<EngineOutput> playUntil (juce::int64 endSample)
    {
        const auto largest = *std::max_element (blockSizes.begin(), blockSizes.end());
        processor.setRateAndBufferSizeDetails (sampleRate, juce::jmax (1, largest));
        juce::AudioBuffer<float> audio (2, juce::jmax (1, largest));
        std::vector<EngineOutput> out;

        while (host.samplesPlayed < endSample)
        {
            const auto start = host.samplesPlayed;
            const auto size = blockSizes[nextBlock++ % blockSizes.size()];
            const auto length = (int) juce::jmin ((juce::int64) size, endSample - start);

            for (auto it = actions.begin(); it != actions.end() && it->first < start + juce::jmax (1, length);)
            {
                it->second();
                it = actions.erase (it);
            }

            juce::MidiBuffer midi;

            // A block without samples brings the input placed at its start, as a host may send it.
            for (auto it = input.begin(); it != input.end() && it->first < start + juce::jmax (1, length);)
            {
                midi.addEvent (it->second, (int) juce::jmax ((juce::int64) 0, it->first - start));
                it = input.erase (it);
            }

            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, length);
            processor.processBlock (block, midi);

            for (const auto metadata : midi)
                out.push_back ({ start + metadata.samplePosition, bytesOf (metadata.getMessage()) });

            host.samplesPlayed += length;
        }

        return out;
    }

    /** The notes that start exactly on each step from first to last: "60+64 -- 67", "--" for a
        step that starts none. */
    static std::string notesOnSteps (const std::vector<EngineOutput>& out, int first, int last)
    {
        std::string text;

        for (int step = first; step <= last; ++step)
        {
            std::string item;

            for (const auto& e : out)
                if (e.sample == at (step) && e.bytes[0] == 0x90 && e.bytes[2] > 0)
                    item += (item.empty() ? "" : "+") + std::to_string (e.bytes[1]);

            text += (text.empty() ? "" : " ") + (item.empty() ? std::string ("--") : item);
        }

        return text;
    }

    /** The note-ons at or after the sample, as "note@sample". */
    static std::vector<std::string> noteOnsFrom (const std::vector<EngineOutput>& out, juce::int64 fromSample)
    {
        std::vector<std::string> found;

        for (const auto& e : out)
            if (e.sample >= fromSample && (e.bytes[0] & 0xf0) == 0x90 && e.bytes[2] > 0)
                found.push_back (std::to_string (e.bytes[1]) + "@" + std::to_string (e.sample));

        return found;
    }

    /** The notes that a run left sounding: started more often than ended, where an all-notes-off
        ends every note. */
    static std::vector<int> notesLeftSounding (const std::vector<EngineOutput>& out)
    {
        std::map<int, int> sounding;

        for (const auto& e : out)
        {
            const auto status = e.bytes[0] & 0xf0;

            if (status == 0x90 && e.bytes[2] > 0)
                ++sounding[e.bytes[1]];
            else if (status == 0x80 || status == 0x90)
                --sounding[e.bytes[1]];
            else if (status == 0xb0 && e.bytes[1] == 123)
                sounding.clear();
        }

        std::vector<int> notes;

        for (const auto& [note, count] : sounding)
            if (count > 0)
                notes.push_back (note);

        return notes;
    }

    /** A transport that plays from position 0 at the fixture's tempo, or stands still with it. */
    struct Host : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! playing)
                return stoppedWithTempo (bpm);

            auto info = playingAt ((double) samplesPlayed / sampleRate * bpm / 60.0, bpm);
            info.setTimeInSamples (samplesPlayed);
            return info;
        }

        bool playing = true;
        juce::int64 samplesPlayed = 0;
    };

    std::vector<int> blockSizes { 512 };
    Host host;
    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;

private:
    std::multimap<juce::int64, juce::MidiMessage> input;
    std::multimap<juce::int64, std::function<void()>> actions;
    size_t nextBlock = 0;
};
