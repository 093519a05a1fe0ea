#pragma once

#include "core/engine/ArpHeldNote.h"
#include "core/engine/PlayedRecord.h"
#include "core/util/CheckedLock.h"
#include "core/model/PatternRow.h"
#include "core/engine/ScheduledMessages.h"
#include "core/engine/StepProcessor.h"
#include "core/engine/UiSync.h"
#include <array>
#include <atomic>
#include <limits>

class AppSettings;
class Pattern;
class Song;

/** The arpeggiator: the step clock plus the held-note list, pattern playback and the per-block
    entry that the processor calls with each audio block.

    The live engine lives inside AppSettings, plays its song and runs on the audio thread. A MIDI
    export builds an offline one of its own that plays a copy of the song (SongCopy) and drives it
    on the message thread: it reads nothing of the live song, so it needs no lock. Every list here
    is reserved when the engine is built, so the audio thread does not allocate in steady state.
*/
class ArpEngine : public StepProcessor
{
public:
    /** The live engine, playing the model root's song. */
    explicit ArpEngine (AppSettings& owner);
    /** An offline engine, playing a song of its own that outlives it. */
    ArpEngine (AppSettings& owner, Song& songToPlay);
    ~ArpEngine() override;

    // Block entry --------------------------------------------------------------------------------
    /** Runs one block: takes the input it consumes out of events and appends what it plays,
        each message with its sample position inside the block. */
    void processBlock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& hostPosition,
                       int sampleRate, int blockLength, EventList& events);
    void processPendingMessages (EventList& events);
    void stopSoundingNotes (EventList& events);
    int removeConsumedInputMessages (EventList& events);

    /** The run decision of the latest block. */
    bool isArpRunning() const noexcept     { return arpRunning.load(); }

    // Current pattern, chains and triggers -----------------------------------------------------
    // Chain look-ups and moves start from the current pattern's real position in the list, so a
    // stored index beyond the list behaves as the first pattern it stands for.
    /** The song's pattern at the current index, or the first pattern when the index lies outside. */
    Pattern* getCurrentPattern() const;
    /** The position of the current pattern in the song's list, -1 when it is not there. */
    int getCurrentPatternIndex() const;
    /** A negative index or the current one does nothing; with notify the live engine raises the
        change flags. The host parameters follow the live engine once the engine lock is
        released; an offline engine's pattern reaches neither the editor nor the host. */
    void setCurrentPatternIndex (int index, bool notify);
    /** Plain: the pattern before; chain-aware: the one before inside the chain, cycling. -1
        when there is no such pattern. A chain-aware search walks the chain: a reader of the
        song, away from the engine lock. */
    int findPreviousPattern (bool chainAware) const;
    /** Plain: the pattern after, the first after the last; chain-aware: the next one inside the
        chain, cycling. -1 when that is the current pattern. */
    int findNextPattern (bool chainAware) const;
    /** Selects what findPreviousPattern finds; false when it finds none. */
    bool selectPreviousPattern (bool chainAware);
    /** Selects what findNextPattern finds; false when it finds none. */
    bool selectNextPattern (bool chainAware);
    /** Selects the pattern at the index; false, changing nothing, for a negative one. */
    bool selectPattern (int index);
    /** Swap the current pattern with its neighbour; it stays current, and the song's first
        pattern is never left chained. Nothing at either end of the list. */
    void moveCurrentPatternUp();
    void moveCurrentPatternDown();
    void advanceToNextPatternInChain();
    void selectChainStart();
    /** The first pressed trigger key of the step that names a pattern selects that pattern. */
    void applyPatternTriggers (int step);
    /** Whether a trigger key other than the note itself is still down with the note in its chord. */
    bool isNoteHeldByTrigger (int note) const;
    Song& getSong() const;

    // Note generation --------------------------------------------------------------------------
    /** One tick of the current pattern at localStep: the due note-offs, then the due repeats,
        then, when the row starts now, its controller values and its notes. Every message goes
        into events at sampleOffset and into recordedMessages. */
    void generateNotes (int localStep, int step, int hundredth, bool rowStartsNow,
                        int sampleOffset, EventList& events);
    /** Removes every scheduled message with one of the ids; returns how many. */
    int removeScheduledById (const std::vector<juce::Uuid>& ids);

    // Held notes ------------------------------------------------------------------------------
    /** The editor shows, latches and lights only the first entries; latched entries lie among them. */
    static constexpr int numHeldNoteSlots = 8;
    /** The highest index that a note may be put into directly. */
    static constexpr int maxHeldNoteSlot = 127;
    /** Reserved entries: every MIDI note plus as many empty entries. */
    static constexpr size_t heldNoteCapacity = 256;

    /** A pressed note: into the entry at slot (latched there among the first slots), or, with
        slot -1, into its place in the priority order. Notes outside -1..127 and slots above
        maxHeldNoteSlot are refused. */
    void holdNote (int note, int slot);
    /** Sorted insertion of a note; -1 adds nothing and only re-sorts. */
    void addHeldNote (int note);
    /** Puts the snapshot's latched entries back at the indexes they had in it. */
    void keepLatchedSlotPositions (const std::vector<ArpHeldNote>& snapshot);
    void releaseHeldNote (int note);
    void latchHeldNotes();
    void unlatchHeldNotes (bool releaseKeysUp);
    void setHeldNoteLatched (int index, bool latch, bool releaseIfKeyUp);
    void setHeldNotes (const std::vector<int>& notes);
    /** Set 0 is the last pressed chord, set 1 the last latched one; other sets do nothing. */
    void restoreSavedHeldNotes (int set);
    void saveLatchedNotes();
    /** "[ C3 - E3 ]", or empty for an empty or unknown set. */
    juce::String getSavedHeldNotesText (int set) const;
    juce::Array<int> getHeldNoteNumbers (bool skipEmpty) const;
    /** The same into the caller's list, which does not allocate while its capacity suffices. */
    void fillHeldNoteNumbers (std::vector<int>& destination, bool skipEmpty) const;
    int getActiveHeldNoteCount (bool onlyLatched) const;
    bool areAllHeldNotesLatched() const;
    bool containsHeldNote (int note) const;
    bool hasUnlatchedHeldNote() const;
    /** The entry at index, or nullptr; with create, empty entries are appended up to an index
        of at most maxHeldNoteSlot. The pointer is valid until the list next changes. */
    ArpHeldNote* ensureHeldNoteSlot (int index, bool onlyNonEmpty, bool create);
    void clearHeldNotes();
    void removeHeldNotes (bool onlyLatched);
    void trimEmptyHeldSlots();
    void setNextNoteSlot (int slot);
    void clearNextNoteSlot();
    /** The slot that the next pressed note goes into, -1 for none. */
    int getNextNoteSlot() const noexcept    { return nextNoteSlot; }
    /** The held-note list; it changes only through the operations above, under the engine lock. */
    const std::vector<ArpHeldNote>& getHeldNotes() const noexcept    { return heldNotes; }
    /** -1 when a orders before b under the live engine's note priority; empty entries compare
        equal to everything. */
    int compareHeldNotes (const ArpHeldNote& a, const ArpHeldNote& b) const;

