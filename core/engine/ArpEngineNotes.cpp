// Note generation: what one tick of the current pattern sends. It runs inside the tick, on the
// audio thread for the live engine, so every list it fills is reserved and note ids come from
// the engine's own random generator.

#include "core/engine/ArpEngine.h"
#include "core/plugin/AppSettings.h"
#include <cmath>
#include <cstring>

namespace
{
    enum NoteNotFound
    {
        playAsFirst = 1,
        previousPressed = 2,
        dontPlay = 3,
        cyclePressed = 4
    };

    // Single precision on purpose: the record's times must match those the export has always
    // written, rounding included.
    double getTickTime (int step, int hundredth, float speed) noexcept
    {
        const auto time = (((float) hundredth / 100.0f + (float) step) * (float) MidiMessageEx::ticksPerStep) * (1.0f / speed);
        return (double) std::trunc (time);
    }

    MidiMessageEx makeMessage (int status, int data1, int data2)
    {
        return MidiMessageEx (juce::MidiMessage (status, data1 & 0x7f, data2 & 0x7f, 0.0));
    }

    bool isDueAt (const MidiMessageEx& message, int step, int hundredth) noexcept
    {
        return message.step == step && message.hundredth == hundredth;
    }

    // A scheduled note-on that has not gone out yet (a repeat waiting for its tick) has no
    // sample in any block.
    constexpr int notSentYet = -1;

    void placeAt (MidiMessageEx& message, double tickTime, int sampleOffset) noexcept
    {
        message.tickTime = tickTime;
        message.samplePosition = sampleOffset;
    }
}

void ArpEngine::generateNotes (int localStep, int step, int hundredth, bool rowStartsNow,
                               int sampleOffset, EventList& events)
{
    const auto* pattern = getCurrentPattern();
    const auto tickTime = getTickTime (step, hundredth, getSong().speed);

    tickOutputCount = 0;
    tickRoom = std::min (messageListCapacity, maxBlockEvents - std::min (events.size(), maxBlockEvents));

    // Note-offs before note-ons: a note that ends where the next row starts it again sounds again.
    sendDueNoteOffs (step, hundredth, tickTime, sampleOffset, events);
    sendDueRepeats (step, hundredth, tickTime, sampleOffset, events);

    if (rowStartsNow && notesEnabled && pattern != nullptr && juce::isPositiveAndBelow (localStep, pattern->getNumRows()))
        playRow (*pattern, localStep, step, hundredth, tickTime, sampleOffset, events);
}

void ArpEngine::sendOut (const MidiMessageEx& message, EventList& events)
{
    events.push_back (message);
    recordedMessages.add (PlayedMessage (message));
    ++tickOutputCount;
}

int ArpEngine::removeScheduledById (const std::vector<juce::Uuid>& ids)
{
    removalIds.clear();

    for (const auto& id : ids)
        removalIds.emplace_back (id);

    return scheduledMessages.removeIds (removalIds);
}

//==============================================================================
void ArpEngine::sendDueNoteOffs (int step, int hundredth, double tickTime, int sampleOffset, EventList& events)
{
    // A note-off is due on the first tick at or past its own: the clock passes over the ticks
    // beyond its cap per block, and a note-off waiting for exactly one of those would never go
    // out. A repeat whose tick was passed over never started, so its note-off is dropped unsent.
    const auto tick = (juce::int64) step * 100 + hundredth;

    if (scheduledMessages.getNextNoteOffTick (tick) != tick)
        return;

    dueNoteOffs.clear();

    for (size_t i = 0; i < scheduledMessages.size(); ++i)
        if (const auto& entry = scheduledMessages.getEntry (i); entry.isNoteOff() && entry.tick <= tick)
            dueNoteOffs.push_back (i);

    endedNotes.clear();

    for (const auto index : dueNoteOffs)
    {
        const auto noteOn = scheduledMessages.findNoteOn (index);

        if (noteOn == ScheduledMessages::none || scheduledMessages.getEntry (noteOn).samplePosition != notSentYet)
        {
            // Without room in this block the note-off stays scheduled, and goes out at the first
            // tick that has room for it.
            if (! hasTickRoom())
                continue;

            scheduledMessages.place (index, tickTime, sampleOffset);
            sendOut (scheduledMessages[index], events);
        }

        endedNotes.push_back (index);
    }

    // An ended note leaves the list with its note-on: they share the id.
    scheduledMessages.removeNotes (endedNotes);
}

bool ArpEngine::hasNoteStarted (const MidiMessageEx& noteOff) const noexcept
{
    const ScheduledMessages::Id id (noteOff.id);

    for (size_t i = 0; i < scheduledMessages.size(); ++i)
        if (const auto& entry = scheduledMessages.getEntry (i); entry.isNoteOn() && entry.id == id)
            return entry.samplePosition != notSentYet;

    return true;
}

void ArpEngine::sendDueRepeats (int step, int hundredth, double tickTime, int sampleOffset, EventList& events)
{
    const auto tick = (juce::int64) step * 100 + hundredth;

    if (scheduledMessages.getNextNoteOnTick (tick) != tick)
        return;

    for (size_t i = 0; i < scheduledMessages.size(); ++i)
    {
        const auto& entry = scheduledMessages.getEntry (i);

        // A repeat without room stays unsent, and its note-off is then dropped unsent.
        if (! entry.isNoteOn() || entry.tick != tick || ! isDueAt (scheduledMessages[i], step, hundredth) || ! hasTickRoom())
            continue;

        scheduledMessages.place (i, tickTime, sampleOffset);
        sendOut (scheduledMessages[i], events);

        if (live)
            appSettings->uiSync.postNoteEvents (scheduledMessages[i], sampleOffset);
    }
}

