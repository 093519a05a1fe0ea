// What the plug-in plays, played through the processor's block entry at block sizes from 1 to
// 4096 samples and compared, event for event and sample for sample, with a record kept in
// EngineOutput.txt. Each scenario's input lies where the block size cannot matter (on step starts,
// in the second half of a step, or far from the rows it could change), so every block size must
// give the same output; only the scenario whose ticks fall between samples keeps one output per
// group of block sizes.
//
// After a deliberate change of what the engine plays, run this test with ZELK_RECORD_ENGINE_OUTPUT
// set to write the record anew, and read the difference before committing it.

#include "Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>

namespace
{
    constexpr int blockSizes[] = { 1, 2, 3, 7, 32, 64, 512, 4096 };

    struct Input
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    struct Scenario
    {
        const char* name;
        double sampleRate;
        double bpm;
        juce::int64 length;
        /** Whether every block size must give the same output. */
        bool blockSizeInvariant;
        std::function<void (AppSettings&)> shape;
        std::vector<Input> input;
    };

    void PrintTo (const Scenario& s, std::ostream* os)    { *os << s.name; }

    /** One message that left the processor, at its absolute sample. */
    struct Played
    {
        juce::int64 sample;
        std::vector<int> bytes;

        bool operator== (const Played& other) const    { return sample == other.sample && bytes == other.bytes; }
    };

    // 48 kHz at 120 bpm: a step lasts 6000 samples and a hundredth 60.
    constexpr juce::int64 at (int step, int hundredth = 0)    { return step * 6000LL + hundredth * 60LL; }

    juce::MidiMessage on (int note)       { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
    juce::MidiMessage off (int note)      { return juce::MidiMessage::noteOff (1, note); }
    juce::MidiMessage pedal (bool down)   { return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0); }

    std::vector<Input> chordAt (juce::int64 sample, std::initializer_list<int> notes, bool press = true)
    {
        std::vector<Input> input;

        for (auto n : notes)
            input.push_back ({ sample, press ? on (n) : off (n) });

        return input;
    }

    std::vector<Input> joined (std::initializer_list<std::vector<Input>> parts)
    {
        std::vector<Input> all;

        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());

