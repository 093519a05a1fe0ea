#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class AppSettings;
class ZelkAudioProcessor;

/** The plug-in's editor window. Until the pattern grid and the assign table stand, it shows the
    host parameters in the framework's generic view. */
class ZelkAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZelkAudioProcessorEditor (ZelkAudioProcessor& owner);
    ~ZelkAudioProcessorEditor() override;

    void resized() override;

private:
    AppSettings* appSettings;
    juce::GenericAudioProcessorEditor parameterView;

    JUCE_DECLARE_NON_COPYABLE (ZelkAudioProcessorEditor)
};
