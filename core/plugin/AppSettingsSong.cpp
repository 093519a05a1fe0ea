// The song and pattern commands of the model root. Each builds its new patterns first and
// holds the engine lock only to swap them in; what it replaces dies after the lock is released.

#include "core/plugin/AppSettings.h"
#include "ZelkBinaryData.h"

namespace
{
    std::unique_ptr<Pattern> makeEmptyPattern (Song& song)
    {
        auto pattern = std::make_unique<Pattern> (song);
        pattern->reset (true);
        return pattern;
    }

    /** A new empty pattern without an id: it takes the id of the pattern it replaces under the
        lock, where letting go of an id of its own could free it. */
    std::unique_ptr<Pattern> makeClearedPattern (Song& song)
    {
        auto pattern = makeEmptyPattern (song);
        pattern->id = {};
        return pattern;
    }

    /** The most controller values that one row of the pattern holds. */
    int ccValuesPerRowOf (const Pattern& pattern)
    {
        auto most = 0;

        for (const auto* row : pattern.rows)
            most = juce::jmax (most, row->ccEvents.size());

        return most;
    }

    /** Storage for a copy: a pattern without id or name whose rows have room for that many
        controller values each, so that copying a pattern of that shape into it allocates
        nothing and lets go of nothing. */
    std::unique_ptr<Pattern> makeRoomForCopy (Song& song, int ccValuesPerRow)
    {
        auto pattern = std::make_unique<Pattern> (song);
        pattern->rows.ensureStorageAllocated (Pattern::numRows);

        for (int i = 0; i < Pattern::numRows; ++i)
            pattern->rows.add (new PatternRow (*pattern))->ccEvents.ensureStorageAllocated (ccValuesPerRow);

        return pattern;
    }

    /** The settings that a copy takes from its source, as Pattern's copying constructor gives
        them: the effective ones, which the song's shared values decide while the song shares
        them; a copy is never chained. Call under the lock: the audio thread writes the shared
        values whenever a host parameter changes. */
    void takeEffectiveSettings (Pattern& copy, const Pattern& source)
    {
        copy.moveLeftWhenNoteReleased = source.getMoveLeftWhenNoteReleased();
        copy.notePriority = source.getNotePriority();
        copy.noteNotFound = source.getNoteNotFound();
        copy.shuffle = source.getShuffle();
        copy.gateAdjust = source.getGateAdjust();
        copy.chainAfterPreviousPattern = false;
    }

    /** The source as a copy made by Pattern's copying constructor, from storage made beforehand.
        Call under the lock for a pattern of the live song. */
    void copyInto (Pattern& copy, const Pattern& source)
    {
        copy.copyValuesFrom (source);
        takeEffectiveSettings (copy, source);
    }

    /** A copy of the current pattern, taken under the lock: the audio thread writes pattern
        settings too, whenever a host parameter changes there (automation, or the parameters
        following a pattern that a chain or a trigger selected). It holds the lock twice, once to
        learn the room the copy needs, which is made outside the lock, and once to copy the values
        into it; only a pattern that gained controller values in between makes the second hold
        allocate. */
    std::unique_ptr<Pattern> copyOfCurrentPattern (AppSettings& settings, Pattern*& original)
    {
        auto room = 0;

        {
            const AppSettings::ModelLock lock (settings);
            room = ccValuesPerRowOf (*settings.engine.getCurrentPattern());
        }

        auto copy = makeRoomForCopy (settings.song, room);
        const AppSettings::ModelLock lock (settings);
        original = settings.engine.getCurrentPattern();
        copyInto (*copy, *original);
        return copy;
    }

    /** A copy of this thread's clipboard pattern, its rows copied without the lock; its
        effective settings still have to be taken under it (takeEffectiveSettings). */
    std::unique_ptr<Pattern> copyRowsOf (Song& song, const Pattern& clipboard)
    {
        auto copy = makeRoomForCopy (song, ccValuesPerRowOf (clipboard));
        copy->copyValuesFrom (clipboard);
        return copy;
    }

