#include "core/model/SongCopy.h"
#include "core/plugin/AppSettings.h"

SongCopy::SongCopy (AppSettings& owner, Extent extentToCopy)
    : song (owner), settings (owner), extent (extentToCopy)
{
}

void SongCopy::take()
{
    Shape shape;

    {
        const AppSettings::ModelLock lock (settings);
        shape = measure();
    }

    prepare (shape);
    const AppSettings::ModelLock lock (settings);
    copyLiveSong();
}

SongCopy::Span SongCopy::getLiveSpan() const noexcept
{
    const auto& live = settings.song;

    if (extent == Extent::wholeSong)
        return { 0, live.patterns.size() - 1 };

    const auto start = live.getChainStart (settings.engine.getCurrentPatternIndex());
    return { start, live.getChainEnd (start) };
}

SongCopy::Shape SongCopy::measure() const
{
    const auto& live = settings.song;
    const auto span = getLiveSpan();
    Shape shape;
    shape.patterns = span.size();
    shape.triggers = live.triggers.size();

    for (int i = span.first; i <= span.last; ++i)
        for (const auto* row : live.getPattern (i)->rows)
            shape.ccValuesPerRow = juce::jmax (shape.ccValuesPerRow, row->ccEvents.size());

    for (const auto* trigger : live.triggers)
        shape.notesPerChord = juce::jmax (shape.notesPerChord, trigger->heldNotes.size());

    return shape;
}

void SongCopy::prepare (const Shape& shape)
{
    auto& patterns = song.patterns;
    patterns.ensureStorageAllocated (shape.patterns);

    while (patterns.size() < shape.patterns)
        patterns.add (new Pattern (song))->reset (true);

    for (auto* pattern : patterns)
        for (auto* row : pattern->rows)
            row->ccEvents.ensureStorageAllocated (shape.ccValuesPerRow);

    auto& triggers = song.triggers;
    triggers.ensureStorageAllocated (shape.triggers);

    while (triggers.size() < shape.triggers)
        triggers.add (new Trigger (song));

    for (auto* trigger : triggers)
        trigger->heldNotes.ensureStorageAllocated (shape.notesPerChord);
}

void SongCopy::copyLiveSong()
{
    const auto& live = settings.song;
    const auto span = getLiveSpan();
    const auto count = span.size();

    firstPattern = span.first;
    currentPattern = settings.engine.getCurrentPatternIndex() - firstPattern;

    // Only a song that changed shape since it was measured makes or drops objects here.
    while (song.patterns.size() > count)
        song.patterns.removeLast();

    while (song.patterns.size() < count)
        song.patterns.add (new Pattern (song));

    for (int i = 0; i < count; ++i)
        song.patterns.getUnchecked (i)->copyValuesFrom (*live.patterns.getUnchecked (firstPattern + i));

    while (song.triggers.size() > live.triggers.size())
        song.triggers.removeLast();

    while (song.triggers.size() < live.triggers.size())
        song.triggers.add (new Trigger (song));

    for (int i = 0; i < live.triggers.size(); ++i)
        song.triggers.getUnchecked (i)->copyValuesFrom (*live.triggers.getUnchecked (i));

    song.copyValuesFrom (live);
}
