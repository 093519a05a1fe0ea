#pragma once

#include <juce_core/juce_core.h>

class Pattern;
class Song;

/** One row of the assign table: a key that selects a pattern and stands for a chord.

    The pattern is referred to by id, so moving patterns keeps the reference; removing the
    pattern clears it. No two triggers of a song share a key.

    Its values are reached only through the functions below, which debug builds check against
    the thread rule (see CheckedLock) for a trigger in the live song's list: a read holds the song
    lock or the engine lock, a change both. */
class Trigger
{
public:
    static constexpr int noNote = -1;
    /** A chord holds each MIDI note at most once, as the engine's held-note list does. */
    static constexpr int maxHeldNotes = 128;

    explicit Trigger (Song& owner) : song (&owner)
    {
        heldNotes.ensureStorageAllocated (maxHeldNotes);
    }

    /** This trigger's values become those of source, which may belong to another song; the room
        this trigger has for chord notes is reused. */
    void copyValuesFrom (const Trigger& source);

    /** Debug builds: a read of a trigger of the live song holds the song lock or the engine
        lock. */
    void expectSongOrEngineLock (const char* reader) const noexcept;
    /** Debug builds: a change of a trigger of the live song holds the song lock and the engine
        lock. */
    void expectSongAndEngineLocks (const char* change) const noexcept;

    /** No key, no pattern and no held note of 0 or more. */
    bool isEmpty() const;
    /** The position in the song's list, -1 when it is not in it. */
    int getIndex() const;

    /** The key, -1 for none. */
    int getNote() const noexcept;
    /** -1 clears the key; a key outside 0..127, or one that a trigger of the song (this one
        included) already has, is refused. */
    bool setNote (int n);

    /** Selects the pattern at the index; false for an index outside the song's list. */
    bool setPatternByIndex (int index);
    void clearPattern();
    juce::String getPatternId() const;
    bool hasPattern() const;
    /** -1 without a pattern; an id that no pattern has gives 0, the first pattern. Looks nothing
        up: the song's list changes keep the position (see followListChange). */
    int getPatternIndex() const noexcept;

    /** While a new list of patterns is read: the trigger selects the pattern at the index of that
        list, and takes its id. */
    void selectPatternOfList (int index, const Pattern& pattern);
    /** The pattern at the index was inserted, or removed (then a trigger selecting it selects
        none). Under the engine lock: nothing here allocates or frees. */
    void followListChange (int index, bool removed) noexcept;
    /** The patterns at the two positions swapped places. */
    void followSwap (int first, int second) noexcept;
    /** In a copy of count patterns from the position first on, the position follows; a pattern
        outside them selects none of the copy's, and so plays its first one, as an id no pattern
        has does. */
    void followCopyOfPatterns (int first, int count) noexcept;

    void setHeldNotes (const juce::Array<int>& notes);
    /** The chord, to read while the lock that was held for this call is still held; a caller
        that keeps it copies it. */
    const juce::Array<int>& getHeldNotes() const noexcept;
    bool hasHeldNotes() const;
    void clearHeldNotes();
    /** False when there is no held note, or when one would leave 0..127. Entries below 0 mark
        no note and neither count nor move. */
    bool canTransposeHeldNotes (int delta) const;
    /** Moves the whole chord, or nothing when any note would leave 0..127. */
    void transposeHeldNotes (int delta);

    // Song document ----------------------------------------------------------------------------
    /** The "trigger" element, as the framework reads the text the song document gives it, or
        none for an empty trigger. */
    std::unique_ptr<juce::XmlElement> createXml() const;
    /** Fills the trigger from a "trigger" element, coercing the notes into 0..127. The chord
        keeps the first maxHeldNotes distinct notes in document order; a note already in it is
        dropped. The element is of either kind Pattern::readFromXml takes. */
    template <typename Element>
    void readFromXml (const Element& element);

    /** The owner, for the trigger's whole life. */
    Song* song;

private:
    // Tests set states that no editor makes (see tests/unit/ModelTestAccess.h).
    friend struct ModelTestAccess;
    // The song document's writer reads the values as they are stored, in one pass whose thread
    // its caller checks (see Song::writeDocument).
    template <typename Sink> friend class DocumentWriter;

    bool isInLiveSong() const noexcept;

    int note = noNote;
    juce::String patternId;
    /** The position of the pattern patternId names, -1 when it names none. */
    int patternIndex = -1;
    juce::Array<int> heldNotes;

    JUCE_DECLARE_NON_COPYABLE (Trigger)
};
