#pragma once

#include "core/engine/QuantisedNote.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <bitset>
#include <climits>
#include <vector>

/** The block's event list: every event of one audio block, in block order.

    It never holds more than maxBlockEvents events, so a list with that much room reserved (the
    processor's) never grows on the audio thread: a block's input takes at most maxBlockInput of
    it and, beyond that share, only what lets go of notes (see BlockInputRoom; other input beyond
    it is dropped), and the engine adds its own messages only while there is room (see hasRoom),
    by rules that leave no note sounding. */
using EventList = std::vector<MidiMessageEx>;

constexpr size_t maxBlockInput = 4096;
/** Room beyond the input's share: one release for each note, one pedal up, one all-notes-off. */
constexpr size_t maxBlockEndings = 128 + 2;
constexpr size_t maxBlockEvents = 2 * maxBlockInput + maxBlockEndings;

inline bool hasRoom (const EventList& events, size_t count = 1) noexcept
{
    return events.size() + count <= maxBlockEvents;
}

/** Decides which input a block's event list takes: everything up to maxBlockInput events and,
    beyond that, only the first release of each note (a note-off, or a note-on of velocity 0, on
    any channel), the first pedal up and the first all-notes-off. However much a block brings,
    every key let go at the input thus reaches the arpeggiator, within a bounded room. */
class BlockInputRoom
{
public:
    /** Starts a new list. */
    void restart() noexcept;
    /** Whether the list takes the message; counts it when it does. */
    bool admit (const juce::MidiMessage& message) noexcept;

private:
    size_t taken = 0;
    std::bitset<maxBlockEndings> endingsTaken;
};

/** The arpeggiator's time base and the base class of ArpEngine.

    Once per block in which the arpeggiator runs, processSteps() turns the host's transport, the
    sample rate and the block length into steps of a sixteenth note at the effective tempo, each
    cut into 100 ticks (hundredths). It quantises the block's input notes to steps and calls
    processTick() for every tick inside the block with the tick's sample offset, but for those
    that the subclass lets it pass over (getNextTickToProcess).

    The host position only decides where step 0 falls, on the first block after a restart; from
    then on the clock counts samples and reads nothing but the tempo.

    Everything here runs on the audio thread (or on the message thread for an export's own
    engine): nothing allocates in steady state, nothing locks.
*/
class StepProcessor
{
public:
    /** Entries of quantisedNotes picked by a query, as pointers into the list, in list order.
        Each query fills a buffer of its own that the constructor reserves, so asking does not
        allocate. The pointers stay valid only until the list changes, and the buffer's contents
        only until the same query is asked again. */
    using QuantisedNoteRefs = std::vector<const QuantisedNote*>;

    StepProcessor();
    virtual ~StepProcessor() = default;

    /** Runs the clock for one block. Nothing happens (no tick, no quantising, the clock stays
        where it was) when the tempo, the speed, the sample rate or the block length cannot be
        used; a host tempo that is not positive and finite is ignored in favour of songBpm. */
    void processSteps (const juce::Optional<juce::AudioPlayHead::PositionInfo>& hostPosition,
                       int sampleRate, int blockLength, bool useHostTempo,
                       double songBpm, double speed, bool pedalRunsArp, EventList& events);

    /** Makes the next processSteps() call a first block, which computes the start wait. */
    void resetClock() noexcept;

    /** The most ticks one block hands on: one a sample of the block plus one step's worth, and
        never more than maxTicksPerBlock. At musical tempos ticks lie more than a sample apart, so
        only an absurd tempo or an absurdly long block meets the cap; the clock then stops before
        the first tick of a step, passes over the rest of the block's ticks for good and moves
        the input waiting for a step it passed over to the first step ahead. The work per block
        stays proportional to its length. */
    static int getTickCap (int blockLength) noexcept;
    static constexpr int maxTicksPerBlock = 65536;

    // Input quantising and the pressed keys (the channel never matters) -------------------------
    /** Rounds the block's note messages (and, while sustainRunArp is set, its pedal messages)
        to steps and appends them to quantisedNotes; a release is skipped while nothing is
        pending, and so is whatever is marked pass-through, which the engine sends the host.
        The list stays within its reserved room and loses no release: a note-on (or pedal down)
        replaces a waiting one of its key, a release of a key already let go adds nothing, and a
        full list makes room by letting its oldest release take effect at once (see
        applyInputEarly). */
    void quantiseInputNotes (EventList& events);

    /** Removes the step's releases and pedal ups, each with the note-ons of its note (or the
        pedal downs) that came before it in the list, also those in the same hundredth. */
    void pruneQuantisedNotes (int step);

    /** A note-on of the note is pending and no release of it, in any order. */
    bool isNoteStillDown (int note) const noexcept;
    /** The note's first pending note-on is not followed by a release of it. */
    bool isKeyDown (int note) const noexcept;

