// The editor's key commands: pattern management and the held notes. The grid hands over the
// keys it does not use, and the Pattern menu plays its shortcuts through here.

#include "editor/ZelkAudioProcessorEditor.h"
#include "core/plugin/AppSettings.h"
#include "ui/BaseTable.h"
#include <utility>

//==============================================================================
bool ZelkAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A dialog owns the keyboard; a Pattern menu chosen before it showed plays nothing.
    if (prompting())
        return true;

    auto& engine = settings->engine;

    // The song's commands take their locks themselves. The held notes and the current pattern
    // are the engine's: they change under the engine lock alone. Moving a pattern changes the
    // song: both locks, for a swap of two pointers.
    const auto underLock = [this] (const std::function<void()>& change)
    {
        const AppSettings::ModelLock lock (*settings);
        change();
    };

    const auto editSong = [this] (const std::function<void()>& change)
    {
        const AppSettings::SongEdit edit (*settings);
        change();
    };

    const std::pair<const char*, std::function<void()>> commands[] = {
        { "ctrl + insert", [&] { settings->addNewPattern (false); showPatternListChange(); } },
        { "ctrl + f2",     [&] { showRenamePatternPrompt(); } },
        { "ctrl + f4",     [&] { settings->copyCurrentPattern(); } },
        { "ctrl + f5",     [&] { settings->pastePattern(); showPatternListChange(); } },
        { "ctrl + f6",     [&] { settings->duplicateCurrentPattern (false); showPatternListChange(); } },
        { "ctrl + f7",     [&] { settings->duplicateCurrentPattern (true); showPatternListChange(); } },
        { "ctrl + f3",     [&] { askAboutCurrentPattern ("Really Clear Pattern?", &ZelkAudioProcessorEditor::clearCurrentPattern); } },
        { "ctrl + delete", [&]
          {
              bool several = false;

              {
                  const AppSettings::SongLock lock (*settings);
                  several = settings->hasMoreThanOnePattern();
              }

              if (several)
                  askAboutCurrentPattern ("Really Delete Pattern?", &ZelkAudioProcessorEditor::deleteCurrentPattern);
          } },
        // Emptied, not shrunk: the audio thread must never have to allocate the list again.
        { "escape",        [&] { underLock ([&] { engine.clearHeldNotes(); }); settings->uiSync.raise (UiSync::heldNotesChanged); } },
        { "f11",           [&] { underLock ([&] { engine.restoreSavedHeldNotes (1); }); } },
        { "f12",           [&] { underLock ([&] { engine.restoreSavedHeldNotes (0); }); } },
        { "f10",           [&] { toggleChainAfterPrevious(); } },
        { "ctrl + cursor up",   [&] { underLock ([&] { engine.selectPreviousPattern (false); }); } },
        { "ctrl + cursor down", [&] { underLock ([&] { engine.selectNextPattern (false); }); } },
        { "ctrl + shift + alt + cursor up",   [&] { editSong ([&] { engine.moveCurrentPatternUp(); }); updatePatternComboBox(); } },
        { "ctrl + shift + alt + cursor down", [&] { editSong ([&] { engine.moveCurrentPatternDown(); }); updatePatternComboBox(); } },
    };

    const auto text = BaseTable::describeKey (key);

    for (const auto& [keyText, command] : commands)
    {
        if (text == keyText)
        {
            // Most commands change the pattern shown, or copy it: an open cell editor's text goes
            // into its pattern first.
            patternComponent.table.closeCellEditorIntoItsPattern();
            command();
            return true;
        }
    }

    return false;
}

bool ZelkAudioProcessorEditor::keyStateChanged (bool, juce::Component*)
{
    return true;
}

void ZelkAudioProcessorEditor::showPatternListChange()
{
    updatePatternComboBox();
    settings->uiSync.raiseAllChangeFlags();
}

//==============================================================================
juce::String ZelkAudioProcessorEditor::getCurrentPatternId()
{
    const AppSettings::SongLock lock (*settings);
    return settings->engine.getCurrentPattern()->getId();
}

void ZelkAudioProcessorEditor::askAboutCurrentPattern (const juce::String& question,
                                                      bool (ZelkAudioProcessorEditor::*callback) (int, const juce::String&))
{
    // The answer is about the pattern asked about, whatever a chain or a trigger selects while
    // the question shows.
    prompt.showQuestion (question, [this, callback, patternId = getCurrentPatternId()] (int result)
    {
        return (this->*callback) (result, patternId);
    });
}

void ZelkAudioProcessorEditor::showRenamePatternPrompt()
{
    juce::String patternId, name;

    {
        const AppSettings::SongLock lock (*settings);
        const auto& pattern = *settings->engine.getCurrentPattern();
        patternId = pattern.getId();
        name = pattern.getName();
    }

    prompt.setTitle ("Rename Pattern");
    auto* field = prompt.addTextInput ({}, name, 30);
    prompt.okCaption = "RENAME";
    prompt.show ([this, patternId, field] (int result) { return applyPatternRename (result, patternId, *field); });
}

bool ZelkAudioProcessorEditor::applyPatternRename (int result, const juce::String& patternId, const juce::TextEditor& field)
{
    if (result != 0)
        return true;

    // The old name takes its place, so that it is let go of after the lock is released.
    auto name = field.getText().trim();

    {
        const AppSettings::SongLock songLock (*settings);
        const auto index = settings->song.indexOfPatternWithId (patternId);

        if (index < 0)
            return true;

        const AppSettings::ModelLock lock (*settings);
        name = settings->song.getPattern (index)->rename (name);
    }

    updatePatternComboBox();
    return true;
}

bool ZelkAudioProcessorEditor::clearCurrentPattern (int result, const juce::String& patternId)
{
    if (result == 0 && settings->clearPattern (patternId))
        showPatternListChange();

    return true;
}

bool ZelkAudioProcessorEditor::deleteCurrentPattern (int result, const juce::String& patternId)
{
    if (result == 0)
    {
        settings->deletePattern (patternId);
        showPatternListChange();
    }

    return true;
}
