// The message thread and the audio thread at work on one processor at once, as in a live set
// where the user edits while the host plays. Under ThreadSanitizer any unguarded access between
// the two is reported; in every build a deadlock hangs the test and an event outside its block
// fails it.

#include "unit/TestSupport.h"
#include "unit/ThreadWaits.h"
#include "unit/Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include <optional>
#include <thread>

namespace
{
    constexpr int blockSize = 128;
    constexpr int editRounds = 300;
    /** The held chord is released and pressed again on this cycle of blocks. */
    constexpr int chordCycle = 64;
    constexpr int chordReleaseBlock = 48;

    /** Plays blocks until the editing is done, counting them in blocksPlayed, pressing and
        releasing the workload's chord as it goes, and automating a parameter from the audio
        thread as hosts do, which writes into the current pattern there. Returns the number of
        events that came out of a block at a position outside it. */
    int play (ZelkAudioProcessor& processor, PlayingHost& host, std::atomic<int>& blocksPlayed,
              const std::atomic<bool>& editingDone)
    {
        int eventsOutsideTheirBlock = 0;
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (65536);

        for (int block = 0; ! editingDone.load(); ++block)
        {
            midi.clear();

            if (block % chordCycle == 0)
                addHeldNoteOns (midi, Workloads::heavy);
            else if (block % chordCycle == chordReleaseBlock)
                addHeldNoteOffs (midi, Workloads::heavy);

            if (block % 16 == 0)
                processor.gateAdjust->setValueNotifyingHost ((float) (block % 160) / 160.0f);

            processor.processBlock (audio, midi);

            for (const auto metadata : midi)
                if (! juce::isPositiveAndBelow (metadata.samplePosition, blockSize))
                    ++eventsOutsideTheirBlock;

            host.samplesPlayed += blockSize;
            blocksPlayed = block + 1;
        }

        return eventsOutsideTheirBlock;
    }

    /** Typed cell texts, valid and invalid ones. */
    const char* const cellTexts[] = { "3", "5+12", "2-7", "-", "", "0", "99", "1+99", "x", "127", "1600" };

    /** One edit of a row of the current pattern, the way the grid makes it. */
    void editCells (AppSettings& model, int round)
    {
        const AppSettings::SongEdit lock (model);
        auto& row = *model.engine.getCurrentPattern()->getRow (round % Pattern::numRows);
        const auto text = cellTexts[(size_t) round % std::size (cellTexts)];

        row.setValueFromText (text, PatternRow::firstNoteColumn + round % PatternRow::numColumns);
        row.setValueFromText (text, PatternRow::gateColumn + round % 4);
        row.setVelocity ((round * 7) % 128);
        row.setGate (1 + (round * 37) % PatternRow::maxGate);
        row.setStartOffset (round % (PatternRow::maxStartOffset + 1));
        row.setRepeat (1 + round % PatternRow::maxRepeat);
        row.setCcValue (74, round % 3 == 0 ? -1 : round % 128);
    }

    /** Every parameter to a value that moves with the round. */
    void setParameters (ZelkAudioProcessor& processor, int round)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost ((float) ((round * 13 + parameter->getParameterIndex() * 5) % 17) / 16.0f);
    }

    /** What the editor reads while the song plays, a MIDI export of each source among it.
        True when the export played the current chain offline and it sounded. */
    bool readLikeTheEditor (ZelkAudioProcessor& processor, int round)
    {
        auto& model = processor.getAppSettings();
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        model.midiExportSource = 1 + round % 3;
        const auto file = model.renderMidiExport();

        {
            const AppSettings::ModelLock lock (model);
            [[maybe_unused]] const auto held = model.engine.getHeldNoteNumbers (true);
        }

        const AppSettings::SongLock lock (model);
        [[maybe_unused]] const auto cc = model.engine.getCurrentPattern()->getUsedCcNumbers();
        return model.midiExportSource == 2 && file.getTrack (0)->getNumEvents() > 1;
    }

    class Stress : public testing::Test
    {
    protected:
        ScopedTemporaryHome home;
        ZelkAudioProcessor processor;
    };
}