protected:
    /** The note priority that orders the held-note list: the live current pattern's. */
    virtual int getListOrderPriority() const;

private:
    /** Room for the messages of many overlapping notes; reserved so that the audio thread never
        grows the lists in steady state. It also bounds what one tick sends. */
    static constexpr size_t messageListCapacity = 4096;

    // Reserved scratch lists, so that the held-note operations never allocate on the audio thread.
    std::vector<ArpHeldNote> heldNoteSnapshot;
    std::vector<int> savedSetCopy;

    /** Puts the held notes in the order of the note priority that now applies, when that is not
        the one they were put in order by: a host parameter, a chain, a trigger key, the editor
        or a restored song may change it at any moment. */
    void followNotePriority();
    /** A new note's press order: after every note of the list. */
    static int getNextPressOrder (const std::vector<ArpHeldNote>& held) noexcept;
    /** The note priority that the held-note list was last put in order by; 0 for none yet. */
    int orderedByPriority = 0;

    // Tick processing and note generation: reserved lists, so that a tick never allocates.
    void changeToPattern (int index);
    /** The row that starts at localStep, or nullptr beyond the pattern's steps. */
    static const PatternRow* findPlayedRow (const Pattern& pattern, int localStep) noexcept;
    /** Swaps the current pattern with the one offset places away, when there is one there. */
    void moveCurrentPatternBy (int offset);
    void applyQuantisedInput (int step);
    /** Applies every entry of the waiting input, whatever its step, as its row start would. */
    void applyWaitingInput();
    void applyQuantisedEntry (const QuantisedNote& entry);
    void applyToChord (int key, bool isNoteOn);
    void applyToChordNote (int note, bool isNoteOn);
    void updateLastPressedNotes();
    void sendDueNoteOffs (int step, int hundredth, double tickTime, int sampleOffset, EventList& events);
    /** Whether the note-on of a scheduled note-off has gone out; a repeat waiting for its tick
        has not. */
    bool hasNoteStarted (const MidiMessageEx& noteOff) const noexcept;
    void sendDueRepeats (int step, int hundredth, double tickTime, int sampleOffset, EventList& events);
    void playRow (const Pattern& pattern, int rowIndex, int step, int hundredth,
                  double tickTime, int sampleOffset, EventList& events);

    /** What every column of a row plays with. */
    struct RowNotes
    {
        int repeats = 1;
        int spacing = 0;
        int length = 0;
        int velocity = 0;
        int noteNotFound = 0;
    };

    void playColumn (const RowNotes& notes, const NoteColumn& column, int step, int hundredth,
                     double tickTime, int sampleOffset, EventList& events);
    /** One message of the tick into the block's list and the record. */
    void sendOut (const MidiMessageEx& message, EventList& events);
    int findHeldEntry (int index, int noteNotFound) const noexcept;
    bool holdsNoteAt (int index) const noexcept;
    juce::Uuid makeNoteId() noexcept;

    /** Whether this tick's output has room for more: the block's list never outgrows its room. */
    bool hasTickRoom() const noexcept    { return tickOutputCount < tickRoom; }

    /** Counts the operations that may have changed the held-note list, so that a tick can tell
        whether it changed without comparing the list. */
    juce::uint64 heldNotesVersion = 0;
    juce::uint64 heldNotesVersionAtTickStart = 0;
    /** The version whose list saved set 0 was last brought up to date with. */
    juce::uint64 lastPressedVersion = 0;
    /** The step of the latest tick handed to processTick. */
    juce::int64 lastProcessedStep = std::numeric_limits<juce::int64>::min();
    /** The list as the tick found it, taken where the row's input may change it. */
    std::vector<int> heldNotesAtTickStart;
    std::vector<ScheduledMessages::Id> removalIds;
    /** The scheduled note-offs due on this tick, and those of them that ended their notes. */
    std::vector<size_t> dueNoteOffs, endedNotes;
    size_t tickOutputCount = 0;
    size_t tickRoom = 0;
    std::array<int, PatternRow::numColumns> notesStartedInRow {};
    size_t numNotesStartedInRow = 0;
    juce::Random random;

