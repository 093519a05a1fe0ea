#pragma once

#include "core/model/Pattern.h"
#include "core/model/Trigger.h"
#include <atomic>

class AppSettings;

/** The instance's song: its patterns, triggers and song-wide settings, and the undo history of
    pattern snapshots. The host stores it with its project as one XML document.

    Its patterns and triggers are reached only through the functions below, which debug builds
    check against the thread rule (see CheckedLock): a read of the live song holds the song lock,
    or the engine lock (the audio thread, a host's parameter call); a change holds both. The
    operations that replace what the audio thread walks build it first under the song lock and
    take the engine lock only to swap it in: reset and readFromXml (the whole content),
    applyChange (the pattern list), undo and redo (the current pattern). The chain queries and
    lookups the engine uses neither allocate nor lock. */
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
    /** Debug builds: a read of the live song holds the song lock or the engine lock. */
    void expectSongOrEngineLock (const char* reader) const noexcept;
    /** Debug builds: a change of the live song holds the song lock and the engine lock. */
    void expectSongAndEngineLocks (const char* change) const noexcept;
    void assignNewId();

    // Patterns: read under the song lock or the engine lock ------------------------------------
    int getNumPatterns() const noexcept;
    /** The list, to walk while the lock that was held for this call is still held. */
    const juce::OwnedArray<Pattern>& getPatterns() const noexcept;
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
    /** The position in the list of the pattern whose id is the text, as indexOfPatternWithId
        finds it; -1 when none has it. */
    static int findPatternWithId (const juce::OwnedArray<Pattern>& list, const juce::String& patternId) noexcept;
    /** Replaces the pattern at the index (appends at or beyond the count) and hands back the
        replaced one, so that the caller can let it go after releasing the lock. The new pattern
        takes the replaced one's place for the triggers too: callers keep its id. */
    std::unique_ptr<Pattern> setPattern (int index, std::unique_ptr<Pattern> pattern);

    // Insertions and removals: the new list is made under the song lock alone, so that the
    // engine lock is held for a swap, never for a pass over the list or an allocation. --------
    /** The pattern list as an insertion or a removal will leave it. It borrows the song's
        patterns; an insertion that is never applied deletes its pattern. Let it go after the
        engine lock is released: it then frees the old list's storage. */
    class ListChange
    {
    public:
        ListChange (ListChange&&) noexcept = default;
        ~ListChange();

    private:
        friend class Song;
        ListChange (int changedIndex, bool removal) noexcept : index (changedIndex), removes (removal) {}

        juce::OwnedArray<Pattern> patterns;
        std::unique_ptr<Pattern> inserted;
        int index;
        bool removes;

        JUCE_DECLARE_NON_COPYABLE (ListChange)
    };

    /** The list with the pattern inserted at the index, or appended beyond the end. Call with the
        song lock held. */
    ListChange prepareInsertion (int index, std::unique_ptr<Pattern> pattern) const;
    /** The list without the pattern at the index; an index outside the list changes nothing.
        Call with the song lock held. */
    ListChange prepareRemoval (int index) const;
    /** Puts the prepared list in place: the triggers keep selecting their patterns, those of a
        removed pattern select none, and the new first pattern is unchained. Hands back the
        removed pattern, to be let go of after the lock is released. */
    std::unique_ptr<Pattern> applyChange (ListChange& change);
    /** Swaps two patterns of the list, which the triggers follow; the first is unchained. */
    void swapPatterns (int first, int second);

    // Triggers: read under the song lock or the engine lock, changed under both ---------------
    int getNumTriggers() const noexcept;
    /** The trigger at the index, nullptr outside the list. */
    Trigger* getTrigger (int index) const noexcept;
    /** The list, to walk while the lock that was held for this call is still held. */
    const juce::OwnedArray<Trigger>& getTriggers() const noexcept;
    Trigger* findTriggerByNote (int note) const noexcept;
    /** Appends the trigger, which must belong to this song. */
    void appendTrigger (std::unique_ptr<Trigger> trigger);
    /** Removes the trigger at the index and hands it back, to be let go of after the lock is
        released; nullptr outside the list. */
    std::unique_ptr<Trigger> takeTriggerAt (int index);
    void removeTriggerAt (int index);
    /** Moves the trigger at from to the position to, as juce::OwnedArray::move does. */
    void moveTrigger (int from, int to) noexcept;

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
        ones, off gives every pattern the shared values. Call with the song lock held; it takes
        the engine lock for the switch only. */
    void syncGlobalPatternSettings (bool on);
    /** A pattern's setter writes a shared value, while the song shares them. */
    template <typename Value>
    void writeShared (std::atomic<Value>& value, Value newValue) noexcept
    {
        if (globalPatternSettings)
        {
            value = newValue;
            ++sharedValueWrites;
        }
    }

    // Undo: the history is the song lock's alone; the audio thread never reads it. -----------
    /** Makes the room that the next snapshot, of the pattern, is copied into, so that a snapshot
        recorded while the engine lock is held (a cell's setter records one) allocates and frees
        nothing. Call with the song lock held, before the engine lock. */
    void prepareUndoSnapshot (const Pattern& pattern);
    /** Records a copy of the pattern about to be edited, at most 100; with setIndex it is where
        the next undo starts. Nothing while undoEnabled is off or for a pattern of a copy. Call
        with the song lock held. */
    void pushUndoSnapshot (const Pattern& pattern, bool setIndex);
    /** Restores the current pattern to the state before the latest edit not yet undone; nothing
        when that snapshot belongs to another pattern. The state it replaces is recorded right
        after the snapshot restored, where redo finds it, unless it is there already, so an undone
        state can always be redone. Call with the song lock held: the copies are made under it,
        and the engine lock is taken to swap the restored one in. */
    void undo();
    /** Restores the state that the latest undo replaced, as undo does. */
    void redo();

    // Song document ----------------------------------------------------------------------------
    /** The song document as the plug-in state holds it, with the live engine's current pattern
        index: its UTF-8 text, declaration and CR LF line ends included, replacing what the block
        held. Written straight from the song. For the live song the caller holds the song lock,
        which keeps the song's writers out and which the audio thread never takes, so the audio
        thread never waits for a save. The block is given the text's exact size before the text
        is written into it, which is all the memory a save takes. */
    void writeDocument (juce::MemoryBlock& destination) const;
    /** The song document as the framework reads its text. */
    std::unique_ptr<juce::XmlElement> createXml() const;
    /** Replaces the song by the document, which may be absent or of another kind (the song is
        then reset); values are coerced into the model's ranges. Of the "trigger" elements the
        first maxTriggers in document order are read, the others ignored. Reads the document
        under the song lock and takes the engine lock only to swap the new content in. */
    void readFromXml (const juce::XmlElement* element);
    /** Replaces the song by the document in the text (UTF-8 bytes, as a host hands back the
        plug-in state), as readFromXml does with what XmlInput::parse makes of the text. A text
        in the plain form that writeDocument gives it is read straight from its bytes
        (XmlInput::PlainReader); any other goes through XmlInput::parse and its checks. */
    void readFromXmlText (const void* data, size_t size);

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
    // Written by host parameters as the patterns' settings are (see Pattern).
    std::atomic<bool> globalMoveLeft { true };
    std::atomic<int> globalNotePriority { 1 };
    std::atomic<int> globalNoteNotFound { 1 };
    std::atomic<int> globalShuffle { 0 };
    std::atomic<int> globalGateAdjust { 0 };
    int windowWidth = 0;
    int windowHeight = 0;
    /** Counts the writes of the shared values, so that a pass that gives every pattern the
        shared values away from the engine lock can tell that it met one. */
    std::atomic<juce::uint32> sharedValueWrites { 0 };
    juce::OwnedArray<Pattern> undoHistory;
    int undoIndex = -1;
    bool redoPending = false;

