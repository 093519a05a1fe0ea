#pragma once

#include "core/model/PatternRow.h"
#include <atomic>
#include <bitset>

class Song;

/** One pattern: its settings and exactly 16 rows, of which the first `steps` play.

    Five settings (move-left, note priority, not-found mode, shuffle, gate adjust) may be shared
    by the whole song: the effective getters return the song's value while it shares them, and
    the setters write both. The getters the engine uses neither allocate nor lock.

    Its values and rows are reached only through the functions below, which debug builds check
    against the thread rule (see CheckedLock) for a pattern in the live song's list: a read holds
    the song lock or the engine lock, a change both, a change of a setting that host parameters
    write the engine lock. A pattern outside the list (a copy, one being built, an undo snapshot)
    goes unchecked. */
class Pattern
{
public:
    static constexpr int numRows = 16;

    /** Empty id and name, defaults and no rows: call reset to make it usable. */
    explicit Pattern (Song& owner);
    /** A copy for the same song with the source's id, name, effective settings and deep copies
        of its rows; never chained. Copying writes nothing into the song, so a copy can be
        built without the engine lock, and raises no change flags: an undo snapshot changes
        nothing the editor shows, and whoever puts a copy into the song tells the editor. */
    Pattern (const Pattern& source);
    Pattern& operator= (const Pattern&) = delete;
    ~Pattern();

    /** This pattern's values become those of source, which may belong to another song: its id,
        name, own settings (not the effective ones), chain flag, CC lane and rows. Rows and room
        for controller values that this pattern already has are reused, so copying into a
        pattern of the same shape allocates nothing. Raises no change flags. */
    void copyValuesFrom (const Pattern& source);
    /** This pattern's values become what the copying constructor makes of source: its effective
        settings, never chained. The rooms it has are reused, as copyValuesFrom reuses them. */
    void copyEffectiveValuesFrom (const Pattern& source);

    /** Fresh id, name "New Pattern" and default settings; with rows, 16 new rows. The chain
        flag and the CC lane stay. */
    void reset (bool withRows);
    void assignNewId();
    void deleteAllRows();
    /** Takes the new name and hands back the old one, for the caller to let go of after
        releasing the lock. */
    juce::String rename (juce::String newName);
    /** The id, which triggers select the pattern by: a pattern put in the place of another keeps
        the other's. */
    void setId (const juce::String& newId);
    /** Makes this pattern, outside every song's list, as large as source: as many rows, with room
        for as many controller values each, so that copying source into it allocates nothing. Lets
        go of its texts. */
    void makeRoomFor (const Pattern& source);

    /** The position in the song's list, -1 when the pattern is not in it. */
    int getIndex() const;
    /** Debug builds: a read of a pattern of the live song, its rows or cells, holds the song lock
        or the engine lock; a pattern that is not in the live song's list goes unchecked. */
    void expectSongOrEngineLock (const char* reader) const noexcept;
    /** Debug builds: a change of a pattern of the live song, its rows or cells, holds the song
        lock and the engine lock; a pattern that is not in the live song's list (a copy, a new
        one) goes unchecked. */
    void expectSongAndEngineLocks (const char* change) const noexcept;
    /** Debug builds: a change of a setting that host parameters write holds the engine lock (the
        setting is atomic, see CheckedLock). */
    void expectEngineLock (const char* change) const noexcept;

    // Values -----------------------------------------------------------------------------------
    const juce::String& getId() const noexcept;
    const juce::String& getName() const noexcept;
    /** The steps played, 1 to 16 as the model keeps them. */
    int getSteps() const noexcept;
    bool isChainedAfterPrevious() const noexcept;
    /** The controller the CC lane shows and edits. */
    int getLastCc() const noexcept;
    void setLastCc (int cc);
    /** Gates of 100 % or less end at the step's end despite a start offset. */
    bool getAdjustNoteLengthForOffsets() const noexcept;
    void setAdjustNoteLengthForOffsets (bool on);

