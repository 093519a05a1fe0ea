#include "RealtimeProbe.h"
#include "unit/TestSupport.h"
#include "unit/Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <functional>
#include <map>
#include <thread>

namespace
{
    bool isWithin (const void* address, const void* object, size_t size)
    {
        const auto* a = static_cast<const char*> (address);
        const auto* start = static_cast<const char*> (object);
        return a >= start && a < start + size;
    }

    /** The engine's lock, or the display queue's lock inside UiSync. */
    bool isEngineOrDisplayLock (const AppSettings& model, const void* mutex)
    {
        return mutex == &model.engine.engineLock || isWithin (mutex, &model.uiSync, sizeof (UiSync));
    }

    class Realtime : public testing::TestWithParam<std::tuple<Workload, int>>
    {
    protected:
        ScopedTemporaryHome home;
        ZelkAudioProcessor processor;
    };
}

TEST_P (Realtime, steadyStateBlocksNeitherAllocateNorLockAnythingButTheEnginesLocks)
{
    const auto& [workload, blockSize] = GetParam();
    auto& model = processor.getAppSettings();
    shapeCurrentPattern (model, workload);

    // As with an editor open, whose display events nobody takes out of the queue here.
    model.uiSync.displayShowing = true;

    PlayingHost host (workload.bpm);
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (host.sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);

    const auto samplesPerBar = (juce::int64) (host.sampleRate * 240.0 / workload.bpm);
    const auto warmUp = 4 * samplesPerBar;
    const auto end = warmUp + 16 * samplesPerBar;
    long allocations = 0;
    std::vector<const void*> lockedMutexes;
    long noteOns = 0, controllerValues = 0;

    for (; host.samplesPlayed < end; host.samplesPlayed += blockSize)
    {
        midi.clear();

        if (host.samplesPlayed == 0)
            addHeldNoteOns (midi, workload);

        const bool measured = host.samplesPlayed >= warmUp;

        if (measured)
            RealtimeProbe::arm();

        processor.processBlock (audio, midi);

        if (measured)
        {
            const auto report = RealtimeProbe::disarm();
            allocations += report.allocations;
            lockedMutexes.insert (lockedMutexes.end(), report.mutexes.begin(), report.mutexes.begin() + (long) report.numMutexes);
            ASSERT_EQ (report.otherMutexes, 0);

            for (const auto metadata : midi)
            {
                noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;
                controllerValues += metadata.getMessage().isController() ? 1 : 0;
            }
        }
    }

    processor.setPlayHead (nullptr);

    EXPECT_EQ (allocations, 0);

    // The measured blocks did the work: every step starts a note per column and repeat, and
    // sends its controller value.
    const auto samplesPerStep = host.sampleRate * 15.0 / (workload.bpm * workload.speed);
    const auto measuredSteps = (long) ((double) (end - warmUp) / samplesPerStep);
    const auto notesPerStep = workload.heldNotes > 0 ? workload.columns * workload.repeat : 0;
    EXPECT_GE (noteOns, (measuredSteps - 1) * notesPerStep);
    EXPECT_GE (controllerValues, workload.ccOnEveryRow ? measuredSteps - 1 : 0);

    for (const auto* mutex : lockedMutexes)
        EXPECT_TRUE (isEngineOrDisplayLock (model, mutex)) << "a lock other than the engine's was taken on the audio thread";
}

INSTANTIATE_TEST_SUITE_P (Workloads, Realtime, testing::Combine (
    testing::Values (Workloads::idle, Workloads::chord, Workloads::heavy),
    testing::Values (32, 512, 2048)));

//==============================================================================
// Chains and triggers switch patterns on the audio thread, and each switch pushes the new
// pattern's values into the host parameters from there. The framework holds each parameter's
// listener lock while it tells the listeners (this processor's among them, which writes the
// value back under the engine lock): those are the only other locks allowed on that path.
namespace
{
    enum class Switching { chain, triggers };

    void PrintTo (Switching s, std::ostream* os)    { *os << (s == Switching::chain ? "chain" : "triggers"); }