        return all;
    }

    struct RowValues
    {
        std::vector<std::pair<int, int>> notes;   // note cell value (held-note index + 1), transpose
        int gate = 100;
        int offset = 0;
        int repeat = 1;
        int velocity = 100;
        int cc = -1;                              // a value for controller 74, -1 for none
    };

    /** Pattern index p of the song gets the rows given, its other rows left empty. */
    void setRows (AppSettings& model, int p, int steps, const std::vector<RowValues>& rows)
    {
        auto& pattern = *model.song.getPattern (p);
        raw (pattern).steps = steps;

        for (size_t r = 0; r < rows.size(); ++r)
        {
            auto& row = *pattern.getRow ((int) r);
            const auto stored = raw (row);
            const auto& v = rows[r];
            stored.gate = v.gate;
            stored.startOffset = v.offset;
            stored.repeat = v.repeat;
            stored.vel = v.velocity;

            for (size_t c = 0; c < v.notes.size(); ++c)
            {
                raw (row.getCell ((int) c)).note = v.notes[c].first;
                raw (row.getCell ((int) c)).trans = v.notes[c].second;
            }

            if (v.cc >= 0)
                stored.ccEvents.add ({ 74, v.cc });
        }
    }

    /** A song of `count` fresh patterns, each with its own settings; the first one current. */
    void makePatterns (AppSettings& model, int count)
    {
        auto& song = model.song;
        song.globalPatternSettings = false;

        while (song.getNumPatterns() < count)
        {
            auto added = std::make_unique<Pattern> (song);
            added->reset (true);
            song.setPattern (song.getNumPatterns(), std::move (added));
        }

        model.engine.setCurrentPatternIndex (0, false);
    }

    void addTrigger (AppSettings& model, int key, int patternIndex, const juce::Array<int>& chord)
    {
        auto& trigger = appendTrigger (model.song);
        trigger.setNote (key);

        if (patternIndex >= 0)
            trigger.setPatternByIndex (patternIndex);

        trigger.setHeldNotes (chord);
    }

    /** Three chained patterns of 3, 5 and 2 steps: offsets, a shuffle, repeats, controller values,
        a held note that is not there and notes that ring past their step and past the chain's end. */
    void shapeChain (AppSettings& model)
    {
        makePatterns (model, 3);
        auto& song = model.song;
        raw (*song.getPattern (1)).chainAfterPreviousPattern = true;
        raw (*song.getPattern (2)).chainAfterPreviousPattern = true;
        raw (*song.getPattern (1)).shuffle = 30;

        setRows (model, 0, 3, { { { { 1, 0 }, { 2, 12 } }, 100 },
                                { { { 3, 0 } }, 150, 0, 2 },
                                { { { 2, 0 } }, 40, 20, 3, 90, 10 } });
        setRows (model, 1, 5, { { { { 1, 0 }, { 2, 0 }, { 3, 0 } }, 80 },
                                { { { 2, 0 } }, 200 },
                                { { { 4, 0 } }, 50, 10 },
                                { { { 1, -12 } }, 90, 0, 3 },
                                { { { 3, 5 } }, 60, 31, 1, 70, 100 } });
        setRows (model, 2, 2, { { { { 1, 0 } }, 300, 0, 1, 50 },
                                { { { 1, 0 }, { 2, 0 }, { 3, 0 } }, 50, 0, 2 } });
    }

    /** Trigger keys 36 and 38 select the patterns 1 and 2 and hold chords; 40 only holds a chord. */
    void shapeTriggers (AppSettings& model)
    {
        makePatterns (model, 3);

        for (int p = 0; p < 3; ++p)
        {
            std::vector<RowValues> rows;

            for (int r = 0; r < 4; ++r)
                rows.push_back ({ { { 1 + r % 3, 10 * p }, { 2, 24 } }, 60 + 20 * r, r == 1 ? 25 : 0, p == 2 && r == 2 ? 2 : 1 });

            setRows (model, p, 4 - (p == 2 ? 1 : 0), rows);
        }

        addTrigger (model, 36, 1, { 60, 63, 67 });
        addTrigger (model, 38, 2, { 62, 65 });
        addTrigger (model, 40, -1, { 55 });
    }

    /** Sixteen rows of the first three held notes whose notes all end before the next row starts,
        most of them on the step's end. */
    void shapeShortRows (AppSettings& model, int shuffle)
    {
        makePatterns (model, 2);
        std::vector<RowValues> rows;

        for (int r = 0; r < Pattern::numRows; ++r)
            rows.push_back ({ { { 1 + r % 3, 0 }, { 1 + (r + 1) % 3, 12 } }, r % 4 == 3 ? 25 : 60, 0, r % 5 == 2 ? 2 : 1 });

        setRows (model, 0, 16, rows);
        raw (*model.song.getPattern (0)).shuffle = shuffle;

        // Pattern 1 answers a trigger: the same rows two octaves up.
        for (auto& row : rows)
            for (auto& note : row.notes)
                note.second += 24;

        setRows (model, 1, 16, rows);
    }

    const Scenario scenarios[] = {
        { "idle", 48000.0, 120.0, at (4), true, [] (AppSettings& m) { shapeCurrentPattern (m, Workloads::idle); }, {} },

        { "chord", 48000.0, 120.0, at (18), true,
          [] (AppSettings& m) { shapeCurrentPattern (m, Workloads::chord); },
          chordAt (0, { 48, 53, 58 }) },

        // 300 bpm at speed 2: a step lasts 1200 samples.
        { "heavy", 48000.0, 300.0, 18 * 1200, true,
          [] (AppSettings& m) { shapeCurrentPattern (m, Workloads::heavy); },
          chordAt (0, { 48, 53, 58, 63, 68, 73, 78, 83 }) },

        // A key let go in the second half of step 7 takes effect at step 8; one pressed on the
        // start of step 13 at that step.
        { "chain", 48000.0, 120.0, at (20), true, shapeChain,
          joined ({ chordAt (0, { 60, 64, 67 }), { { at (7, 50), off (64) }, { at (13), on (72) } } }) },

        { "triggers", 48000.0, 120.0, at (17), true, shapeTriggers,
          { { 0, on (48) }, { at (2), on (36) }, { at (5, 50), off (36) }, { at (8), on (38) },
            { at (9, 60), on (40) }, { at (12, 50), off (38) }, { at (14, 50), off (40) } } },

        // A new chord in hold mode replaces the latched one; releases change nothing.
        { "hold", 48000.0, 120.0, at (15), true,
          [] (AppSettings& m) { shapeShortRows (m, 40); m.song.holdMode = true; },
          joined ({ chordAt (0, { 60, 64, 67 }), chordAt (at (2, 50), { 60, 64, 67 }, false),
                    chordAt (at (6), { 62, 65, 69 }), chordAt (at (9, 50), { 62, 65, 69 }, false),
                    { { at (12), on (70) } } }) },

        // The pedal passes through and holds nothing.
        { "pedalThru", 48000.0, 120.0, at (8), true,
          [] (AppSettings& m) { shapeShortRows (m, 0); m.sustainPedal = 0; },
          joined ({ chordAt (0, { 48, 60, 64 }), { { at (2, 50), pedal (true) } },
                    chordAt (at (3, 50), { 60, 64 }, false), { { at (5, 25), pedal (false) } } }) },

        // The pedal runs the arpeggiator with no key down, and its down selects pattern 1 as a
        // trigger on note 64 would; once it is up and pruned the arpeggiator stops, and the chord
        // pressed on the beat of step 12 starts it again there.
        { "pedalRunsArp", 48000.0, 120.0, at (16), true,
          [] (AppSettings& m)
          {
              shapeShortRows (m, 0);
              addTrigger (m, 64, 1, {});
              m.sustainPedal = 1;
          },
          joined ({ chordAt (0, { 60, 63, 67 }), { { at (2), pedal (true) } },
                    chordAt (at (3, 50), { 60, 63, 67 }, false), { { at (5), on (70) }, { at (6, 50), off (70) },
                    { at (8, 50), pedal (false) } }, chordAt (at (12), { 60, 63, 67 }) }) },

        // The first pedal down latches the chord, so its release holds on; the second unlatches
        // it, which stops the arpeggiator.
        { "pedalTogglesHold", 48000.0, 120.0, at (12), true,
          [] (AppSettings& m) { shapeShortRows (m, 0); m.sustainPedal = 2; },
          joined ({ chordAt (0, { 60, 64, 67 }), { { at (2), pedal (true) }, { at (3), pedal (false) } },
                    chordAt (at (4, 50), { 60, 64, 67 }, false), { { at (8), pedal (true) }, { at (9), pedal (false) } } }) },

        // Once the chord is let go the arpeggiator stops; a key pressed at step 6 starts it again
        // on the next beat, two steps later. Where that lands is a start wait rounded up to a
        // whole sample from the block's own host position, so a few block sizes start a sample late.
        { "restartOnTheNextBeat", 48000.0, 120.0, at (14), false,
          [] (AppSettings& m) { shapeShortRows (m, 40); },
          joined ({ chordAt (0, { 60, 64, 67 }), chordAt (at (2, 50), { 60, 64, 67 }, false), { { at (6), on (62) } } }) },

        // 100000 bpm: a step lasts 7.2 samples, so a block of more than 7 samples holds more ticks
        // than the clock hands on; it passes over the rest, and the notes due on them end on the
        // first tick it hands on after them.
        { "beyondTheTickCap", 48000.0, 100000.0, 60, false,
          [] (AppSettings& m) { shapeCurrentPattern (m, Workloads::chord); },
          chordAt (0, { 48, 53, 58 }) },

        // 44.1 kHz at 125 bpm: a step lasts 5292 samples and a hundredth 52.92, so the ticks fall
        // between samples, and a tick less than a sample before a block's end goes out on the
        // block's last sample.
        { "betweenSamples", 44100.0, 125.0, 10 * 5292, false,
          [] (AppSettings& m) { shapeShortRows (m, 40); },
          chordAt (0, { 60, 64, 67 }) },
    };

    constexpr const char* exportSectionName = "exportOfTheChain";

    //==============================================================================================
    std::vector<Played> play (const Scenario& scenario, int blockSize)
    {
        ZelkAudioProcessor processor;
        auto& model = processor.getAppSettings();

        {
            const AppSettings::SongEdit lock (model);
            scenario.shape (model);
        }

        PlayingHost host (scenario.bpm);
        host.sampleRate = scenario.sampleRate;
        processor.setPlayHead (&host);
        processor.setRateAndBufferSizeDetails (scenario.sampleRate, blockSize);

        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        std::vector<Played> played;
        auto input = scenario.input.begin();

        while (host.samplesPlayed < scenario.length)
        {
            const auto start = host.samplesPlayed;
            const auto length = (int) juce::jmin ((juce::int64) blockSize, scenario.length - start);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, length);
            midi.clear();

            for (; input != scenario.input.end() && input->sample < start + length; ++input)
                midi.addEvent (input->message, (int) (input->sample - start));

            processor.processBlock (block, midi);

            for (const auto metadata : midi)
                played.push_back ({ start + metadata.samplePosition, bytesOf (metadata.getMessage()) });

            host.samplesPlayed += length;
        }

        processor.setPlayHead (nullptr);
        return played;
    }

    /** One line for each sample that has output: "  12000: 80 3c 00, 90 40 64". */
    std::string describe (const std::vector<Played>& played)
    {
        std::ostringstream text;
        text << std::hex << std::setfill ('0');

        for (size_t i = 0; i < played.size(); ++i)
        {
            const auto& event = played[i];
            const auto startsLine = i == 0 || played[i - 1].sample != event.sample;

            if (startsLine)
                text << (i == 0 ? "" : "\n") << std::dec << std::setfill (' ') << std::setw (8) << event.sample << ":"
                     << std::hex << std::setfill ('0');
            else
                text << ",";

            for (auto b : event.bytes)
                text << " " << std::setw (2) << b;
        }

        return text.str() + (played.empty() ? "" : "\n");
    }

    /** The scenario's section of the record: each distinct output with the block sizes that
        gave it, in the order of the block sizes. */
    std::string describe (const Scenario& scenario, const std::map<int, std::vector<Played>>& outputs)
    {
        std::vector<std::pair<std::vector<int>, const std::vector<Played>*>> groups;

        for (auto size : blockSizes)
        {
            const auto& output = outputs.at (size);
            const auto group = std::find_if (groups.begin(), groups.end(), [&] (const auto& g) { return *g.second == output; });

            if (group == groups.end())
                groups.push_back ({ { size }, &output });
            else
                group->first.push_back (size);
        }

        auto text = std::string ("scenario ") + scenario.name + "\n";

        for (const auto& [sizes, output] : groups)
        {
            text += "blocks";

            for (auto size : sizes)
                text += " " + std::to_string (size);

            text += "\n" + describe (*output);
        }

        return text;
    }

    juce::File getRecordFile()
    {
        return juce::File (ZELK_ENGINE_OUTPUT_RECORD);
    }

    /** The record's section for the scenario, from its "scenario" line to the next one. */
    std::string readRecordedSection (const std::string& name)
    {
        std::ifstream in (getRecordFile().getFullPathName().toStdString());
        std::string line, section;
        bool inside = false;

        while (std::getline (in, line))
        {
            if (line.rfind ("scenario ", 0) == 0)
                inside = line == "scenario " + name;

            if (inside)
                section += line + "\n";
        }

        return section;
    }

    /** Where two sections part, with the lines on either side. */
    std::string firstDifference (const std::string& expected, const std::string& actual)
    {
        std::istringstream e (expected), a (actual);
        std::string le, la;

        for (int line = 1;; ++line)
        {
            const bool moreE = (bool) std::getline (e, le);
            const bool moreA = (bool) std::getline (a, la);

            if (! moreE && ! moreA)
                return {};

            if (le != la || moreE != moreA)
                return "line " + std::to_string (line) + ":\n  recorded: " + (moreE ? le : "(end)")
                     + "\n  played:   " + (moreA ? la : "(end)");
        }
    }

    /** The record's sections, in the order in which the file keeps them. */
    std::vector<std::string> getSectionNames()
    {
        std::vector<std::string> names;

        for (const auto& s : scenarios)
            names.push_back (s.name);

        names.push_back (exportSectionName);
        return names;
    }

    /** Compares the section with the record or, while ZELK_RECORD_ENGINE_OUTPUT is set, writes it
        into the record. Run the test cases one after another when recording: each rewrites the file. */
    void expectRecorded (const std::string& name, const std::string& actual)
    {
        if (std::getenv ("ZELK_RECORD_ENGINE_OUTPUT") != nullptr)
        {
            std::string record = "# What the plug-in plays in each scenario of EngineOutputTest.cpp: the absolute sample (the\n"
                                 "# file tick for the export), then the bytes of each message that goes out there, in order.\n";

            for (const auto& section : getSectionNames())
                record += section == name ? actual : readRecordedSection (section);

            getRecordFile().replaceWithText (record, false, false, "\n");
            return;
        }

        const auto recorded = readRecordedSection (name);
        ASSERT_FALSE (recorded.empty()) << "no record of " << name << " in " << getRecordFile().getFullPathName();
        EXPECT_TRUE (recorded == actual) << firstDifference (recorded, actual);
    }

    class EngineOutput : public testing::TestWithParam<Scenario>
    {
    protected:
        ScopedTemporaryHome home;
    };
}

