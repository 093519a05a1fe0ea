// How long the message thread holds the engine lock, which the audio thread then waits for: a
// state save, a state restore and the MIDI export of each source, for the demo song and for a
// large live set. This executable replaces pthread_mutex_lock and pthread_mutex_unlock to time
// the holds of the one mutex it watches, on the thread that watches it.

#include "unit/Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;
    using MutexFunction = int (*) (pthread_mutex_t*);

    /** The C library's function, looked up on first use: static constructors lock mutexes
        before this file's own static values exist. */
    MutexFunction libraryFunction (std::atomic<MutexFunction>& cached, const char* name)
    {
        if (auto* known = cached.load())
            return known;

        auto* found = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
        cached = found;
        return found;
    }

    std::atomic<MutexFunction> realLock { nullptr }, realUnlock { nullptr };

    thread_local const void* watched = nullptr;
    thread_local int depth = 0;
    thread_local Clock::time_point holdStart;
    thread_local Clock::duration longestHold {};

    /** The longest single hold of the mutex by this thread while the work runs. */
    Clock::duration longestHoldDuring (const void* mutex, const std::function<void()>& work)
    {
        watched = mutex;
        depth = 0;
        longestHold = {};
        work();
        watched = nullptr;
        return longestHold;
    }
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    const auto result = libraryFunction (realLock, "pthread_mutex_lock") (mutex);

    if (mutex == watched && result == 0 && depth++ == 0)
        holdStart = Clock::now();

    return result;
}

extern "C" int pthread_mutex_unlock (pthread_mutex_t* mutex)
{
    if (mutex == watched && depth > 0 && --depth == 0)
        longestHold = std::max (longestHold, Clock::now() - holdStart);

    return libraryFunction (realUnlock, "pthread_mutex_unlock") (mutex);
}

namespace
{
    enum class SongKind { demo, full128 };

    /** A processor with the song, played with a chord until its record of played messages is
        full, so that every export source has all it can have. */
    class ProcessorWithSong
    {
    public:
        explicit ProcessorWithSong (SongKind kind)
        {
            auto& model = processor.getAppSettings();

            if (kind == SongKind::demo)
            {
                model.loadDemoSong();
            }
            else
            {
                // 128 full patterns in one chain: the pattern export copies them all.
                makeFullSong (model, 128);
                const AppSettings::ModelLock lock (model);

                for (int i = 1; i < model.song.patterns.size(); ++i)
                    model.song.patterns[i]->setChainAfterPrevious (true);
            }

            processor.getStateInformation (state);
            playUntilTheRecordIsFull();
        }

        ZelkAudioProcessor processor;
        juce::MemoryBlock state;

    private:
        void playUntilTheRecordIsFull()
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
    };

    using Work = void (*) (ProcessorWithSong&);

    void save (ProcessorWithSong& p)
    {
        juce::MemoryBlock state;
        p.processor.getStateInformation (state);
    }

    void restore (ProcessorWithSong& p)
    {
        p.processor.setStateInformation (p.state.getData(), (int) p.state.getSize());
    }

    template <int source>
    void exportSource (ProcessorWithSong& p)
    {
        auto& model = p.processor.getAppSettings();
        model.midiExportSource = source;
        benchmark::DoNotOptimize (model.renderMidiExport().getNumTracks());
    }

    /** Reports the longest hold of one operation: the median over the iterations, and the
        largest seen. */
    void lockHold (benchmark::State& state, SongKind kind, Work work)
    {
        ProcessorWithSong p (kind);
        const auto* lock = &p.processor.getAppSettings().engine.engineLock;
        std::vector<double> holds;

        for (auto _ : state)
            holds.push_back (std::chrono::duration<double, std::micro> (longestHoldDuring (lock, [&] { work (p); })).count());

        std::sort (holds.begin(), holds.end());
        state.counters["hold_us"] = holds[holds.size() / 2];
        state.counters["hold_max_us"] = holds.back();
    }
}

BENCHMARK_CAPTURE (lockHold, saveDemo, SongKind::demo, save)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, save128, SongKind::full128, save)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, restoreDemo, SongKind::demo, restore)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, restore128, SongKind::full128, restore)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, exportPlayedDemo, SongKind::demo, exportSource<1>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, exportPlayed128, SongKind::full128, exportSource<1>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, exportPatternDemo, SongKind::demo, exportSource<2>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, exportPattern128, SongKind::full128, exportSource<2>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, exportChordDemo, SongKind::demo, exportSource<3>)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (lockHold, exportChord128, SongKind::full128, exportSource<3>)->Unit (benchmark::kMicrosecond);
