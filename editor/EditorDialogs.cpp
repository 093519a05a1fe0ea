#include "editor/ZelkAudioProcessorEditor.h"

// Seams for the About box and the "Window Size" dialog, which the Settings menu opens. The
// dialogs themselves come with the update check; until then these show nothing.

void ZelkAudioProcessorEditor::showAbout() {}

void ZelkAudioProcessorEditor::showWindowSizePrompt() {}
