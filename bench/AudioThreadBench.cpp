// What the audio thread sees of the engine lock: its own longest hold in a block as the song
// grows (a chord playing, and trigger keys switching patterns), and, with a real-time player, the
// longest wait for the lock and the longest block while another thread saves the state again and
// again, as a host saving its project does while the song plays.

#include "LockHoldTimer.h"
#include "unit/Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    /** The demo song (count 0) or `count` full patterns, with the middle pattern current. */
    std::unique_ptr<ZelkAudioProcessor> processorWithSong (int count)
    {
        auto processor = std::make_unique<ZelkAudioProcessor>();
        auto& model = processor->getAppSettings();

        if (count == 0)
            model.loadDemoSong();
        else
            makeFullSong (model, count);

        {
            const AppSettings::ModelLock lock (model);
            model.engine.setCurrentPatternIndex (model.song.getNumPatterns() / 2, true);
        }

        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        return processor;
    }

    std::vector<int> triggerKeys (AppSettings& model)
    {
        std::vector<int> keys;
        const AppSettings::ModelLock lock (model);

        for (auto* trigger : model.song.getTriggers())
            if (trigger->getNote() >= 0)
                keys.push_back (trigger->getNote());

        return keys;
    }

    /** Plays blocks of one song with the chord held from the first block; with triggers, a
        trigger key is pressed every twelve blocks (about a step at 120 bpm) and let go six
        blocks later, each time the next one of the song's keys. */
    class BlockPlayer
    {
    public:
        BlockPlayer (ZelkAudioProcessor& p, bool withTriggers)
            : processor (p), keys (withTriggers ? triggerKeys (p.getAppSettings()) : std::vector<int>())
        {
            processor.setPlayHead (&host);
            addHeldNoteOns (midi, Workloads::chord);
        }

        ~BlockPlayer()    { processor.setPlayHead (nullptr); }

        /** The next block, its holds of the engine lock timed. */
        LockHoldTimer::Holds playBlock()
        {
            if (! keys.empty() && block % 12 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, keys[(size_t) (block / 12) % keys.size()], (juce::uint8) 100), 0);
            else if (! keys.empty() && block % 12 == 6)
                midi.addEvent (juce::MidiMessage::noteOff (1, keys[(size_t) (block / 12) % keys.size()]), 0);

            const auto holds = LockHoldTimer::during (&processor.getAppSettings().engine.engineLock,
                                                      [this] { processor.processBlock (audio, midi); });
            midi.clear();
            host.samplesPlayed += blockSize;
            ++block;
            return holds;
        }

        int64_t blocksPlayed() const    { return block; }

    private:
        ZelkAudioProcessor& processor;
        const std::vector<int> keys;
        PlayingHost host { Workloads::chord.bpm };
        juce::AudioBuffer<float> audio { 2, blockSize };
        juce::MidiBuffer midi;
        int64_t block = 0;
    };

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    double largest (const std::vector<double>& values)
    {
        return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end());
    }

    /** The audio thread's own longest hold of the engine lock in each of 4000 blocks (about 43
        seconds of music), as fast as they can be played. */
    void audioThreadHold (benchmark::State& state, int count, bool withTriggers)
    {
        auto processor = processorWithSong (count);
        BlockPlayer player (*processor, withTriggers);
        std::vector<double> cpu;

        for (auto _ : state)
        {
            for (int i = 0; i < 4000; ++i)
                cpu.push_back (player.playBlock().longestCpu.count());
        }

        state.counters["hold_cpu_us"] = median (cpu);
        state.counters["hold_cpu_max_us"] = largest (cpu);
        state.counters["blocks"] = (double) cpu.size();
    }

    /** A player on a thread of its own that plays each block when it is due (512 samples at
        48 kHz), for 500 blocks (about 5.3 seconds), while another thread, with saves, calls
        getStateInformation again and again until the player stops. Reports the audio thread's
        longest wait for the engine lock in a block, its longest block (wall clock and processor
        time) and how many saves ran. */
    void saveWhilePlaying (benchmark::State& state, int count, bool saves)
    {
        auto processor = processorWithSong (count);
        std::vector<double> waits, blockWall, blockCpu;
        std::atomic<bool> playing { true };
        std::atomic<int> saved { 0 };

        for (auto _ : state)
        {
            std::thread audio ([&]
            {
                BlockPlayer player (*processor, false);
                const auto start = Clock::now();

                for (int i = 0; i < 500; ++i)
                {
                    std::this_thread::sleep_until (start + std::chrono::microseconds ((int64_t) (i * blockSize * 1.0e6 / sampleRate)));
                    const auto began = Clock::now();
                    const auto beganCpu = LockHoldTimer::threadCpuTime();
                    const auto holds = player.playBlock();
                    blockCpu.push_back ((LockHoldTimer::threadCpuTime() - beganCpu).count());
                    blockWall.push_back (LockHoldTimer::Micros (Clock::now() - began).count());
                    waits.push_back (holds.longestWait.count());
                }

                playing = false;
            });

            std::thread saver ([&]
            {
                while (saves && playing)
                {
                    juce::MemoryBlock data;
                    processor->getStateInformation (data);
                    ++saved;
                }
            });

            audio.join();
            saver.join();
        }

        state.counters["wait_max_us"] = largest (waits);
        state.counters["wait_median_us"] = median (waits);
        state.counters["block_max_us"] = largest (blockWall);
        state.counters["block_cpu_max_us"] = largest (blockCpu);
        state.counters["block_median_us"] = median (blockWall);
        state.counters["saves"] = saved.load();
    }

    const bool registered = []
    {
        const std::pair<const char*, int> songs[] = { { "Demo", 0 }, { "2048", 2048 }, { "16384", 16384 } };

        for (const auto& [name, count] : songs)
        {
            for (const auto withTriggers : { false, true })
                benchmark::RegisterBenchmark ((juce::String ("audioThreadHold/") + (withTriggers ? "triggers" : "chord") + name).toRawUTF8(),
                                              [count = count, withTriggers] (benchmark::State& s) { audioThreadHold (s, count, withTriggers); })
                    ->Unit (benchmark::kMillisecond)->Iterations (1);

            for (const auto saves : { false, true })
                benchmark::RegisterBenchmark ((juce::String ("saveWhilePlaying/") + (saves ? "saving" : "alone") + name).toRawUTF8(),
                                              [count = count, saves] (benchmark::State& s) { saveWhilePlaying (s, count, saves); })
                    ->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
        }

        return true;
    }();
}
