#include "ZelkPluginTest.h"
#include "zelk-host/EventFormatter.h"
#include <algorithm>
#include <array>
#include <cmath>

// The command-line host, run as a user runs it: exit status and what it prints.

namespace
{
    struct CliResult
    {
        int exitCode = -1;
        juce::String output;
    };

    CliResult runHost (const std::vector<juce::String>& arguments)
    {
        juce::StringArray command { ZELK_HOST_EXECUTABLE };

        for (const auto& argument : arguments)
            command.add (argument);

        juce::ChildProcess process;

        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};

        CliResult result;
        result.output = process.readAllProcessOutput();

        // A process that is still running reads as having ended with 0: only a finished one
        // gives its code.
        if (process.waitForProcessToFinish (60000))
        {
            result.exitCode = (int) process.getExitCode();
        }
        else
        {
            process.kill();
            result.output << "\n(the host had not ended 60 s after it closed its output)";
        }

        return result;
    }

    const juce::String bundlePath = ZelkPluginTest::bundle().getFullPathName();

    // Plain vectors, not juce::StringArray: the table is static and would outlive JUCE's leak
    // detector.
    struct CliCase
    {
        const char* name;
        std::vector<juce::String> arguments;
        int exitCode;
        std::vector<juce::String> expectedTexts;
    };

    void PrintTo (const CliCase& c, std::ostream* os)    { *os << c.name; }

    class Cli : public testing::TestWithParam<CliCase> {};
}

TEST_P (Cli, exitsWithTheRightStatusAndSaysWhatHappened)
{
    const auto& c = GetParam();
    const auto result = runHost (c.arguments);

    EXPECT_EQ (result.exitCode, c.exitCode) << result.output;

    for (const auto& text : c.expectedTexts)
        EXPECT_TRUE (result.output.contains (text)) << "missing \"" << text << "\" in:\n" << result.output;
}

INSTANTIATE_TEST_SUITE_P (Commands, Cli, testing::Values (
    CliCase { "help", { "--help" }, 0, { "zelk-host info <bundle.vst3>", "--hold-bars" } },
    CliCase { "noArguments", {}, 2, { "Usage:" } },
    CliCase { "info", { "info", bundlePath }, 0,
              { "Audio Module Class", "Instrument|Generator|Tools", "VST 3.7.2", "\"Output\", default Stereo; takes Mono, Stereo",
                "Parameters of the plug-in (7)", "Gate adjust", "1 bypass" } },
    CliCase { "renderChord", { "render", bundlePath, "--bars", "1", "--notes", "60,64,67" }, 0,
              { "holding C4 E4 G4 for 96000 samples", " events: ", "audio silent" } },
    CliCase { "renderStopped", { "render", bundlePath, "--samples", "1000", "--stopped", "--block", "100" }, 0,
              { "1000 samples, host stopped", "10 blocks" } },
    CliCase { "badNumber", { "render", bundlePath, "--bpm", "fast" }, 2, { "--bpm needs a number above 0, not \"fast\"" } },
    CliCase { "noteOutOfRange", { "render", bundlePath, "--notes", "60,128" }, 2, { "--notes needs a whole number from 0 to 127" } },
    CliCase { "unknownOption", { "render", bundlePath, "--loud" }, 2, { "unknown option \"--loud\"" } },
    CliCase { "missingValue", { "render", bundlePath, "--midi" }, 2, { "--midi needs a value" } },
    CliCase { "unknownCommand", { "play", bundlePath }, 2, { "unknown command \"play\"" } },
    CliCase { "missingBundle", { "info", "/nonexistent/Zelk.vst3" }, 1, { "No VST3 bundle at /nonexistent/Zelk.vst3" } },
    CliCase { "missingSong", { "render", bundlePath, "--song", "/nonexistent/song.xml" }, 1,
              { "no song document at /nonexistent/song.xml" } }),
    [] (const testing::TestParamInfo<CliCase>& testCase) { return std::string (testCase.param.name); });

