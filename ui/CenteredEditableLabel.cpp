/*
 * Builds the in-place editor that the label opens: a centred text editor in the look-and-feel's
 * label font, carrying the label's explicit colours and, where set, its three editing colours.
 */
#include "ui/CenteredEditableLabel.h"
#include "ui/CenteredTextEditor.h"

namespace
{
    void copyColourIfSpecified (const juce::Label& label, juce::TextEditor& editor, int labelId, int editorId)
    {
        // An editing colour is passed on only when the label or its look-and-feel sets it, so an
        // unset one leaves the editor's own default.
        if (label.isColourSpecified (labelId) || label.getLookAndFeel().isColourSpecified (labelId))
            editor.setColour (editorId, label.findColour (labelId));
    }
}

juce::TextEditor* CenteredEditableLabel::createEditorComponent()
{
    auto* textEditor = new CenteredTextEditor (getName());
    textEditor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*textEditor);
    copyColourIfSpecified (*this, *textEditor, textWhenEditingColourId, juce::TextEditor::textColourId);
    copyColourIfSpecified (*this, *textEditor, backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId);
    copyColourIfSpecified (*this, *textEditor, outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId);
    return textEditor;
}
