#include "ZelkAudioProcessorEditor.h"
#include "core/plugin/ZelkAudioProcessor.h"

ZelkAudioProcessorEditor::ZelkAudioProcessorEditor (ZelkAudioProcessor& owner)
    : AudioProcessorEditor (owner),
      appSettings (&owner.getAppSettings()),
      parameterView (owner)
{
    addAndMakeVisible (parameterView);
    setSize (730, 530);
}

ZelkAudioProcessorEditor::~ZelkAudioProcessorEditor() = default;

void ZelkAudioProcessorEditor::resized()
{
    parameterView.setBounds (getLocalBounds());
}
