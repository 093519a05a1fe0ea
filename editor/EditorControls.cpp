#include "editor/ZelkAudioProcessorEditor.h"

// The answers to the editor's controls, buttons, pattern box and keys come with its menus and
// key commands. Until then a click, a change or a key changes nothing of the model here: the
// refresh puts every control back to what the model holds.

void ZelkAudioProcessorEditor::buttonClicked (juce::Button*) {}
void ZelkAudioProcessorEditor::sliderValueChanged (juce::Slider*) {}
void ZelkAudioProcessorEditor::comboBoxChanged (juce::ComboBox*) {}
void ZelkAudioProcessorEditor::globalFocusChanged (juce::Component*) {}

bool ZelkAudioProcessorEditor::keyPressed (const juce::KeyPress&, juce::Component*)
{
    return false;
}

bool ZelkAudioProcessorEditor::keyStateChanged (bool, juce::Component*)
{
    return true;
}
