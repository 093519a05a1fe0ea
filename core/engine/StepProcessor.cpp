#include "core/engine/StepProcessor.h"
#include "core/util/PositiveFinite.h"
#include <bitset>
#include <cmath>

namespace
{
    // Enough for every key of a keyboard held twice over; reserved so that the audio thread
    // never grows these lists in steady state.
    constexpr size_t listCapacity = 512;

    // A tick this close before the block start still belongs to the block: block starts are
    // whole samples, so a tick can fall a hair before one that the previous block did not reach.
    constexpr double tickTolerance = 0.0001;

    // How close to a whole sample a tick's computed position must be to count as on it.
    constexpr double sampleSnap = 1.0e-6;

    // Tick numbers (hundredths from step 0) whose step still fits the int that carries it.
    constexpr double maxTickIndex = 100.0 * INT_MAX;

    // Sample counts stay far enough inside the 64-bit range that adding block lengths is safe.
    constexpr double maxSampleCount = 4611686018427387904.0;

    int truncateToInt (double value) noexcept
    {
        return std::isnan (value) ? 0 : (int) juce::jlimit ((double) INT_MIN, (double) INT_MAX, value);
    }

    juce::int64 truncateToInt64 (double value) noexcept
    {
        return std::isnan (value) ? 0 : (juce::int64) juce::jlimit (-maxSampleCount, maxSampleCount, value);
    }

    juce::int64 floorDivideBy100 (juce::int64 value) noexcept
    {
        return value >= 0 ? value / 100 : -((99 - value) / 100);
    }

    // The wait from w sixteenths to the first multiple of `multiple` sixteenths at or after the
    // next whole sixteenth of the host timeline.
    double waitToMultiple (double w, double multiple) noexcept
    {
        const auto c = std::ceil (w);
        return c - w + (std::ceil (c / multiple) * multiple - c);
    }

    bool isNoteOnOrPedalDown (const juce::MidiMessage& m) noexcept
    {
        return MidiMessageEx::isNoteOn (m) || MidiMessageEx::isPedalDown (m);
    }

    // A note message, or a pedal message while the pedal runs the arpeggiator; never one that
    // the engine itself put into the list for the host (pass-through), which is output.
    bool isClockInput (const MidiMessageEx& event, bool pedalRunsArp) noexcept
    {
        const auto& m = event.message;
        return ! event.passThrough && (MidiMessageEx::isNoteMessage (m) || (pedalRunsArp && MidiMessageEx::isPedal (m)));
    }

    bool isReleaseOrPedalUp (const juce::MidiMessage& m) noexcept
    {
        return MidiMessageEx::isRelease (m) || MidiMessageEx::isPedalUp (m);
    }

    // Whether `ending` (a release or pedal up) ends `candidate`: the note-ons of its note, or
    // any pedal down. The channel never matters.
    bool isEndedBy (const juce::MidiMessage& candidate, const juce::MidiMessage& ending) noexcept
    {
        if (MidiMessageEx::isNoteOn (candidate))
            return MidiMessageEx::isRelease (ending) && candidate.getNoteNumber() == ending.getNoteNumber();

        return MidiMessageEx::isPedalDown (candidate) && MidiMessageEx::isPedalUp (ending);
    }

    // Two messages of one key: note messages of one note, or two pedal messages; the channel
    // never matters.
    bool isSameKey (const juce::MidiMessage& a, const juce::MidiMessage& b) noexcept
    {
        if (MidiMessageEx::isNoteMessage (a))
            return MidiMessageEx::isNoteMessage (b) && a.getNoteNumber() == b.getNoteNumber();

        return MidiMessageEx::isPedal (a) && MidiMessageEx::isPedal (b);
    }

    template <typename Predicate>
    const StepProcessor::QuantisedNoteRefs& collect (const std::vector<QuantisedNote>& notes,
                                                     StepProcessor::QuantisedNoteRefs& result,
                                                     Predicate&& matches)
    {
        result.clear();

        for (const auto& entry : notes)
            if (matches (entry))
                result.push_back (&entry);

        return result;
    }
}

//==============================================================================================
void BlockInputRoom::restart() noexcept
{
    taken = 0;
    endingsTaken.reset();
}

