#include "editor/ZelkAudioProcessorEditor.h"
#include "core/plugin/AppSettings.h"
#include "ui/ColourMaths.h"
#include "ui/LookAndFeel1.h"
#include <utility>

namespace
{
    /** What the editor's controls show of the model. */
    struct ControlValues
    {
        juce::String patternName;
        double bpm = 0.0;
        bool holdMode = false, moveLeft = false;
        int notePriority = 0, notFound = 0, shuffle = 0, gateAdjust = 0, steps = 0, lastCC = 0;
        bool usesCcs = false, hasLastChord = false, isFirstPattern = true, chained = false;
    };

    /** The current pattern's display name; empty without a current pattern. */
    juce::String readCurrentPatternName (AppSettings& settings)
    {
        const AppSettings::SongLock lock (settings);
        const auto* pattern = settings.engine.getCurrentPattern();
        return pattern != nullptr ? pattern->getDisplayName() : juce::String();
    }

    ControlValues readControlValues (AppSettings& settings)
    {
        ControlValues values;

        {
            // The saved chords are the engine's own list.
            const AppSettings::ModelLock lock (settings);
            values.hasLastChord = ! settings.engine.savedHeldNotes[0].empty();
        }

        const AppSettings::SongLock lock (settings);
        values.bpm = settings.song.bpm.load();
        values.holdMode = settings.song.holdMode.load();
        const auto* pattern = settings.engine.getCurrentPattern();

        if (pattern == nullptr)
            return values;

        values.patternName = pattern->getDisplayName();
        values.moveLeft = pattern->getMoveLeftWhenNoteReleased();
        values.notePriority = pattern->getNotePriority();
        values.notFound = pattern->getNoteNotFound();
        values.shuffle = pattern->getShuffle();
        values.gateAdjust = pattern->getGateAdjust();
        values.steps = pattern->getSteps();
        values.lastCC = pattern->getLastCc();
        values.usesCcs = pattern->getUsedCcMask().any();
        values.chained = pattern->isChainedAfterPrevious();
        values.isFirstPattern = pattern->getIndex() <= 0;
        return values;
    }

    /** The tempo as the BPM label shows it. */
    juce::String bpmText (double bpm)
    {
        return juce::String (bpm, 2);
    }

    /** Whether the slider shows the value as far as its range lets it: a model value beyond the
        range shows as the range's end. */
    bool sliderShows (const juce::Slider& slider, int value)
    {
        return slider.getValue() == juce::jlimit (slider.getMinimum(), slider.getMaximum(), (double) value);
    }

    bool isInside (const juce::Component& outer, const juce::Component* inner)
    {
        return inner != nullptr && (inner == &outer || outer.isParentOf (inner));
    }

    /** Whether the inner component and every parent of it up to outer are visible: where outer
        shows, inner then shows too, and no question goes to the window system. */
    bool isVisibleInside (const juce::Component& outer, const juce::Component& inner)
    {
        for (const auto* c = &inner; c != &outer; c = c->getParentComponent())
            if (c == nullptr || ! c->isVisible())
                return false;

        return true;
    }

    /** What the debug panel shows of the live engine: the figures copied under the engine lock,
        the text built after the release. */
    juce::String readDebugInfo (AppSettings& settings)
    {
        double blockStart = 0.0, blockEnd = 0.0;
        int heldNotes = 0, pressedKeys = 0, quantised = 0, scheduled = 0, recorded = 0;

        {
            const AppSettings::ModelLock lock (settings);
            const auto& engine = settings.engine;
            blockStart = engine.blockStartStep;
            blockEnd = engine.blockEndStep;
            heldNotes = (int) engine.getHeldNotes().size();
            pressedKeys = (int) engine.pressedKeys.size();
            quantised = (int) engine.quantisedNotes.size();
            scheduled = (int) engine.scheduledMessages.size();
            recorded = (int) engine.recordedMessages.size();
        }

        juce::String text;
        text << "Loaded timestamp: " << juce::Time (settings.settingsFileTime).toString (true, true) << "\r\n"
             << "Step: " << juce::String (blockStart, 2) << " - " << juce::String (blockEnd, 2) << "\r\n"
             << "Held notes size: " << heldNotes << "\r\n"
             << "Current note ons: " << pressedKeys << "\r\n"
             << "Quantised note messages: " << quantised << "\r\n"
             << "Step notes: " << scheduled << "\r\n"
             << "Recorded messages: " << recorded << "\r\n";
        return text;
    }

