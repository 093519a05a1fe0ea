// How long the host's calls away from the audio thread hold the engine lock, which the audio
// thread then waits for: a state save, a state restore, the drag of the MIDI export of each source
// and the query of the "MIDI Export" menu, for the demo song and for large live sets, warm
// (repeated on the same processor) and cold (the process's memory pushed out of the caches and
// its free memory handed back first, as a host's is when the user comes back to the plug-in),
// timed by LockHoldTimer on the thread that holds the lock.

#include "ColdMemory.h"
#include "HoldStats.h"
#include "unit/Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>

namespace
{
    enum class SongKind { demo, chained128, full2048, full16384 };

    void loadSong (AppSettings& model, SongKind kind)
    {
        if (kind == SongKind::demo)
        {
            model.loadDemoSong();
        }
        else if (kind == SongKind::chained128)
        {
            // 128 full patterns in one chain: the pattern export copies them all.
            makeFullSong (model, 128);
            const AppSettings::SongEdit lock (model);

            for (int i = 1; i < model.song.getNumPatterns(); ++i)
                model.song.getPattern (i)->setChainAfterPrevious (true);
        }
        else
        {
            // A large live set of patterns that are not chained.
            makeFullSong (model, kind == SongKind::full2048 ? 2048 : 16384);
        }
    }

    /** Plays the processor with a chord until its record of played messages is full, so that
        every export source has all it can have. */
    void playUntilTheRecordIsFull (ZelkAudioProcessor& processor)
    {
        auto& engine = processor.getAppSettings().engine;
        PlayingHost host (Workloads::heavy.bpm);
        processor.setPlayHead (&host);
        processor.setRateAndBufferSizeDetails (host.sampleRate, 2048);
        juce::AudioBuffer<float> audio (2, 2048);
        juce::MidiBuffer midi;
        addHeldNoteOns (midi, Workloads::heavy);

        for (int block = 0; block < 100000 && engine.recordedMessages.size() < engine.recordedMessages.capacity(); ++block)
        {
            processor.processBlock (audio, midi);
            midi.clear();
            host.samplesPlayed += 2048;
        }

        processor.setPlayHead (nullptr);
    }

    /** The song's saved state, made once a song: the cold rows restore it into new processors. */
    const juce::MemoryBlock& savedState (SongKind kind)
    {
        static std::map<SongKind, juce::MemoryBlock> states;
        auto& state = states[kind];

        if (state.isEmpty())
        {
            ZelkAudioProcessor processor;
            loadSong (processor.getAppSettings(), kind);
            processor.getStateInformation (state);
        }

        return state;
    }

    /** A processor with the song restored from its state, as a host opens a project, then played
        until its record is full. */
    std::unique_ptr<ZelkAudioProcessor> restoredProcessor (SongKind kind)
    {
        const auto& state = savedState (kind);
        auto processor = std::make_unique<ZelkAudioProcessor>();
        processor->setStateInformation (state.getData(), (int) state.getSize());
        playUntilTheRecordIsFull (*processor);
        return processor;
    }

    using Path = std::function<void (ZelkAudioProcessor&)>;

    void save (ZelkAudioProcessor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        benchmark::DoNotOptimize (state.getSize());
    }

    /** What the editor's drag of the export calls: renders the source and writes the file. */
    Path dragExport (int source)
    {
        return [source] (ZelkAudioProcessor& p)
        {
            auto& model = p.getAppSettings();
            model.midiExportSource = source;
            benchmark::DoNotOptimize (model.exportMidiFile().length());
        };
    }

    /** What the "MIDI Export" menu reads of the live engine when it opens. */
    void exportMenu (ZelkAudioProcessor& p)
    {
        benchmark::DoNotOptimize (p.getAppSettings().readMidiExportMenuValues().playedSteps);
    }

    const void* engineLockOf (ZelkAudioProcessor& p)
    {
        return &p.getAppSettings().engine.engineLock;
    }

    /** Warm: the path again and again on one processor, whose song and storage the previous
        round left in the caches. */
    void warmHold (benchmark::State& state, SongKind kind, const Path& path)
    {
        auto processor = restoredProcessor (kind);
        HoldStats stats;

        for (auto _ : state)
            stats.add (LockHoldTimer::during (engineLockOf (*processor), [&] { path (*processor); }));

        stats.report (state);
    }

    /** Cold: the path once on each processor, with the song restored from its state, as a host
        opens a project, and the process's memory made cold first. */
    void coldHold (benchmark::State& state, SongKind kind, const Path& path)
    {
        HoldStats stats;

        for (auto _ : state)
        {
            state.PauseTiming();
            auto processor = restoredProcessor (kind);
            makeMemoryCold();
            state.ResumeTiming();

            stats.add (LockHoldTimer::during (engineLockOf (*processor), [&] { path (*processor); }));

            state.PauseTiming();
            processor = nullptr;
            state.ResumeTiming();
        }

        stats.report (state);
    }

    /** A restore of the song into a processor that holds it already, warm or with its state
        and the process's memory made cold first. */
    void restoreHold (benchmark::State& state, SongKind kind, bool cold)
    {
        auto processor = restoredProcessor (kind);
        const auto& saved = savedState (kind);
        HoldStats stats;

        for (auto _ : state)
        {
            if (cold)
            {
                state.PauseTiming();
                makeMemoryCold();
                state.ResumeTiming();
            }

            stats.add (LockHoldTimer::during (engineLockOf (*processor),
                                              [&] { processor->setStateInformation (saved.getData(), (int) saved.getSize()); }));
        }

        stats.report (state);
    }

    struct NamedPath
    {
        const char* name;
        Path path;
    };

    const bool registered = []
    {
        const std::pair<const char*, SongKind> songs[] = {
            { "Demo", SongKind::demo }, { "128", SongKind::chained128 }, { "2048", SongKind::full2048 }, { "16384", SongKind::full16384 }
        };

        static const std::vector<NamedPath> paths {
            { "save", save },
            { "dragPlayed", dragExport (1) },
            { "dragPattern", dragExport (2) },
            { "dragChord", dragExport (3) },
            { "exportMenu", exportMenu },
        };

        for (const auto& [songName, kind] : songs)
        {
            const auto large = kind == SongKind::full16384;

            for (const auto& named : paths)
            {
                const auto name = juce::String (named.name) + songName;
                benchmark::RegisterBenchmark (("lockHold/warm/" + name).toRawUTF8(),
                                              [kind = kind, &path = named.path] (benchmark::State& s) { warmHold (s, kind, path); })
                    ->Unit (benchmark::kMicrosecond)->Iterations (large ? 10 : 20);
                benchmark::RegisterBenchmark (("lockHold/cold/" + name).toRawUTF8(),
                                              [kind = kind, &path = named.path] (benchmark::State& s) { coldHold (s, kind, path); })
                    ->Unit (benchmark::kMicrosecond)->Iterations (large ? 5 : 10);
            }

            for (const auto cold : { false, true })
                benchmark::RegisterBenchmark ((juce::String ("lockHold/") + (cold ? "cold" : "warm") + "/restore" + songName).toRawUTF8(),
                                              [kind = kind, cold] (benchmark::State& s) { restoreHold (s, kind, cold); })
                    ->Unit (benchmark::kMicrosecond)->Iterations (large ? 5 : 10);
        }

        return true;
    }();
}