    /** Three full patterns that differ in every value the parameters mirror; makeFullSong's
        trigger keys 36, 42 and 47 select them. */
    void makeSwitchingSong (AppSettings& model, bool chained)
    {
        makeFullSong (model, 3);
        const AppSettings::SongEdit lock (model);
        model.song.globalPatternSettings = false;

        for (int p = 0; p < 3; ++p)
        {
            const auto pattern = raw (*model.song.getPattern (p));
            pattern.steps = 4 + 2 * p;
            pattern.gateAdjust = 10 * p;
            pattern.shuffle = 20 * p;
            pattern.notePriority = 1 + p;
            pattern.noteNotFound = 1 + p;
            pattern.moveLeftWhenNoteReleased = p != 1;
            pattern.chainAfterPreviousPattern = chained && p > 0;
        }
    }

    bool isParameterListenerLock (const ZelkAudioProcessor& processor, const void* mutex)
    {
        for (const auto* parameter : processor.getParameters())
            if (isWithin (mutex, parameter, sizeof (juce::AudioProcessorParameter)))
                return true;

        return false;
    }

    class RealtimeSwitches : public testing::TestWithParam<std::tuple<Switching, int>>
    {
    protected:
        ScopedTemporaryHome home;
        ZelkAudioProcessor processor;
    };
}

TEST_P (RealtimeSwitches, patternSwitchesOnTheAudioThreadPushTheParametersWithoutAllocatingOrForeignLocks)
{
    const auto& [switching, blockSize] = GetParam();
    auto& model = processor.getAppSettings();
    makeSwitchingSong (model, switching == Switching::chain);

    PlayingHost host (Workloads::chord.bpm);
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (host.sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);

    const auto samplesPerBeat = (juce::int64) (host.sampleRate * 60.0 / host.bpm);
    const auto warmUp = 16 * samplesPerBeat;
    const auto end = warmUp + 64 * samplesPerBeat;
    const int triggerKeys[] = { 42, 47, 36 };
    long allocations = 0;
    std::vector<const void*> lockedMutexes;
    int switches = 0, lastProgram = processor.getCurrentProgram();

    for (; host.samplesPlayed < end; host.samplesPlayed += blockSize)
    {
        midi.clear();

        if (host.samplesPlayed == 0)
            addHeldNoteOns (midi, Workloads::chord);

        // A pad hit on a beat: a trigger key, pressed and let go at once.
        const auto beat = host.samplesPlayed / samplesPerBeat;

        if (switching == Switching::triggers && host.samplesPlayed % samplesPerBeat < blockSize)
        {
            const auto key = triggerKeys[beat % 3];
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, key), juce::jmin (blockSize - 1, 8));
        }

        const bool measured = host.samplesPlayed >= warmUp;

        if (measured)
            RealtimeProbe::arm();

        processor.processBlock (audio, midi);

        if (measured)
        {
            const auto report = RealtimeProbe::disarm();
            allocations += report.allocations;
            lockedMutexes.insert (lockedMutexes.end(), report.mutexes.begin(), report.mutexes.begin() + (long) report.numMutexes);
            ASSERT_EQ (report.otherMutexes, 0);

            const auto program = processor.getCurrentProgram();
            switches += program != lastProgram ? 1 : 0;
            lastProgram = program;
        }
    }

    processor.setPlayHead (nullptr);

    EXPECT_EQ (allocations, 0);
    EXPECT_GE (switches, 32) << "the patterns switched on the audio thread";
    const AppSettings::SongLock lock (model);
    EXPECT_EQ (processor.steps->get(), currentPatternOf (model).getSteps()) << "the parameters followed";

    for (const auto* mutex : lockedMutexes)
        EXPECT_TRUE (isEngineOrDisplayLock (model, mutex) || isParameterListenerLock (processor, mutex))
            << "a lock other than the engine's and the parameters' listener locks was taken on the audio thread";

    EXPECT_TRUE (std::any_of (lockedMutexes.begin(), lockedMutexes.end(),
                              [this] (const void* mutex) { return isParameterListenerLock (processor, mutex); }))
        << "the audio thread pushed the parameters";
}

