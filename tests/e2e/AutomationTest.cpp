/*
 * Each test drives the hosted plug-in through the fixture's plugin() and, where a block must run,
 * a renderer of 512-sample blocks, then checks one side against the other. The automation tests
 * send a normalised value, read the state back as XML with songDocument and look up the attribute
 * either on the song element or on the pattern that currentPatternOf picks. The restore tests go
 * the other way: they set a document as the state and compare each parameter's getValue with a
 * table. Parameter values cross as normalised floats, so the tables hold the mapping between host
 * values and song attributes as worked numbers.
 */
#include "ZelkPluginTest.h"

// Parameter automation and state restores through the real VST3 interface: the host changes a
// hosted parameter and reads the song back from the plug-in's state, or restores a song and reads
// its parameters.
namespace
{
    // Null both when the plug-in reports no state and when the state does not parse as XML, so
    // callers assert on null before reading.
    std::unique_ptr<juce::XmlElement> songDocument (HostedPlugin& plugin)
    {
        const auto state = plugin.getPluginState();
        return state.has_value() ? juce::parseXML (state->toString()) : nullptr;
    }

    /** The document's pattern at its "currentPattern" index. */
    const juce::XmlElement* currentPatternOf (const juce::XmlElement& song)
    {
        // Counts only "pattern" children; a missing "currentPattern" reads as 0, the first
        // pattern, and an index past the last pattern, or below 0, gives nullptr.
        int index = 0;
        const auto current = song.getIntAttribute ("currentPattern");

        for (auto* pattern : song.getChildWithTagNameIterator ("pattern"))
            if (index++ == current)
                return pattern;

        return nullptr;
    }

    // One row of the automation table: the parameter id, the normalised value sent, the attribute
    // to read back and its expected text.
    struct AutomationCase
    {
        const char* id;
        float normalised;
        const char* attribute;
        bool songAttribute;   // else the current pattern's
        const char* expected;
    };

    // Names the failing case by parameter and value in the test output.
    void PrintTo (const AutomationCase& c, std::ostream* os)    { *os << c.id << " " << c.normalised; }

    // The bool of the tuple is the transport's playing state, so every row runs once stopped and
    // once playing.
    class HostAutomation : public ZelkPluginTest,
                           public testing::WithParamInterface<std::tuple<AutomationCase, bool>> {};
}

TEST_P (HostAutomation, changesTheCurrentPatternAsTheStateShows)
{
    const auto& [c, playing] = GetParam();
    Timeline timeline;
    timeline.playing = playing;
    auto renderer = createRenderer (timeline, BlockPlan::fixed (512));
    auto* parameter = plugin().findParameter (c.id);
    ASSERT_NE (parameter, nullptr);

    // While the transport plays, the wrapper hands the value to the plug-in with the next block.
    renderer->renderNextBlock();
    // The value is sent between two blocks, so the block after it is the first that can carry the
    // change to the plug-in.
    parameter->setValueNotifyingHost (c.normalised);
    renderer->renderNextBlock();

    const auto song = songDocument (plugin());
    ASSERT_NE (song, nullptr);
    // A row whose attribute lives on the song element is read there; all others are read on the
    // current pattern.
    const auto* pattern = c.songAttribute ? song.get() : currentPatternOf (*song);
    ASSERT_NE (pattern, nullptr);

    EXPECT_EQ (pattern->getStringAttribute (c.attribute), c.expected);
}

// Worked numbers: steps spread 1 to 16 over 15 intervals, so 6/15 gives 1 + 6 = 7; gateAdjust
// spreads -100 to 100, so 0.3 gives -100 + 0.3 × 200 = -40; shuffle 0.25 gives 25. For notFound,
// 2/3 reads as 4 and 1.0 as 3.
INSTANTIATE_TEST_SUITE_P (Table, HostAutomation, testing::Combine (testing::Values (
    AutomationCase { "steps", 6.0f / 15.0f, "steps", false, "7" },
    AutomationCase { "notePriority", 1.0f, "notePriority", false, "3" },
    AutomationCase { "notFound", 2.0f / 3.0f, "noteNotFound", false, "4" },
    AutomationCase { "notFound", 1.0f, "noteNotFound", false, "3" },
    AutomationCase { "gateAdjust", 0.3f, "gateAdjust", false, "-40" },
    AutomationCase { "shuffle", 0.25f, "shuffle", false, "25" },
    AutomationCase { "moveNotesLeft", 0.0f, "moveLeftWhenNoteReleased", false, "0" },
    // The fresh song shares its settings: the shared value moves with the pattern's own.
    AutomationCase { "gateAdjust", 0.3f, "globalGateAdjust", true, "-40" },
    AutomationCase { "holdMode", 1.0f, "holdMode", true, "1" }),
    testing::Bool()));

// No block is rendered here: the state is read straight after the change.
TEST_F (ZelkPluginTest, automationWritesIntoTheSelectedPatternOnly)
{
    const juce::String document ("<zelk-song globalPatternSettings=\"0\" currentPattern=\"1\">"
                                 "<pattern steps=\"16\"/><pattern steps=\"16\"/></zelk-song>");
    plugin().setPluginState (bytesOf (document));

    // 4/15 on the 1-to-16 range is 5 steps, and only the pattern at index 1 may take it; the
    // pattern at index 0 keeps its 16.
    plugin().findParameter ("steps")->setValueNotifyingHost (4.0f / 15.0f);

    const auto song = songDocument (plugin());
    ASSERT_NE (song, nullptr);
    EXPECT_EQ (song->getChildElement (0)->getIntAttribute ("steps"), 16);
    EXPECT_EQ (song->getChildElement (1)->getIntAttribute ("steps"), 5);
}

