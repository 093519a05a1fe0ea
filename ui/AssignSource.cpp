/*
 * Supplies the assign table's rows and cells, and runs the MIDI capture that writes played notes
 * into the cursor's trigger. Painting reads a snapshot copied under the song lock in beginPaint,
 * so every cell of one paint sees the same song; outside a paint, each query copies anew. A
 * capture raises settings->midiCaptureActive and starts a timer that polls the engine's held notes
 * and writes them into the trigger under a song edit. The timer ends the capture once a key is
 * taken or a chord is fully latched. After each step the triggers are re-sorted by key, and the
 * list keeps at most one trailing empty trigger, adding one while room remains.
 */
#include "ui/AssignSource.h"
#include "core/plugin/AppSettings.h"
#include "ui/AssignComponent.h"
#include "ui/BaseTable.h"
#include "ui/LookAndFeel1.h"

namespace
{
    constexpr float unsetTextOpacity = 0.2f;
    constexpr int textInset = 10;

    /** The order of the list: by key, the triggers without a key after all others. */
    int sortKey (const Trigger& trigger)
    {
        const auto note = trigger.getNote();
        // 128 lies above every MIDI note (0 to 127), so keyless triggers sort last; keys 64, none,
        // 60 order as 60, 64, none.
        return note < 0 ? 128 : note;
    }
}

AssignSource::AssignSource (AppSettings* owner, BaseTable* tableToServe)
    : BaseTableSource (owner, tableToServe)
{
    heldNoteScratch.reserve (ArpEngine::heldNoteCapacity);

    // clearQuick in copyPaintValues keeps this storage, so repeated copies of up to maxHeldNotes
    // notes reuse it.
    for (auto& trigger : shown.triggers)
        trigger.heldNotes.ensureStorageAllocated (Trigger::maxHeldNotes);
}

AssignSource::~AssignSource()
{
    // Stopped first, so no callback runs while the object is being destroyed.
    stopTimer();

    // The arpeggiator stays silent while the flag is up: a capture must not outlive its table.
    if (capturing)
        settings->midiCaptureActive = false;
}

//==============================================================================
int AssignSource::getNumRows()
{
    return maxTriggers;
}

int AssignSource::getRowState (int row, bool)
{
    // Among enabled rows, the cursor row gives 2, rows 0, 4, 8 and 12 give 1, and the rest give 0.
    if (isRowDisabled (row))
        return 0;

    if (row == getCurrentRow())
        return 2;

    return row % 4 == 0 ? 1 : 0;
}

bool AssignSource::isRowDisabled (int row)
{
    // During a paint the snapshot answers without the lock; otherwise the song lock is taken. Rows
    // from the trigger count onward are disabled.
    if (painting)
        return ! juce::isPositiveAndBelow (row, shown.numTriggers);

    const AppSettings::SongLock lock (*settings);
    return ! juce::isPositiveAndBelow (row, getNumTriggers());
}

bool AssignSource::areRowNumbersFromZero()
{
    return settings->gridNumbersFromZero;
}

// Width in characters per column; any other column gets 2.
int AssignSource::getColumnTextWidthInChars (int column)
{
    switch (column)
    {
        case keyColumn:         return 4;
        case heldKeysColumn:    return 23;
        case patternColumn:     return 20;
        default:                return 2;
    }
}

void AssignSource::currentCellChanged()
{
    // Moving the cursor ends the capture, so notes never land in a trigger the user has left.
    if (settings->midiCaptureActive && capturing)
        stopCapture();
}

void AssignSource::showPopupMenu()
{
    // Nothing is shown when the table is not inside an assign page.
    if (auto* page = table->findParentComponentOfClass<AssignComponent>())
        page->showAssignEditMenu (nullptr);
}

//==============================================================================
void AssignSource::beginPaint()
{
    // From here until endPaint, getPaintValues and isRowDisabled read this one copy instead of
    // locking again.
    copyPaintValues();
    painting = true;
}

void AssignSource::endPaint()
{
    painting = false;
}

void AssignSource::copyPaintValues()
{
    const AppSettings::SongLock lock (*settings);
    const auto& song = settings->song;
    // Snapshot rows at or beyond this count keep old values, but paintCellContent never reads
    // them.
    shown.numTriggers = getNumTriggers();

    for (int row = 0; row < shown.numTriggers; ++row)
    {
        const auto& trigger = *song.getTrigger (row);
        auto& copy = shown.triggers[(size_t) row];
        copy.note = trigger.getNote();
        copy.heldNotes.clearQuick();
        copy.heldNotes.addArray (trigger.getHeldNotes());
        copy.hasHeldNotes = trigger.hasHeldNotes();
        copy.hasPattern = trigger.hasPattern();

        // Without a pattern, the pattern fields keep earlier values; getCellText reads them only
        // when hasPattern is set.
        if (! copy.hasPattern)
            continue;

        // The pattern the trigger selects, the first one for a position outside the list.
        const auto index = trigger.getPatternIndex();
        const auto* pattern = song.getPattern (index);
        copy.patternIndex = juce::isPositiveAndBelow (index, song.getNumPatterns()) ? index : 0;
        copy.chained = pattern->isChainedAfterPrevious();
        copy.patternName = pattern->getName();
    }
}

