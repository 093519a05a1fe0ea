/*
 * Benchmarks the plug-in's processor in three ways: block processing under three workloads at four
 * block sizes, a save and a restore of the demo song's state, and an offline MIDI render of a
 * chain of patterns. PlayingProcessor builds the processor inside a playing host, feeds it the
 * workload's held notes and plays two bars before any timing, and processNextBlock advances the
 * host by one block per call. processBlocks measures its loop in wall-clock time and derives the
 * time per block and the real-time factor from it.
 */
#include "unit/Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <benchmark/benchmark.h>
#include <chrono>

namespace
{
    constexpr double sampleRate = 48000.0;

    /** A processor inside a playing host, holding the workload's notes and warmed up for two
        bars, so that what is measured is the steady state. */
    class PlayingProcessor
    {
    public:
        // Members are built in declaration order, so the processor exists before host, blockSize
        // and the two-channel buffer are set.
        PlayingProcessor (const Workload& workload, int samplesPerBlock)
            : host (workload.bpm), blockSize (samplesPerBlock), audio (2, samplesPerBlock)
        {
            shapeCurrentPattern (processor.getAppSettings(), workload);
            host.sampleRate = sampleRate;
            processor.setPlayHead (&host);
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            midi.ensureSize (65536);
            // The note-ons are added once; processNextBlock clears the buffer after the first
            // block, so only the first warm-up block delivers them.
            addHeldNoteOns (midi, workload);

            // A bar here is four beats of 60/bpm seconds: at 120 bpm that is 96000 samples, so the
            // warm-up runs until 192000 samples have played, which takes 94 blocks of 2048.
            const auto samplesPerBar = (juce::int64) (sampleRate * 240.0 / workload.bpm);

            while (host.samplesPlayed < 2 * samplesPerBar)
                processNextBlock();
        }

        ~PlayingProcessor()
        {
            // Members are destroyed in reverse order, host before processor, so the play head is
            // cleared first to stop the processor from keeping a pointer to a host that no longer
            // exists.
            processor.setPlayHead (nullptr);
        }

        void processNextBlock()
        {
            processor.processBlock (audio, midi);
            midi.clear();
            // The host's position moves on one block after each call, so the next block sees the
            // later song position.
            host.samplesPlayed += blockSize;
        }

    private:
        ZelkAudioProcessor processor;
        PlayingHost host;
        int blockSize;
        juce::AudioBuffer<float> audio;
        juce::MidiBuffer midi;

        JUCE_DECLARE_NON_COPYABLE (PlayingProcessor)
    };

    void processBlocks (benchmark::State& state, const Workload& workload)
    {
        const auto blockSize = (int) state.range (0);
        PlayingProcessor player (workload, blockSize);

        // The whole loop is timed once, so the framework's own per-iteration overhead is spread
        // over the blocks.
        const auto start = std::chrono::steady_clock::now();

        for (auto _ : state)
            player.processNextBlock();

        const auto secondsPerBlock = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count()
                                   / (double) state.iterations();
        // For example, a 512-sample block lasts 10.67 ms at 48 kHz; if each block takes 0.1 ms to
        // process, realtime_factor is about 107.
        state.counters["ns_per_block"] = secondsPerBlock * 1e9;
        // How many times faster than real time: the block's duration over its processing time.
        state.counters["realtime_factor"] = blockSize / sampleRate / secondsPerBlock;
    }

    void applyBlockSizes (benchmark::internal::Benchmark* b)
    {
        // UseRealTime makes the reported time wall-clock time rather than the main thread's
        // processor time.
        b->ArgName ("samples")->Arg (32)->Arg (128)->Arg (512)->Arg (2048)->UseRealTime();
    }

    /** The demo song's state document, as a host stores it. */
    juce::MemoryBlock demoSongState (ZelkAudioProcessor& processor)
    {
        processor.getAppSettings().loadDemoSong();
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    void saveDemoSongState (benchmark::State& state)
    {
        ZelkAudioProcessor processor;
        // The byte count comes from this first save and is reused for every iteration, which saves
        // the same unchanged state.
        const auto size = demoSongState (processor).getSize();

        for (auto _ : state)
        {
            juce::MemoryBlock data;
            processor.getStateInformation (data);
            benchmark::DoNotOptimize (data.getData());
        }

        state.SetBytesProcessed (state.iterations() * (int64_t) size);
    }

    void restoreDemoSongState (benchmark::State& state)
    {
        ZelkAudioProcessor processor;
        const auto data = demoSongState (processor);

        // The same document is restored on every iteration.
        for (auto _ : state)
            processor.setStateInformation (data.getData(), (int) data.getSize());

        state.SetBytesProcessed (state.iterations() * (int64_t) data.getSize());
    }

    /** The current chain of four 16-step demo patterns, played offline with a held chord. */
    void exportPatternChain (benchmark::State& state)
    {
        ZelkAudioProcessor processor;
        auto& settings = processor.getAppSettings();
        settings.loadDemoSong();

        {
            // The edit lock covers only the chaining, the step count and the held notes, and is
            // released before the render.
            const AppSettings::SongEdit lock (settings);

            for (int i = 1; i < 4; ++i)
                settings.song.getPattern (i)->setChainAfterPrevious (true);

            settings.song.getPattern (2)->setSteps (16);
            settings.engine.savedHeldNotes[0] = { 60, 64, 67 };
        }

        settings.midiExportSource = 2;
        settings.midiExportSteps = 0;

        for (auto _ : state)
            benchmark::DoNotOptimize (settings.renderMidiExport().getNumTracks());

        // Read once after the loop from the chain that starts at pattern 0.
        state.counters["chain_steps"] = settings.song.getChainSteps (0);
    }
}

// Each workload runs at 32, 128, 512 and 2048 samples per block.
BENCHMARK_CAPTURE (processBlocks, idle, Workloads::idle)->Apply (applyBlockSizes);
BENCHMARK_CAPTURE (processBlocks, chord, Workloads::chord)->Apply (applyBlockSizes);
BENCHMARK_CAPTURE (processBlocks, heavy, Workloads::heavy)->Apply (applyBlockSizes);
BENCHMARK (saveDemoSongState)->Unit (benchmark::kMicrosecond);
BENCHMARK (restoreDemoSongState)->Unit (benchmark::kMicrosecond);
BENCHMARK (exportPatternChain)->Unit (benchmark::kMicrosecond);
