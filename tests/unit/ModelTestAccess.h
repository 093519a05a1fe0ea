#pragma once

#include "core/plugin/AppSettings.h"

/** What tests write into the model that no editor writes: values outside the ranges that a
    document once carried, a pattern's own setting while the song shares it, ids of any form,
    and cells and rows set as they are, without the setters' clamping, adjustment or undo
    snapshot. Each write is checked as the model's own changes are: one to the live song holds the
    song lock and the engine lock. Reads go through the model's own getters, except a pattern's
    own settings, which the model only ever reads through its effective getters.

    raw (row).gate = 150 writes the stored gate of the row. */
struct ModelTestAccess
{
    /** Every stored value of the song, as tests/unit/SongDescription.h shows it. */
    static juce::String describeSong (AppSettings& settings, const juce::String* freshIdsOf);

    struct PatternValues
    {
        juce::String& id;
        juce::String& name;
        std::atomic<bool>& moveLeftWhenNoteReleased;
        bool& adjustNoteLengthForOffsets;
        std::atomic<int>& notePriority;
        std::atomic<int>& noteNotFound;
        std::atomic<int>& steps;
        std::atomic<int>& shuffle;
        std::atomic<int>& gateAdjust;
        bool& chainAfterPreviousPattern;
        int& lastCC;
    };

    static PatternValues of (Pattern& p)
    {
        p.expectSongAndEngineLocks ("a test's write into a pattern");
        return { p.id, p.name, p.moveLeftWhenNoteReleased, p.adjustNoteLengthForOffsets, p.notePriority,
                 p.noteNotFound, p.steps, p.shuffle, p.gateAdjust, p.chainAfterPreviousPattern, p.lastCC };
    }

    /** A pattern's own values of the settings the song may share. */
    struct OwnSettings
    {
        bool moveLeftWhenNoteReleased;
        int notePriority;
        int noteNotFound;
        int shuffle;
        int gateAdjust;
    };

    static OwnSettings ownSettingsOf (const Pattern& p)
    {
        p.expectSongOrEngineLock ("a test's read of a pattern's own settings");
        return { p.moveLeftWhenNoteReleased.load(), p.notePriority.load(), p.noteNotFound.load(), p.shuffle.load(),
                 p.gateAdjust.load() };
    }

    struct RowValues
    {
        int& vel;
        int& gate;
        int& startOffset;
        int& repeat;
        juce::Array<CcEvent>& ccEvents;
    };

    static RowValues of (PatternRow& row)
    {
        row.pattern->expectSongAndEngineLocks ("a test's write into a row");
        return { row.vel, row.gate, row.startOffset, row.repeat, row.ccEvents };
    }

    struct CellValues
    {
        int& note;
        int& trans;
        int& fixedNote;
    };

    static CellValues of (NoteColumn& cell)
    {
        cell.expectSongAndEngineLocks ("a test's write into a cell");
        return { cell.note, cell.trans, cell.fixedNote };
    }

    struct TriggerValues
    {
        int& note;
        juce::String& patternId;
        int& patternIndex;
        juce::Array<int>& heldNotes;
    };

    static TriggerValues of (Trigger& t)
    {
        t.expectSongAndEngineLocks ("a test's write into a trigger");
        return { t.note, t.patternId, t.patternIndex, t.heldNotes };
    }
};

/** The stored values of a pattern, row, cell or trigger, to write as they are. */
template <typename ModelObject>
auto raw (ModelObject& object)
{
    return ModelTestAccess::of (object);
}

inline ModelTestAccess::OwnSettings ownSettingsOf (const Pattern& pattern)
{
    return ModelTestAccess::ownSettingsOf (pattern);
}

/** A new trigger at the end of the song's list; call with the locks a change holds. */
inline Trigger& appendTrigger (Song& song)
{
    song.appendTrigger (std::make_unique<Trigger> (song));
    return *song.getTriggers().getLast();
}

/** Empties the song's trigger list, which no command leaves empty; call with the locks a change
    holds. */
inline void removeAllTriggers (Song& song)
{
    while (song.getNumTriggers() > 0)
        song.removeTriggerAt (0);
}
