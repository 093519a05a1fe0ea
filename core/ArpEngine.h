#pragma once

#include "ArpHeldNote.h"
#include "BoundedHistory.h"
#include "EngineLock.h"
#include "StepProcessor.h"
#include <array>
#include <atomic>

class AppSettings;
class Pattern;
class Song;

/** The arpeggiator: the step clock plus the held-note list, pattern playback and the per-block
    entry that the processor calls with each audio block.

    The live engine lives inside AppSettings and runs on the audio thread; a MIDI export builds
    an offline one of its own and drives it on the message thread. Every list here is reserved
    when the engine is built, so the audio thread does not allocate in steady state.
*/
class ArpEngine : public StepProcessor
{
public:
    ArpEngine (AppSettings& owner, bool offline);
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
    bool isLive() const noexcept           { return live; }

    // Current pattern, chains and triggers -----------------------------------------------------
    /** The song's pattern at the current index, or the first pattern when the index lies outside. */
    Pattern* getCurrentPattern() const;
    /** The position of the current pattern in the song's list, -1 when it is not there. */
    int getCurrentPatternIndex() const;
    void setCurrentPatternIndex (int index, bool notify);
    bool selectPreviousPattern (bool chainAware);
    bool selectNextPattern (bool chainAware);
    void moveCurrentPatternUp();
    void moveCurrentPatternDown();
    void advanceToNextPatternInChain();
    void selectChainStart();
    void applyPatternTriggers (int step);
    bool isNoteHeldByTrigger (int note) const;
    Song& getSong() const;

    // Note generation --------------------------------------------------------------------------
    void generateNotes (int localStep, int step, int hundredth, bool rowStartsNow,
                        int sampleOffset, EventList& events);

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
    /** -1 when a orders before b under the live engine's note priority; empty entries compare
        equal to everything. */
    int compareHeldNotes (const ArpHeldNote& a, const ArpHeldNote& b) const;

private:
    // Reserved scratch lists, so that the held-note operations never allocate on the audio thread.
    std::vector<ArpHeldNote> heldNoteSnapshot;
    std::vector<int> savedSetCopy;

public:
    bool notesEnabled = true;
    int stepOffset = 0;
    std::vector<ArpHeldNote> heldNotes;
    int nextNoteSlot = -1;
    EventList scheduledMessages;
    /** What the engine played since the clock last passed step 0, for the MIDI export: the
        latest messages only, so that a phrase held for hours does not grow it without bound. */
    BoundedHistory<MidiMessageEx> recordedMessages;
    std::array<std::vector<int>, 2> savedHeldNotes;

    /** Guards what the audio thread and the message thread share; see EngineLock. */
    EngineLock engineLock;

protected:
    void beforeQuantiseInput (EventList& events) override;
    void afterQuantiseInput (EventList& events) override;
    void processTick (int step, int hundredth, int sampleOffset, EventList& events) override;
    void quantisedNotesAdded (int, int) override {}

private:
    void handleRunSwitchEdges (bool runSwitch, EventList& events);
    void toggleHoldByPedal (const EventList& events);
    bool decideWhetherToRun (bool runSwitch, const EventList& events);
    void holdInputNotes (const EventList& events);

    AppSettings* appSettings;
    std::atomic<int> currentPatternIndex { -1 };
    bool wasRunSwitchOn = true;
    std::atomic<bool> arpRunning { false };
    bool wasRunning = false;
    const bool live;

    JUCE_DECLARE_NON_COPYABLE (ArpEngine)
};