    /** Puts the cleared pattern in the place of the pattern at the index, whose id, chain mark
        and CC lane it takes; hands back the replaced pattern. Call under the lock. */
    std::unique_ptr<Pattern> replaceByCleared (AppSettings& settings, int index, std::unique_ptr<Pattern> cleared)
    {
        auto& song = settings.song;
        const auto& current = *song.patterns.getUnchecked (index);
        cleared->id = current.id;
        cleared->chainAfterPreviousPattern = current.chainAfterPreviousPattern;
        cleared->lastCC = current.lastCC;
        auto replaced = song.setPattern (index, std::move (cleared));
        settings.announcePatternChange();
        return replaced;
    }
}

void AppSettings::copyCurrentPattern()
{
    Pattern* original = nullptr;
    patternClipboard = copyOfCurrentPattern (*this, original);
}

void AppSettings::pastePattern()
{
    if (patternClipboard == nullptr)
        return;

    auto pasted = copyRowsOf (song, *patternClipboard);
    std::unique_ptr<Pattern> replaced;
    const ModelLock lock (*this);

    takeEffectiveSettings (*pasted, *patternClipboard);
    const auto index = engine.getCurrentPatternIndex();
    pasted->id = song.patterns.getUnchecked (index)->id;
    replaced = song.setPattern (index, std::move (pasted));
    announcePatternChange();
}

void AppSettings::addNewPattern (bool afterCurrent)
{
    auto added = makeEmptyPattern (song);
    const ModelLock lock (*this);

    const auto count = song.patterns.size();
    const auto index = afterCurrent ? juce::jmin (engine.getCurrentPatternIndex() + 1, count) : count;
    song.patterns.insert (index, added.release());
    engine.setCurrentPatternIndex (index, true);
    announcePatternChange();
}

void AppSettings::duplicateCurrentPattern (bool chain)
{
    Pattern* original = nullptr;
    patternClipboard = copyOfCurrentPattern (*this, original);
    auto duplicate = copyRowsOf (song, *patternClipboard);
    duplicate->id = juce::Uuid().toDashedString();
    const ModelLock lock (*this);

    takeEffectiveSettings (*duplicate, *patternClipboard);
    duplicate->chainAfterPreviousPattern = chain;

    // Right after the pattern it copies, even when the engine moved on meanwhile.
    const auto index = song.patterns.indexOf (original) + 1;
    song.patterns.insert (index, duplicate.release());
    song.unchainFirstPattern();
    engine.setCurrentPatternIndex (index, true);
    announcePatternChange();
}

void AppSettings::clearCurrentPattern()
{
    auto cleared = makeClearedPattern (song);
    std::unique_ptr<Pattern> replaced;
    const ModelLock lock (*this);

    replaced = replaceByCleared (*this, engine.getCurrentPatternIndex(), std::move (cleared));
}

bool AppSettings::clearPattern (const juce::String& patternId)
{
    auto cleared = makeClearedPattern (song);
    std::unique_ptr<Pattern> replaced;
    const ModelLock lock (*this);

    const auto index = song.indexOfPatternWithId (patternId);

    if (index < 0)
        return false;

    replaced = replaceByCleared (*this, index, std::move (cleared));
    return true;
}

void AppSettings::deleteCurrentPattern()
{
    std::unique_ptr<Pattern> removed;
    const ModelLock lock (*this);

    if (! hasMoreThanOnePattern())
        return;

    const auto index = engine.getCurrentPatternIndex();
    removed = song.removePattern (index);
    engine.setCurrentPatternIndex (juce::jmax (index - 1, 0), true);
    announcePatternChange();
}

bool AppSettings::deletePattern (const juce::String& patternId)
{
    std::unique_ptr<Pattern> removed;
    const ModelLock lock (*this);

    const auto index = song.indexOfPatternWithId (patternId);

    if (index < 0 || ! hasMoreThanOnePattern())
        return false;

    // The current pattern stays current; in the place of the removed one, the one before it.
    const auto current = engine.getCurrentPatternIndex();
    removed = song.removePattern (index);
    engine.setCurrentPatternIndex (current < index ? current : juce::jmax (current - 1, 0), true);
    announcePatternChange();
    return true;
}

bool AppSettings::hasMoreThanOnePattern() const noexcept
{
    return song.patterns.size() >= 2;
}

void AppSettings::resetSong()
{
    song.reset();
}

void AppSettings::loadDemoSong()
{
    const auto document = juce::parseXML (juce::String::fromUTF8 (ZelkBinaryData::DemoSong_xml,
                                                                  ZelkBinaryData::DemoSong_xmlSize));
    song.readFromXml (document.get());
}