public:
    /** Set by the processor for the blocks that the host bypasses: the arpeggiator then stops as
        if switched off (its notes end, its input passes), and starts again with the keys still
        down when the bypass ends. */
    bool hostBypassed = false;

    bool notesEnabled = true;
    int stepOffset = 0;
    ScheduledMessages scheduledMessages;
    /** What the engine played since the clock last passed step 0, for the MIDI export: the
        latest messages only, so that a phrase held for hours does not grow it without bound. */
    PlayedRecord recordedMessages;
    std::array<std::vector<int>, 2> savedHeldNotes;

    /** Guards what the audio thread and the message thread share; see CheckedLock. */
    CheckedLock engineLock { "engine lock" };

protected:
    void beforeQuantiseInput (EventList& events) override;
    void afterQuantiseInput (EventList& events) override;
    void processTick (int step, int hundredth, int sampleOffset, EventList& events) override;
    void quantisedNotesAdded (int, int) override {}
    void applyInputEarly (const QuantisedNote& release) override;
    juce::int64 getNextTickToProcess (juce::int64 tick) override;

private:
    ArpEngine (AppSettings& owner, Song& songToPlay, bool offline);

    /** Debug builds: a change of the live engine's held notes or current pattern must hold the
        engine lock; an offline engine's are its own. */
    void expectEngineLock (const char* change) const noexcept;
    /** Every operation that may change the held-note list starts here. */
    void beginHeldNoteChange (const char* change) noexcept;
    /** The live engine's changes show in the editor; an offline engine's changes concern only
        its export, so it raises nothing. */
    void raiseChangeFlag (UiSync::Flag flag) noexcept;

    void holdBackEmptyBlock (EventList& events);
    void takeHeldBackEvents (EventList& events);
    /** Returns where the arpeggiator's input ends in the list: the block's own, and the keys that
        the switch sends again. */
    size_t handleRunSwitchEdges (bool runSwitch, EventList& events);
    void toggleHoldByPedal (const EventList& events);
    bool decideWhetherToRun (bool runSwitch, bool capturing, const EventList& events);
    void holdInputNotes (const EventList& events, size_t inputEnd, bool capturing);
    void keepKeysDownWaiting();
    void endKeysHeardDuringCapture (EventList& events);

    std::vector<ArpHeldNote> heldNotes;
    int nextNoteSlot = -1;
    /** The input of blocks without samples, waiting for the next block that has some. */
    EventList heldBackEvents;
    BlockInputRoom heldBackRoom;
    AppSettings* appSettings;
    Song* playedSong;
    std::atomic<int> currentPatternIndex { -1 };
    bool wasRunSwitchOn = true;
    std::atomic<bool> arpRunning { false };
    bool wasRunning = false;
    /** The assign table's capture held the arpeggiator in the previous block. */
    bool wasCapturing = false;
    const bool live;

    JUCE_DECLARE_NON_COPYABLE (ArpEngine)
};