void ArpEngine::playRow (const Pattern& pattern, int rowIndex, int step, int hundredth,
                         double tickTime, int sampleOffset, EventList& events)
{
    const auto& row = *pattern.getRow (rowIndex);

    for (const auto& cc : row.getCcEvents())
    {
        if (! hasTickRoom())
            break;

        auto message = makeMessage (0xb0, cc.cc, cc.value);
        message.step = step;
        message.hundredth = hundredth;
        placeAt (message, tickTime, sampleOffset);
        sendOut (message, events);
    }

    numNotesStartedInRow = 0;

    // A row without note-ons starts no note.
    if (row.getRepeat() < 1)
        return;

    // Repeats share the row's span evenly, at least a hundredth apart, and stay inside the step
    // because the row starts at its own offset. The same for every column of the row.
    RowNotes notes;
    notes.repeats = row.getRepeat();
    const auto span = juce::jmin (row.getEffectiveGate (rowIndex), 100 - row.getEffectiveStartOffset (rowIndex));
    notes.spacing = notes.repeats == 1 ? 0 : juce::jmax (1, (int) std::floor ((float) span / (float) notes.repeats));
    notes.length = notes.repeats == 1 ? row.getAdjustedGate (rowIndex)
                                      : juce::jmax (1, (int) (pattern.getGateFactor() * notes.spacing));
    notes.velocity = juce::jmin (127, row.getVelocity() & 0xff);
    notes.noteNotFound = pattern.getNoteNotFound();

    for (const auto& column : row.getCells())
        playColumn (notes, column, step, hundredth, tickTime, sampleOffset, events);
}

void ArpEngine::playColumn (const RowNotes& notes, const NoteColumn& column, int step, int hundredth,
                            double tickTime, int sampleOffset, EventList& events)
{
    const auto noteIndex = column.getNoteIndex();

    if (noteIndex <= 0)
        return;

    const auto entryIndex = findHeldEntry (noteIndex - 1, notes.noteNotFound);

    if (entryIndex < 0)
        return;

    const auto heldNote = heldNotes[(size_t) entryIndex].note;
    const auto cellTranspose = column.getTranspose();
    const auto transpose = juce::isPositiveAndBelow (heldNote + cellTranspose, 128) ? cellTranspose : 0;
    const auto note = heldNote + transpose;

    // Two columns never start the same note in one row.
    const auto started = notesStartedInRow.begin() + (std::ptrdiff_t) numNotesStartedInRow;

    if (std::find (notesStartedInRow.begin(), started, note) != started)
        return;

    notesStartedInRow[numNotesStartedInRow++] = note;

    for (int k = 0; k < notes.repeats; ++k)
    {
        const auto start = hundredth + k * notes.spacing;
        const auto end = start + notes.length;

        auto noteOn = makeMessage (0x90, note, notes.velocity);
        noteOn.id = makeNoteId();
        noteOn.step = step;
        noteOn.hundredth = start;
        noteOn.length = notes.length;
        noteOn.heldNoteIndex = entryIndex;
        noteOn.transposed = transpose != 0;
        noteOn.isRepeat = k > 0;
        noteOn.offStep = step + end / 100;
        noteOn.offHundredth = end % 100;

        // A note without room for its messages is not played at all, so none is left sounding.
        const auto dueNow = isDueAt (noteOn, step, hundredth);

        if (scheduledMessages.size() + 2 > scheduledMessages.capacity() || (dueNow && ! hasTickRoom()))
            continue;

        if (dueNow)
        {
            placeAt (noteOn, tickTime, sampleOffset);
            sendOut (noteOn, events);
        }
        else
        {
            noteOn.samplePosition = notSentYet;
        }

        auto noteOff = makeMessage (0x80, note, 0);
        noteOff.id = noteOn.id;
        noteOff.step = noteOn.offStep;
        noteOff.hundredth = noteOn.offHundredth;
        noteOff.heldNoteIndex = entryIndex;

        scheduledMessages.addNote (noteOn, noteOff);

        if (live)
            appSettings->uiSync.postNoteEvents (noteOn, sampleOffset);
    }
}

//==============================================================================
bool ArpEngine::holdsNoteAt (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) heldNotes.size()) && ! heldNotes[(size_t) index].isEmpty();
}

int ArpEngine::findHeldEntry (int index, int noteNotFound) const noexcept
{
    if (holdsNoteAt (index))
        return index;

    // The rules count list positions, so they follow the note priority.
    switch (noteNotFound)
    {
        case playAsFirst:
            return holdsNoteAt (0) ? 0 : -1;

        case previousPressed:
            return index >= 1 && holdsNoteAt (index - 1) ? index - 1 : -1;

        case cyclePressed:
        {
            const auto count = getActiveHeldNoteCount (false);

            if (count < 1)
                return -1;

            const auto cycled = ((index % count) + count) % count;
            return holdsNoteAt (cycled) ? cycled : -1;
        }

        case dontPlay:
        default:
            return -1;
    }
}

juce::Uuid ArpEngine::makeNoteId() noexcept
{
    const juce::int64 words[] = { random.nextInt64(), random.nextInt64() };
    std::array<juce::uint8, 16> bytes;
    std::memcpy (bytes.data(), words, bytes.size());

    // A version-4 UUID, like those the framework makes.
    bytes[6] = (juce::uint8) ((bytes[6] & 0x0f) | 0x40);
    bytes[8] = (juce::uint8) ((bytes[8] & 0x3f) | 0x80);
    return juce::Uuid (bytes.data());
}
