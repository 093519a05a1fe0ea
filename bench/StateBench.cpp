// The state save and restore of large songs against the framework's own XML: a save
// (getStateInformation) against a copy of the same document's element tree written with
// XmlElement::writeTo, a restore (setStateInformation) against juce::parseXML of the same text,
// each pair run in turns on the same thread and timed in that thread's processor time, so that
// other work on the machine moves both alike. Between the timed calls the memory freed is handed
// back (malloc_trim), so that neither pays for sorting out the other's garbage, as the allocator
// does at the next large allocation after many small blocks were freed. Also the most memory a
// save adds.

#include "unit/Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
    double threadSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
    }

    /** The processor time the call takes the calling thread. */
    template <typename Call>
    double threadTimeOf (Call&& call)
    {
        malloc_trim (0);
        const auto start = threadSeconds();
        call();
        return threadSeconds() - start;
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }

    /** A processor holding `count` full patterns (makeFullSong), the middle one current, as a
        host holds it after opening a project; and the song's document, as text and as the
        framework's element tree. Each benchmark builds its own: the processor must be gone
        before the framework shuts down at the end of the run. */
    struct LargeSong
    {
        explicit LargeSong (int count)
        {
            makeFullSong (processor.getAppSettings(), count);

            {
                const AppSettings::ModelLock lock (processor.getAppSettings());
                processor.getAppSettings().engine.setCurrentPatternIndex (count / 2, true);
            }

            processor.getStateInformation (state);
            text = state.toString();
        }

        const juce::XmlElement& tree()
        {
            if (parsed == nullptr)
                parsed = juce::parseXML (text);

            return *parsed;
        }

        ZelkAudioProcessor processor;
        juce::MemoryBlock state;
        juce::String text;
        std::unique_ptr<juce::XmlElement> parsed;
    };

    /** Reports the medians of the two series, in milliseconds, and their ratio. */
    void reportPair (benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& framework,
                     const LargeSong& song)
    {
        state.counters["cpu_ms"] = median (ours) * 1.0e3;
        state.counters["cpu_min_ms"] = *std::min_element (ours.begin(), ours.end()) * 1.0e3;
        state.counters["cpu_max_ms"] = *std::max_element (ours.begin(), ours.end()) * 1.0e3;
        state.counters["framework_cpu_ms"] = median (framework) * 1.0e3;
        state.counters["ratio"] = median (ours) / median (framework);
        state.counters["document_mb"] = (double) song.state.getSize() / 1.0e6;
    }

    /** A save, then the framework's copy and write of the same document, in turns. */
    void stateSave (benchmark::State& state)
    {
        LargeSong song ((int) state.range (0));
        const auto& tree = song.tree();
        std::vector<double> ours, framework;

        for (auto _ : state)
        {
            {
                juce::MemoryBlock saved;
                const auto seconds = threadTimeOf ([&] { song.processor.getStateInformation (saved); });
                ours.push_back (seconds);
                state.SetIterationTime (seconds);
            }

            std::unique_ptr<juce::XmlElement> copy;
            juce::MemoryBlock written;
            framework.push_back (threadTimeOf ([&]
            {
                copy = std::make_unique<juce::XmlElement> (tree);
                juce::MemoryOutputStream stream (written, false);
                copy->writeTo (stream);
            }));
        }

        reportPair (state, ours, framework, song);
    }

    /** A restore, then the framework's parse of the same text, in turns. */
    void stateRestore (benchmark::State& state)
    {
        LargeSong song ((int) state.range (0));
        std::vector<double> ours, framework;

        for (auto _ : state)
        {
            const auto seconds = threadTimeOf ([&] { song.processor.setStateInformation (song.state.getData(), (int) song.state.getSize()); });
            ours.push_back (seconds);
            state.SetIterationTime (seconds);

            std::unique_ptr<juce::XmlElement> parsed;
            framework.push_back (threadTimeOf ([&] { parsed = juce::parseXML (song.text); }));
        }

        reportPair (state, ours, framework, song);
    }

    //==============================================================================
    /** One figure of this process's /proc status, in bytes. */
    double statusBytes (const char* field)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind (field, 0) == 0)
                return std::stod (line.substr (std::string (field).size())) * 1024.0;

        return 0.0;
    }

    /** How much the resident memory grows at its peak while the call runs, over what it was
        before: the free memory is handed back to the system first and the process's peak is
        set back to its present size (/proc/self/clear_refs). */
    template <typename Call>
    double peakAddedBytes (Call&& call)
    {
        malloc_trim (0);
        std::ofstream ("/proc/self/clear_refs") << "5";
        const auto before = statusBytes ("VmRSS:");
        call();
        return statusBytes ("VmHWM:") - before;
    }

    /** The peak memory of a save, the saved document included, and of the framework's copy and
        write, in megabytes and in documents. */
    void stateSaveMemory (benchmark::State& state)
    {
        LargeSong song ((int) state.range (0));
        const auto& tree = song.tree();
        const auto documentBytes = (double) song.state.getSize();
        std::vector<double> ours, framework;

        for (auto _ : state)
        {
            ours.push_back (peakAddedBytes ([&]
            {
                juce::MemoryBlock saved;
                song.processor.getStateInformation (saved);
            }));

            framework.push_back (peakAddedBytes ([&]
            {
                const juce::XmlElement copy (tree);
                juce::MemoryBlock written;
                juce::MemoryOutputStream stream (written, false);
                copy.writeTo (stream);
            }));
        }

        state.counters["added_mb"] = median (ours) / 1.0e6;
        state.counters["added_documents"] = median (ours) / documentBytes;
        state.counters["framework_added_mb"] = median (framework) / 1.0e6;
        state.counters["document_mb"] = documentBytes / 1.0e6;
    }
}

// The runs are few: a save or restore of 16,384 patterns took seconds before.
BENCHMARK (stateSave)->Arg (2048)->Iterations (11)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (stateSave)->Arg (16384)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (stateRestore)->Arg (2048)->Iterations (11)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (stateRestore)->Arg (16384)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (stateSaveMemory)->Arg (2048)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (stateSaveMemory)->Arg (16384)->Iterations (3)->Unit (benchmark::kMillisecond);