bool BlockInputRoom::admit (const juce::MidiMessage& message) noexcept
{
    if (taken < maxBlockInput)
    {
        ++taken;
        return true;
    }

    // Beyond the share, each kind of ending once: a note's release, the pedal up, all notes off.
    size_t ending;

    if (MidiMessageEx::isRelease (message))
        ending = (size_t) (message.getNoteNumber() & 0x7f);
    else if (MidiMessageEx::isPedalUp (message))
        ending = 128;
    else if (message.isAllNotesOff())
        ending = 129;
    else
        return false;

    if (endingsTaken[ending])
        return false;

    endingsTaken.set (ending);
    ++taken;
    return true;
}

//==============================================================================================
StepProcessor::StepProcessor()
{
    quantisedNotes.reserve (listCapacity);
    pressedKeys.reserve (listCapacity);
    noteOnsForStep.reserve (listCapacity);
    releasesForStep.reserve (listCapacity);
    allNoteOns.reserve (listCapacity);
}

//==============================================================================================
void StepProcessor::processSteps (const juce::Optional<juce::AudioPlayHead::PositionInfo>& hostPosition,
                                  int sampleRate, int blockLength, bool useHostTempo,
                                  double songBpm, double speed, bool pedalRunsArp, EventList& events)
{
    position = hostPosition;
    numSamples = blockLength;
    sustainRunArp = pedalRunsArp;

    // With a tempo or rate that cannot be divided by, the clock stands still for this block.
    if (blockLength < 0 || ! setTempo (chooseBpm (songBpm, useHostTempo), speed, sampleRate))
        return;

    if (blockCounter == INT_MIN)
    {
        blockCounter = 0;
        const auto sixteenth = samplesPerStep * speed;
        const auto wait = getStartWait();
        samplePosition = -truncateToInt64 (std::ceil (wait.sixteenths * sixteenth));

        // A wait that ends on no point of the host's timeline (start quantise off, or the offline
        // delay of a stopped host) counts from the key that starts the phrase, not from the
        // block it falls in: otherwise step 0 would move with the host's block size, ahead of
        // the key or, in a long block, so far that the key's own step is missed.
        if (! wait.endsOnHostTimeline)
            samplePosition -= findStartingInput (events);
    }
    else if (blockCounter < INT_MAX)
    {
        ++blockCounter;
    }

    placeBlock (sampleRate);

    if (hasClockInput (events, sustainRunArp))
    {
        beforeQuantiseInput (events);
        quantiseInputNotes (events);
        afterQuantiseInput (events);
    }

    processTicks (events);

    samplePosition += numSamples;
    previousTempo = tempo;
    previousSampleRate = sampleRate;
}

void StepProcessor::resetClock() noexcept
{
    blockCounter = INT_MIN;
    samplePosition = 0;
    blockStartStep = noPreviousTempo;
    blockEndStep = noPreviousTempo;
    lastTickStep = INT_MIN;
    lastTickHundredth = INT_MIN;
    previousTempo = noPreviousTempo;
    previousSampleRate = 0;
}

int StepProcessor::getTickCap (int blockLength) noexcept
{
    return (int) juce::jmin ((juce::int64) juce::jmax (0, blockLength) + 100, (juce::int64) maxTicksPerBlock);
}

double StepProcessor::chooseBpm (double songBpm, bool useHostTempo) const noexcept
{
    if (useHostTempo && position.hasValue())
        if (const auto hostBpm = position->getBpm(); hostBpm.hasValue() && isPositiveFinite (*hostBpm))
            return *hostBpm;

    return songBpm;
}

bool StepProcessor::setTempo (double bpm, double speed, int sampleRate) noexcept
{
    if (! (isPositiveFinite (bpm) && isPositiveFinite (speed) && sampleRate > 0))
        return false;

    const auto newTempo = bpm * speed;
    const auto beatsPerSecond = newTempo / 60.0;
    const auto newSecondsPerStep = (1.0 / beatsPerSecond) * 0.25;
    const auto newSamplesPerStep = ((double) sampleRate / beatsPerSecond) * 0.25;

    if (! (isPositiveFinite (newTempo) && isPositiveFinite (newSecondsPerStep) && isPositiveFinite (newSamplesPerStep)))
        return false;

    tempo = newTempo;
    secondsPerStep = newSecondsPerStep;
    samplesPerMs = sampleRate / 1000.0;
    samplesPerStep = newSamplesPerStep;
    return true;
}

