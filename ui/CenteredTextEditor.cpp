/*
 * Centres its text and listens to its own bounds, selecting all the text after every move or
 * resize.
 */
#include "ui/CenteredTextEditor.h"

CenteredTextEditor::CenteredTextEditor (const juce::String& name)
    : juce::TextEditor (name, 0)
{
    addComponentListener (this);
    setJustification (juce::Justification::centred);
}

CenteredTextEditor::~CenteredTextEditor()
{
    removeComponentListener (this);
}

void CenteredTextEditor::componentMovedOrResized (juce::Component&, bool, bool)
{
    // Caret to the line start, then extended to the end: the whole text is selected.
    moveCaretToStartOfLine (false);
    moveCaretToEnd (true);
}