    /** One held-note slot as its label shows it. */
    struct SlotEntry
    {
        bool present = false;
        int note = -1;
        bool latched = false;
    };

    struct HeldNotesView
    {
        std::array<SlotEntry, 8> slots;
        int pressedSlot = -1;
    };

    HeldNotesView readHeldNotes (AppSettings& settings)
    {
        HeldNotesView view;
        const AppSettings::ModelLock lock (settings);
        const auto& held = settings.engine.getHeldNotes();

        for (size_t i = 0; i < view.slots.size() && i < held.size(); ++i)
            view.slots[i] = { true, held[i].note, held[i].latched };

        view.pressedSlot = settings.engine.getNextNoteSlot();
        return view;
    }
}

//==============================================================================
void ZelkAudioProcessorEditor::timerCallback (int timerId)
{
    if (timerId == refreshTimer)
    {
        endLiveResize();

        // Asked once a tick: each answer is a round trip to the window system.
        const auto showing = isShowing();
        const auto justShown = showing && ! wasShowing;
        keepFocusOnVisiblePage (showing, justShown);

        // The engine posts display events only while an editor shows them.
        settings->uiSync.displayShowing = showing;

        // Hosts build editors they never show (JUCE's VST3 host does, to learn whether there is
        // one): the check at start-up is left to the first editor that the user sees.
        if (justShown && UpdateCheck::claimStartUpCheck (*settings))
            checkForUpdates (false);

        if (showing)
            refreshShown();

        wasShowing = showing;
    }
    else if (timerId == settingsWatchTimer)
    {
        reloadChangedSettings();
    }
}

void ZelkAudioProcessorEditor::reloadChangedSettings()
{
    // Only a save made in this process since this instance last loaded makes it read the file.
    if (! settings->load (true))
        return;

    if (settings->themeName != lookAndFeel->themeName)
    {
        settings->setTheme (settings->themeName);
        sendLookAndFeelChange();
    }

    // Numbering from zero or one may have changed with the file: the box shows the numbers.
    auto& sync = settings->uiSync;
    sync.raiseAllChangeFlags();
    sync.raise (UiSync::patternListChanged);
}

