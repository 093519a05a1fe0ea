#pragma once

#include <juce_core/juce_core.h>
#include <vector>

class AppSettings;

/** What the pattern box lists, read from the live song: each pattern's display name and the
    current pattern's position.

    The engine lock is held for one linear pass over plain values: each pattern's name, shared with
    the pattern rather than duplicated, and its chain mark, so the hold neither allocates nor
    frees. The storage for that pass is kept from one read to the next, and it is made and written
    before the lock is taken, so that no page of it is first touched inside the hold; a song that
    grew beyond it since the last read makes the read take the lock a second time, after the
    storage has grown. The display names are built after the release.

    Message thread only. */
class PatternListCopy
{
public:
    struct Listing
    {
        juce::StringArray displayNames;
        /** -1 when the current pattern is not in the list. */
        int current = -1;
    };

    /** The song's list as the box shows it, numbered from 0 or from 1. */
    Listing read (AppSettings& settings, bool numbersFromZero);

private:
    struct Entry
    {
        juce::String name;
        bool chained = false;
    };

    /** Copies the list under the engine lock; false, copying nothing, when the song holds more
        patterns than the storage has room for. */
    bool copyLiveList (AppSettings& settings);

    std::vector<Entry> entries;
    int numPatterns = 0;
    int current = -1;
};