TEST_P (EngineOutput, everyBlockSizePlaysWhatTheRecordHolds)
{
    const auto& scenario = GetParam();
    std::map<int, std::vector<Played>> outputs;

    for (auto size : blockSizes)
        outputs[size] = play (scenario, size);

    for (auto size : blockSizes)
    {
        if (scenario.blockSizeInvariant)
        {
            EXPECT_TRUE (outputs[size] == outputs[1]) << "blocks of " << size << " and of 1 sample differ at "
                                                      << firstDifference (describe (outputs[1]), describe (outputs[size]));
        }
    }

    expectRecorded (scenario.name, describe (scenario, outputs));
}

INSTANTIATE_TEST_SUITE_P (Scenarios, EngineOutput, testing::ValuesIn (scenarios),
                          [] (const testing::TestParamInfo<Scenario>& s) { return std::string (s.param.name); });

// The export's own engine plays the chain offline and stops at the chain's end.
TEST (EngineOutputExport, theChainsExportPlaysWhatTheRecordHolds)
{
    ScopedTemporaryHome home;
    AppSettings model;

    {
        const AppSettings::SongEdit lock (model);
        shapeChain (model);
        model.engine.savedHeldNotes[0] = { 60, 64, 67 };
    }

    model.midiExportSource = 2;
    model.midiExportSteps = 0;
    const auto file = model.renderMidiExport();
    ASSERT_EQ (file.getNumTracks(), 1);
    std::vector<Played> events;

    for (const auto* holder : *file.getTrack (0))
        events.push_back ({ (juce::int64) holder->message.getTimeStamp(), bytesOf (holder->message) });

    expectRecorded (exportSectionName, std::string ("scenario ") + exportSectionName + "\n" + describe (events));
}

