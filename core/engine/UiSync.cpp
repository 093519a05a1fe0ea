/*
 * Carries timed display events from the engine to the editor and holds the state they set.
 * postStepStart and postNoteEvents turn a sample offset in the block into a due time on clock(),
 * using the engine's samplesPerMs and secondsPerStep, and queue() stores each event once, stamped
 * with a sequence number, making room when the queue is full. A reader takes a due event with
 * popDueEvent, applies it with applyEvent (the playing row, or a slot's indicator level), then
 * removes it by sequence with removeEvent. eventLock guards the queue and the slot indicators;
 * while displayShowing is false nothing is posted.
 */
#include "core/engine/UiSync.h"
#include "core/plugin/AppSettings.h"
#include "core/engine/MidiMessageEx.h"
#include <algorithm>
#include <cmath>

namespace
{
    /** Equal events are told apart by their due time in whole microseconds, rounded up. */
    juce::int64 dueMicroseconds (double due) noexcept
    {
        // For example a due of 1.0004 ms gives 1000.4, rounded up to 1001 µs.
        return (juce::int64) std::ceil (due * 1000.0);
    }

    bool isNoteEvent (const UiNoteEvent& event) noexcept
    {
        return event.type >= UiNoteEvent::noteOn && event.type <= UiNoteEvent::noteEnd;
    }

    /** The one thing an applied event sets, as a bit: slot indicator 0..7 or the playing step;
        0 for an event that sets nothing (a slot beyond the indicators, an unknown type). */
    juce::uint32 targetBitOf (const UiNoteEvent& event) noexcept
    {
        // Bit numSlots lies above every slot bit, so the playing step never shares a bit with a
        // slot indicator.
        if (event.type == UiNoteEvent::stepStart)
            return 1u << UiSync::numSlots;

        if (isNoteEvent (event) && juce::isPositiveAndBelow (event.value, UiSync::numSlots))
            return 1u << event.value;

        return 0;
    }

    UiNoteEvent makeNoteEvent (int type, double due, const MidiMessageEx& note) noexcept
    {
        return { type, due, note.heldNoteIndex, note.transposed };
    }
}

UiSync::UiSync (AppSettings& owner) : appSettings (&owner)
{
    events.reserve ((size_t) queueCapacity);
}

void UiSync::raiseAllChangeFlags() noexcept
{
    // Relies on the flags from controlsChanged to laneLabelsChanged being consecutive enumerators.
    for (int flag = controlsChanged; flag <= laneLabelsChanged; ++flag)
        if (flag != ccColumnChanged)
            raise ((Flag) flag);
}

void UiSync::postEvent (const UiNoteEvent& event) noexcept
{
    if (! displayShowing)
        return;

    const juce::ScopedLock sl (eventLock);
    queue (event);
}

void UiSync::postStepStart (int row, int sampleOffset) noexcept
{
    if (! displayShowing)
        return;

    const auto samplesPerMs = appSettings->engine.samplesPerMs;
    // At 48 samples per ms, an offset of 480 makes the step start due 10 ms from now; with no rate
    // yet it is due at once.
    const auto delay = samplesPerMs > 0.0 ? sampleOffset / samplesPerMs : 0.0;
    postEvent ({ UiNoteEvent::stepStart, clock() + delay, row, false });
}

void UiSync::postNoteEvents (const MidiMessageEx& noteOn, int sampleOffset) noexcept
{
    if (! displayShowing || ! MidiMessageEx::isNoteOn (noteOn.message))
        return;

    const auto& clockValues = appSettings->engine;
    const auto now = clock();
    // The lead is 0.8 of the offset's time: 480 samples at 48 per ms lead by 7.68 ms. The length
    // is in hundredths of a step, floored at half a step: with 125 ms steps, length 200 ends 250
    // ms plus the lead after now, and the half-step mark falls at 62.5 ms plus the lead.
    const auto lead = clockValues.samplesPerMs > 0.0 ? 0.8 * sampleOffset / clockValues.samplesPerMs : 0.0;
    const auto stepMs = clockValues.secondsPerStep * 1000.0;
    const auto end = stepMs * juce::jmax (0.5, noteOn.length / 100.0) + lead;
    const auto half = stepMs * 0.5 + lead;

    // One hold of the lock for the note's three events, not one each.
    const juce::ScopedLock sl (eventLock);
    queue (makeNoteEvent (UiNoteEvent::noteOn, now + lead, noteOn));

    // Only notes longer than 50 hundredths get a half-step event; for shorter ones half and end
    // would coincide.
    if (end > half)
        queue (makeNoteEvent (UiNoteEvent::halfStep, now + half, noteOn));

    queue (makeNoteEvent (UiNoteEvent::noteEnd, now + end, noteOn));
}

