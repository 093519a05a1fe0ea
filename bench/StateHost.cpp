// zelk_state_host <bundle.vst3> [rounds]: the state save and restore of large songs as a host
// calls them, on the built bundle's own component (IComponent::getState and setState, without
// the host-side wrapping of JUCE's hosted instance), against the framework's own XML in this
// process: juce::parseXML of the same document, and a copy of its element tree written with
// XmlElement::writeTo. For 2048 and 16,384 full patterns (makeFullSong, the middle one current),
// each round runs the four in turns on the message thread and times them in its processor time;
// then the most memory one more save adds to the host process. Prints the medians and ranges.

#include "unit/TestSupport.h"
#include "unit/Workload.h"
#include "zelk-host/HostedPlugin.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <malloc.h>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

namespace
{
    double threadSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
    }

    /** The processor time the call takes the calling thread, the memory freed before it handed
        back first (see bench/StateBench.cpp). */
    template <typename Call>
    double threadTimeOf (Call&& call)
    {
        malloc_trim (0);
        const auto start = threadSeconds();
        call();
        return threadSeconds() - start;
    }

    double statusBytes (const char* field)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind (field, 0) == 0)
                return std::stod (line.substr (std::string (field).size())) * 1024.0;

        return 0.0;
    }

    /** The growth of the resident memory at its peak while the call runs (see bench/StateBench.cpp). */
    template <typename Call>
    double peakAddedBytes (Call&& call)
    {
        malloc_trim (0);
        std::ofstream ("/proc/self/clear_refs") << "5";
        const auto before = statusBytes ("VmRSS:");
        call();
        return statusBytes ("VmHWM:") - before;
    }

    /** Seconds as "median ms (min-max)". */
    juce::String summary (std::vector<double> seconds)
    {
        std::sort (seconds.begin(), seconds.end());
        const auto n = seconds.size();
        const auto median = n % 2 == 1 ? seconds[n / 2] : 0.5 * (seconds[n / 2 - 1] + seconds[n / 2]);
        return juce::String (median * 1.0e3, 1) + " ms (" + juce::String (seconds.front() * 1.0e3, 1) + "-"
             + juce::String (seconds.back() * 1.0e3, 1) + ")";
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }

    /** The document of `count` full patterns, written by this process's copy of the plug-in's
        code (the same sources as the bundle). */
    juce::MemoryBlock documentOf (int count)
    {
        ZelkAudioProcessor processor;
        makeFullSong (processor.getAppSettings(), count);

        {
            const AppSettings::ModelLock lock (processor.getAppSettings());
            processor.getAppSettings().engine.setCurrentPatternIndex (count / 2, true);
        }

        juce::MemoryBlock document;
        processor.getStateInformation (document);
        return document;
    }

    /** The bundle's own component, which the hosted instance wraps. */
    Steinberg::Vst::IComponent* componentOf (HostedPlugin& plugin)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override    { component = client.getIComponentPtr(); }

            Steinberg::Vst::IComponent* component = nullptr;
        };

        Visitor visitor;
        plugin.getInstance().getExtensions (visitor);
        return visitor.component;
    }

    void measure (HostedPlugin& plugin, int count, int rounds)
    {
        auto* component = componentOf (plugin);
        const auto document = documentOf (count);
        const auto text = document.toString();
        const auto tree = juce::parseXML (text);
        std::vector<double> restores, parses, saves, copies;
        size_t savedBytes = 0;

        for (int round = 0; round < rounds; ++round)
        {
            Steinberg::MemoryStream input (const_cast<void*> (document.getData()), (Steinberg::TSize) document.getSize());
            restores.push_back (threadTimeOf ([&] { component->setState (&input); }));

            {
                std::unique_ptr<juce::XmlElement> parsed;
                parses.push_back (threadTimeOf ([&] { parsed = juce::parseXML (text); }));
            }

            {
                Steinberg::MemoryStream output;
                saves.push_back (threadTimeOf ([&] { component->getState (&output); }));
                savedBytes = (size_t) output.getSize();
            }

            std::unique_ptr<juce::XmlElement> copy;
            juce::MemoryBlock written;
            copies.push_back (threadTimeOf ([&]
            {
                copy = std::make_unique<juce::XmlElement> (*tree);
                juce::MemoryOutputStream stream (written, false);
                copy->writeTo (stream);
            }));
        }

        // The host's stream, which holds the saved state, counts too.
        const auto saveMemory = peakAddedBytes ([&]
        {
            Steinberg::MemoryStream output;
            component->getState (&output);
        });

        std::cout << count << " patterns, document " << juce::String ((double) document.getSize() / 1.0e6, 1)
                  << " MB, component state " << juce::String ((double) savedBytes / 1.0e6, 1) << " MB, " << rounds << " rounds\n"
                  << "  setState       " << summary (restores) << "\n"
                  << "  parseXML       " << summary (parses) << "\n"
                  << "  restore/parse  " << juce::String (median (restores) / median (parses), 2) << "\n"
                  << "  getState       " << summary (saves) << "\n"
                  << "  copy + writeTo " << summary (copies) << "\n"
                  << "  save/copy      " << juce::String (median (saves) / median (copies), 2) << "\n"
                  << "  a getState's peak added memory " << juce::String (saveMemory / 1.0e6, 1) << " MB, "
                  << juce::String (saveMemory / (double) document.getSize(), 2) << " documents\n";
    }
}

int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "Usage: zelk_state_host <bundle.vst3> [rounds]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const ScopedTemporaryHome home;
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto rounds = argc == 3 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 5;

    for (const auto count : { 2048, 16384 })
    {
        juce::String error;
        const auto plugin = HostedPlugin::load (bundle, error);

        if (plugin == nullptr)
        {
            std::cerr << "zelk_state_host: " << error << '\n';
            return 1;
        }

        measure (*plugin, count, rounds);
    }

    return 0;
}