INSTANTIATE_TEST_SUITE_P (Workloads, RealtimeSwitches, testing::Combine (
    testing::Values (Switching::chain, Switching::triggers),
    testing::Values (32, 512, 2048)));

// What hosts do at the edges: blocks without samples (whose input waits for the next block) and
// a tempo far beyond one tick a sample (the clock passes over ticks, and the note-offs due on
// them still go out). Neither makes the engine's lists grow on the audio thread.
TEST (RealtimeEdges, emptyBlocksAndAnAbsurdTempoNeitherAllocateNorGrowTheEnginesLists)
{
    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    auto& model = processor.getAppSettings();
    shapeCurrentPattern (model, { "heavy", 1.0e6, 1.0f, 8, 8, 3, true, 40 });

    PlayingHost host (1.0e6);
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (host.sampleRate, 512);

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    long allocations = 0, noteOns = 0;

    for (int block = 0; block < 400; ++block)
    {
        // Every other block is empty and brings four keys, which the next block releases late,
        // on steps that the clock passes over.
        const auto numSamples = block % 2 == 0 ? 0 : 512;
        juce::AudioBuffer<float> blockAudio (audio.getArrayOfWritePointers(), 2, numSamples);
        midi.clear();

        for (int key = 0; key < 4; ++key)
        {
            if (block < 2)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 4 * block + key, (juce::uint8) 100), 0);
            else if (numSamples == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 90 + key, (juce::uint8) 100), 0);
            else
                midi.addEvent (juce::MidiMessage::noteOff (1, 90 + key), 100 + 100 * key);
        }

        const bool measured = block >= 100;

        if (measured)
            RealtimeProbe::arm();

        processor.processBlock (blockAudio, midi);

        if (measured)
        {
            const auto report = RealtimeProbe::disarm();
            allocations += report.allocations;

            for (const auto metadata : midi)
                noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;
        }

        host.samplesPlayed += numSamples;
    }

    processor.setPlayHead (nullptr);

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (noteOns, 1000) << "the measured blocks played";
    EXPECT_LE (model.engine.scheduledMessages.size(), 2u * 8 * 3);
    // The eight keys held throughout, and the last four pressed with their releases.
    EXPECT_LE (model.engine.quantisedNotes.size(), 16u);
}

// The probe's zero is only worth something if it sees every way the audio thread could reach the
// heap: the framework's containers grow through malloc and realloc, not through operator new.
TEST (RealtimeProbeSees, everyWayToTheHeap)
{
    const std::pair<const char*, std::function<void()>> allocations[] = {
        { "operator new", [] { std::make_unique<int> (1).reset(); } },
        { "juce::Array growing", [] { juce::Array<int> a; for (int i = 0; i < 100; ++i) a.add (i); } },
        { "juce::MidiBuffer growing", [] { juce::MidiBuffer m; m.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0); } },
        { "juce::String", [] { juce::String text ("allocates"); text << 42; } },
        { "calloc", [] { std::free (std::calloc (4, 4)); } },
    };

    for (const auto& [name, allocate] : allocations)
    {
        RealtimeProbe::arm();
        allocate();
        EXPECT_GT (RealtimeProbe::disarm().allocations, 0) << name;
    }
}

//==============================================================================
// What the message thread does while the audio thread waits for the engine lock: each hold only
// copies or swaps what was built outside it, so none of them allocates (building a document, a
// song or a file allocates at every step).
namespace
{
    struct LockHoldCase
    {
        const char* name;
        std::function<void (ZelkAudioProcessor&, const juce::MemoryBlock&)> work;
    };

    void PrintTo (const LockHoldCase& c, std::ostream* os)    { *os << c.name; }

    void exportSource (ZelkAudioProcessor& processor, int source)
    {
        auto& model = processor.getAppSettings();
        model.midiExportSource = source;
        EXPECT_GT (model.renderMidiExport().getTrack (0)->getNumEvents(), 2) << "the export has notes";
    }

