#include "editor/PatternListCopy.h"
#include "core/plugin/AppSettings.h"

PatternListCopy::Listing PatternListCopy::read (AppSettings& settings, bool numbersFromZero)
{
    // Growing the storage constructs its entries, which writes every page of it.
    while (! copyLiveList (settings))
        entries.resize ((size_t) numPatterns);

    Listing listing;
    listing.current = current;
    listing.displayNames.ensureStorageAllocated (numPatterns);

    for (int i = 0; i < numPatterns; ++i)
    {
        auto& entry = entries[(size_t) i];
        listing.displayNames.add (Pattern::makeDisplayName (i, numbersFromZero, entry.chained, entry.name));

        // Let go of the shared name here: replaced under the lock by the next copy, it could be
        // the last reference to a name renamed since, and be freed inside the hold.
        entry.name = {};
    }

    return listing;
}

bool PatternListCopy::copyLiveList (AppSettings& settings)
{
    const AppSettings::ModelLock lock (settings);
    const auto& patterns = settings.song.patterns;
    numPatterns = patterns.size();

    if ((size_t) numPatterns > entries.size())
        return false;

    for (int i = 0; i < numPatterns; ++i)
    {
        const auto& pattern = *patterns.getUnchecked (i);
        auto& entry = entries[(size_t) i];
        entry.name = pattern.name;
        entry.chained = pattern.chainAfterPreviousPattern;
    }

    current = settings.engine.getCurrentPatternIndex();
    return true;
}
