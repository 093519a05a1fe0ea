#include "ZelkPluginTest.h"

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
        process.waitForProcessToFinish (60000);
        result.exitCode = (int) process.getExitCode();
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