StepProcessor::StartWait StepProcessor::getStartWait() const noexcept
{
    StartWait wait { offlineDelay / 100.0, false };

    if (position.hasValue() && position->getIsPlaying())
        if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq * 4.0))
            wait = getHostStartWait (*ppq * 4.0);

    // A negative or unreadable wait would start the clock after step 0, so the restart at
    // tick (0, 0) would never come.
    if (! (wait.sixteenths > 0.0))
        wait.sixteenths = 0.0;

    return wait;
}

StepProcessor::StartWait StepProcessor::getHostStartWait (double hostSixteenths) const noexcept
{
    switch (startPos)
    {
        case 1:   return { std::ceil (hostSixteenths) - hostSixteenths, true };
        case 2:   return { waitToMultiple (hostSixteenths, 4.0), true };
        case 3:   return { waitToMultiple (hostSixteenths, 8.0), true };
        case 4:   return { waitToMultiple (hostSixteenths, 16.0), true };
        case -1:  return getLoopStartWait (hostSixteenths);
        default:  return {};
    }
}

StepProcessor::StartWait StepProcessor::getLoopStartWait (double hostSixteenths) const noexcept
{
    const auto loop = position->getLoopPoints();

    if (! position->getIsLooping() || ! loop.hasValue())
        return {};

    const auto loopStart = loop->ppqStart * 4.0;
    const auto loopEnd = loop->ppqEnd * 4.0;

    if (! (std::isfinite (loopStart) && std::isfinite (loopEnd)))
        return {};

    if (loopStart >= hostSixteenths)
        return { loopStart - hostSixteenths, true };

    if (loopEnd >= hostSixteenths)
        return { loopEnd - hostSixteenths, true };

    return {};
}

int StepProcessor::findStartingInput (const EventList& events) const noexcept
{
    for (const auto& event : events)
    {
        const auto& m = event.message;

        if (! event.passThrough && (MidiMessageEx::isNoteOn (m) || (sustainRunArp && MidiMessageEx::isPedalDown (m))))
            return getInputSample (event);
    }

    return 0;
}

int StepProcessor::getInputSample (const MidiMessageEx& event) const noexcept
{
    // A time stamp outside the block is taken at the block's nearest sample.
    const auto stamp = event.message.getTimeStamp();
    return std::isnan (stamp) ? 0 : (int) juce::jlimit (0.0, (double) juce::jmax (0, numSamples - 1), std::trunc (stamp));
}

void StepProcessor::placeBlock (int sampleRate) noexcept
{
    // After a change of tempo or sample rate the sample count no longer matches the steps
    // already played, so the block goes on from where the previous one ended: counted afresh,
    // the position would jump, passing over ticks (and the note-offs due on them) or repeating
    // time already played.
    if (previousTempo != noPreviousTempo && (previousTempo != tempo || previousSampleRate != sampleRate))
    {
        blockStartStep = blockEndStep;
        samplePosition = truncateToInt64 (samplesPerStep * blockStartStep);
    }
    else
    {
        blockStartStep = (double) samplePosition / samplesPerStep;
    }

    blockEndStep = numSamples / samplesPerStep + blockStartStep;
}

bool StepProcessor::hasClockInput (const EventList& events, bool pedalRunsArp) noexcept
{
    for (const auto& event : events)
        if (isClockInput (event, pedalRunsArp))
            return true;

    return false;
}

