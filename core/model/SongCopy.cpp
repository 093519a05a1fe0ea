#include "core/model/SongCopy.h"
#include "core/plugin/AppSettings.h"

SongCopy::SongCopy (AppSettings& owner, Extent extentToCopy)
    : song (owner), settings (owner), extent (extentToCopy)
{
}

void SongCopy::take()
{
    const AppSettings::SongLock lock (settings);
    const auto& live = settings.song;
    const auto current = settings.engine.getCurrentPatternIndex();
    const auto wholeSong = extent == Extent::wholeSong;

    firstPattern = wholeSong ? 0 : live.getChainStart (current);
    currentPattern = current - firstPattern;
    copyPatterns (firstPattern, wholeSong ? live.patterns.size() - 1 : live.getChainEnd (firstPattern));
    copyTriggers();
    song.copyValuesFrom (live);
}

void SongCopy::copyPatterns (int first, int last)
{
    const auto& live = settings.song.patterns;
    auto& copied = song.patterns;
    copied.clear();
    copied.ensureStorageAllocated (last - first + 1);

    for (int i = first; i <= last; ++i)
        copied.add (new Pattern (song))->copyValuesFrom (*live.getUnchecked (i));
}

void SongCopy::copyTriggers()
{
    auto& copied = song.triggers;
    copied.clear();

    for (const auto* trigger : settings.song.triggers)
    {
        auto* copy = copied.add (new Trigger (song));
        copy->copyValuesFrom (*trigger);

        // A chain's copy holds only the chain: a trigger selecting a pattern outside it selects
        // none there, and so plays the copy's first pattern, as an id no pattern has does.
        if (! juce::isPositiveAndBelow (copy->patternIndex - firstPattern, song.patterns.size()))
            copy->patternIndex = -1;
        else
            copy->patternIndex -= firstPattern;
    }
}