    // Rows ------------------------------------------------------------------------------------
    int getNumRows() const noexcept;
    /** The row at the index, nullptr outside the rows. */
    PatternRow* getRow (int index) const noexcept;
    /** The rows, to walk while the lock that was held for this call is still held. */
    const juce::OwnedArray<PatternRow>& getRows() const noexcept;
    /** Inserts the row, which must belong to this pattern, at the index and hands back the last
        row, which falls off the end, to be let go of after the lock is released. */
    std::unique_ptr<PatternRow> insertRow (int index, std::unique_ptr<PatternRow> row);
    /** Removes the row at the index, appends the new one and hands back the removed row. */
    std::unique_ptr<PatternRow> removeRow (int index, std::unique_ptr<PatternRow> appended);
    /** Moves the row at from to the position to, as juce::OwnedArray::move does. */
    void moveRow (int from, int to) noexcept;
    /** "0: Name", "2^: Name" for a chained third pattern (numbers from 1: "3^: Name"). */
    juce::String getDisplayName() const;
    /** The display name of a pattern at index with the name and chain mark given. */
    static juce::String makeDisplayName (int index, bool numbersFromZero, bool chained, const juce::String& name);

    /** The distinct controller numbers that any of the 16 rows holds a value for, ascending. */
    juce::Array<int> getUsedCcNumbers() const;
    /** The same as a set, for the audio thread, which must not allocate. */
    std::bitset<128> getUsedCcMask() const noexcept;

    /** (100 - effective gate adjust) x 0.01. */
    double getGateFactor() const noexcept;
    /** Steps including the notes that ring past the last step. */
    int getLengthWithTails() const noexcept;
    int getTailLength() const noexcept;

    // The effective settings: the song's shared values while the song shares pattern settings.
    bool getMoveLeftWhenNoteReleased() const noexcept;
    int getNotePriority() const noexcept;
    int getNoteNotFound() const noexcept;
    int getShuffle() const noexcept;
    int getGateAdjust() const noexcept;

    // Setters: the pattern's own value and, while shared, the song's. No range checks: the
    // callers (host parameters, menus) hold the ranges.
    void setMoveLeftWhenNoteReleased (bool on);
    /** Priority 3 (order pressed) also turns move-left on. */
    void setNotePriority (int priority);
    void setNoteNotFound (int mode);
    void setGateAdjust (int percent);
    /** A change of the pattern's own value raises the gate and offset column flags. */
    void setShuffle (int newShuffle);
    /** Pattern only, never shared; a change raises gridChanged. */
    void setSteps (int newSteps);
    /** Pattern only; the song's first pattern is never chained, so it stays unchained. */
    void setChainAfterPrevious (bool chained);
    /** The song's shared note priority, not-found mode, gate adjust and shuffle become the
        pattern's own, as the setters would make them. Written under the song lock alone while
        the song still shares them, so that no engine step reads these (see
        Song::syncGlobalPatternSettings). */
    void takeSharedSettings();

    // Song document ----------------------------------------------------------------------------
    /** The "pattern" element with the pattern's own values and its non-default rows, as the
        framework reads the text the song document gives it. */
    std::unique_ptr<juce::XmlElement> createXml() const;
    /** Resets the pattern with new rows and fills it from a "pattern" element, coercing every
        value into the pattern's ranges. The element is a juce::XmlElement or an
        XmlInput::PlainReader::Element (see SongDocument.cpp, where alone this is used). */
    template <typename Element>
    void readFromXml (const Element& element);

    /** The owner, for the pattern's whole life. */
    Song* song;

private:
    // Tests set states that no editor makes (see tests/unit/ModelTestAccess.h).
    friend struct ModelTestAccess;
    // The song document's writer reads the values as they are stored, in one pass whose thread
    // its caller checks (see Song::writeDocument).
    template <typename Sink> friend class DocumentWriter;
    // The song marks the patterns it puts into its list and takes out of it (see listedInLiveSong).
    friend class Song;

    bool isInLiveSong() const noexcept;
    /** Debug builds: a pass over a pattern of the live song that needs no engine lock holds the
        song lock. */
    void expectSongLock (const char* what) const noexcept;

    juce::String id;
    juce::String name;
    // The settings that host parameters write, on whatever thread the host sends them (the audio
    // thread among them), under the engine lock alone; readers holding the song lock read them.
    std::atomic<bool> moveLeftWhenNoteReleased { false };
    bool adjustNoteLengthForOffsets = true;
    std::atomic<int> notePriority { 1 };
    std::atomic<int> noteNotFound { 1 };
    std::atomic<int> steps { 16 };
    std::atomic<int> shuffle { 0 };
    std::atomic<int> gateAdjust { 0 };
    bool chainAfterPreviousPattern = false;
    int lastCC = 0;
    juce::OwnedArray<PatternRow> rows;
    /** Debug builds: the pattern is in the live song's list, so its checks apply. A check that
        finds no lock held asks this, which a pattern being built answers at once, whatever the
        size of the song. */
    std::atomic<bool> listedInLiveSong { false };

    JUCE_LEAK_DETECTOR (Pattern)
};