    /** Two bars of the chord workload, so that the export has played notes and a last chord. */
    void playTwoBars (ZelkAudioProcessor& processor)
    {
        PlayingHost host (Workloads::chord.bpm);
        processor.setPlayHead (&host);
        processor.setRateAndBufferSizeDetails (host.sampleRate, 512);
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;

        for (; host.samplesPlayed < (juce::int64) (8 * 60.0 / host.bpm * host.sampleRate); host.samplesPlayed += 512)
        {
            midi.clear();

            if (host.samplesPlayed == 0)
                addHeldNoteOns (midi, Workloads::chord);

            processor.processBlock (audio, midi);
        }

        processor.setPlayHead (nullptr);
    }

    const LockHoldCase lockHoldCases[] = {
        { "stateSave", [] (ZelkAudioProcessor& p, const juce::MemoryBlock&) { juce::MemoryBlock m; p.getStateInformation (m); } },
        { "stateRestore", [] (ZelkAudioProcessor& p, const juce::MemoryBlock& m) { p.setStateInformation (m.getData(), (int) m.getSize()); } },
        { "exportOfPlayedNotes", [] (ZelkAudioProcessor& p, const juce::MemoryBlock&) { exportSource (p, 1); } },
        { "exportOfPatternNotes", [] (ZelkAudioProcessor& p, const juce::MemoryBlock&) { exportSource (p, 2); } },
        { "exportOfTheLastChord", [] (ZelkAudioProcessor& p, const juce::MemoryBlock&) { exportSource (p, 3); } },
    };

    class EngineLockHolds : public testing::TestWithParam<std::tuple<LockHoldCase, bool>>
    {
    protected:
        ScopedTemporaryHome home;
        ZelkAudioProcessor processor;
    };
}

TEST_P (EngineLockHolds, allocateNothingWhileTheLockIsHeld)
{
    const auto& [c, demoSong] = GetParam();
    auto& model = processor.getAppSettings();

    if (demoSong)
        model.loadDemoSong();
    else
        makeFullSong (model, 128);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    playTwoBars (processor);

    RealtimeProbe::arm (&model.engine.engineLock);
    c.work (processor, state);
    const auto report = RealtimeProbe::disarm();

    EXPECT_GT (report.allocations, 0) << "the work was done, outside the lock";
    EXPECT_EQ (report.allocationsUnderWatchedMutex, 0);
}

INSTANTIATE_TEST_SUITE_P (Table, EngineLockHolds, testing::Combine (testing::ValuesIn (lockHoldCases), testing::Bool()),
                          [] (const auto& testCase)
                          {
                              return std::string (std::get<0> (testCase.param).name) + (std::get<1> (testCase.param) ? "OfTheDemoSong" : "Of128FullPatterns");
                          });

//==============================================================================
// The MIDI export as the editor meets it. The drag and the menu make their buffers afresh each
// time, and in a host the memory that the previous drag freed has long gone back to the system:
// a page first touched under the lock, a walk over the record of played messages or a take of
// the lock for each step of the chain would each keep the audio thread waiting.
namespace
{
    /** The largest export: 128 full patterns in one chain, a full record of played messages
        (eight a step, so its highest step is 4095) and a last chord. */
    void prepareLargestExport (AppSettings& model)
    {
        makeFullSong (model, 128);
        const AppSettings::SongEdit lock (model);

        for (int i = 1; i < model.song.getNumPatterns(); ++i)
            model.song.getPattern (i)->setChainAfterPrevious (true);

        auto& record = model.engine.recordedMessages;
        record.clear();

        for (size_t i = 0; i < record.capacity(); ++i)
        {
            MidiMessageEx played (juce::MidiMessage (i % 2 == 0 ? 0x90 : 0x80, 60 + (int) (i % 16) / 2, 100));
            played.step = (int) i / 8;
            played.hundredth = (int) (i % 8) * 12;
            played.tickTime = (double) i * 15.0;
            record.add (PlayedMessage (played));
        }

        model.engine.savedHeldNotes[0] = { 60, 64, 67 };
    }

    /** Hands the free memory back to the system, as a host's other work does between drags. */
    void makeFreeMemoryCold()
    {
        malloc_trim (0);
    }

    struct ExportHoldCase
    {
        const char* name;
        int source;
        long holds;
    };

