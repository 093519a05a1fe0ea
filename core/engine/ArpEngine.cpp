// The engine's block entry: run switch, sustain pedal, all-notes-off, the outgoing queue and the
// decision whether the arpeggiator runs in a block.

#include "core/engine/ArpEngine.h"
#include "core/plugin/AppSettings.h"
#include "core/util/PositiveFinite.h"
#include <bitset>

namespace
{
    // The queued outgoing messages that one block takes; the rest wait for the next blocks, so
    // that the queue never takes the room that the notes' own messages need.
    constexpr size_t maxPendingOutputPerBlock = 1024;

    // The live engine keeps this many played messages for the export of played notes: about 85
    // bars of a dense pattern (eight columns, three repeats, a controller value on every step),
    // and several hundred bars of a plain one. An export's engine records nothing anyone reads.
    constexpr size_t liveRecordCapacity = 32768;

    template <typename List, typename Predicate>
    bool anyOf (const List& list, Predicate&& predicate)
    {
        return std::any_of (list.begin(), list.end(), predicate);
    }

    MidiMessageEx passThrough (const juce::MidiMessage& message)
    {
        MidiMessageEx event (message);
        event.passThrough = true;
        return event;
    }

    MidiMessageEx makeEvent (int status, int data1, int data2)
    {
        return MidiMessageEx (juce::MidiMessage (status, data1, data2, 0.0));
    }
}

ArpEngine::ArpEngine (AppSettings& owner) : ArpEngine (owner, owner.song, false)
{
}

ArpEngine::ArpEngine (AppSettings& owner, Song& songToPlay) : ArpEngine (owner, songToPlay, true)
{
}

ArpEngine::ArpEngine (AppSettings& owner, Song& songToPlay, bool offline)
    : recordedMessages (offline ? 0 : liveRecordCapacity),
      appSettings (&owner),
      playedSong (&songToPlay),
      live (! offline)
{
    scheduledMessages.reserve (messageListCapacity);
    heldNotes.reserve (heldNoteCapacity);
    heldNoteSnapshot.reserve (heldNoteCapacity);
    savedSetCopy.reserve (heldNoteCapacity);
    heldNotesAtTickStart.reserve (heldNoteCapacity);
    removalIds.reserve (messageListCapacity);
    dueNoteOffs.reserve (messageListCapacity);
    endedNotes.reserve (messageListCapacity);
    heldBackEvents.reserve (maxBlockInput + maxBlockEndings);

    for (auto& set : savedHeldNotes)
        set.reserve (heldNoteCapacity);
}

ArpEngine::~ArpEngine() = default;

void ArpEngine::expectEngineLock (const char* change) const noexcept
{
   #if JUCE_DEBUG
    if (live)
        engineLock.expectHeld (change);
   #else
    juce::ignoreUnused (change);
   #endif
}

void ArpEngine::beginHeldNoteChange (const char* change) noexcept
{
    expectEngineLock (change);
    ++heldNotesVersion;
}

void ArpEngine::raiseChangeFlag (UiSync::Flag flag) noexcept
{
    if (live)
        appSettings->uiSync.raise (flag);
}

Song& ArpEngine::getSong() const
{
    return *playedSong;
}

//==============================================================================
void ArpEngine::processBlock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& hostPosition,
                              int sampleRate, int blockLength, EventList& events)
{
    expectEngineLock ("ArpEngine::processBlock");

    if (blockLength <= 0)
    {
        holdBackEmptyBlock (events);
        return;
    }

    takeHeldBackEvents (events);

    auto& settings = *appSettings;
    auto& song = getSong();
    const bool runSwitch = settings.runSwitch && ! hostBypassed;
    // Read once: the editor raises and lowers the flag at any moment, and the whole block must
    // agree on whether a capture holds the arpeggiator.
    const bool capturing = settings.midiCaptureActive;

    const auto inputEnd = handleRunSwitchEdges (runSwitch, events);
    toggleHoldByPedal (events);
    processPendingMessages (events);

    if (wasCapturing && ! capturing && runSwitch && wasRunSwitchOn)
        endKeysHeardDuringCapture (events);

    followNotePriority();

    const bool runs = decideWhetherToRun (runSwitch, capturing, events);

    offlineDelay = (double) song.offlineDelaySteps;
    startPos = song.startPos;

    // Only the live engine follows the host's tempo: an export's engine hands in the song's own.
    if (live && ! AppSettings::isStandalone() && hostPosition.hasValue())
        if (const auto hostBpm = hostPosition->getBpm(); hostBpm.hasValue() && isPositiveFinite (*hostBpm))
            song.bpm = *hostBpm;

    if (runs)
    {
        processSteps (hostPosition, sampleRate, blockLength, ! AppSettings::isStandalone(),
                      song.bpm, (double) song.speed, settings.sustainPedal == 1, events);
    }
    else
    {
        if (wasRunning)
        {
            resetClock();

            // The input still waiting for its step was played before the capture began: the
            // capture must find its keys held, and none that were let go of.
            if (capturing)
                applyWaitingInput();

            stopSoundingNotes (events);
        }

        holdInputNotes (events, inputEnd, capturing);

        if (capturing && runSwitch)
            keepKeysDownWaiting();

        if (live && settings.uiSync.playingStep >= 0)
            settings.uiSync.playingStep = -1;
    }

    wasRunSwitchOn = runSwitch;
    wasRunning = runs;
    wasCapturing = capturing;
}

