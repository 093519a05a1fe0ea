// The engine's held-note list. These operations run on the audio thread as well as under the
// engine lock on the message thread, so apart from the text getters they work in reserved lists
// and never allocate while the list stays within its reserved capacity.

#include "core/engine/ArpEngine.h"
#include "core/plugin/AppSettings.h"
#include <algorithm>
#include <climits>

namespace
{
    using HeldNoteList = std::vector<ArpHeldNote>;

    bool isMidiNote (int note) noexcept
    {
        return juce::isPositiveAndBelow (note, 128);
    }

    int compareKeys (int a, int b) noexcept
    {
        return a < b ? -1 : (a > b ? 1 : 0);
    }

    int compareUnderPriority (const ArpHeldNote& a, const ArpHeldNote& b, int priority) noexcept
    {
        if (a.isEmpty() || b.isEmpty())
            return 0;

        switch (priority)
        {
            case 1:  return compareKeys (a.sortKey, b.sortKey);
            case 2:  return compareKeys (b.sortKey, a.sortKey);
            case 3:  return compareKeys (a.pressOrder, b.pressOrder);
            default: return 0;
        }
    }

    bool ordersBefore (const ArpHeldNote& a, const ArpHeldNote& b, int priority) noexcept
    {
        return compareUnderPriority (a, b, priority) < 0;
    }

    // An insertion sort whose exact moves matter, because empty entries compare equal to
    // everything: an empty entry never moves by itself, and a note crosses an empty entry only
    // by a move to the front. A general-purpose sort would scatter the gaps.
    void sortHeldNotes (HeldNoteList& list, int priority)
    {
        for (size_t i = 1; i < list.size(); ++i)
        {
            if (ordersBefore (list[i], list.front(), priority))
            {
                const auto taken = list.begin() + (std::ptrdiff_t) i;
                std::rotate (list.begin(), taken, taken + 1);
                continue;
            }

            for (auto j = i; j > 0 && ordersBefore (list[j], list[j - 1], priority); --j)
                std::swap (list[j], list[j - 1]);
        }
    }

    // An empty entry takes the note that follows it, so that a new note lower (or higher) than
    // that one can reuse the gap.
    void refreshSortKeys (HeldNoteList& list) noexcept
    {
        auto runningKey = -1;

        for (auto entry = list.rbegin(); entry != list.rend(); ++entry)
        {
            if (! entry->isEmpty())
            {
                entry->sortKey = entry->note;
                runningKey = entry->note;
            }
            else if (! entry->latched)
            {
                entry->sortKey = runningKey;
            }
        }
    }

    void takeOutLatched (HeldNoteList& list)
    {
        list.erase (std::remove_if (list.begin(), list.end(), [] (const ArpHeldNote& e) { return e.latched; }),
                    list.end());
    }

    int findNote (const HeldNoteList& list, int note) noexcept
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].note == note)
                return (int) i;

        return -1;
    }

    bool fitsEmptyEntry (const ArpHeldNote& entry, int note, int priority) noexcept
    {
        if (! entry.isEmpty() || entry.latched)
            return false;

        switch (priority)
        {
            case 1:  return note < entry.sortKey;
            case 2:  return note > entry.sortKey;
            case 3:  return true;
            default: return false;
        }
    }

    // The new entry takes over the first empty entry where it fits the order, else goes last.
    void placeNewEntry (HeldNoteList& list, const ArpHeldNote& newEntry, int priority)
    {
        for (auto& entry : list)
        {
            if (fitsEmptyEntry (entry, newEntry.note, priority))
            {
                entry = newEntry;
                return;
            }
        }

        list.push_back (newEntry);
    }

    bool isSavedSet (int set) noexcept
    {
        return set == 0 || set == 1;
    }
}