    void PrintTo (const ExportHoldCase& c, std::ostream* os)    { *os << c.name; }

    const ExportHoldCase exportHoldCases[] = {
        // Each holds the engine lock once, to copy the engine's own lists, and the full record
        // of played messages in parts of 4096, eight holds in all; the chain is copied under the
        // song lock alone, and its engine plays the copy.
        { "playedNotes", 1, 8 },
        { "patternNotes", 2, 1 },
        { "lastChord", 3, 1 },
    };

    class ExportLockHolds : public testing::TestWithParam<ExportHoldCase>
    {
    protected:
        ScopedTemporaryHome home;
        ZelkAudioProcessor processor;
    };
}

TEST_P (ExportLockHolds, theDragCopiesIntoWarmMemoryInItsOwnHoldsOnly)
{
    const auto& c = GetParam();
    auto& model = processor.getAppSettings();
    prepareLargestExport (model);
    model.midiExportSource = c.source;

    // Once beforehand, so that the code and the stack are in place.
    ASSERT_TRUE (model.exportMidiFile().isNotEmpty());
    makeFreeMemoryCold();

    RealtimeProbe::arm (&model.engine.engineLock);
    const auto path = model.exportMidiFile();
    const auto report = RealtimeProbe::disarm();

    EXPECT_TRUE (path.isNotEmpty());
    EXPECT_EQ (report.takesOfWatchedMutex, c.holds);
    EXPECT_EQ (report.pageFaultsUnderWatchedMutex, 0) << "pages first touched while the audio thread waits";
    EXPECT_EQ (report.allocationsUnderWatchedMutex, 0);
}

