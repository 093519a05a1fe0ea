#pragma once

#include <juce_core/juce_core.h>

class Song;

/** One row of the assign table: a key that selects a pattern and stands for a chord.

    The pattern is referred to by id, so moving patterns keeps the reference; removing the
    pattern clears it. No two triggers of a song share a key. */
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

    /** Debug builds: a change of a trigger of the live song must hold the song lock and the
        engine lock. */
    void expectLockedChange (const char* change) const noexcept;

    /** No key, no pattern and no held note of 0 or more. */
    bool isEmpty() const;
    /** The position in the song's list, -1 when it is not in it. */
    int getIndex() const;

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

    /** The pattern at the index was inserted, or removed (then a trigger selecting it selects
        none). Under the engine lock: nothing here allocates or frees. */
    void followListChange (int index, bool removed) noexcept;
    /** The patterns at the two positions swapped places. */
    void followSwap (int first, int second) noexcept;

    void setHeldNotes (const juce::Array<int>& notes);
    juce::Array<int> getHeldNotes() const;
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

    int note = noNote;
    juce::String patternId;
    /** The position of the pattern patternId names, -1 when it names none. */
    int patternIndex = -1;
    juce::Array<int> heldNotes;
    Song* song;

private:
    JUCE_DECLARE_NON_COPYABLE (Trigger)
};