// A note outside -1..127 or a slot above maxHeldNoteSlot is refused, though the held-note version
// still counts the call. A note already in the list is not added again; only the pending slot is
// dropped. With slot -1 the note goes through addHeldNote's priority placement; otherwise it
// overwrites the entry at that index, growing the list with empty entries as far as needed.
void ArpEngine::holdNote (int note, int slot)
{
    beginHeldNoteChange ("ArpEngine::holdNote");

    if (note < -1 || note > 127 || slot > maxHeldNoteSlot)
        return;

    if (containsHeldNote (note))
    {
        nextNoteSlot = -1;
        raiseChangeFlag (UiSync::heldNotesChanged);
        return;
    }

    if (slot < 0)
    {
        addHeldNote (note);
    }
    else
    {
        // The slot is 0..maxHeldNoteSlot here and create is set, so the entry exists and the
        // pointer is never null.
        auto& entry = *ensureHeldNoteSlot (slot, false, true);
        entry.note = note;

        // An entry without a note is never latched, whatever it held before.
        if (entry.isEmpty())
        {
            entry.latched = false;
        }
        else if (slot < numHeldNoteSlots)
        {
            entry.latched = true;
            saveLatchedNotes();
        }

        nextNoteSlot = -1;
    }

    raiseChangeFlag (UiSync::heldNotesChanged);
    raiseChangeFlag (UiSync::controlsChanged);
}

void ArpEngine::addHeldNote (int note)
{
    beginHeldNoteChange ("ArpEngine::addHeldNote");

    // The snapshot keeps the latched entries and their indexes, which takeOutLatched removes
    // below; keepLatchedSlotPositions and the press order read them from here.
    heldNoteSnapshot = heldNotes;
    auto allLatched = areAllHeldNotesLatched();
    const bool holdMode = getSong().holdMode;

    // In hold mode, or when everything is latched, the whole set is opened, extended and
    // latched again.
    if (holdMode || allLatched)
    {
        saveLatchedNotes();

        for (size_t i = 0; i < std::min (heldNotes.size(), (size_t) numHeldNoteSlots); ++i)
            if (! heldNotes[i].isEmpty())
                heldNotes[i].latched = false;

        raiseChangeFlag (UiSync::heldNotesChanged);
    }

    // The order of steps matters: trailing gaps go, gaps take their sort keys, latched entries
    // leave, the new note is placed and everything is sorted. Then the set is latched again, or
    // the old latched entries return to their indexes.
    trimEmptyHeldSlots();
    refreshSortKeys (heldNotes);
    takeOutLatched (heldNotes);
    raiseChangeFlag (UiSync::heldNotesChanged);

    if (isMidiNote (note))
    {
        ArpHeldNote entry (*appSettings, note);
        // Taken from the snapshot, because the latched notes are already out of heldNotes at this
        // point.
        entry.pressOrder = getNextPressOrder (heldNoteSnapshot);
        placeNewEntry (heldNotes, entry, getCurrentPattern()->getNotePriority());
        // Worked example: with all latched as [60L, 64L] outside hold mode and priority 1, adding
        // 62 sorts to [60, 62, 64]. keepLatchedSlotPositions then gives [60L, 64L, 62], and the
        // new note stays unlatched.
        allLatched = false;
    }

    // Recorded so that followNotePriority does not sort again for a priority the list already
    // follows.
    orderedByPriority = getListOrderPriority();

    if (heldNotes.size() > 1)
        sortHeldNotes (heldNotes, orderedByPriority);

    if (holdMode || allLatched)
        latchHeldNotes();
    else
        keepLatchedSlotPositions (heldNoteSnapshot);

    // A note moved to the front can leave an empty entry last.
    trimEmptyHeldSlots();
}

// An empty list gives 0. The counter stops at INT_MAX rather than wrapping, so a new note never
// orders before older ones.
int ArpEngine::getNextPressOrder (const std::vector<ArpHeldNote>& held) noexcept
{
    // Counted from the notes held, latched ones included, so that the order survives releases,
    // other priorities and whatever order the list is in, and starts afresh once nothing is held.
    auto latest = -1;

    for (const auto& entry : held)
        if (! entry.isEmpty())
            latest = std::max (latest, entry.pressOrder);

    return latest < INT_MAX ? latest + 1 : latest;
}

