#include "editor/ZelkAudioProcessorEditor.h"

// The answers to the editor's controls, buttons and pattern box come with its menus. Until then
// a click or a change changes nothing of the model here: the refresh puts every control back to
// what the model holds.

void ZelkAudioProcessorEditor::buttonClicked (juce::Button*) {}
void ZelkAudioProcessorEditor::sliderValueChanged (juce::Slider*) {}
void ZelkAudioProcessorEditor::comboBoxChanged (juce::ComboBox*) {}
void ZelkAudioProcessorEditor::globalFocusChanged (juce::Component*) {}