TEST (CliFiles, renderWritesAMidiFileThatReadsBack)
{
    const juce::TemporaryFile midi (".mid");
    const auto result = runHost ({ "render", bundlePath, "--bars", "1", "--notes", "60", "--hold-bars", "0.5",
                                   "--midi", midi.getFile().getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("Wrote " + midi.getFile().getFullPathName()));

    juce::FileInputStream in (midi.getFile());
    juce::MidiFile file;
    ASSERT_TRUE (file.readFrom (in));
    EXPECT_EQ (file.getNumTracks(), 2);
    EXPECT_EQ (file.getTimeFormat(), 480);
}

namespace
{
    struct DemoCase
    {
        double bpm;
        int sampleRate;
        int blockSize;
        /** Two bars with the chord held to the render's end, where a note sounds, instead of
            let go of a beat before it. */
        bool heldToTheEnd = false;
    };

    void PrintTo (const DemoCase& c, std::ostream* os)
    {
        *os << c.bpm << " bpm at " << c.sampleRate << " Hz, blocks of " << c.blockSize << (c.heldToTheEnd ? ", held to the end" : "");
    }

    class DemoMidiFile : public testing::TestWithParam<DemoCase> {};

    struct PrintedEvent
    {
        juce::int64 sample;
        juce::String position;
        juce::String message;   // its words, one space apart
    };

    juce::StringArray wordsIn (const juce::String& text)
    {
        auto words = juce::StringArray::fromTokens (text, false);
        words.removeEmptyStrings();
        return words;
    }

    juce::String wordsOf (const juce::String& text)
    {
        return wordsIn (text).joinIntoString (" ");
    }

    /** The event lines of a render: sample, seconds, "s", position, then the message. */
    std::vector<PrintedEvent> printedEvents (const juce::String& output)
    {
        std::vector<PrintedEvent> events;

        for (const auto& line : juce::StringArray::fromLines (output))
        {
            auto words = wordsIn (line);

            if (words.size() > 4 && words[2] == "s" && words[0].containsOnly ("0123456789"))
            {
                const auto sample = words[0].getLargeIntValue();
                const auto position = words[3];
                words.removeRange (0, 4);
                events.push_back ({ sample, position, words.joinIntoString (" ") });
            }
        }

        return events;
    }

    /** A tick of a 4/4 file of 480 ticks a quarter note as bar:beat:sixteenth, counted from 1,
        the sixteenth with two decimals. */
    juce::String positionOfTick (double tick)
    {
        const auto sixteenths = tick / 120.0;
        const auto bar = (int) std::floor (sixteenths / 16.0);
        const auto inBar = sixteenths - bar * 16.0;
        const auto beat = (int) std::floor (inBar / 4.0);
        return juce::String (bar + 1) + ":" + juce::String (beat + 1) + ":" + juce::String (inBar - beat * 4.0 + 1.0, 2);
    }

    /** The first note-off that comes before a note-on of its note, or the first note left
        sounding at the end; empty when every note-on has its note-off after it. */
    juce::String firstUnpairedNote (const std::vector<const juce::MidiMessage*>& messages)
    {
        std::array<int, 128> sounding {};

        for (const auto* m : messages)
        {
            if (! m->isNoteOnOrOff())
                continue;

            auto& count = sounding[(size_t) m->getNoteNumber()];

            if (m->isNoteOn())
                ++count;
            else if (--count < 0)
                return "note-off before its note-on: " + m->getDescription() + " at tick " + juce::String (m->getTimeStamp());
        }

        for (size_t note = 0; note < sounding.size(); ++note)
            if (sounding[note] != 0)
                return "note " + juce::String ((int) note) + " still sounds at the end";

        return {};
    }
}

// The main command's render, as the README gives it, at several tempos, rates and block sizes,
// the chord let go of a beat before the end or held to it: the file holds what the render
// printed, each event on the tick of its sample and printed at the position of that tick, and
// every note ends.
TEST_P (DemoMidiFile, holdsThePrintedEventsOnTheTicksOfTheirSamples)
{
    const auto& c = GetParam();
    const juce::TemporaryFile midi (".mid");
    std::vector<juce::String> arguments { "render", bundlePath, "--song", ZELK_DEMO_SONG, "--bpm", juce::String (c.bpm),
                                          "--rate", juce::String (c.sampleRate), "--block", juce::String (c.blockSize),
                                          "--notes", "60,64,67", "--midi", midi.getFile().getFullPathName() };

    if (c.heldToTheEnd)
        arguments.insert (arguments.end(), { "--bars", "2" });
    else
        arguments.insert (arguments.end(), { "--bars", "2.25", "--hold-bars", "2" });

    const auto result = runHost (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // Every event line, as many as the summary counts, and notes among them.
    const auto printed = printedEvents (result.output);
    ASSERT_TRUE (result.output.contains ("\n" + juce::String (printed.size()) + " events: ")) << result.output;
    ASSERT_GT (std::count_if (printed.begin(), printed.end(), [] (const auto& e) { return e.message.startsWith ("Note on"); }), 8)
        << result.output;

    // Read as written: JUCE would otherwise end a note left sounding at the end of the file.
    juce::FileInputStream in (midi.getFile());
    juce::MidiFile file;
    ASSERT_TRUE (file.readFrom (in, false));
    ASSERT_EQ (file.getNumTracks(), 2);

    std::vector<const juce::MidiMessage*> written;

    for (const auto* holder : *file.getTrack (1))
        if (! holder->message.isMetaEvent())
            written.push_back (&holder->message);

    ASSERT_EQ (written.size(), printed.size());
    juce::StringArray mismatches;

    for (size_t i = 0; i < printed.size(); ++i)
    {
        const auto tick = std::round ((double) printed[i].sample / c.sampleRate * c.bpm / 60.0 * 480.0);
        const auto message = wordsOf (EventFormatter::describeMessage (*written[i]));
        const auto position = positionOfTick (written[i]->getTimeStamp());

        if (written[i]->getTimeStamp() != tick || message != printed[i].message || position != printed[i].position)
            mismatches.add ("event " + juce::String ((int) i) + ": printed " + printed[i].message + " at sample "
                            + juce::String (printed[i].sample) + " (tick " + juce::String (tick) + "), position "
                            + printed[i].position + ", written " + message + " at tick "
                            + juce::String (written[i]->getTimeStamp()) + ", position " + position);
    }

    EXPECT_TRUE (mismatches.isEmpty()) << mismatches.size() << " of " << printed.size() << " events differ, the first:\n"
                                       << mismatches.joinIntoString ("\n", 0, 3);
    EXPECT_EQ (firstUnpairedNote (written), juce::String());
}

INSTANTIATE_TEST_SUITE_P (TemposAndBlocks, DemoMidiFile, testing::Values (
    DemoCase { 120.0, 48000, 512 }, DemoCase { 120.0, 48000, 64 }, DemoCase { 137.0, 48000, 512 }, DemoCase { 137.0, 48000, 64 },
    DemoCase { 133.0, 44100, 512 }, DemoCase { 120.0, 48000, 512, true }, DemoCase { 133.0, 44100, 64, true }));

TEST (CliFiles, aSongThatIsNotXmlIsRefused)
{
    const juce::TemporaryFile song (".xml");
    ASSERT_TRUE (song.getFile().replaceWithText ("this is not a song"));

    const auto result = runHost ({ "render", bundlePath, "--song", song.getFile().getFullPathName() });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("is not an XML document")) << result.output;
}

TEST (CliFiles, aSongDocumentIsLoadedBeforeRendering)
{
    const juce::TemporaryFile song (".xml");
    ASSERT_TRUE (song.getFile().replaceWithText ("<zelk-song version=\"1.0.0\" name=\"Test\"/>"));

    const auto result = runHost ({ "render", bundlePath, "--samples", "512", "--song", song.getFile().getFullPathName() });
    EXPECT_EQ (result.exitCode, 0) << result.output;
}
