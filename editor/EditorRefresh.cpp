#include "editor/ZelkAudioProcessorEditor.h"
#include "core/plugin/AppSettings.h"
#include "ui/LookAndFeel1.h"
#include <utility>

namespace
{
    /** What the editor's controls show, copied from the model under its lock. */
    struct ControlValues
    {
        juce::String patternName;
        double bpm = 0.0;
        bool holdMode = false, moveLeft = false;
        int notePriority = 0, notFound = 0, shuffle = 0, gateAdjust = 0, steps = 0, lastCC = 0;
        bool usesCcs = false, hasLastChord = false, isFirstPattern = true, chained = false;
    };

    ControlValues readControlValues (AppSettings& settings)
    {
        ControlValues values;
        const AppSettings::ModelLock lock (settings);
        const auto* pattern = settings.engine.getCurrentPattern();
        values.bpm = settings.song.bpm.load();
        values.holdMode = settings.song.holdMode.load();
        values.hasLastChord = ! settings.engine.savedHeldNotes[0].empty();

        if (pattern == nullptr)
            return values;

        values.patternName = pattern->getDisplayName();
        values.moveLeft = pattern->getMoveLeftWhenNoteReleased();
        values.notePriority = pattern->getNotePriority();
        values.notFound = pattern->getNoteNotFound();
        values.shuffle = pattern->getShuffle();
        values.gateAdjust = pattern->getGateAdjust();
        values.steps = pattern->steps;
        values.lastCC = pattern->lastCC;
        values.usesCcs = pattern->getUsedCcMask().any();
        values.isFirstPattern = pattern->getIndex() <= 0;
        values.chained = pattern->chainAfterPreviousPattern;
        return values;
    }

    bool isInside (const juce::Component& outer, const juce::Component* inner)
    {
        return inner != nullptr && (inner == &outer || outer.isParentOf (inner));
    }
}

//==============================================================================
void ZelkAudioProcessorEditor::timerCallback (int timerId)
{
    if (timerId == refreshTimer)
    {
        endLiveResize();
        const auto showing = isShowing();
        keepFocusOnVisiblePage (showing && ! wasShowing);

        // The engine posts display events only while an editor shows them.
        settings->uiSync.displayShowing = showing;
        refreshFromModel();
        wasShowing = showing;
    }
    else if (timerId == settingsWatchTimer)
    {
        if (! settings->load (true))
            return;

        if (settings->themeName != lookAndFeel->themeName)
            settings->setTheme (settings->themeName);

        settings->uiSync.raiseAllChangeFlags();
    }
}

void ZelkAudioProcessorEditor::endLiveResize()
{
    if (! isResizing)
        return;

    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && isInside (*this, source.getComponentUnderMouse()))
            return;

    isResizing = false;
    repaint();
}

bool ZelkAudioProcessorEditor::prompting() const
{
    return prompt.isVisible();
}

void ZelkAudioProcessorEditor::keepFocusOnVisiblePage (bool justShown)
{
    // The prompt owns the keyboard while it shows, and hands it back to the page when it closes.
    const auto promptClosed = std::exchange (wasPrompting, prompting()) && ! wasPrompting;

    if (wasPrompting)
        return;

    const auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (! justShown && ! promptClosed && ! isInside (*this, focused))
        return;

    // An open cell editor or text field keeps its focus.
    if (dynamic_cast<const juce::TextEditor*> (focused) != nullptr)
        return;

    focusVisibleTab();
}

void ZelkAudioProcessorEditor::focusVisibleTab()
{
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();

    for (auto* page : { static_cast<juce::Component*> (&patternComponent), &assignComponent })
    {
        if (page->isShowing() && ! isInside (*page, focused))
        {
            page->grabKeyboardFocus();
            return;
        }
    }
}