std::optional<UiNoteEvent> UiSync::popDueEvent() const noexcept
{
    const auto now = clock();
    const juce::ScopedLock sl (eventLock);

    // Returns a copy of the first due event in posting order and leaves it queued; the caller
    // removes it afterwards by its sequence.
    for (const auto& event : events)
        if (event.due <= now)
            return event;

    return std::nullopt;
}

void UiSync::removeEvent (const UiNoteEvent& event) noexcept
{
    const juce::ScopedLock sl (eventLock);

    // An event already dropped by makeRoom is not found, and nothing happens.
    const auto queued = std::find_if (events.begin(), events.end(),
                                      [&event] (const UiNoteEvent& e) { return e.sequence == event.sequence; });

    if (queued != events.end())
        events.erase (queued);
}

UiSync::PlayingRowChange UiSync::applyEvent (const UiNoteEvent& event) noexcept
{
    if (event.type == UiNoteEvent::stepStart)
        return startPlayingRow (event.value);

    if (isNoteEvent (event))
    {
        // Indexed by type minus noteOn: note-on shows 100, half step 50, note end 0.
        static constexpr int levels[] = { 100, 50, 0 };
        setSlotIndicator (event.value, levels[event.type - UiNoteEvent::noteOn], event.transposed);
        raise (heldNotesChanged);
    }

    return {};
}

int UiSync::getNumEvents() const noexcept
{
    const juce::ScopedLock sl (eventLock);
    return (int) events.size();
}

void UiSync::setSlotIndicator (int slot, int level, bool transposed) noexcept
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return;

    const juce::ScopedLock sl (eventLock);
    slotIndicators[(size_t) slot] = { level, transposed };
}

UiSync::SlotIndicator UiSync::getSlotIndicator (int slot) const noexcept
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return {};

    const juce::ScopedLock sl (eventLock);
    return slotIndicators[(size_t) slot];
}

void UiSync::queue (const UiNoteEvent& event) noexcept
{
    // Type, value and due microsecond make an event a duplicate; its transposed flag is not
    // compared.
    if (isQueued (event))
        return;

    if ((int) events.size() >= queueCapacity)
        makeRoom();

    events.push_back (event);
    // The sequence is set here, replacing whatever the caller passed.
    events.back().sequence = nextSequence++;
}

UiSync::PlayingRowChange UiSync::startPlayingRow (int row) noexcept
{
    playingStep = row;
    // Any row below -1 is reported as -1.
    const PlayingRowChange change { juce::jmax (-1, lastPlayingRow), juce::jmax (-1, row) };
    lastPlayingRow = row;
    return change;
}

bool UiSync::isQueued (const UiNoteEvent& event) const noexcept
{
    const auto due = dueMicroseconds (event.due);

    return std::any_of (events.begin(), events.end(), [&] (const UiNoteEvent& e)
    {
        return e.type == event.type && e.value == event.value && dueMicroseconds (e.due) == due;
    });
}

void UiSync::makeRoom() noexcept
{
    forgetOverriddenDueEvents (clock());

    // If forgetting overridden events freed nothing, the oldest queued event goes.
    if ((int) events.size() >= queueCapacity)
        events.erase (events.begin());
}

// The editor applies every due event at once, in posting order, so of the due events that set
// the same thing only the last one posted decides what it shows; the others, and due events that
// set nothing, can go unseen. Events not yet due all stay: each will be shown for a while.
void UiSync::forgetOverriddenDueEvents (double now) noexcept
{
    juce::uint32 decided = 0;
    auto kept = events.size();

    // Walking from the newest, the first due event met for a target is the one the editor would
    // end up showing; earlier due ones of that target are dropped. Survivors are packed toward the
    // back in their order.
    for (auto i = events.size(); i-- > 0;)
    {
        const auto event = events[i];
        const auto target = targetBitOf (event);
        const auto keep = event.due > now || (target != 0 && (decided & target) == 0);

        if (event.due <= now)
            decided |= target;

        if (keep)
            events[--kept] = event;
    }

    events.erase (events.begin(), events.begin() + (std::ptrdiff_t) kept);
}
