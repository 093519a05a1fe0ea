/*
 * Fills the copy's own song from the live song under the song lock. The pattern range is chosen
 * first, then those patterns are copied, then every trigger, then the song-wide values.
 */
#include "core/model/SongCopy.h"
#include "core/plugin/AppSettings.h"

SongCopy::SongCopy (AppSettings& owner, Extent extentToCopy)
    : song (owner), settings (owner), extent (extentToCopy)
{
}

void SongCopy::take()
{
    settings.expectSongLock ("SongCopy::take");
    const auto& live = settings.song;
    const auto current = settings.engine.getCurrentPatternIndex();
    const auto wholeSong = extent == Extent::wholeSong;

    firstPattern = wholeSong ? 0 : live.getChainStart (current);
    // This is the live current index in the copy's terms: a chain that starts at 4, with pattern 6
    // current, gives 2.
    currentPattern = current - firstPattern;
    copyPatterns (firstPattern, wholeSong ? live.getNumPatterns() - 1 : live.getChainEnd (firstPattern));
    copyTriggers();
    song.copyValuesFrom (live);
}

void SongCopy::copyPatterns (int first, int last)
{
    const auto& live = settings.song.getPatterns();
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

    for (const auto* trigger : settings.song.getTriggers())
    {
        auto* copy = copied.add (new Trigger (song));
        copy->copyValuesFrom (*trigger);
        // This rebases the trigger onto the copied range, so firstPattern and the copied patterns
        // must already be in place; a trigger whose pattern lies outside the range gets -1.
        copy->followCopyOfPatterns (firstPattern, song.patterns.size());
    }
}