//==============================================================================
void ZelkAudioProcessorEditor::refreshFromModel()
{
    // Flags stay raised and events queued until the editor shows.
    if (! isVisible() || ! isShowing())
        return;

    auto& sync = settings->uiSync;

    if (! sync.isRaised (UiSync::controlsChanged))
    {
        // A change made anywhere reaches the controls within a tick, flagged or not.
        const auto values = readControlValues (*settings);

        if (patternBox.getText() != values.patternName || bpmLabel.getText().getDoubleValue() != values.bpm
            || holdModeToggle.getToggleState() != values.holdMode || moveNotesLeftToggle.getToggleState() != values.moveLeft
            || notePrioritySource->getSelectedId() != values.notePriority || notFoundSource->getSelectedId() != values.notFound
            || (int) shuffleSlider.getValue() != values.shuffle || (int) gateReduceSlider.getValue() != values.gateAdjust
            || (int) stepsSlider.getValue() != values.steps || (int) ccSlider.getValue() != values.lastCC)
            sync.raise (UiSync::controlsChanged);
    }

    if (sync.clear (UiSync::gridChanged))
    {
        for (int flag = UiSync::cursorRowChanged; flag <= UiSync::ccColumnChanged; ++flag)
            sync.clear ((UiSync::Flag) flag);

        patternComponent.table.repaint();
    }

    applyDueDisplayEvents();

    if (sync.clear (UiSync::patternListChanged))
        updatePatternComboBox();

    if (sync.clear (UiSync::currentPatternChanged))
    {
        showCurrentPatternName();
        patternComponent.updateLaneLabels();
    }

    if (sync.clear (UiSync::controlsChanged))
        setControlsFromModel();
}

void ZelkAudioProcessorEditor::applyDueDisplayEvents()
{
    auto& sync = settings->uiSync;
    auto& table = patternComponent.table;

    while (const auto event = sync.popDueEvent())
    {
        const auto rows = sync.applyEvent (*event);

        if (event->type == UiNoteEvent::stepStart)
        {
            if (rows.previousRow >= 0)
                table.repaintRow (rows.previousRow);

            if (rows.newRow >= 0)
                table.repaintRow (rows.newRow);
        }

        sync.removeEvent (*event);
    }
}

void ZelkAudioProcessorEditor::showCurrentPatternName()
{
    juce::String name;

    {
        const AppSettings::ModelLock lock (*settings);

        if (const auto* pattern = settings->engine.getCurrentPattern())
            name = pattern->getDisplayName();
    }

    patternBox.setText (name, juce::dontSendNotification);
}

void ZelkAudioProcessorEditor::setControlsFromModel()
{
    const auto values = readControlValues (*settings);

    bpmLabel.setText (juce::String (values.bpm, 2), juce::dontSendNotification);
    holdModeToggle.setToggleState (values.holdMode, juce::dontSendNotification);
    moveNotesLeftToggle.setToggleState (values.moveLeft, juce::dontSendNotification);
    usedCcsButton->setEnabled (values.usesCcs);
    ccSlider.setValue (values.lastCC, juce::dontSendNotification);
    shuffleSlider.setValue (values.shuffle, juce::dontSendNotification);
    gateReduceSlider.setValue (values.gateAdjust, juce::dontSendNotification);
    stepsSlider.setValue (values.steps, juce::dontSendNotification);
    dragButton->setEnabled (values.hasLastChord);
    notePriorityList.selectItemById (values.notePriority);
    notFoundList.selectItemById (values.notFound);
    chainButton->setEnabled (! values.isFirstPattern);
    chainButton->setToggleState (values.chained, juce::dontSendNotification);
}

void ZelkAudioProcessorEditor::updatePatternComboBox()
{
    juce::StringArray names;
    auto current = -1;

    {
        const AppSettings::ModelLock lock (*settings);

        for (const auto* pattern : settings->song.patterns)
            names.add (pattern->getDisplayName());

        current = settings->engine.getCurrentPatternIndex();
    }

    patternBox.clear (juce::dontSendNotification);
    patternBox.addSectionHeading ("Current Song Patterns");

    for (int i = 0; i < names.size(); ++i)
        patternBox.addItem (names[i], i + 1);

    patternBox.addSeparator();
    patternBox.addItem ("Load demo patterns", -1);
    patternBox.addItem ("Clear patterns", -2);

    if (juce::isPositiveAndBelow (current, names.size()))
        patternBox.setSelectedId (current + 1, juce::dontSendNotification);

    settings->uiSync.raise (UiSync::controlsChanged);
}