const AssignSource::PaintValues& AssignSource::getPaintValues()
{
    // Outside a paint, each call takes a fresh copy under the song lock.
    if (! painting)
        copyPaintValues();

    return shown;
}

void AssignSource::paintCellContent (juce::Graphics& g, int row, int column, int width, int height,
                                     juce::Colour textColour, bool)
{
    const auto& values = getPaintValues();

    if (! juce::isPositiveAndBelow (row, values.numTriggers))
        return;

    auto& lf = getLookAndFeel();
    auto colour = textColour;

    // While a capture runs, the cursor cell in a key column is filled with the active edit colour,
    // and its text is drawn in the grid background colour to stand out.
    if (settings->midiCaptureActive && isCursorCell (column, row)
        && (column == keyColumn || column == heldKeysColumn))
    {
        g.setColour (lf.textEditBgActive);
        g.fillRect (0, 1, width, height - 2);
        colour = lf.gridBg;
    }

    const auto text = getCellText (values.triggers[(size_t) row], column);
    // "-" marks an unset cell and is drawn at 20% opacity; pattern names are left-aligned and
    // everything else is centred.
    const auto unset = text == "-";
    const auto justification = column == patternColumn && ! unset ? juce::Justification::left
                                                                  : juce::Justification::centred;

    g.setColour (unset ? colour.withMultipliedAlpha (unsetTextOpacity) : colour);
    // Inset 10 pixels on each side: a 100-pixel cell gives 80 pixels of text.
    g.drawText (text, textInset, 0, width - 2 * textInset, height, justification, true);
}

juce::String AssignSource::getCellText (const ShownTrigger& trigger, int column) const
{
    switch (column)
    {
        case keyColumn:
            // A negative note means the trigger has no key.
            return trigger.note >= 0 ? settings->getMidiNoteName (trigger.note, "-") : juce::String ("-");

        case heldKeysColumn:
            return trigger.hasHeldNotes ? settings->getNoteListText (trigger.heldNotes) : juce::String ("-");

        case patternColumn:
            return trigger.hasPattern ? Pattern::makeDisplayName (trigger.patternIndex, settings->gridNumbersFromZero,
                                                                  trigger.chained, trigger.patternName)
                                      : juce::String ("-");

        default:
            return {};
    }
}

//==============================================================================
Trigger* AssignSource::getCurrentTrigger()
{
    const auto row = getCurrentRow();
    // Returns nullptr when the cursor is past the last trigger; callers hold the song lock around
    // it.
    return juce::isPositiveAndBelow (row, getNumTriggers()) ? settings->song.getTrigger (row) : nullptr;
}

int AssignSource::getNumTriggers()
{
    // Only the first maxTriggers triggers of a longer song are shown or edited.
    return juce::jmin (settings->song.getNumTriggers(), maxTriggers);
}

//==============================================================================
void AssignSource::setMidiCapture (bool on)
{
    // Asking for the state already in force does nothing.
    if (on == capturing)
        return;

    if (on)
    {
        // A song replaced by a shorter one leaves the cursor where no trigger could take a note.
        {
            const AppSettings::SongLock lock (*settings);

            if (getCurrentTrigger() == nullptr)
                return;
        }

        // The capture may re-sort the triggers, so a selection would no longer hold its rows.
        clearSelection();
        settings->midiCaptureActive = true;
        startTimer (captureIntervalMs);
        // Set before the first step, so that a chord already latched can end the capture at once.
        capturing = true;

        // In the held-keys column, one step runs at once when the engine already holds a note,
        // instead of waiting for the first tick.
        if (getCurrentColumn() == heldKeysColumn)
        {
            auto holdsNote = false;

            {
                const AppSettings::ModelLock lock (*settings);
                holdsNote = settings->engine.getActiveHeldNoteCount (false) > 0;
            }

            if (holdsNote)
                timerCallback();
        }
    }
    else
    {
        settings->midiCaptureActive = false;
        stopTimer();
        capturing = false;
    }

    // Shows or removes the cursor cell's capture highlight.
    repaintCursorRow();
}

void AssignSource::toggleMidiCaptureInKeyColumns()
{
    const auto column = getCurrentColumn();

    // Reads the shared flag, so a second press ends a running capture.
    if (column == keyColumn || column == heldKeysColumn)
        setMidiCapture (! settings->midiCaptureActive);
}

void AssignSource::stopCapture()
{
    settings->midiCaptureActive = false;
    stopTimer();
    capturing = false;
    repaintCursorRow();
}

void AssignSource::repaintCursorRow()
{
    // Only the cursor row can carry the capture highlight.
    table->repaintRow (getCurrentRow());
}

