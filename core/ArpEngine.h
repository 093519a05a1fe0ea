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
    void holdNote (int note, int slot);
    void addHeldNote (int note);
    void releaseHeldNote (int note);
    void latchHeldNotes();
    void unlatchHeldNotes (bool releaseKeysUp);
    void setHeldNoteLatched (int index, bool latch, bool releaseIfKeyUp);
    void setHeldNotes (const juce::Array<int>& notes);
    void restoreSavedHeldNotes (int set);
    void saveLatchedNotes();
    juce::String getSavedHeldNotesText (int set) const;
    juce::Array<int> getHeldNoteNumbers (bool skipEmpty) const;
    int getActiveHeldNoteCount (bool onlyLatched) const;
    bool areAllHeldNotesLatched() const;
    bool containsHeldNote (int note) const;
    bool hasUnlatchedHeldNote() const;
    ArpHeldNote* ensureHeldNoteSlot (int index, bool onlyNonEmpty, bool create);
    void clearHeldNotes();
    void removeHeldNotes (bool onlyLatched);
    void trimEmptyHeldSlots();
    void setNextNoteSlot (int slot);
    void clearNextNoteSlot();
    int compareHeldNotes (const ArpHeldNote& a, const ArpHeldNote& b) const;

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