TEST_F (Stress, editingRestoringSwitchingPatternsAndExportingWhileTheHostPlaysIsSafe)
{
    auto& model = processor.getAppSettings();
    shapeCurrentPattern (model, Workloads::heavy);

    juce::MemoryBlock shapedState, demoState;
    processor.getStateInformation (shapedState);
    model.loadDemoSong();
    processor.getStateInformation (demoState);
    processor.setStateInformation (shapedState.getData(), (int) shapedState.getSize());

    PlayingHost host (Workloads::heavy.bpm);
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (host.sampleRate, blockSize);

    std::atomic<bool> editingDone { false };
    std::atomic<int> blocksPlayed { 0 };
    int eventsOutsideTheirBlock = 0;
    int soundingPatternExports = 0;
    std::thread audioThread ([&] { eventsOutsideTheirBlock = play (processor, host, blocksPlayed, editingDone); });

    // A pattern export plays the last chord that the audio thread took from the held keys: the
    // exports have it once the audio thread has played the chord for a while, however the
    // scheduler shares out the cores.
    const auto chordTaken = waitUntil ([&model]
    {
        const auto chord = model.readMidiExportMenuValues().lastChord;
        return std::any_of (chord.begin(), chord.end(), [] (int note) { return note >= 0; });
    });
    EXPECT_TRUE (chordTaken) << "the audio thread never took the held chord as the last one";

    for (int round = 0; chordTaken && round < editRounds; ++round)
    {
        // Every round meets a song that the audio thread plays: a whole block is played between
        // two rounds, however the scheduler shares out the cores.
        const auto played = waitForAWholeRound (blocksPlayed);
        EXPECT_TRUE (played) << "no block was played before edit round " << round;

        if (! played)
            break;

        if (round % 10 == 0)
            processor.setStateInformation (demoState.getData(), (int) demoState.getSize());
        else if (round % 10 == 5)
            processor.setStateInformation (shapedState.getData(), (int) shapedState.getSize());

        editCells (model, round);
        processor.setCurrentProgram (round % processor.getNumPrograms());
        setParameters (processor, round);

        if (round % 4 == 0)
            model.duplicateCurrentPattern (round % 8 == 0);
        else if (round % 4 == 2)
            model.deleteCurrentPattern();

        soundingPatternExports += readLikeTheEditor (processor, round) ? 1 : 0;
    }

    editingDone = true;
    audioThread.join();
    processor.setPlayHead (nullptr);

    EXPECT_EQ (eventsOutsideTheirBlock, 0);
    EXPECT_GT (soundingPatternExports, 0);
}

TEST (ModelLockStress, aPatternChangeMadeUnderTheLockIsPushedByTheThreadThatMadeIt)
{
    // The push reaches the host parameters, so the message thread's changes must never be pushed
    // from the audio thread, however the two threads interleave on the lock.
    ScopedTemporaryHome home;
    AppSettings model;
    const auto madeHere = std::this_thread::get_id();
    std::atomic<int> pushedHere { 0 }, pushedElsewhere { 0 };
    model.onPatternChanged = [&] { ++(std::this_thread::get_id() == madeHere ? pushedHere : pushedElsewhere); };

    std::atomic<bool> done { false };
    std::thread other ([&]
    {
        while (! done)
            const AppSettings::ModelLock lock (model);
    });

    // Half the changes are made as a change of the song is, under the song lock too: then the push
    // waits until this thread has released both.
    constexpr int changes = 100000;

    for (int i = 0; i < changes; ++i)
    {
        std::optional<AppSettings::SongLock> songLock;

        if (i % 2 == 1)
            songLock.emplace (model);

        const AppSettings::ModelLock lock (model);
        model.patternChanged();
    }

    done = true;
    other.join();

    EXPECT_EQ (pushedElsewhere.load(), 0);
    EXPECT_EQ (pushedHere.load(), changes);
}