//==============================================================================================
// A few positions worked out by hand from the rows' values, so that the record is more than
// what the code happened to do.
namespace
{
    const Scenario& findScenario (const std::string& name)
    {
        return *std::find_if (std::begin (scenarios), std::end (scenarios), [&] (const Scenario& s) { return s.name == name; });
    }

    std::vector<std::vector<int>> messagesAt (const std::vector<Played>& played, juce::int64 sample)
    {
        std::vector<std::vector<int>> messages;

        for (const auto& event : played)
            if (event.sample == sample)
                messages.push_back (event.bytes);

        return messages;
    }

    std::vector<std::vector<int>> notes (int status, std::initializer_list<int> numbers)
    {
        std::vector<std::vector<int>> messages;

        for (auto n : numbers)
            messages.push_back ({ status, n, status == 0x90 ? 100 : 0 });

        return messages;
    }
}

TEST (EngineOutputByHand, theChordsRowsStartOnTheirStepsAndEndWithTheirGates)
{
    ScopedTemporaryHome home;
    const auto played = play (findScenario ("chord"), 512);

    // Held 48, 53 and 58; the columns take held notes 1, 2, 3 in turn, all but the first an
    // octave up. Row 0 (gate 150) ends half way into step 1, row 1 (gate 60) at 0.6 of it.
    EXPECT_EQ (messagesAt (played, 0), notes (0x90, { 48, 65, 70 }));
    EXPECT_EQ (messagesAt (played, 6000), notes (0x90, { 53, 70, 60 }));
    EXPECT_EQ (messagesAt (played, 9000), notes (0x80, { 48, 65, 70 }));
    EXPECT_EQ (messagesAt (played, 9600), notes (0x80, { 53, 70, 60 }));
}

TEST (EngineOutputByHand, theHeavyRowsShuffleAndRepeatWithinTheirSteps)
{
    ScopedTemporaryHome home;
    const auto played = play (findScenario ("heavy"), 512);

    // Step 1 starts at 1200 samples; odd rows start round (40 x 0.67) = 27 hundredths (of 12
    // samples) later, the controller value first. Gate 60 in three repeats: every 20 hundredths.
    auto rowStart = notes (0x90, { 53, 70, 75, 80, 85, 90, 95, 60 });
    rowStart.insert (rowStart.begin(), { 0xb0, 74, 8 });
    auto repeat = notes (0x80, { 53, 70, 75, 80, 85, 90, 95, 60 });
    const auto again = notes (0x90, { 53, 70, 75, 80, 85, 90, 95, 60 });
    repeat.insert (repeat.end(), again.begin(), again.end());

    EXPECT_EQ (messagesAt (played, 1524), rowStart);
    EXPECT_EQ (messagesAt (played, 1764), repeat);
    EXPECT_EQ (messagesAt (played, 2004), repeat);
    EXPECT_EQ (messagesAt (played, 2244), notes (0x80, { 53, 70, 75, 80, 85, 90, 95, 60 }));
}