void AssignSource::timerCallback()
{
    // The engine lowers the flag when a held key is released.
    if (! settings->midiCaptureActive)
    {
        if (capturing)
            stopCapture();

        stopTimer();
        return;
    }

    auto allLatched = false;

    {
        const AppSettings::ModelLock lock (*settings);
        settings->engine.fillHeldNoteNumbers (heldNoteScratch, true);
        allLatched = settings->engine.areAllHeldNotesLatched();
    }

    juce::Array<int> notes;

    // Negative entries are skipped: {60, -1, 64} gives {60, 64}.
    for (auto note : heldNoteScratch)
        if (note >= 0)
            notes.add (note);

    const auto column = getCurrentColumn();

    // With no note held, or the cursor outside a key column, the capture keeps waiting.
    if (notes.isEmpty() || (column != keyColumn && column != heldKeysColumn))
        return;

    // In the key column a single note ends the capture; in the held-keys column it ends only once
    // every held note is latched.
    if (takeCapturedNotes (column, notes, allLatched))
        setMidiCapture (false);

    // A new key can change the trigger's place in the order.
    if (column == keyColumn)
        sortTriggersKeepCursor();

    // The trigger that just got notes may have been the empty last one, so a new empty one is
    // added while there is room.
    ensureOneEmptyTrigger();
}

bool AssignSource::takeCapturedNotes (int column, const juce::Array<int>& notes, bool allLatched)
{
    const AppSettings::SongEdit edit (*settings);
    auto* trigger = getCurrentTrigger();

    // The song was replaced under a running capture: nothing is left to capture into.
    if (trigger == nullptr)
        return true;

    if (column == keyColumn)
    {
        // The last held note becomes the key: {60, 64, 67} sets 67.
        trigger->setNote (notes.getLast());
        return true;
    }

    // Writes only on change, so polling an unchanged chord each tick leaves the song untouched.
    if (trigger->getHeldNotes() != notes)
        trigger->setHeldNotes (notes);

    return allLatched;
}

//==============================================================================
void AssignSource::sortTriggersKeepCursor()
{
    const AppSettings::SongLock songLock (*settings);
    const auto* current = getCurrentTrigger();
    // The key is remembered to find the cursor's trigger again after the sort; a cursor on a
    // keyless trigger does not follow it.
    const auto rememberedNote = current != nullptr ? current->getNote() : Trigger::noNote;
    auto moved = false;

    // Fewer than two triggers need no sort; the engine lock is held only while pointers move.
    if (settings->song.getNumTriggers() >= 2)
    {
        const AppSettings::ModelLock lock (*settings);
        moved = sortTriggersByKey();
    }

    if (rememberedNote >= 0)
        if (const auto* trigger = settings->song.findTriggerByNote (rememberedNote))
            setCursorRow (trigger->getIndex());

    // The selection is cleared only when the order actually changed.
    if (moved)
        clearSelection();
}

bool AssignSource::sortTriggersByKey()
{
    // An insertion sort: stable, and it moves pointers without allocating while the audio
    // thread waits for the lock. A song holds at most 16 triggers (a read document keeps no
    // more, and the table adds none beyond), so it makes at most 120 comparisons.
    auto& song = settings->song;
    // A live reference: reads after moveTrigger see the new order.
    const auto& triggers = song.getTriggers();
    auto moved = false;

    for (int i = 1; i < triggers.size(); ++i)
    {
        const auto key = sortKey (*triggers.getUnchecked (i));
        auto target = i;

        // The strict > leaves equal keys in their order, which keeps the sort stable. Keys 64, 60,
        // none, 62 become 60, 64, none, 62 at i = 1 and 60, 62, 64, none at i = 3.
        while (target > 0 && sortKey (*triggers.getUnchecked (target - 1)) > key)
            --target;

        if (target != i)
        {
            song.moveTrigger (i, target);
            moved = true;
        }
    }

    return moved;
}

void AssignSource::ensureOneEmptyTrigger()
{
    // The new trigger is built, and the surplus ones freed, outside the engine lock.
    auto& song = settings->song;
    const AppSettings::SongLock songLock (*settings);
    const auto& triggers = song.getTriggers();
    std::unique_ptr<Trigger> fresh;

    // A new trigger is made only when the list is empty or ends with a non-empty trigger, and only
    // below maxTriggers; 16 filled triggers get none.
    if ((triggers.isEmpty() || ! triggers.getLast()->isEmpty()) && triggers.size() < maxTriggers)
        fresh = std::make_unique<Trigger> (song);

    juce::OwnedArray<Trigger> surplus;
    // Reserved so that surplus.add under the engine lock never has to grow the array.
    surplus.ensureStorageAllocated (triggers.size());

    {
        const AppSettings::ModelLock lock (*settings);

        if (fresh != nullptr)
            song.appendTrigger (std::move (fresh));

        // Trims trailing empties down to one: A, empty, empty, empty becomes A, empty. The removed
        // triggers are freed when surplus goes out of scope, after the lock is released.
        while (triggers.size() >= 2 && triggers.getLast()->isEmpty() && triggers[triggers.size() - 2]->isEmpty())
            surplus.add (song.takeTriggerAt (triggers.size() - 1));
    }

    // Keeps the cursor on an existing row: with 5 triggers, a cursor on row 7 moves to row 4.
    if (getCurrentRow() >= getNumTriggers())
        setCursorRow (getNumTriggers() - 1);

    sortTriggersKeepCursor();
    // The whole table is repainted, because rows may have been added, removed or reordered.
    table->repaint();
}