// Called once per block. When the priority changes, addHeldNote(-1) adds nothing but runs the full
// reorder, keeping latched entries at their indexes.
void ArpEngine::followNotePriority()
{
    if (getCurrentPattern() == nullptr)
        return;

    const auto priority = getListOrderPriority();

    // The first known priority and a list of 0 or 1 entries only record the priority, with nothing
    // moved.
    if (priority == orderedByPriority)
        return;

    // Before the first order there is nothing to put right: the list was filled as it stands.
    const auto reorder = orderedByPriority != 0 && heldNotes.size() > 1;
    orderedByPriority = priority;

    if (reorder)
        addHeldNote (-1);
}

// Each entry whose note was latched in the snapshot is removed, then the snapshot's latched
// entries are inserted back at their old indexes, in ascending index order. Empty entries pad a
// list that has become too short. Example: snapshot [-, -, 67L] and list [60] give [60, -, 67L].
void ArpEngine::keepLatchedSlotPositions (const std::vector<ArpHeldNote>& snapshot)
{
    beginHeldNoteChange ("ArpEngine::keepLatchedSlotPositions");

    const auto isLatchedInSnapshot = [&snapshot] (const ArpHeldNote& entry)
    {
        return std::any_of (snapshot.begin(), snapshot.end(),
                            [&entry] (const ArpHeldNote& s) { return s.latched && s.note == entry.note; });
    };

    heldNotes.erase (std::remove_if (heldNotes.begin(), heldNotes.end(), isLatchedInSnapshot), heldNotes.end());

    for (size_t i = 0; i < snapshot.size(); ++i)
    {
        if (! snapshot[i].latched)
            continue;

        while (heldNotes.size() < i)
            heldNotes.emplace_back (*appSettings);

        heldNotes.insert (heldNotes.begin() + (std::ptrdiff_t) i, snapshot[i]);
    }
}

// In hold mode with everything latched, releases are ignored. A note that is not in the list, or
// not 0..127, changes nothing.
void ArpEngine::releaseHeldNote (int note)
{
    beginHeldNoteChange ("ArpEngine::releaseHeldNote");

    if (getSong().holdMode && areAllHeldNotesLatched())
        return;

    const auto index = isMidiNote (note) ? findNote (heldNotes, note) : -1;

    if (index < 0)
        return;

    const auto wasLatched = heldNotes[(size_t) index].latched;
    heldNoteSnapshot = heldNotes;
    // A latched note keeps its place: it leaves with takeOutLatched and comes back through
    // keepLatchedSlotPositions. Only an unlatched note is actually released.
    takeOutLatched (heldNotes);
    raiseChangeFlag (UiSync::heldNotesChanged);

    if (! wasLatched)
    {
        const auto released = (size_t) findNote (heldNotes, note);

        // The pattern chooses whether later notes close the gap or the entry stays as an empty gap
        // that a new note can reuse.
        if (getCurrentPattern()->getMoveLeftWhenNoteReleased())
            heldNotes.erase (heldNotes.begin() + (std::ptrdiff_t) released);
        else
        {
            heldNotes[released].note = -1;
            heldNotes[released].latched = false;
        }
    }

    keepLatchedSlotPositions (heldNoteSnapshot);
    trimEmptyHeldSlots();
    raiseChangeFlag (UiSync::heldNotesChanged);
}

void ArpEngine::latchHeldNotes()
{
    beginHeldNoteChange ("ArpEngine::latchHeldNotes");

    auto latchedAny = false;

    // Only the first numHeldNoteSlots entries latch. Set 1 is rewritten only if at least one entry
    // changed.
    for (size_t i = 0; i < std::min (heldNotes.size(), (size_t) numHeldNoteSlots); ++i)
    {
        auto& entry = heldNotes[i];

        if (! entry.isEmpty() && ! entry.latched)
        {
            entry.latched = true;
            latchedAny = true;
        }
    }

    if (latchedAny)
        saveLatchedNotes();
}

