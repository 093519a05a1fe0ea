// zelk_full_song <count> <out.xml>: writes the song document of `count` full patterns
// (makeFullSong), the middle one current, as the plug-in saves it; zelk-host's --song reads it.
// scripts/live-holds.sh makes its large songs with it.

#include "unit/TestSupport.h"
#include "unit/Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include <juce_events/juce_events.h>
#include <iostream>

int main (int argc, char** argv)
{
    const auto count = argc == 3 ? juce::String (argv[1]).getIntValue() : 0;

    if (count < 1)
    {
        std::cerr << "Usage: zelk_full_song <count> <out.xml>\n";
        return 2;
    }

    // The model root installs its look-and-feel, which needs the message thread; the private
    // settings folder keeps the user's own settings file untouched.
    const juce::ScopedJuceInitialiser_GUI framework;
    const ScopedTemporaryHome home;
    ZelkAudioProcessor processor;
    auto& model = processor.getAppSettings();
    makeFullSong (model, count);

    {
        const AppSettings::ModelLock lock (model);
        model.engine.setCurrentPatternIndex (model.song.getNumPatterns() / 2, true);
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

    if (! out.replaceWithData (state.getData(), state.getSize()))
    {
        std::cerr << "zelk_full_song: cannot write " << out.getFullPathName() << '\n';
        return 1;
    }

    std::cout << "Wrote " << out.getFullPathName() << " (" << count << " patterns, " << state.getSize() << " bytes)\n";
    return 0;
}
