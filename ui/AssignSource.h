#pragma once

#include "core/model/Song.h"
#include "ui/BaseTableSource.h"
#include <array>
#include <vector>

/** The model of the assign table: one row for each trigger of the song, at most 16, with the
    columns "#", "Key" (2), "Held Keys" (3) and "Pattern" (4). It keeps the song's trigger list
    sorted by key with exactly one empty trigger at its end while there is room, and captures a
    trigger's key or chord from the notes held on the MIDI input.

    The capture sets AppSettings::midiCaptureActive, which stops the arpeggiator and lets the
    engine keep filling its held-note list; a timer reads that list every 30 ms. The engine
    clears the flag when a key is let go of at the input, and the next timer tick ends the
    capture. A running capture also ends on every cursor move, when the table loses the
    keyboard focus, and when this model goes.

    The triggers are read under the song lock and changed under the song lock and the engine lock
    (AppSettings::SongEdit), which the audio thread takes to look triggers up by key; a host
    restores states on a thread of its own, replacing the whole list. So nothing here trusts a
    count or a trigger beyond the hold of the lock it was read under: a paint copies what it shows
    of every row under one take of the song lock, as the pattern grid's does, and draws from the
    copy. The cursor row may lie beyond the triggers after the song was replaced: every use of the
    cursor's trigger checks that it exists.

    Runs on the message thread; the song it shows may change on the host's. */
class AssignSource : public BaseTableSource,
                     public juce::Timer
{
public:
    /** The table's rows, and the most triggers it keeps an empty one for. */
    static constexpr int maxTriggers = Song::maxTriggers;
    static constexpr int captureIntervalMs = 30;

    static constexpr int keyColumn = 2;
    static constexpr int heldKeysColumn = 3;
    static constexpr int patternColumn = 4;

    /** The table need not exist yet; settings must outlive this model. */
    AssignSource (AppSettings* settings, BaseTable* table);
    /** Ends a capture this model started; touches no table, which is gone by then. */
    ~AssignSource() override;

    // juce::TableListBoxModel and the table hooks --------------------------------------------
    int getNumRows() override;
    /** 0 for a row without a trigger, 2 for the cursor row, 1 for rows 0, 4, 8 and 12. */
    int getRowState (int row, bool honourHighlight) override;
    /** The row holds no trigger; takes the song lock unless a paint's copy answers. */
    bool isRowDisabled (int row) override;
    /** Ends a running capture. */
    void currentCellChanged() override;
    void beginPaint() override;
    void endPaint() override;
    void paintCellContent (juce::Graphics& g, int row, int column, int width, int height,
                           juce::Colour textColour, bool inSelection) override;
    /** Shows the "Assign Edit" menu of the page that holds the table, at the mouse. */
    void showPopupMenu() override;
    bool areRowNumbersFromZero() override;
    int getColumnTextWidthInChars (int column) override;

    /** One step of a running capture; see the class comment. */
    void timerCallback() override;

    // Triggers ----------------------------------------------------------------------------------
    /** The trigger in the cursor row, or nullptr when that row lies beyond the triggers. Call
        with the song lock held, and keep it no longer: a restore or a demo load replaces the
        triggers once the lock is let go of. */
    Trigger* getCurrentTrigger();
    /** The number of triggers the table shows, at most 16. Call with the song lock held: the
        count says nothing of the list once the lock is let go of. */
    int getNumTriggers();

    /** Starts or ends a capture; a capture starts only while the cursor row holds a trigger. */
    void setMidiCapture (bool on);
    /** Starts or ends a capture while the cursor is in the Key or Held Keys column. */
    void toggleMidiCaptureInKeyColumns();
    /** Sorts the triggers by key, those without a key last, equal keys in their previous order;
        the cursor follows its trigger's key. A sort that moved any trigger clears the
        selection, whose rows no longer hold what was selected. */
    void sortTriggersKeepCursor();
    /** Appends an empty trigger when the last one is not empty and there is room, keeps only
        the first of the empty triggers at the end, brings the cursor back onto a trigger, sorts
        and repaints. */
    void ensureOneEmptyTrigger();

    /** A capture started here is running. */
    bool capturing = false;

private:
    /** What a paint shows of one trigger: plain values, copied under the song lock. */
    struct ShownTrigger
    {
        int note = Trigger::noNote;
        /** Room for every note is made once, so the copy allocates nothing. */
        juce::Array<int> heldNotes;
        bool hasHeldNotes = false;
        bool hasPattern = false;
        int patternIndex = 0;
        bool chained = false;
        juce::String patternName;
    };

    /** What a paint shows of the trigger list. */
    struct PaintValues
    {
        int numTriggers = 0;
        std::array<ShownTrigger, maxTriggers> triggers;
    };

    /** Copies every row's trigger under one take of the song lock. */
    void copyPaintValues();
    /** The copy of the paint under way; a cell painted outside one copies afresh. */
    const PaintValues& getPaintValues();
    juce::String getCellText (const ShownTrigger& trigger, int column) const;

    PaintValues shown;
    bool painting = false;

    /** The capture's copy of the engine's held notes, sized for every entry once, so that
        reading it under the engine lock allocates nothing. */
    std::vector<int> heldNoteScratch;

    /** Clears the flag, stops the timer and repaints the cursor row. */
    void stopCapture();
    void repaintCursorRow();
    /** Takes the held notes into the cursor trigger's key or chord; true when the capture
        should end. */
    bool takeCapturedNotes (int column, const juce::Array<int>& notes, bool allLatched);
    /** Stable: triggers of equal key keep their order. True when any trigger moved. */
    bool sortTriggersByKey();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssignSource)
};
