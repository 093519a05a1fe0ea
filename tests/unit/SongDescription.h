#pragma once

#include "ModelTestAccess.h"

/** Every value of the model root's song that a song document holds or that reading one decides,
    one line a pattern, row and trigger, for comparing two songs and showing where they differ:
    the song-wide values, each pattern's settings and all 16 rows (every cell, the controller
    values in order), each trigger with the position of its pattern, the current pattern index
    and the version read. Ids are shown as they are, except that with freshIdsOf set an id the
    text does not hold shows as "new": reading gives patterns without an id of their own a random
    one, which two reads of one text cannot share. */
inline juce::String describeSong (AppSettings& settings, const juce::String* freshIdsOf = nullptr)
{
    return ModelTestAccess::describeSong (settings, freshIdsOf);
}

inline juce::String ModelTestAccess::describeSong (AppSettings& settings, const juce::String* freshIdsOf)
{
    const AppSettings::SongLock lock (settings);
    const auto& song = settings.song;
    song.expectSongOrEngineLock ("a test's description of the song");
    juce::String text;

    const auto id = [freshIdsOf] (const juce::String& value)
    {
        return freshIdsOf != nullptr && value.isNotEmpty() && ! freshIdsOf->contains (value) ? juce::String ("new")
                                                                                             : "[" + value + "]";
    };

    text << "song " << id (song.id) << " [" << song.name << "] bpm " << song.bpm.load() << " speed " << song.speed
         << " hold " << (int) song.holdMode.load() << " shared " << (int) song.globalPatternSettings
         << " " << (int) song.globalMoveLeft.load() << " " << song.globalNotePriority.load()
         << " " << song.globalNoteNotFound.load() << " " << song.globalGateAdjust.load()
         << " " << song.globalShuffle.load() << " window " << song.windowWidth << "x" << song.windowHeight
         << " delay " << song.offlineDelaySteps << " start " << song.startPos
         << " current " << settings.engine.getCurrentPatternIndex()
         << " version [" << settings.loadedSongVersion << "]\n";

    for (const auto* pattern : song.patterns)
    {
        text << "pattern " << id (pattern->id) << " [" << pattern->name << "] steps " << pattern->steps.load()
             << " left " << (int) pattern->moveLeftWhenNoteReleased.load() << " found " << pattern->noteNotFound.load()
             << " priority " << pattern->notePriority.load() << " shuffle " << pattern->shuffle.load()
             << " gateAdjust " << pattern->gateAdjust.load() << " adjust " << (int) pattern->adjustNoteLengthForOffsets
             << " chained " << (int) pattern->chainAfterPreviousPattern << " lastCC " << pattern->lastCC
             << " rows " << pattern->rows.size() << "\n";

        for (const auto* row : pattern->rows)
        {
            text << "  row vel " << row->vel << " gate " << row->gate << " offset " << row->startOffset
                 << " repeat " << row->repeat << " cells";

            for (const auto& column : row->columns)
                text << " " << column.note << "/" << column.trans << "/" << column.fixedNote;

            text << " cc";

            for (const auto& event : row->ccEvents)
                text << " " << event.cc << "=" << event.value;

            text << "\n";
        }
    }

    for (const auto* trigger : song.triggers)
    {
        text << "trigger " << trigger->note << " pattern " << id (trigger->patternId) << " at " << trigger->patternIndex
             << " chord";

        for (const auto note : trigger->heldNotes)
            text << " " << note;

        text << "\n";
    }

    return text;
}