//==============================================================================================
void StepProcessor::processTicks (EventList& events)
{
    const auto firstExact = std::ceil ((blockStartStep - tickTolerance) * 100.0);
    const auto lastExact = std::floor ((blockEndStep - tickTolerance) * 100.0);

    if (! (std::isfinite (firstExact) && std::isfinite (lastExact))
        || firstExact > maxTickIndex || lastExact < -maxTickIndex)
        return;

    auto first = (juce::int64) juce::jmax (firstExact, -maxTickIndex);
    const auto last = (juce::int64) juce::jmin (lastExact, maxTickIndex);

    // Consecutive blocks may both reach a tick (the tolerance, and a block after a tempo change
    // starting up to a sample before the previous one ended); it is handed on once.
    if (hasLastTick())
        first = juce::jmax (first, getLastTickIndex() + 1);

    if (first > last)
        return;

    // Ticks beyond the cap are passed over for good. The clock stops before a step's first tick,
    // so that a step it enters it also finishes, row start included; input waiting for a step
    // it passes over moves on to the first step ahead.
    auto processedUpTo = last;

    if (last - first >= getTickCap (numSamples))
        processedUpTo = juce::jmax (first - 1, floorDivideBy100 (first + getTickCap (numSamples)) * 100 - 1);

    for (auto tick = first; tick <= processedUpTo; ++tick)
    {
        tick = juce::jmax (tick, getNextTickToProcess (tick));

        if (tick > processedUpTo)
            break;

        processTickAt (tick, events);
    }

    if (processedUpTo < last)
        moveInputPassedOver (processedUpTo, last);

    lastTickStep = (int) (last / 100);
    lastTickHundredth = (int) (last - 100 * (juce::int64) lastTickStep);
}

void StepProcessor::moveInputPassedOver (juce::int64 lastProcessedTick, juce::int64 lastPassedOverTick) noexcept
{
    // Without this, such input would never take effect nor be pruned: a note pressed would not
    // play, a release would keep the arpeggiator running for ever, and the list would grow.
    const auto nextStep = (int) juce::jmin (floorDivideBy100 (lastPassedOverTick) + 1, (juce::int64) INT_MAX);
    const auto stepZeroPassedOver = lastProcessedTick < 0 && lastPassedOverTick >= 0;

    for (auto& entry : quantisedNotes)
    {
        const auto start = (juce::int64) entry.step * 100;

        if ((start > lastProcessedTick && start <= lastPassedOverTick) || (stepZeroPassedOver && entry.step < 0))
            entry.step = nextStep;
    }
}

void StepProcessor::processTickAt (juce::int64 tickIndex, EventList& events)
{
    const auto step = (int) (tickIndex / 100);
    const auto hundredth = (int) (tickIndex - 100 * (juce::int64) step);

    if (step == 0 && hundredth == 0)
        for (auto& entry : quantisedNotes)
            if (entry.step < 0)
                entry.step = 0;

    processTick (step, hundredth, getSampleOffset (tickIndex), events);

    lastTickStep = step;
    lastTickHundredth = hundredth;
}

int StepProcessor::getSampleOffset (juce::int64 tickIndex) const noexcept
{
    auto exact = ((double) tickIndex / 100.0 - blockStartStep) * samplesPerStep;

    // A tick that falls on a sample stays there: rounding noise (the block start is a sample
    // count divided by samplesPerStep) must not push it on to the next one.
    if (const auto nearest = std::round (exact); std::abs (exact - nearest) < sampleSnap)
        exact = nearest;

    // Whatever goes out on a tick must lie inside this block: hosts drop or misplace events
    // outside it. A tick that the tolerance takes in just before the block start would get a
    // negative offset, and one less than a sample before the block end gets numSamples; each is
    // handed on at the nearest sample of the block.
    return (int) juce::jlimit (0.0, (double) juce::jmax (0, numSamples - 1), std::ceil (exact));
}

juce::int64 StepProcessor::getLastTickIndex() const noexcept
{
    return (juce::int64) lastTickStep * 100 + lastTickHundredth;
}

//==============================================================================================
void StepProcessor::quantiseInputNotes (EventList& events)
{
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& event = events[i];
        const auto& m = event.message;

        if (quantisedNotes.empty() && MidiMessageEx::isRelease (m))
            continue;

        if (! isClockInput (event, sustainRunArp))
            continue;

        const auto oldCount = (int) quantisedNotes.size();

        if (! makeRoomFor (m))
            continue;

        quantisedNotes.push_back (quantise (event));
        quantisedNotesAdded (oldCount, (int) quantisedNotes.size());
    }
}