void ZelkAudioProcessorEditor::lookAndFeelChanged()
{
    for (auto* slider : { &stepsSlider, &ccSlider })
        slider->setColour (juce::Slider::backgroundColourId, lookAndFeel->textEditBgActive);

    shuffleSlider.setColour (juce::Slider::backgroundColourId, lookAndFeel->gridStartOffset);
    gateReduceSlider.setColour (juce::Slider::backgroundColourId, lookAndFeel->gridGate);
    settings->uiSync.raise (UiSync::heldNotesChanged);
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

void ZelkAudioProcessorEditor::keepFocusOnVisiblePage (bool showing, bool justShown)
{
    // The prompt owns the keyboard while it shows, and hands it back to the page when it closes.
    const auto promptClosed = std::exchange (wasPrompting, prompting()) && ! wasPrompting;

    if (wasPrompting || ! showing)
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

    for (auto* page : { static_cast<juce::Component*> (&patternComponent), static_cast<juce::Component*> (&assignComponent) })
    {
        if (isVisibleInside (*this, *page) && ! isInside (*page, focused))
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
    if (isShowing())
        refreshShown();
}

void ZelkAudioProcessorEditor::refreshShown()
{
    auto& sync = settings->uiSync;

    // Before the grid shows the pattern that a chain step, a trigger key or a restore selected.
    patternComponent.table.followShownPattern();
    showDebugInfo();

    if (sync.clear (UiSync::assignTableChanged))
        assignComponent.repaint();

    // A change made anywhere reaches the controls within a tick, flagged or not.
    if (! sync.isRaised (UiSync::controlsChanged) && ! controlsShowModel())
        sync.raise (UiSync::controlsChanged);

    if (sync.clear (UiSync::gridChanged))
    {
        for (int flag = UiSync::cursorRowChanged; flag <= UiSync::ccColumnChanged; ++flag)
            sync.clear ((UiSync::Flag) flag);

        patternComponent.table.repaint();
    }

    applyDueDisplayEvents();

    if (! sync.isRaised (UiSync::gridChanged))
        repaintFlaggedGridParts();

    if (sync.clear (UiSync::patternListChanged))
        updatePatternComboBox();

    if (sync.clear (UiSync::currentPatternChanged))
    {
        showCurrentPatternName();
        patternComponent.updateLaneLabels();
    }

    if (sync.clear (UiSync::heldNotesChanged))
        rebuildSlotLabels();

    if (sync.clear (UiSync::controlsChanged))
        setControlsFromModel();
}

void ZelkAudioProcessorEditor::showDebugInfo()
{
    const auto shown = settings->debugShowInfo;
    debugInfoLabel.setVisible (shown);
    debugRunToggle.setVisible (shown);

    if (! shown)
        return;

    debugInfoLabel.setText (readDebugInfo (*settings), juce::dontSendNotification);
    debugRunToggle.setToggleState (settings->runSwitch.load(), juce::dontSendNotification);
}

bool ZelkAudioProcessorEditor::controlsShowModel()
{
    // Each control against what it can show of the model, so that a tempo of more than two
    // decimals or a gate adjust beyond the slider's range does not differ for ever. The button
    // states are compared too: the audio thread saves a new chord without raising a flag.
    const auto values = readControlValues (*settings);

    return patternBox.getText() == values.patternName && bpmLabel.getText() == bpmText (values.bpm)
        && holdModeToggle.getToggleState() == values.holdMode && moveNotesLeftToggle.getToggleState() == values.moveLeft
        && notePrioritySource->getSelectedId() == values.notePriority && notFoundSource->getSelectedId() == values.notFound
        && sliderShows (shuffleSlider, values.shuffle) && sliderShows (gateReduceSlider, values.gateAdjust)
        && sliderShows (stepsSlider, values.steps) && sliderShows (ccSlider, values.lastCC)
        && usedCcsButton->isEnabled() == values.usesCcs && dragButton->isEnabled() == values.hasLastChord
        && chainButton->isEnabled() != values.isFirstPattern && chainButton->getToggleState() == values.chained;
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

void ZelkAudioProcessorEditor::repaintFlaggedGridParts()
{
    auto& sync = settings->uiSync;
    auto& table = patternComponent.table;
    auto& source = patternComponent.source;
    const auto& header = table.getHeader();

    // Columns by their place among the visible ones, which the layout and the user's column
    // drags decide.
    const auto visibleIndexOf = [&header] (int columnId) { return header.getIndexOfColumnId (columnId, true); };
    const auto repaintColumnOf = [&table, &visibleIndexOf] (int columnId)
    {
        if (const auto index = visibleIndexOf (columnId); index >= 0)
            table.repaintColumn (index);
    };

    if (sync.clear (UiSync::cursorRowChanged))
        table.repaintRow (source.getCurrentRow());

    if (sync.clear (UiSync::cursorColumnChanged))
        repaintColumnOf (source.getCurrentColumn());

    if (sync.clear (UiSync::cursorCellChanged))
        table.repaintCell (visibleIndexOf (source.getCurrentColumn()), source.getCurrentRow());

    if (sync.clear (UiSync::selectionAreaChanged))
    {
        // Hidden columns inside the range have no place: the area spans the visible ones.
        const auto selection = source.getSelectionRange();
        juce::Rectangle<int> area;

        for (int column = selection.getX(); column <= selection.getRight(); ++column)
            area = area.getUnion (table.getCellPosition (column, selection.getY(), true))
                       .getUnion (table.getCellPosition (column, selection.getBottom(), true));

        table.repaint (area);
    }

    if (sync.clear (UiSync::gateColumnChanged))
        repaintColumnOf (PatternRow::gateColumn);

    if (sync.clear (UiSync::offsetColumnChanged))
        repaintColumnOf (PatternRow::offsetColumn);

    if (sync.clear (UiSync::laneLabelsChanged))
        patternComponent.updateLaneLabels();

    if (sync.clear (UiSync::ccColumnChanged))
        repaintColumnOf (PatternRow::ccColumn);
}

void ZelkAudioProcessorEditor::rebuildSlotLabels()
{
    const auto view = readHeldNotes (*settings);
    const auto runSwitch = settings->runSwitch.load();
    auto& lf = *lookAndFeel;
    const auto pressedHighlight = lighten (lf.textEditBg, 1.0f / 1.1f);

    for (int i = 0; i < (int) slotValueLabels.size(); ++i)
    {
        auto& label = slotValueLabels[(size_t) i];
        const auto& slot = view.slots[(size_t) i];
        const auto pressed = i == view.pressedSlot;
        auto colour = lf.notePressed;
        auto factor = 0.95;
        std::optional<juce::Colour> highlight;
        juce::String text ("-");

        if (pressed)
            highlight = pressedHighlight;

        if (slot.present)
        {
            text = settings->getMidiNoteName (slot.note, "-");
            const auto level = settings->uiSync.getSlotIndicator (i).level;

            // With the arpeggiator off every held note counts as playing.
            if (level > 0 || ! runSwitch)
            {
                colour = level == 50 ? darken (lf.notePressedPlaying, 1.0f / 1.1f) : lf.notePressedPlaying;
                factor = level == 100 ? 1.0 : 0.95;
            }

            if (! pressed && slot.latched)
                highlight = lf.textEditBg;
        }
        else
        {
            factor = 1.0;
        }

        // The label repaints itself for a new text or text colour; the drawing style it leaves
        // to its owner.
        const auto background = highlight.value_or (juce::Colour());
        const auto restyled = label.fontHeightFactor != factor || label.hasBackground != highlight.has_value()
                           || label.backgroundColour != background;
        label.fontHeightFactor = factor;
        label.hasBackground = highlight.has_value();
        label.backgroundColour = background;
        label.setColour (juce::Label::textColourId, colour);
        label.setText (text, juce::dontSendNotification);

        if (restyled)
            label.repaint();
    }
}

void ZelkAudioProcessorEditor::showCurrentPatternName()
{
    patternBox.setText (readCurrentPatternName (*settings), juce::dontSendNotification);
}

void ZelkAudioProcessorEditor::setControlsFromModel()
{
    const auto values = readControlValues (*settings);

    // A rename made elsewhere (undo, another editor of this processor) raises no list flag: the
    // box's items are refilled here, which also selects the current pattern.
    if (patternBox.getText() != values.patternName)
        fillPatternBox();

    bpmLabel.setText (bpmText (values.bpm), juce::dontSendNotification);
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
    fillPatternBox();
    settings->uiSync.raise (UiSync::controlsChanged);
}

void ZelkAudioProcessorEditor::fillPatternBox()
{
    juce::StringArray names;
    auto current = -1;

    {
        const AppSettings::SongLock lock (*settings);
        const auto& patterns = settings->song.getPatterns();
        names.ensureStorageAllocated (patterns.size());

        for (int i = 0; i < patterns.size(); ++i)
        {
            const auto& pattern = *patterns.getUnchecked (i);
            names.add (Pattern::makeDisplayName (i, settings->gridNumbersFromZero, pattern.isChainedAfterPrevious(), pattern.getName()));
        }

        current = settings->engine.getCurrentPatternIndex();
    }

    // Without a notification: a queued one would answer after the model has moved on, and
    // select the pattern that was current when the box was cleared.
    patternBox.clear (juce::dontSendNotification);
    patternBox.addSectionHeading ("Current Song Patterns");

    for (int i = 0; i < names.size(); ++i)
        patternBox.addItem (names[i], i + 1);

    patternBox.addSeparator();
    patternBox.addItem ("Load demo patterns", -1);
    patternBox.addItem ("Clear patterns", -2);

    if (juce::isPositiveAndBelow (current, names.size()))
        patternBox.setSelectedId (current + 1, juce::dontSendNotification);
}