void ArpEngine::unlatchHeldNotes (bool releaseKeysUp)
{
    beginHeldNoteChange ("ArpEngine::unlatchHeldNotes");

    // Saved first, so that set 1 still holds the chord latched before unlatching and
    // restoreSavedHeldNotes(1) can bring it back.
    saveLatchedNotes();

    // Walks backwards over the first slots. A release can remove several trailing entries, so the
    // index is clamped to the new size each time.
    auto index = std::min ((int) heldNotes.size(), numHeldNoteSlots);

    while (--index >= 0)
    {
        auto& entry = heldNotes[(size_t) index];

        if (entry.isEmpty())
            continue;

        entry.latched = false;

        if (releaseKeysUp && ! isKeyDown (entry.note))
            releaseHeldNote (entry.note);

        // A release also drops the empty entries that it leaves last, which can be several
        // places at once.
        index = std::min (index, (int) heldNotes.size());
    }

    raiseChangeFlag (UiSync::heldNotesChanged);
}

void ArpEngine::setHeldNoteLatched (int index, bool latch, bool releaseIfKeyUp)
{
    beginHeldNoteChange ("ArpEngine::setHeldNoteLatched");

    // Only the first numHeldNoteSlots non-empty entries can be latched or unlatched here.
    if (index < 0 || index >= numHeldNoteSlots || index >= (int) heldNotes.size())
        return;

    auto& entry = heldNotes[(size_t) index];

    if (entry.isEmpty())
        return;

    entry.latched = latch;

    if (latch)
        saveLatchedNotes();
    else if (releaseIfKeyUp && ! isKeyDown (entry.note))
        releaseHeldNote (entry.note);
}

void ArpEngine::setHeldNotes (const std::vector<int>& notes)
{
    beginHeldNoteChange ("ArpEngine::setHeldNotes");

    clearHeldNotes();
    raiseChangeFlag (UiSync::heldNotesChanged);

    // Note i goes into slot i, so the first numHeldNoteSlots notes come back latched and -1 leaves
    // a gap. The pops drop entries that a slot beyond the list created.
    for (size_t i = 0; i < notes.size(); ++i)
        holdNote (notes[i], (int) i);

    while (heldNotes.size() > notes.size())
        heldNotes.pop_back();

    raiseChangeFlag (UiSync::heldNotesChanged);
}

void ArpEngine::restoreSavedHeldNotes (int set)
{
    beginHeldNoteChange ("ArpEngine::restoreSavedHeldNotes");

    if (! isSavedSet (set) || savedHeldNotes[(size_t) set].empty())
        return;

    // Latching rewrites set 1 while the list is rebuilt from it.
    savedSetCopy = savedHeldNotes[(size_t) set];
    clearHeldNotes();
    nextNoteSlot = -1;
    setHeldNotes (savedSetCopy);
    latchHeldNotes();
    raiseChangeFlag (UiSync::heldNotesChanged);
    raiseChangeFlag (UiSync::controlsChanged);
}

void ArpEngine::saveLatchedNotes()
{
    if (heldNotes.empty())
        return;

    // Set 1 mirrors the list index for index, with -1 for each unlatched entry. An empty list
    // leaves the set as it was.
    auto& set = savedHeldNotes[1];
    set.clear();

    for (const auto& entry : heldNotes)
        set.push_back (entry.latched ? entry.note : -1);
}

juce::String ArpEngine::getSavedHeldNotesText (int set) const
{
    return isSavedSet (set) ? appSettings->getSavedNotesText (savedHeldNotes[(size_t) set]) : juce::String();
}

juce::Array<int> ArpEngine::getHeldNoteNumbers (bool skipEmpty) const
{
    juce::Array<int> notes;

    for (const auto& entry : heldNotes)
        if (! (skipEmpty && entry.isEmpty()))
            notes.add (entry.note);

    return notes;
}