//==============================================================================
namespace
{
    struct RestoreCase
    {
        const char* what;
        const char* document;
        // Cases may list fewer values than there are parameters; the loop checks only those given.
        std::vector<float> normalised;   // in the order of ownParameterIds()
    };

    void PrintTo (const RestoreCase& c, std::ostream* os)    { *os << c.what; }

    class StateRestoreMovesTheHostsParameters : public ZelkPluginTest,
                                                public testing::WithParamInterface<RestoreCase> {};
}

TEST_P (StateRestoreMovesTheHostsParameters, toTheRestoredCurrentPattern)
{
    const auto& c = GetParam();
    const juce::String document (c.document);

    plugin().setPluginState (bytesOf (document));

    // Traced from the first case: steps 5 gives 4/15, gateAdjust -30 gives (-30 + 100) / 200 =
    // 0.35, shuffle 40 gives 0.4. In the shared case the global attributes win, so the pattern's
    // gateAdjust 50 is ignored and gate reads 0.
    for (size_t i = 0; i < c.normalised.size(); ++i)
    {
        const auto& id = ownParameterIds()[(int) i];
        EXPECT_NEAR (plugin().findParameter (id)->getValue(), c.normalised[i], 1.0e-6) << id;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, StateRestoreMovesTheHostsParameters, testing::Values (
    RestoreCase { "another pattern index",
                  "<zelk-song holdMode=\"1\" globalPatternSettings=\"0\" currentPattern=\"1\"><pattern/>"
                  "<pattern steps=\"5\" moveLeftWhenNoteReleased=\"0\" notePriority=\"2\" noteNotFound=\"4\""
                  " gateAdjust=\"-30\" shuffle=\"40\"/></zelk-song>",
                  { 1.0f, 0.0f, 0.5f, 2.0f / 3.0f, 4.0f / 15.0f, 0.35f, 0.4f } },
    RestoreCase { "the same index with other values",
                  "<zelk-song globalPatternSettings=\"0\" currentPattern=\"0\">"
                  "<pattern steps=\"12\" notePriority=\"3\" noteNotFound=\"3\" gateAdjust=\"100\" shuffle=\"100\"/>"
                  "</zelk-song>",
                  { 0.0f, 1.0f, 1.0f, 1.0f, 11.0f / 15.0f, 1.0f, 1.0f } },
    RestoreCase { "shared values",
                  "<zelk-song globalPatternSettings=\"1\" globalMoveLeft=\"0\" globalNotePriority=\"2\""
                  " globalNoteNotFound=\"2\" globalGateAdjust=\"-100\" globalShuffle=\"10\" currentPattern=\"0\">"
                  "<pattern steps=\"1\" gateAdjust=\"50\"/></zelk-song>",
                  { 0.0f, 0.0f, 0.5f, 1.0f / 3.0f, 0.0f, 0.0f, 0.1f } }),
    [] (const testing::TestParamInfo<RestoreCase>& testCase)
    {
        // Keeps only lowercase letters, so "another pattern index" becomes "anotherpatternindex",
        // a name the test framework accepts.
        return juce::String (testCase.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyz").toStdString();
    });

//==============================================================================
// A switch keeps whatever raw value the host sent (0.106 reads as off, 0.798 as on). After a
// restore the host must read the song's exact 0 or 1, also where the switch already read so.
namespace
{
    struct SwitchCase
    {
        const char* id;
        float hostValue;
        const char* document;
        float expected;
    };

    void PrintTo (const SwitchCase& c, std::ostream* os)    { *os << c.id << " " << c.hostValue; }

    class SwitchesAfterARestore : public ZelkPluginTest,
                                  public testing::WithParamInterface<SwitchCase> {};
}

TEST_P (SwitchesAfterARestore, reportTheSongsValueExactly)
{
    const auto& c = GetParam();
    auto renderer = createRenderer (Timeline(), BlockPlan::fixed (512));
    auto* parameter = plugin().findParameter (c.id);
    ASSERT_NE (parameter, nullptr);

    // The first block lets the raw value arrive; the assertion proves the switch still reports the
    // unrounded value before the restore.
    parameter->setValueNotifyingHost (c.hostValue);
    renderer->renderNextBlock();
    ASSERT_NEAR (parameter->getValue(), c.hostValue, 1.0e-6) << "the host reads its own raw value back";

    plugin().setPluginState (bytesOf (c.document));
    renderer->renderNextBlock();

    // An exact comparison, not a near one: after the restore only the song's 0 or 1 passes.
    EXPECT_EQ (parameter->getValue(), c.expected);
}

// Each raw value already reads as the document's setting, 0.106 as off and 0.798 as on, so a
// restore that leaves an unchanged switch alone keeps the raw value and fails here.
INSTANTIATE_TEST_SUITE_P (Table, SwitchesAfterARestore, testing::Values (
    SwitchCase { "holdMode", 0.106f, "<zelk-song holdMode=\"0\"><pattern/></zelk-song>", 0.0f },
    SwitchCase { "holdMode", 0.798f, "<zelk-song holdMode=\"1\"><pattern/></zelk-song>", 1.0f },
    SwitchCase { "moveNotesLeft", 0.798f, "<zelk-song><pattern moveLeftWhenNoteReleased=\"1\"/></zelk-song>", 1.0f },
    SwitchCase { "moveNotesLeft", 0.106f, "<zelk-song><pattern moveLeftWhenNoteReleased=\"0\"/></zelk-song>", 0.0f }));