INSTANTIATE_TEST_SUITE_P (Table, ExportLockHolds, testing::ValuesIn (exportHoldCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

namespace
{
    /** The audio thread starting a new take, as it does when the clock passes step 0 again: the
        record cleared and a shorter take of other notes recorded, under the engine lock. */
    void startAnotherTake (void* modelToPlay)
    {
        auto& model = *static_cast<AppSettings*> (modelToPlay);

        std::thread audio ([&model]
        {
            const AppSettings::ModelLock lock (model);
            auto& record = model.engine.recordedMessages;
            record.clear();

            for (int i = 0; i < 5000; ++i)
            {
                MidiMessageEx played (juce::MidiMessage (i % 2 == 0 ? 0x90 : 0x80, 30 + (i % 20) / 2, 90));
                played.step = i / 8;
                played.hundredth = (i % 8) * 12;
                played.tickTime = (double) i * 15.0;
                record.add (PlayedMessage (played));
            }
        });

        audio.join();
    }
}

// The drag copies the full record in eight holds of the engine lock. Should the audio thread
// start another take between two of them, the file holds that take, exactly as a drag made after
// it does: never parts of two takes.
TEST (ExportInParts, aTakeStartedBetweenTwoPartsIsCopiedWhole)
{
    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    auto& model = processor.getAppSettings();
    prepareLargestExport (model);
    model.midiExportSource = 1;

    RealtimeProbe::arm (&model.engine.engineLock);
    RealtimeProbe::runBeforeTake (3, startAnotherTake, &model);
    const auto path = model.exportMidiFile();
    RealtimeProbe::disarm();
    ASSERT_TRUE (path.isNotEmpty());
    juce::MemoryBlock exportedMeanwhile;
    ASSERT_TRUE (juce::File (path).loadFileAsData (exportedMeanwhile));

    juce::MemoryBlock exportedAfter;
    ASSERT_TRUE (juce::File (model.exportMidiFile()).loadFileAsData (exportedAfter));
    EXPECT_TRUE (exportedMeanwhile == exportedAfter) << "the drag's file holds parts of the take before";
}

// The record's pages go back to the system before the menu opens: reading any played message
// under the lock then shows as a page fault.
TEST (ExportMenuLockHold, readsNoneOfThePlayedMessages)
{
    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    auto& model = processor.getAppSettings();
    prepareLargestExport (model);
    model.readMidiExportMenuValues();

    const auto& record = model.engine.recordedMessages;
    const auto pageSize = (juce::pointer_sized_int) sysconf (_SC_PAGESIZE);
    const auto start = (juce::pointer_sized_int) &record[0];
    const auto end = start + (juce::pointer_sized_int) (record.capacity() * sizeof (PlayedMessage));
    const auto firstPage = (start + pageSize - 1) / pageSize * pageSize;
    const auto endPage = end / pageSize * pageSize;
    ASSERT_GT (endPage - firstPage, 100 * pageSize);
    ASSERT_EQ (madvise (reinterpret_cast<void*> (firstPage), (size_t) (endPage - firstPage), MADV_DONTNEED), 0);
    makeFreeMemoryCold();

    RealtimeProbe::arm (&model.engine.engineLock);
    const auto values = model.readMidiExportMenuValues();
    const auto report = RealtimeProbe::disarm();

    EXPECT_EQ (values.playedSteps, 4095);
    EXPECT_EQ (values.lastChord, (std::vector<int> { 60, 64, 67 }));
    EXPECT_EQ (report.takesOfWatchedMutex, 1);
    EXPECT_EQ (report.pageFaultsUnderWatchedMutex, 0) << "played messages read while the audio thread waits";
    EXPECT_EQ (report.allocationsUnderWatchedMutex, 0);
}

// Drum pads and controllers that send note-ons only: thousands of hits leave the engine's input
// list at one entry a key, and nothing on the way allocates.
TEST (RealtimeEdges, thousandsOfHitsWithoutNoteOffsNeitherAllocateNorGrowTheInputList)
{
    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    auto& model = processor.getAppSettings();
    shapeCurrentPattern (model, Workloads::chord);

    PlayingHost host (Workloads::chord.bpm);
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (host.sampleRate, 512);

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    long allocations = 0, hits = 0;

    for (int block = 0; block < 1000; ++block)
    {
        midi.clear();

        for (int pad = 0; pad < 4; ++pad, ++hits)
            midi.addEvent (juce::MidiMessage::noteOn (10, 36 + (int) (hits % 12), (juce::uint8) 100), 100 * pad);

        const bool measured = block >= 100;

        if (measured)
            RealtimeProbe::arm();

        processor.processBlock (audio, midi);

        if (measured)
            allocations += RealtimeProbe::disarm().allocations;

        host.samplesPlayed += 512;
    }

    processor.setPlayHead (nullptr);

    EXPECT_EQ (hits, 4000);
    EXPECT_EQ (allocations, 0);
    EXPECT_LE (model.engine.quantisedNotes.size(), 12u);
}

// A host block of thousands of events, and an absurd tempo in long blocks that would play
// thousands of notes in each: the block's list keeps within its reserved room (input beyond its
// share is dropped, notes without room are not played, a note-off without room waits for the
// next block), so nothing allocates and every note that went out ends.
TEST (RealtimeEdges, floodsOfInputAndOfNotesStayWithinTheBlocksRoomAndLeaveNoNoteSounding)
{
    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    auto& model = processor.getAppSettings();
    shapeCurrentPattern (model, { "heavy", 1.0e6, 1.0f, 8, 8, 3, true, 40 });

    constexpr int blockSize = 20000;
    PlayingHost host (1.0e6);
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (host.sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 20);
    long allocations = 0;
    size_t largestBlock = 0;
    std::map<int, int> sounding;

    for (int block = 0; block < 7; ++block)
    {
        midi.clear();

        if (block == 0)
            for (int n = 0; n < 8; ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1, heldNoteNumber (n), (juce::uint8) 100), 0);
        else if (block == 4)
            for (int n = 0; n < 8; ++n)
                midi.addEvent (juce::MidiMessage::noteOff (1, heldNoteNumber (n)), 0);

        // A flood of controller values that pass through.
        if (block == 2)
            for (int i = 0; i < 6000; ++i)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, i % 128), i);

        const bool measured = block >= 1;

        if (measured)
            RealtimeProbe::arm();

        processor.processBlock (audio, midi);

        if (measured)
            allocations += RealtimeProbe::disarm().allocations;

        largestBlock = std::max (largestBlock, (size_t) midi.getNumEvents());

        for (const auto metadata : midi)
        {
            const auto m = metadata.getMessage();

            if (m.isNoteOn())
                ++sounding[m.getNoteNumber()];
            else if (m.isNoteOff())
                --sounding[m.getNoteNumber()];
        }

        host.samplesPlayed += blockSize;
    }

    processor.setPlayHead (nullptr);

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (largestBlock, maxBlockEvents) << "the blocks were full";
    EXPECT_GT (sounding.size(), 8u) << "the arpeggiator played";

    for (const auto& [note, count] : sounding)
        EXPECT_EQ (count, 0) << "note " << note << " left sounding";
}