void ArpEngine::holdBackEmptyBlock (EventList& events)
{
    // A block without samples has none for an event to go out on, and hosts drop or misplace
    // what comes back in one. Its input waits, and everything the block would have started
    // (the clock's ticks, a stop, the queued output) happens in the next block that has samples.
    // The list does not grow on the audio thread: it takes what one block's list takes.
    if (heldBackEvents.empty())
        heldBackRoom.restart();

    for (auto& event : events)
    {
        if (! heldBackRoom.admit (event.message))
            continue;

        event.message.setTimeStamp (0.0);
        event.samplePosition = 0;
        heldBackEvents.push_back (event);
    }

    events.clear();
}

void ArpEngine::takeHeldBackEvents (EventList& events)
{
    if (heldBackEvents.empty())
        return;

    // The waiting input goes first; the block's own input follows as far as one block's list
    // takes input, so that it never grows on the audio thread.
    BlockInputRoom room;
    room.restart();

    for (const auto& event : heldBackEvents)
        room.admit (event.message);

    events.erase (std::remove_if (events.begin(), events.end(),
                                  [&room] (const MidiMessageEx& e) { return ! room.admit (e.message); }),
                  events.end());
    events.insert (events.begin(), heldBackEvents.begin(), heldBackEvents.end());
    heldBackEvents.clear();
}

size_t ArpEngine::handleRunSwitchEdges (bool runSwitch, EventList& events)
{
    const auto inputEnd = events.size();

    if (wasRunSwitchOn && ! runSwitch)
    {
        resetClock();
        stopSoundingNotes (events);

        if (live)
            appSettings->allNotesOffRequested = true;
    }
    else if (! wasRunSwitchOn && runSwitch)
    {
        // Every key still down is sent again: the host hears it end, the arpeggiator hears it start.
        for (const auto& key : pressedKeys)
        {
            if (! hasRoom (events, 2))
                break;

            const auto note = key.getRawData()[1] & 0x7f;
            events.push_back (passThrough (juce::MidiMessage (0x80, note, 0, 0.0)));
            events.push_back (makeEvent (0x90, note, 127));
        }

        return events.size();
    }

    return inputEnd;
}

void ArpEngine::keepKeysDownWaiting()
{
    // While a capture holds the arpeggiator, the input waiting for it is the keys down at the
    // input, each once: hold mode, the slot labels and the run decision after the capture ask
    // the waiting input which keys are down. Each waits for step 0 of the restart; its exact
    // position stays unset, before any input, so the key's next release ends it.
    quantisedNotes.clear();
    std::bitset<128> waiting;

    for (const auto& key : pressedKeys)
    {
        const auto note = (size_t) (key.getRawData()[1] & 0x7f);

        if (waiting[note] || quantisedNotes.size() >= quantisedNotes.capacity())
            continue;

        waiting.set (note);
        quantisedNotes.emplace_back (0, MidiMessageEx (key.withTimeStamp (0.0)));
    }
}

void ArpEngine::endKeysHeardDuringCapture (EventList& events)
{
    // The host heard the keys pressed during the capture; the arpeggiator takes them over now,
    // and their releases will not pass.
    for (const auto& key : pressedKeys)
    {
        if (! hasRoom (events))
            break;

        events.push_back (passThrough (juce::MidiMessage (0x80, key.getRawData()[1] & 0x7f, 0, 0.0)));
    }
}

void ArpEngine::toggleHoldByPedal (const EventList& events)
{
    if (appSettings->sustainPedal != 2
        || ! anyOf (events, [] (const MidiMessageEx& e) { return MidiMessageEx::isPedalDown (e.message); }))
        return;

    auto& song = getSong();
    const bool wasOn = song.holdMode;
    song.holdMode = ! wasOn;

    // This engine's own notes: an offline engine must not reach into the live list.
    if (wasOn)
        unlatchHeldNotes (true);
    else
        latchHeldNotes();

    // The hold-mode parameter follows the live song, once the lock is released.
    if (live)
        appSettings->patternChanged();
}

