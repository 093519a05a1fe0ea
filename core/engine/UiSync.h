#pragma once

#include "core/engine/UiNoteEvent.h"
#include <array>
#include <atomic>
#include <optional>
#include <vector>

class AppSettings;
struct MidiMessageEx;

/** Where the model meets the editor.

    - Change flags, which any code raises after changing something the editor shows and which
      the editor's refresh clears as it redraws.
    - A queue of timed display events that the live engine posts from the audio thread, so the
      editor can light the playing row and the note indicators when the sound is heard.
    - The state those events drive: the playing step and eight slot indicators, one per held-note
      slot label of the editor.

    The audio thread posts, so posting never allocates and waits on nothing but eventLock, which
    is held for one scan, removal or indicator write, or for the insertion of one event or of one
    note's events. The queue is a preallocated array in posting order. While no editor consumes
    it, it fills up; a full queue first forgets the due events whose effect a later due event
    overrides anyway, which changes nothing the editor will show, and only when that frees nothing
    drops its oldest event.
*/
class UiSync
{
public:
    enum Flag
    {
        controlsChanged,
        cursorRowChanged,
        cursorColumnChanged,
        cursorCellChanged,
        selectionAreaChanged,
        gateColumnChanged,
        offsetColumnChanged,
        ccColumnChanged,
        gridChanged,
        heldNotesChanged,
        assignTableChanged,
        laneLabelsChanged,
        currentPatternChanged,
        patternListChanged,
        numFlags
    };

    /** The note indicator of one held-note slot: level 100 lit, 50 dimmed, 0 off; transposed
        picks the colour of a transposed note. */
    struct SlotIndicator
    {
        int level = 0;
        bool transposed = false;
    };

    /** The grid rows to repaint after a step-start event; -1 where there is none. */
    struct PlayingRowChange
    {
        int previousRow = -1;
        int newRow = -1;
    };

    using Clock = double (*)() noexcept;

    static constexpr int numSlots = 8;
    static constexpr int queueCapacity = 4096;

    explicit UiSync (AppSettings& owner);

    // Change flags -----------------------------------------------------------------------------
    void raise (Flag flag) noexcept                { flags[(size_t) flag] = 1; }
    bool isRaised (Flag flag) const noexcept       { return flags[(size_t) flag] != 0; }
    /** Clears the flag and tells whether it was raised. */
    bool clear (Flag flag) noexcept                { return flags[(size_t) flag].exchange (0) != 0; }

    /** Raises every change flag except ccColumnChanged and the two pattern-box flags. */
    void raiseAllChangeFlags() noexcept;

    // Display events (posted by the live engine on the audio thread) ---------------------------
    /** Queues a copy of the event unless an event of the same type and value, due in the same
        whole microsecond (rounded up), is queued already. */
    void postEvent (const UiNoteEvent& event) noexcept;

    /** Posts the start of a pattern row that the live engine's block reaches sampleOffset
        samples after the block's start: it is due when that sample is heard, not when the
        block is computed, however long the block. */
    void postStepStart (int row, int sampleOffset) noexcept;

    /** Posts note on, half-step mark (only for notes longer than half a step) and note end for a
        generated note-on with a velocity above 0; anything else posts nothing. The indicator
        lights 0.8 of the sample offset ahead of the note, to make up for the output latency. */
    void postNoteEvents (const MidiMessageEx& noteOn, int sampleOffset) noexcept;

    // Display events (consumed by the editor's refresh on the message thread) ------------------
    /** The first queued event, in posting order, whose due time has passed; it stays queued. */
    std::optional<UiNoteEvent> popDueEvent() const noexcept;
    /** Takes that event out of the queue; nothing when it is no longer there. */
    void removeEvent (const UiNoteEvent& event) noexcept;
    /** Applies the event to the playing step or the slot indicators. For a step start it also
        moves lastPlayingRow and tells the grid which rows to repaint. */
    PlayingRowChange applyEvent (const UiNoteEvent& event) noexcept;
    int getNumEvents() const noexcept;

    // Slot indicators --------------------------------------------------------------------------
    /** A slot outside 0..7 changes nothing. */
    void setSlotIndicator (int slot, int level, bool transposed) noexcept;
    /** An unlit indicator for a slot outside 0..7. */
    SlotIndicator getSlotIndicator (int slot) const noexcept;

    // Members ----------------------------------------------------------------------------------
    AppSettings* appSettings;
    /** The due-time clock; tests put a clock of their own here. Called on the audio thread. */
    Clock clock = &juce::Time::getMillisecondCounterHiRes;
    /** The row the editor last painted as playing; only the editor's refresh uses it. */
    int lastPlayingRow = -1;
    /** The pattern row being played, -1 when nothing plays. */
    std::atomic<int> playingStep { -1 };

    /** Raised by an editor for as long as it shows the display events. Nothing else takes them
        out of the queue, so while no editor shows them none is posted: a long session with the
        editor closed costs the audio thread nothing here. */
    std::atomic<bool> displayShowing { false };

private:
    /** Call with eventLock held. */
    void queue (const UiNoteEvent& event) noexcept;
    PlayingRowChange startPlayingRow (int row) noexcept;
    bool isQueued (const UiNoteEvent& event) const noexcept;
    void makeRoom() noexcept;
    void forgetOverriddenDueEvents (double now) noexcept;

    mutable juce::CriticalSection eventLock;
    std::vector<UiNoteEvent> events;
    juce::uint64 nextSequence = 1;
    std::array<SlotIndicator, numSlots> slotIndicators {};
    std::array<std::atomic<juce::uint8>, numFlags> flags {};

    JUCE_DECLARE_NON_COPYABLE (UiSync)
};