bool StepProcessor::makeRoomFor (const juce::MidiMessage& input)
{
    // Each key takes turns between a waiting press and a release, so a flood of input (a host's
    // panic of note-offs on every channel, pads that send note-ons only) leaves about one entry a
    // key. A press of a key whose earlier press still waits for its release takes that entry's
    // place (the note is held either way, and the new hit still counts at its own step); a
    // release of a key already let go adds nothing, since the earlier release lets it go first.
    if (const auto latest = findLatestEntryOfKey (input); latest >= 0)
    {
        const auto& waiting = quantisedNotes[(size_t) latest].message.message;

        if (isReleaseOrPedalUp (input) && isReleaseOrPedalUp (waiting))
            return false;

        if (isNoteOnOrPedalDown (input) && isNoteOnOrPedalDown (waiting))
        {
            quantisedNotes.erase (quantisedNotes.begin() + latest);
            return true;
        }
    }

    // Only quick presses and releases of the same keys fill the list. Letting an entry go would
    // keep a released note held, or drop a key, for good; the oldest release takes effect now
    // instead, a little before its step, with the presses it ends.
    if (quantisedNotes.size() >= listCapacity)
        applyOldestReleaseEarly();

    // A full list always holds a release: it keeps at most one waiting press a key, and every
    // other press has its release after it. Should it hold none, the input is dropped rather
    // than let the list grow on the audio thread.
    return quantisedNotes.size() < listCapacity;
}

void StepProcessor::applyOldestReleaseEarly()
{
    for (size_t i = 0; i < quantisedNotes.size(); ++i)
    {
        if (isReleaseOrPedalUp (quantisedNotes[i].message.message))
        {
            applyInputEarly (quantisedNotes[i]);
            i -= (size_t) removeEntriesEndedBy (i);
            quantisedNotes.erase (quantisedNotes.begin() + (std::ptrdiff_t) i);
            return;
        }
    }
}

int StepProcessor::findLatestEntryOfKey (const juce::MidiMessage& input) const noexcept
{
    for (auto i = (int) quantisedNotes.size(); --i >= 0;)
        if (isSameKey (quantisedNotes[(size_t) i].message.message, input))
            return i;

    return -1;
}

QuantisedNote StepProcessor::quantise (const MidiMessageEx& event) const noexcept
{
    const auto exactStep = getInputSample (event) / samplesPerStep + blockStartStep;

    QuantisedNote entry (getQuantisedStep (exactStep), event);
    entry.actualStep = truncateToInt (exactStep);
    entry.hundredth = truncateToInt ((exactStep - entry.actualStep) * 100.0);
    return entry;
}

int StepProcessor::getQuantisedStep (double exactStep) const noexcept
{
    const auto below = std::floor (exactStep);
    const auto fraction = exactStep - std::trunc (exactStep);
    auto step = (fraction >= 0.5 || below < blockStartStep) ? below + 1.0 : below;

    // A block after a tempo change can start up to a sample before the previous one ended, so a
    // step may begin inside this block although the previous block already handed on its first
    // tick. Input for such a step would never be applied nor pruned (a release there would keep
    // its note pending for ever); it goes to the first step that has not begun.
    if (hasLastTick())
        step = juce::jmax (step, (double) (floorDivideBy100 (getLastTickIndex()) + 1));

    return truncateToInt (step);
}

void StepProcessor::pruneQuantisedNotes (int step)
{
    const auto oldCount = quantisedNotes.size();

    for (size_t i = 0; i < quantisedNotes.size();)
    {
        const auto& entry = quantisedNotes[i];

        if (entry.step != step || ! isReleaseOrPedalUp (entry.message.message))
        {
            ++i;
            continue;
        }

        i -= (size_t) removeEntriesEndedBy (i);
        quantisedNotes.erase (quantisedNotes.begin() + (std::ptrdiff_t) i);
    }

    if (quantisedNotes.size() != oldCount)
        quantisedNotesAdded ((int) oldCount, (int) quantisedNotes.size());
}

int StepProcessor::removeEntriesEndedBy (size_t endIndex)
{
    // A release ends the note-ons of its note that came before it, also one in the same
    // hundredth (a very short note): only a note-on that follows it in the list is a new press.
    const auto ending = quantisedNotes[endIndex].message.message;
    const auto endPosition = quantisedNotes[endIndex].getExactPosition();
    int removed = 0;

    for (auto i = endIndex; i-- > 0;)
    {
        const auto& entry = quantisedNotes[i];

        if (isEndedBy (entry.message.message, ending) && entry.getExactPosition() <= endPosition)
        {
            quantisedNotes.erase (quantisedNotes.begin() + (std::ptrdiff_t) i);
            ++removed;
        }
    }

    return removed;
}

