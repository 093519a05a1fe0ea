#include "editor/ZelkAudioProcessorEditor.h"
#include "core/plugin/AppSettings.h"

// The answers to the editor's controls. Each writes the model under its locks; a change of the
// current pattern's settings reaches the host parameters through AppSettings::patternChanged,
// which waits until the locks are released (the framework holds a parameter's listener lock
// while it calls our listener, which takes the engine lock).

void ZelkAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    auto& s = *settings;

    // The grid is about to show another pattern: an open cell editor's text goes into its own.
    if (button == previousPatternButton.get() || button == nextPatternButton.get())
        patternComponent.table.closeCellEditorIntoItsPattern();

    if (button == speedMenuButton.get())
        showMenu (*button, createSpeedMenu(), &ZelkAudioProcessorEditor::handleStartQuantiseMenuItem);
    else if (button == usedCcsButton.get())
        showMenu (*button, createUsedCcsMenu(), &ZelkAudioProcessorEditor::selectUsedCc);
    else if (button == patternMenuButton.get())
        showMenu (*button, createPatternMenu(), &ZelkAudioProcessorEditor::playMenuShortcut);
    else if (button == exportMenuButton.get())
        showMenu (*button, createMidiExportMenu(), &ZelkAudioProcessorEditor::handleMidiExportMenuItem);
    else if (button == settingsButton.get())
        showMenu (*button, createSettingsMenu(), &ZelkAudioProcessorEditor::handleSettingsMenuItem);
    else if (button == &debugRunToggle)
        s.runSwitch = ! s.runSwitch;
    else if (button == chainButton.get())
        toggleChainAfterPrevious();
    else
    {
        const AppSettings::SongEdit edit (s);
        auto& engine = s.engine;
        auto& pattern = *engine.getCurrentPattern();

        if (button == holdButton.get())
        {
            // With notes held: latch them, or release the latched ones; with none, the last
            // latched chord comes back.
            if (engine.getActiveHeldNoteCount (false) == 0)
                engine.restoreSavedHeldNotes (1);
            else if (engine.hasUnlatchedHeldNote())
                engine.latchHeldNotes();
            else
                engine.unlatchHeldNotes (true);

            s.uiSync.raise (UiSync::heldNotesChanged);
        }
        else if (button == previousPatternButton.get())
        {
            engine.selectPreviousPattern (false);
        }
        else if (button == nextPatternButton.get())
        {
            engine.selectNextPattern (false);
        }
        else if (button == &holdModeToggle)
        {
            s.song.setHoldMode (! s.song.holdMode);
            s.patternChanged();
        }
        else if (button == &moveNotesLeftToggle)
        {
            pattern.setMoveLeftWhenNoteReleased (moveNotesLeftToggle.getToggleState());
            s.patternChanged();
            s.uiSync.raise (UiSync::controlsChanged);
        }
    }
}

void ZelkAudioProcessorEditor::toggleChainAfterPrevious()
{
    {
        // The button's own toggle state is set back from the model by the refresh; the setter
        // keeps the song's first pattern unchained.
        const AppSettings::SongEdit edit (*settings);
        auto& pattern = *settings->engine.getCurrentPattern();
        pattern.setChainAfterPrevious (! pattern.isChainedAfterPrevious());
    }

    updatePatternComboBox();
}

void ZelkAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    const auto value = (int) slider->getValue();
    auto& s = *settings;

    {
        const AppSettings::SongEdit edit (s);
        auto& pattern = *s.engine.getCurrentPattern();

        if (slider == &stepsSlider)
        {
            pattern.setSteps (value);
            s.patternChanged();
        }
        else if (slider == &ccSlider)
        {
            pattern.setLastCc (value);
            s.uiSync.raise (UiSync::ccColumnChanged);
        }
        else if (slider == &shuffleSlider)
        {
            pattern.setShuffle (value);
            s.patternChanged();
        }
        else if (slider == &gateReduceSlider)
        {
            pattern.setGateAdjust (value);
            s.patternChanged();
        }
    }

    s.uiSync.raise (UiSync::controlsChanged);
    refreshFromModel();
}

void ZelkAudioProcessorEditor::selectionChanged (ListBoxExtended*, ListBoxSource* source)
{
    const auto id = source != nullptr ? source->getSelectedId() : 0;

    // No priority or mode has the id 0 of a list without a selected item.
    if (id == 0)
        return;

    auto& s = *settings;
    const AppSettings::SongEdit edit (s);
    auto& pattern = *s.engine.getCurrentPattern();

    if (source == notePrioritySource.get())
    {
        if (id == pattern.getNotePriority())
            return;

        pattern.setNotePriority (id);
        s.patternChanged();

        // The held notes in the new order.
        s.engine.addHeldNote (-1);
    }
    else if (source == notFoundSource.get())
    {
        if (id == pattern.getNoteNotFound())
            return;

        pattern.setNoteNotFound (id);
        s.patternChanged();
    }
}

void ZelkAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &patternBox)
        return;

    const auto id = patternBox.getSelectedId();
    auto& s = *settings;
    patternComponent.table.closeCellEditorIntoItsPattern();

    if (id > 0)
    {
        const AppSettings::ModelLock lock (s);
        s.engine.setCurrentPatternIndex (id - 1, true);
        return;
    }

    if (id == -1)
        askBeforeReplacingSong ("Really Load Demo Patterns?", &AppSettings::loadDemoSong);
    else if (id == -2)
        askBeforeReplacingSong ("Really Clear Patterns?", &AppSettings::resetSong);
}

void ZelkAudioProcessorEditor::askBeforeReplacingSong (const juce::String& question, void (AppSettings::*replace)())
{
    // Every pattern, the triggers and the shared settings go at once, and undo brings none of
    // them back. Whatever the answer, the box then shows the current pattern again.
    prompt.showQuestion (question, [this, replace] (int result)
    {
        if (result == 0)
        {
            (settings->*replace)();
            settings->uiSync.raiseAllChangeFlags();
        }

        updatePatternComboBox();
        return true;
    });
}

void ZelkAudioProcessorEditor::globalFocusChanged (juce::Component*) {}
