/*
 * Tests how the plug-in's state crosses the VST3 boundary. Fixture tests load an instance and
 * check that the host's saved state unwraps to the song document, and that a song set through the
 * host comes back whole. The codec tests need no instance: they cover the wrapper's format, round
 * trips, rejecting bad input and an over-long trailer claim. The last test carries a demo song
 * from one loaded instance to a second.
 */
#include "ZelkPluginTest.h"
#include "zelk-host/Vst3StateCodec.h"

namespace
{
    // The state a host would save for this instance, wrapper included.
    juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }
}

using PluginState = ZelkPluginTest;

TEST_F (PluginState, unwrappingTheHostsStateGivesThePluginsSongDocumentWithoutTheTrailer)
{
    const auto hostState = hostStateOf (instance());
    const auto pluginState = Vst3StateCodec::unwrapPluginState (hostState);
    ASSERT_TRUE (pluginState.has_value());

    const auto text = pluginState->toString();
    // The trailer's magic must not appear in the unwrapped text, and the text must end at the
    // document's closing bracket, so that nothing follows the XML.
    EXPECT_FALSE (text.contains (Vst3StateCodec::trailerMagic));
    EXPECT_TRUE (text.trimEnd().endsWith (">")) << text;

    const auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("zelk-song"));
}

TEST_F (PluginState, aWrappedSongDocumentReachesThePluginAndComesBackAsThatSong)
{
    // Unlike a fresh instance's song in its name, its number of patterns, their names and steps
    // and the current pattern.
    plugin().setPluginState (bytesOf ("<zelk-song name=\"Restored Song\" currentPattern=\"2\">"
                                      "<pattern name=\"First\" steps=\"5\"/>"
                                      "<pattern name=\"Second\" steps=\"11\"/>"
                                      "<pattern name=\"Third\" steps=\"3\"/></zelk-song>"));
    // Reading the state back through the host, rather than reusing the input, shows that the song
    // reached the plug-in.
    const auto reloaded = plugin().getPluginState();
    ASSERT_TRUE (reloaded.has_value());

    const auto document = juce::parseXML (reloaded->toString());
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("zelk-song"));
    EXPECT_EQ (document->getStringAttribute ("name"), "Restored Song");
    EXPECT_EQ (document->getIntAttribute ("currentPattern"), 2);

    juce::StringArray patterns;

    // Each pattern becomes "name steps", so one comparison checks the count, order, names and step
    // counts together.
    for (const auto* pattern : document->getChildWithTagNameIterator ("pattern"))
        patterns.add (pattern->getStringAttribute ("name") + " " + pattern->getStringAttribute ("steps"));

    EXPECT_EQ (patterns.joinIntoString (", "), "First 5, Second 11, Third 3");
}

TEST (StateCodec, wrapsInTheDocumentThatJucesHostSendsAsComponentState)
{
    const auto hostState = Vst3StateCodec::wrapPluginState (bytesOf ("<zelk-song/>"));
    // getXmlFromBinary reads the binary form that copyXmlToBinary writes, so a non-null result
    // means the wrapper uses that form.
    const auto document = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("VST3PluginState"));
    ASSERT_NE (document->getChildByName ("IComponent"), nullptr);
}

TEST (StateCodec, roundTripsEveryStateEvenOneThatEndsInATrailerItself)
{
    // The wrapper strips the trailer that wrapping appends and nothing more, so a state that ends
    // in what looks like a trailer reaches the plug-in whole.
    auto stateWithTrailer = bytesOf ("<zelk-song/>");

    {
        // Opened with true, the stream appends to the block: two 64-bit zeros and then the magic
        // follow the song.
        juce::MemoryOutputStream out (stateWithTrailer, true);
        out.writeInt64 (0);
        out.writeInt64 (0);
        out << Vst3StateCodec::trailerMagic;
    }

    // The empty block checks that wrapping nothing and unwrapping it gives an empty state rather
    // than no value.
    for (const auto& state : { bytesOf ("<zelk-song/>"), juce::MemoryBlock(), stateWithTrailer })
    {
        const auto unwrapped = Vst3StateCodec::unwrapPluginState (Vst3StateCodec::wrapPluginState (state));
        ASSERT_TRUE (unwrapped.has_value());
        EXPECT_EQ (*unwrapped, state);
    }
}

TEST (StateCodec, badHostStatesGiveNothingInsteadOfGarbage)
{
    // One document with the wrong root tag, and one with the expected root but no IComponent
    // child, both in the host's binary XML form.
    juce::MemoryBlock otherDocument, noComponent;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), otherDocument);
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("VST3PluginState"), noComponent);

    for (const auto& state : { juce::MemoryBlock(), bytesOf ("not a state at all"), otherDocument, noComponent })
        EXPECT_FALSE (Vst3StateCodec::unwrapPluginState (state).has_value());
}

TEST (StateCodec, aTrailerClaimingMoreThanTheStateHoldsLeavesTheStateAlone)
{
    juce::MemoryBlock state (bytesOf ("<zelk-song/>"));

    {
        juce::MemoryOutputStream out (state, true);
        out.writeInt64 (0);
        // The second number claims a million bytes, far more than the state holds, so the test
        // expects the whole block back untouched.
        out.writeInt64 (1000000);
        out << Vst3StateCodec::trailerMagic;
    }

    EXPECT_EQ (Vst3StateCodec::removePrivateTrailer (state), state);
}

TEST (PluginStateAcrossInstances, aSongSavedByOneInstanceIsRestoredWhole)
{
    // The demo's text is checked first, so that a wrong or empty file fails here rather than
    // later.
    const auto demo = juce::File (ZELK_DEMO_SONG).loadFileAsString();
    ASSERT_TRUE (demo.contains ("Trance Superstar"));

    juce::String error;
    // Both loads share one error string, and the assertion after them prints it.
    auto first = HostedPlugin::load (ZelkPluginTest::bundle(), error);
    auto second = HostedPlugin::load (ZelkPluginTest::bundle(), error);
    ASSERT_NE (first, nullptr) << error;
    ASSERT_NE (second, nullptr) << error;

    first->setPluginState (bytesOf (demo));
    const auto saved = first->getPluginState();
    ASSERT_TRUE (saved.has_value());

    second->setPluginState (*saved);
    const auto restored = second->getPluginState();
    ASSERT_TRUE (restored.has_value());

    // The second instance must save exactly what the first one saved.
    EXPECT_EQ (restored->toString(), saved->toString());

    const auto document = juce::parseXML (saved->toString());
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getStringAttribute ("name"), "Demo Patterns");
    // Index 17 is the document's eighteenth child element.
    EXPECT_EQ (document->getChildElement (17)->getStringAttribute ("name"), "Funky");
}