bool StepProcessor::isNoteStillDown (int note) const noexcept
{
    bool down = false;

    for (const auto& entry : quantisedNotes)
    {
        const auto& m = entry.message.message;

        if (m.getNoteNumber() != note || ! m.isNoteOnOrOff())
            continue;

        if (MidiMessageEx::isRelease (m))
            return false;

        down = true;
    }

    return down;
}

bool StepProcessor::isKeyDown (int note) const noexcept
{
    bool foundNoteOn = false;

    for (const auto& entry : quantisedNotes)
    {
        const auto& m = entry.message.message;

        if (m.getNoteNumber() != note || ! m.isNoteOnOrOff())
            continue;

        if (MidiMessageEx::isNoteOn (m))
            foundNoteOn = true;
        else if (foundNoteOn)
            return false;
    }

    return foundNoteOn;
}

const StepProcessor::QuantisedNoteRefs& StepProcessor::getQuantisedNoteOnsForStep (int step) const
{
    return collect (quantisedNotes, noteOnsForStep, [step] (const QuantisedNote& entry)
    {
        return entry.step == step && isNoteOnOrPedalDown (entry.message.message);
    });
}

const StepProcessor::QuantisedNoteRefs& StepProcessor::getQuantisedReleasesForStep (int step) const
{
    return collect (quantisedNotes, releasesForStep, [step] (const QuantisedNote& entry)
    {
        return entry.step == step && isReleaseOrPedalUp (entry.message.message);
    });
}

const StepProcessor::QuantisedNoteRefs& StepProcessor::getQuantisedNoteOns() const
{
    return collect (quantisedNotes, allNoteOns, [] (const QuantisedNote& entry)
    {
        return isNoteOnOrPedalDown (entry.message.message);
    });
}

int StepProcessor::countQuantisedNotes (bool excludeReleasedNoteOns) const noexcept
{
    auto count = (int) quantisedNotes.size();

    if (! excludeReleasedNoteOns)
        return count;

    // Two passes rather than a search for each note-on: this runs in every block in hold mode.
    std::bitset<128> released;

    for (const auto& entry : quantisedNotes)
        if (MidiMessageEx::isRelease (entry.message.message))
            released.set ((size_t) entry.message.message.getNoteNumber());

    for (const auto& entry : quantisedNotes)
        if (MidiMessageEx::isNoteOn (entry.message.message) && released[(size_t) entry.message.message.getNoteNumber()])
            --count;

    return count;
}

std::bitset<128> StepProcessor::getNotesStillDown() const noexcept
{
    std::bitset<128> pressed, released;

    for (const auto& entry : quantisedNotes)
    {
        const auto& m = entry.message.message;

        if (MidiMessageEx::isNoteOn (m))
            pressed.set ((size_t) m.getNoteNumber());
        else if (MidiMessageEx::isRelease (m))
            released.set ((size_t) m.getNoteNumber());
    }

    return pressed & ~released;
}

void StepProcessor::removeQuantisedNote (int index)
{
    if (juce::isPositiveAndBelow (index, (int) quantisedNotes.size()))
        quantisedNotes.erase (quantisedNotes.begin() + index);
}

//==============================================================================================
void StepProcessor::addPressedKey (const juce::MidiMessage& noteOn)
{
    // A key whose release never comes (a pad that sends no note-offs) must not grow the list on
    // the audio thread: when it is full, the key pressed longest ago goes.
    if (pressedKeys.size() >= listCapacity)
        pressedKeys.erase (pressedKeys.begin());

    pressedKeys.push_back (noteOn);
}

int StepProcessor::removePressedKey (const juce::MidiMessage& release)
{
    if (release.getRawDataSize() < 2)
        return 0;

    const auto note = release.getRawData()[1];
    int removed = 0;

    for (auto i = (int) pressedKeys.size(); --i >= 0;)
    {
        if (pressedKeys[(size_t) i].getRawData()[1] == note)
        {
            pressedKeys.erase (pressedKeys.begin() + i);
            ++removed;
        }
    }

    return removed;
}
