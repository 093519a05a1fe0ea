#pragma once

#include "core/plugin/AppSettings.h"
#include <vector>

/** Plain values of every pattern of the live song, read for work done after the engine lock is
    released: the names the pattern box lists, the ids a lookup compares.

    The lock is held for one linear pass that copies an Entry (Entry::of, a few plain values) of
    each pattern; a text in it is shared with the pattern, not duplicated, so the hold neither
    allocates nor frees. The storage is kept from one copy to the next, and it is made and written
    before the lock is taken, so that no page of it is first touched inside the hold; a song that
    grew beyond it since the last copy makes the copy take the lock a second time, after the
    storage has grown. Call release once the work is done: a shared text replaced under the lock by
    the next copy could be the last reference to it, and would then be freed inside the hold.

    Message thread only. */
template <typename Entry>
class PatternListCopy
{
public:
    /** Copies the entries of the live song's patterns and the current pattern's position. */
    void take (AppSettings& settings)
    {
        // Growing the storage constructs its entries, which writes every page of it.
        while (! copyLiveList (settings))
            entries.resize ((size_t) numPatterns);
    }

    /** Lets go of what the entries share with the song. */
    void release()
    {
        for (int i = 0; i < numPatterns; ++i)
            entries[(size_t) i] = {};
    }

    int size() const noexcept                          { return numPatterns; }
    const Entry& operator[] (int index) const noexcept { return entries[(size_t) index]; }
    /** -1 when the current pattern is not in the list. */
    int getCurrentIndex() const noexcept               { return current; }

private:
    /** False, copying nothing, when the song holds more patterns than the storage has room for. */
    bool copyLiveList (AppSettings& settings)
    {
        const AppSettings::ModelLock lock (settings);
        const auto& patterns = settings.song.patterns;
        numPatterns = patterns.size();

        if ((size_t) numPatterns > entries.size())
            return false;

        for (int i = 0; i < numPatterns; ++i)
            entries[(size_t) i] = Entry::of (*patterns.getUnchecked (i));

        current = settings.engine.getCurrentPatternIndex();
        return true;
    }

    std::vector<Entry> entries;
    int numPatterns = 0;
    int current = -1;
};