private:
    // Tests compare every stored value of two songs (see tests/unit/SongDescription.h).
    friend struct ModelTestAccess;
    // The song document's writer reads the values as they are stored, in one pass whose thread
    // its caller checks (see Song::writeDocument).
    template <typename Sink> friend class DocumentWriter;
    // A copy fills its own lists, which no other thread sees.
    friend class SongCopy;
    // A trigger's checks ask whether it is in the live song's list, which they do only where the
    // caller holds no lock (see Trigger::expectSongOrEngineLock).
    friend class Trigger;

    juce::OwnedArray<Pattern> patterns;
    juce::OwnedArray<Trigger> triggers;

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

    /** What a document holds for the song, read before anything of the song changes. */
    struct Document
    {
        Content content;
        Values values;
        juce::String version;
        int currentPattern = 0;
        /** The document element is a song's: otherwise the song is reset. */
        bool isSong = false;
    };

    void addResetContent (Content& content);
    /** Debug builds: marks the patterns about to enter the live song's list, or to leave it, so
        that their checks apply to them there and not elsewhere. The patterns of a whole new
        content are marked before the engine lock is taken; a replaced content is destroyed
        unmarked, since nothing reads it again. */
    void markListed (const juce::OwnedArray<Pattern>& list, bool listed) const noexcept;
    void markListed (Pattern* pattern, bool listed) const noexcept;
    void swapContent (Content& content) noexcept;
    void selectFirstPattern();
    /** True when the history has a snapshot at the position and it is of the pattern. */
    bool isSnapshotOf (const Pattern& pattern, int position) const;
    /** True when the snapshot at the position holds what the snapshot given holds. */
    bool holdsState (int position, const Pattern& snapshot) const;
    /** Puts the snapshot right after the position, letting go of the oldest of a full history
        first; returns where the snapshot at the position is then (-1 when it was the oldest). */
    int insertUndoSnapshot (int position, std::unique_ptr<Pattern> snapshot);
    /** A copy of the snapshot to put in the place of the current pattern. */
    std::unique_ptr<Pattern> copyForRestore (const Pattern& current, int position) const;
    /** Puts the restored copy in the place of the current pattern. */
    void putInPlace (Pattern& current, std::unique_ptr<Pattern> restored);
    /** Debug builds: the undo history of the live song is the song lock's. */
    void expectSongLock (const char* what) const noexcept;

    /** The room prepareUndoSnapshot made, or the oldest snapshot let go of, for the next one. */
    std::unique_ptr<Pattern> undoRoom;
    // The reading code takes a juce::XmlElement or an XmlInput::PlainReader::Element (see
    // SongDocument.cpp, where alone these are used).
    template <typename Element>
    void readDocument (const Element& root, Document& document);
    template <typename Element>
    void readContent (const Element& element, Content& content);
    template <typename Element>
    static Values readValues (const Element& element);
    /** Puts what was read in place, the song lock held; takes the engine lock for the swap. */
    void applyDocument (Document& document);
    void applyValues (Values& values) noexcept;
    void applyCurrentPattern (int index);

    JUCE_DECLARE_NON_COPYABLE (Song)
};