    /** The step's note-ons and pedal downs. */
    const QuantisedNoteRefs& getQuantisedNoteOnsForStep (int step) const;
    /** The step's releases and pedal ups. */
    const QuantisedNoteRefs& getQuantisedReleasesForStep (int step) const;
    /** Every note-on and pedal down, whatever its step. */
    const QuantisedNoteRefs& getQuantisedNoteOns() const;

    /** The notes whose isNoteStillDown is true, found in one pass over the list. */
    std::bitset<128> getNotesStillDown() const noexcept;

    /** The list's length, less (when asked) the note-ons whose note has a pending release. */
    int countQuantisedNotes (bool excludeReleasedNoteOns) const noexcept;
    /** Removes one entry; an index outside the list does nothing. */
    void removeQuantisedNote (int index);

    /** Appends a copy of an input note-on; when the list is full the oldest key goes. */
    void addPressedKey (const juce::MidiMessage& noteOn);
    /** Removes every key of the release's note; returns how many. */
    int removePressedKey (const juce::MidiMessage& release);

    /** The "unset" value of previousTempo, blockStartStep and blockEndStep. */
    static constexpr double noPreviousTempo = -2147483648.0;

    int blockCounter = INT_MIN;
    double tempo = 0.0;
    double secondsPerStep = 0.0;
    double samplesPerMs = 0.0;
    double samplesPerStep = 0.0;
    double previousTempo = noPreviousTempo;
    /** The sample rate of the previous block; 0 after a restart. */
    int previousSampleRate = 0;
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    int numSamples = 0;
    bool sustainRunArp = false;
    double offlineDelay = 0.0;
    int startPos = 0;
    double blockStartStep = noPreviousTempo;
    double blockEndStep = noPreviousTempo;
    juce::int64 samplePosition = 0;
    int lastTickStep = INT_MIN;
    int lastTickHundredth = INT_MIN;
    std::vector<QuantisedNote> quantisedNotes;
    std::vector<juce::MidiMessage> pressedKeys;

protected:
    virtual void beforeQuantiseInput (EventList&) {}
    virtual void afterQuantiseInput (EventList&) {}
    virtual void processTick (int /*step*/, int /*hundredth*/, int /*sampleOffset*/, EventList&) {}
    virtual void quantisedNotesAdded (int /*oldCount*/, int /*newCount*/) {}
    /** A release (or pedal up) that takes effect before its step, because the list needs its
        room: it is still in the list, and the clock then removes it with what it ends, as the
        pruning of its step would. */
    virtual void applyInputEarly (const QuantisedNote& /*release*/) {}

    /** The first tick from `tick` on (ticks counted in hundredths from step 0) that processTick()
        must see. A subclass that knows which ticks can do nothing lets the clock pass over them
        without a call; the clock hands on every tick unless told otherwise. */
    virtual juce::int64 getNextTickToProcess (juce::int64 tick)    { return tick; }

private:
    /** The wait for step 0, in sixteenth notes of the host timeline; whether it ends on a point
        of that timeline (a start-quantise multiple, a loop point) or counts from the key that
        starts the phrase. */
    struct StartWait
    {
        double sixteenths = 0.0;
        bool endsOnHostTimeline = false;
    };

    double chooseBpm (double songBpm, bool useHostTempo) const noexcept;
    bool setTempo (double bpm, double speed, int sampleRate) noexcept;
    StartWait getStartWait() const noexcept;
    StartWait getHostStartWait (double hostSixteenths) const noexcept;
    StartWait getLoopStartWait (double hostSixteenths) const noexcept;
    /** The sample of the block's first input that starts the arpeggiator (a note-on, or a pedal
        down while the pedal runs it); 0 when it starts without any. */
    int findStartingInput (const EventList& events) const noexcept;
    /** The sample in the block at which an input event arrived. */
    int getInputSample (const MidiMessageEx& event) const noexcept;
    void placeBlock (int sampleRate) noexcept;
    static bool hasClockInput (const EventList& events, bool pedalRunsArp) noexcept;
    void processTicks (EventList& events);
    void processTickAt (juce::int64 tickIndex, EventList& events);
    void moveInputPassedOver (juce::int64 lastProcessedTick, juce::int64 lastPassedOverTick) noexcept;
    int getSampleOffset (juce::int64 tickIndex) const noexcept;

    bool hasLastTick() const noexcept     { return lastTickHundredth != INT_MIN; }
    juce::int64 getLastTickIndex() const noexcept;
    int getQuantisedStep (double exactStep) const noexcept;
    QuantisedNote quantise (const MidiMessageEx& event) const noexcept;
    int removeEntriesEndedBy (size_t endIndex);
    /** Whether the input needs an entry of its own; makes room for it when it does. */
    bool makeRoomFor (const juce::MidiMessage& input);
    void applyOldestReleaseEarly();
    /** The latest entry of the input's key (its note, or the pedal), whatever it is; -1. */
    int findLatestEntryOfKey (const juce::MidiMessage& input) const noexcept;

    mutable QuantisedNoteRefs noteOnsForStep, releasesForStep, allNoteOns;

    JUCE_DECLARE_NON_COPYABLE (StepProcessor)
};