bool ArpEngine::decideWhetherToRun (bool runSwitch, bool capturing, const EventList& events)
{
    const auto sustainRunsArp = appSettings->sustainPedal == 1;

    const auto startsArpInput = [sustainRunsArp] (const MidiMessageEx& e)
    {
        return MidiMessageEx::isNoteOn (e.message) || (sustainRunsArp && MidiMessageEx::isPedalDown (e.message));
    };

    const auto isPending = [] (const QuantisedNote& q)
    {
        return MidiMessageEx::isNoteOn (q.message.message) || MidiMessageEx::isPedalDown (q.message.message);
    };

    const auto isHeldAndLatched = [] (const ArpHeldNote& held) { return ! held.isEmpty() && held.latched; };

    const bool runs = (anyOf (events, startsArpInput) || anyOf (quantisedNotes, isPending) || anyOf (heldNotes, isHeldAndLatched))
                   && runSwitch
                   && ! capturing;

    arpRunning = runs;
    return runs;
}

void ArpEngine::holdInputNotes (const EventList& events, size_t inputEnd, bool capturing)
{
    // Only the input reaches the held notes. What the engine put after it is output: the note-offs
    // of the arpeggio it stopped are not keys let go of, nor are the run switch's note-offs,
    // which are for the host alone.
    for (size_t i = 0; i < std::min (inputEnd, events.size()); ++i)
    {
        const auto& event = events[i];

        if (event.passThrough)
            continue;

        if (MidiMessageEx::isNoteOn (event.message))
        {
            holdNote (event.message.getNoteNumber(), nextNoteSlot);
        }
        else if (MidiMessageEx::isRelease (event.message))
        {
            releaseHeldNote (event.message.getNoteNumber());

            // A key let go of at the input ends the assign table's capture, held note or not.
            if (capturing && live)
                appSettings->midiCaptureActive = false;
        }
    }
}

void ArpEngine::processPendingMessages (EventList& events)
{
    if (! live)
        return;

    auto& settings = *appSettings;

    const auto isAllNotesOff = [] (const MidiMessageEx& e)
    {
        return e.message.isController() && e.message.getControllerNumber() == 123;
    };

    // The request is taken in every block, whether or not the input also asks for it.
    const auto requested = settings.allNotesOffRequested.exchange (false);

    if (requested || anyOf (events, isAllNotesOff))
    {
        clearHeldNotes();
        settings.uiSync.raise (UiSync::heldNotesChanged);
        quantisedNotes.clear();
        scheduledMessages.clear();

        if (hasRoom (events))
            events.push_back (passThrough (juce::MidiMessage (0xb0, 0x7b, 0x00, 0.0)));

        if (settings.noteOffForAll128.exchange (false))
            for (int note = 0; note < 128 && hasRoom (events); ++note)
                events.push_back (passThrough (juce::MidiMessage (0x80, note, 0, 0.0)));
    }

    const CheckedLock::ScopedLockType lock (engineLock);
    auto& queue = settings.pendingOutput;
    size_t taken = 0;

    while (taken < queue.size() && taken < maxPendingOutputPerBlock && hasRoom (events))
        events.push_back (passThrough (queue[taken++]));

    queue.erase (queue.begin(), queue.begin() + (std::ptrdiff_t) taken);
}

void ArpEngine::stopSoundingNotes (EventList& events)
{
    stepOffset = 0;

    // Only notes that began end here: a repeat still waiting for its tick never sounded.
    for (const auto& scheduled : scheduledMessages)
    {
        // Input and the block entry's own messages leave room for every note-off here.
        if (scheduled.message.isNoteOff (false) && hasNoteStarted (scheduled) && hasRoom (events))
        {
            auto noteOff = scheduled;
            noteOff.samplePosition = 0;
            events.push_back (noteOff);
            recordedMessages.add (PlayedMessage (noteOff));
        }
    }

    scheduledMessages.clear();
    quantisedNotes.clear();

    auto& uiSync = appSettings->uiSync;

    if (live && uiSync.playingStep != -1)
    {
        uiSync.postEvent ({ UiNoteEvent::stepStart, 0.0, -1, false });
        uiSync.raise (UiSync::heldNotesChanged);
    }
}

void ArpEngine::applyInputEarly (const QuantisedNote& release)
{
    applyQuantisedEntry (release);
}

void ArpEngine::beforeQuantiseInput (EventList&)
{
    // In hold mode a new chord replaces the latched one, unless input is still pending.
    if (getSong().holdMode && countQuantisedNotes (true) == 0)
    {
        clearHeldNotes();
        raiseChangeFlag (UiSync::heldNotesChanged);
    }
}

void ArpEngine::afterQuantiseInput (EventList& events)
{
    if (appSettings->runSwitch && ! appSettings->midiCaptureActive)
        removeConsumedInputMessages (events);
}

int ArpEngine::removeConsumedInputMessages (EventList& events)
{
    const auto pedalIsConsumed = appSettings->sustainPedal == 1 || appSettings->sustainPedal == 2;

    const auto isConsumed = [pedalIsConsumed] (const MidiMessageEx& e)
    {
        return ! e.passThrough
            && (MidiMessageEx::isNoteMessage (e.message) || (pedalIsConsumed && MidiMessageEx::isPedal (e.message)));
    };

    const auto sizeBefore = events.size();
    events.erase (std::remove_if (events.begin(), events.end(), isConsumed), events.end());
    return (int) (sizeBefore - events.size());
}
