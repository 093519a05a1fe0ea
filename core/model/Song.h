#pragma once

#include "core/model/Pattern.h"
#include "core/model/Trigger.h"
#include <atomic>

class AppSettings;

/** The instance's song: its patterns, triggers and song-wide settings, and the undo history of
    pattern snapshots. The host stores it with its project as one XML document.

    The message thread changes it only while holding the engine lock (AppSettings::ModelLock);
    the operations here take no lock of their own, except the two that replace the whole
    content, reset and readFromXml, which build the new content first and swap it in under the
    lock. The chain queries and lookups the engine uses neither allocate nor lock. */
class Song
{
public:
    static constexpr int maxUndoSnapshots = 100;
    /** The assign table's rows: a song holds no more triggers. */
    static constexpr int maxTriggers = 16;

    /** One new pattern and one empty trigger. The model root makes pattern 0 of its song current;
        any other song (a copy, see SongCopy) belongs to no engine. */
    explicit Song (AppSettings& owner);

    /** One new pattern and one empty trigger, a new id; pattern 0 becomes current. The
        song-wide values and the undo history stay. */
    void reset();

    /** The model root's own song, which the audio thread plays; not a copy. */
    bool isLive() const noexcept;
    /** Debug builds: a change of the live song must hold the engine lock (see EngineLock). */
    void expectLockedChange (const char* change) const noexcept;
    void assignNewId();

    // Patterns ---------------------------------------------------------------------------------
    /** The pattern at the index; an index outside the list gives the first pattern. */
    Pattern* getPattern (int index) const noexcept;
    /** The pattern found by indexOfPatternWithId, else the first pattern. */
    Pattern* findPatternById (const juce::String& patternId) const noexcept;
    /** The position of the pattern whose id is the text, else of the first whose id equals it
        ignoring case; -1 when no pattern has it. The exact match, which ids copied from the
        pattern make, needs no case folding. */
    int indexOfPatternWithId (const juce::String& patternId) const noexcept;
    /** The index before / after the pattern found by id; -1 at either end or for an empty id. */
    int getPreviousPatternIndex (const juce::String& patternId) const noexcept;
    int getNextPatternIndex (const juce::String& patternId) const noexcept;
    /** Replaces the pattern at the index (appends at or beyond the count) and hands back the
        replaced one, so that the caller can let it go after releasing the lock. */
    std::unique_ptr<Pattern> setPattern (int index, std::unique_ptr<Pattern> pattern);
    /** Removes the pattern, clears the triggers that select it and unchains the new first
        pattern; hands back the removed pattern. */
    std::unique_ptr<Pattern> removePattern (int index);

    // Triggers ---------------------------------------------------------------------------------
    void removeTriggerAt (int index);
    Trigger* findTriggerByNote (int note) const noexcept;

    // Chains: a pattern that is not chained starts a chain, the directly following chained
    // patterns belong to it. An index outside the list is its own chain. --------------------
    void unchainFirstPattern() noexcept;
    int getChainStart (int index) const noexcept;
    int getChainEnd (int index) const noexcept;
    /** The next pattern of the chain, or its start after the last. */
    int getNextPatternInChain (int index) const noexcept;
    /** The previous pattern of the chain, or its end before the first. */
    int getPreviousPatternInChain (int index) const noexcept;
    /** The pattern at the index (when includeStart) and every chained pattern after it. */
    juce::Array<Pattern*> getChainPatterns (int index, bool includeStart) const;
    /** The steps of the chain from the index on. */
    int getChainSteps (int index) const noexcept;

    // Song-wide settings -----------------------------------------------------------------------
    /** On latches the held notes, off releases the latched notes whose keys are up. */
    void setHoldMode (bool on);
    /** Switches shared pattern settings: on takes the current pattern's values as the shared
        ones, off gives every pattern the shared values. */
    void syncGlobalPatternSettings (bool on);

    // Undo -------------------------------------------------------------------------------------
    /** Records a copy of the current pattern, at most 100; with setIndex it is where the next
        undo starts. Nothing while undoEnabled is off. */
    void pushUndoSnapshot (bool setIndex);
    /** Restores the current pattern to the state before the latest edit not yet undone; nothing
        when that snapshot belongs to another pattern. */
    void undo();
    /** Restores the state that the latest undo replaced. */
    void redo();

    // Song document ----------------------------------------------------------------------------
    /** The song document, with the live engine's current pattern index. */
    std::unique_ptr<juce::XmlElement> createXml() const;
    /** The song document with the given current pattern index: the document of a copy. */
    std::unique_ptr<juce::XmlElement> createXml (int currentPattern) const;
    /** Replaces the song by the document, which may be absent or of another kind (the song is
        then reset); values are coerced into the model's ranges. Of the "trigger" elements the
        first maxTriggers in document order are read, the others ignored. Takes the engine lock
        only to swap the new content in. */
    void readFromXml (const juce::XmlElement* element);

    // Copies ----------------------------------------------------------------------------------
    /** This song's song-wide values become those of source: id, name, tempo, speed, hold mode,
        the shared pattern settings, start quantise, offline delay and window size. */
    void copyValuesFrom (const Song& source);

    AppSettings* settings;
    bool undoEnabled = true;
    juce::String id;
    juce::String name { "User" };
    std::atomic<double> bpm { 125.0 };
    std::atomic<bool> holdMode { false };
    bool globalPatternSettings = true;
    int startPos = 2;
    float speed = 1.0f;
    int offlineDelaySteps = 25;
    bool globalMoveLeft = true;
    int globalNotePriority = 1;
    int globalNoteNotFound = 1;
    int globalShuffle = 0;
    int globalGateAdjust = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    juce::OwnedArray<Pattern> patterns;
    juce::OwnedArray<Trigger> triggers;
    juce::OwnedArray<Pattern> undoHistory;
    int undoIndex = -1;
    bool redoPending = false;

private:
    /** Patterns and triggers built away from the song, to be swapped in under the lock. */
    struct Content
    {
        juce::OwnedArray<Pattern> patterns;
        juce::OwnedArray<Trigger> triggers;
    };

    /** The song-wide values of a document. */
    struct Values
    {
        juce::String id, name;
        double bpm = 125.0;
        float speed = 1.0f;
        bool holdMode = false, globalPatternSettings = false, globalMoveLeft = true;
        int globalNotePriority = 1, globalNoteNotFound = 1, globalGateAdjust = 0, globalShuffle = 0;
        int windowWidth = 0, windowHeight = 0, offlineDelaySteps = 25, startPos = 2;
    };

    void addResetContent (Content& content);
    void swapContent (Content& content) noexcept;
    void selectFirstPattern();
    /** True when the history has a snapshot at the position and it is of the current pattern. */
    bool isSnapshotOfCurrentPattern (int position) const;
    void restoreSnapshot (int position);
    void readContent (const juce::XmlElement& element, Content& content);
    static Values readValues (const juce::XmlElement& element);
    void applyValues (Values& values) noexcept;
    void applyCurrentPattern (int index);

    JUCE_DECLARE_NON_COPYABLE (Song)
};