void ArpEngine::fillHeldNoteNumbers (std::vector<int>& destination, bool skipEmpty) const
{
    destination.clear();

    for (const auto& entry : heldNotes)
        if (! (skipEmpty && entry.isEmpty()))
            destination.push_back (entry.note);
}

// Returns one past the last matching entry, so gaps before it count. Example: [60L, -, 64] gives 1
// with onlyLatched and 3 without.
int ArpEngine::getActiveHeldNoteCount (bool onlyLatched) const
{
    for (auto i = heldNotes.size(); i > 0; --i)
    {
        const auto& entry = heldNotes[i - 1];

        if (! entry.isEmpty() && (entry.latched || ! onlyLatched))
            return (int) i;
    }

    return 0;
}

bool ArpEngine::areAllHeldNotesLatched() const
{
    // An empty list counts as not all latched.
    return ! heldNotes.empty()
        && std::all_of (heldNotes.begin(), heldNotes.end(), [] (const ArpHeldNote& e) { return e.latched; });
}

bool ArpEngine::containsHeldNote (int note) const
{
    return findNote (heldNotes, note) >= 0;
}

bool ArpEngine::hasUnlatchedHeldNote() const
{
    for (size_t i = 0; i < std::min (heldNotes.size(), (size_t) numHeldNoteSlots); ++i)
        if (! heldNotes[i].isEmpty() && ! heldNotes[i].latched)
            return true;

    return false;
}

ArpHeldNote* ArpEngine::ensureHeldNoteSlot (int index, bool onlyNonEmpty, bool create)
{
    if (create)
        beginHeldNoteChange ("ArpEngine::ensureHeldNoteSlot");

    if (index < 0)
        return nullptr;

    // Indexes above maxHeldNoteSlot never grow the list. Such an index yields nullptr unless the
    // list already reaches it.
    if (create && index <= maxHeldNoteSlot)
        while ((int) heldNotes.size() <= index)
            heldNotes.emplace_back (*appSettings);

    if (index >= (int) heldNotes.size())
        return nullptr;

    auto& entry = heldNotes[(size_t) index];
    return onlyNonEmpty && entry.isEmpty() ? nullptr : &entry;
}

void ArpEngine::clearHeldNotes()
{
    beginHeldNoteChange ("ArpEngine::clearHeldNotes");

    heldNotes.clear();
}

void ArpEngine::removeHeldNotes (bool onlyLatched)
{
    beginHeldNoteChange ("ArpEngine::removeHeldNotes");

    if (onlyLatched)
        takeOutLatched (heldNotes);
    else
        heldNotes.clear();

    raiseChangeFlag (UiSync::heldNotesChanged);
}

void ArpEngine::trimEmptyHeldSlots()
{
    beginHeldNoteChange ("ArpEngine::trimEmptyHeldSlots");

    // A latched empty entry stops the trim, so the slot indexes of latched gaps survive.
    while (! heldNotes.empty() && heldNotes.back().isEmpty() && ! heldNotes.back().latched)
        heldNotes.pop_back();
}

void ArpEngine::setNextNoteSlot (int slot)
{
    beginHeldNoteChange ("ArpEngine::setNextNoteSlot");

    // Any slot outside 0..maxHeldNoteSlot means none, stored as -1.
    nextNoteSlot = juce::isPositiveAndNotGreaterThan (slot, maxHeldNoteSlot) ? slot : -1;
    raiseChangeFlag (UiSync::heldNotesChanged);
}

void ArpEngine::clearNextNoteSlot()
{
    beginHeldNoteChange ("ArpEngine::clearNextNoteSlot");

    nextNoteSlot = -1;
    raiseChangeFlag (UiSync::heldNotesChanged);
}

int ArpEngine::compareHeldNotes (const ArpHeldNote& a, const ArpHeldNote& b) const
{
    return compareUnderPriority (a, b, getListOrderPriority());
}

int ArpEngine::getListOrderPriority() const
{
    return getCurrentPattern()->getNotePriority();
}