// A host's panic and other floods of input: presses of every note on every channel, quick taps
// of one key beyond the room of the list of input waiting for its step, and releases beyond the
// block's share for input. Every key let go is let go (nothing stays held and the arpeggiator
// stops), and on the way nothing allocates and no lock but the engine's is taken.
TEST (RealtimeEdges, floodsOfReleasesLetGoOfEveryKeyWithoutAllocating)
{
    ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    auto& model = processor.getAppSettings();
    shapeCurrentPattern (model, Workloads::chord);

    PlayingHost host (Workloads::chord.bpm);
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (host.sampleRate, 512);

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 20);

    const auto everyKey = [] (juce::MidiBuffer& m, bool press)
    {
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                m.addEvent (press ? juce::MidiMessage::noteOn (channel, note, (juce::uint8) 90)
                                  : juce::MidiMessage::noteOff (channel, note), (channel * 128 + note) % 512);
    };

    const std::map<int, std::function<void (juce::MidiBuffer&)>> floods {
        { 0,  [] (juce::MidiBuffer& m) { addHeldNoteOns (m, Workloads::chord); } },
        { 10, [&] (juce::MidiBuffer& m) { everyKey (m, true); } },
        { 20, [] (juce::MidiBuffer& m)
              {
                  for (int i = 0; i < 1500; ++i)
                  {
                      m.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), i % 512);
                      m.addEvent (juce::MidiMessage::noteOff (1, 62), i % 512);
                  }
              } },
        { 30, [&] (juce::MidiBuffer& m)
              {
                  for (int i = 0; i < 6000; ++i)
                      m.addEvent (juce::MidiMessage::aftertouchChange (1 + i % 16, i % 128, 10), 0);

                  everyKey (m, false);
              } } };

    long allocations = 0;
    std::vector<const void*> lockedMutexes;
    std::map<int, int> sounding;

    for (int block = 0; block < 60; ++block)
    {
        midi.clear();

        if (const auto flood = floods.find (block); flood != floods.end())
            flood->second (midi);

        const bool measured = block > 0;

        if (measured)
            RealtimeProbe::arm();

        processor.processBlock (audio, midi);

        if (measured)
        {
            const auto report = RealtimeProbe::disarm();
            allocations += report.allocations;
            lockedMutexes.insert (lockedMutexes.end(), report.mutexes.begin(), report.mutexes.begin() + (long) report.numMutexes);
            ASSERT_EQ (report.otherMutexes, 0);
        }

        for (const auto metadata : midi)
        {
            const auto m = metadata.getMessage();

            if (m.isNoteOn())
                ++sounding[m.getNoteNumber()];
            else if (m.isNoteOff())
                --sounding[m.getNoteNumber()];
        }

        host.samplesPlayed += 512;
    }

    processor.setPlayHead (nullptr);

    EXPECT_EQ (allocations, 0);

    for (const auto* mutex : lockedMutexes)
        EXPECT_TRUE (isEngineOrDisplayLock (model, mutex)) << "a lock other than the engine's was taken on the audio thread";

    const AppSettings::ModelLock lock (model);
    EXPECT_FALSE (model.engine.isArpRunning());
    EXPECT_TRUE (model.engine.getHeldNotes().empty());
    EXPECT_LE (model.engine.quantisedNotes.size(), model.engine.quantisedNotes.capacity());

    for (const auto& [note, count] : sounding)
        EXPECT_LE (count, 0) << "note " << note << " left sounding";
}
