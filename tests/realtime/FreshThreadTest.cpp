// A plug-in is a library the host loads at run time, and the C library sets up such a library's
// thread_local storage lazily: the first time a thread touches it, from the heap. Hosts start
// fresh audio threads (a new audio device, a new render), so the first blocks a thread ever plays
// must allocate nothing either, the parameter push after a chain advance included: the
// framework's VST3 wrapper reads a thread_local of its own at every parameter change. This test
// loads the built bundle through JUCE's VST3 hosting, as a host does, and plays on threads that
// never ran the plug-in before, watching every block from the first.

#include "RealtimeProbe.h"
#include "e2e/ZelkPluginTest.h"
#include <thread>

namespace
{
    constexpr int blockSize = 512;

    /** Three patterns chained into one chain, each with other steps, gate adjust and shuffle,
        so that every advance pushes new values into the host parameters. Pattern p plays only
        the chord's note p + 1, so the notes tell which pattern plays. */
    juce::String chainSong()
    {
        juce::String song ("<zelk-song bpm=\"120\" globalPatternSettings=\"0\" currentPattern=\"0\">");

        for (int p = 0; p < 3; ++p)
        {
            song << "<pattern steps=\"" << 4 + 2 * p << "\" gateAdjust=\"" << 10 * p << "\" shuffle=\"" << 20 * p
                 << "\" chainAfterPreviousPattern=\"" << (p > 0 ? 1 : 0) << "\">";

            for (int row = 0; row < 8; ++row)
                song << "<row no=\"" << row << "\"><col no=\"0\" note=\"" << 1 + p << "\"/></row>";

            song << "</pattern>";
        }

        return song + "</zelk-song>";
    }

    struct Played
    {
        long allocations = 0;
        int switches = 0;
    };

    class FreshAudioThread : public ZelkPluginTest
    {
    protected:
        /** Plays blocks on the calling thread; with `watched`, each block under the probe. */
        Played play (int numBlocks, bool watched)
        {
            Played played;

            for (int block = 0; block < numBlocks; ++block, samplesPlayed += blockSize)
            {
                midi.clear();

                if (samplesPlayed == 0)
                    for (const auto note : { 60, 64, 67 })
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

                playHead.setPosition (positionAt (samplesPlayed));

                if (watched)
                    RealtimeProbe::arm();

                instance().processBlock (audio, midi);

                if (watched)
                    played.allocations += RealtimeProbe::disarm().allocations;

                for (const auto metadata : midi)
                {
                    const auto message = metadata.getMessage();

                    if (message.isNoteOn())
                    {
                        played.switches += message.getNoteNumber() != lastNote ? 1 : 0;
                        lastNote = message.getNoteNumber();
                    }
                }
            }

            return played;
        }

        juce::AudioPlayHead::PositionInfo positionAt (juce::int64 sample) const
        {
            const auto ppq = (double) sample * bpm / (60.0 * sampleRate);
            juce::AudioPlayHead::PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (bpm);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            info.setTimeInSamples (sample);
            info.setTimeInSeconds ((double) sample / sampleRate);
            info.setPpqPosition (ppq);
            info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
            return info;
        }

        static constexpr double sampleRate = 48000.0, bpm = 120.0;
        SettablePlayHead playHead;
        juce::AudioBuffer<float> audio { 2, blockSize };
        juce::MidiBuffer midi;
        juce::int64 samplesPlayed = 0;
        int lastNote = -1;
    };
}

TEST_F (FreshAudioThread, firstBlocksOfNewThreadsAllocateNothingWhileAChainPushesTheParameters)
{
    plugin().setPluginState (bytesOf (chainSong()));
    midi.ensureSize (65536);
    instance().setPlayHead (&playHead);
    instance().prepareToPlay (sampleRate, blockSize);

    // Whatever grows once, grows here, on this thread, as a host's first render would.
    const auto warmUp = play (200, false);
    ASSERT_GT (warmUp.switches, 1) << "the chain advanced";

    for (int thread = 0; thread < 3; ++thread)
    {
        Played played;
        std::thread audioThread ([&] { played = play (200, true); });
        audioThread.join();

        EXPECT_EQ (played.allocations, 0) << "on fresh thread " << thread;
        EXPECT_GT (played.switches, 0) << "the chain advanced on fresh thread " << thread;
    }

    instance().releaseResources();
    instance().setPlayHead (nullptr);
}
