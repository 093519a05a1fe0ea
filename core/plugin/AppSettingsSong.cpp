// The song and pattern commands of the model root. Each reads and builds under the song lock
// alone and holds the engine lock only for its change: a swap of the pattern it built, or of the
// pattern list with one pointer more or less. What it replaces dies after the locks are released.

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

    /** An empty pattern in the place of this one: it keeps its id, so that triggers selecting
        it keep selecting it, its chain mark and its CC lane. */
    std::unique_ptr<Pattern> makeClearedCopyOf (Song& song, const Pattern& pattern)
    {
        auto cleared = makeEmptyPattern (song);
        cleared->setId (pattern.getId());
        cleared->setChainAfterPrevious (pattern.isChainedAfterPrevious());
        cleared->setLastCc (pattern.getLastCc());
        return cleared;
    }

    /** Puts the pattern in the place of the one at the index; the replaced one is destroyed
        after the lock is released. */
    void replacePattern (AppSettings& settings, int index, std::unique_ptr<Pattern> pattern)
    {
        std::unique_ptr<Pattern> replaced;
        const AppSettings::ModelLock lock (settings);
        replaced = settings.song.setPattern (index, std::move (pattern));
        settings.announcePatternChange();
    }

    void insertAndSelect (AppSettings& settings, int index, std::unique_ptr<Pattern> pattern)
    {
        auto change = settings.song.prepareInsertion (index, std::move (pattern));
        const AppSettings::ModelLock lock (settings);
        settings.song.applyChange (change);
        settings.engine.setCurrentPatternIndex (index, true);
        settings.announcePatternChange();
    }

    /** Removes the pattern at the index; the current pattern stays current, and when it was
        the one removed, the one before it is selected. */
    void remove (AppSettings& settings, int index)
    {
        auto change = settings.song.prepareRemoval (index);
        std::unique_ptr<Pattern> removed;
        const AppSettings::ModelLock lock (settings);
        const auto current = settings.engine.getCurrentPatternIndex();
        removed = settings.song.applyChange (change);
        settings.engine.setCurrentPatternIndex (current < index ? current : juce::jmax (current - 1, 0), true);
        settings.announcePatternChange();
    }
}

void AppSettings::copyCurrentPattern()
{
    const SongLock lock (*this);
    patternClipboard = std::make_unique<Pattern> (*engine.getCurrentPattern());
}

void AppSettings::pastePattern()
{
    const SongLock lock (*this);

    if (patternClipboard == nullptr)
        return;

    const auto index = engine.getCurrentPatternIndex();
    auto pasted = std::make_unique<Pattern> (*patternClipboard);
    pasted->setId (song.getPattern (index)->getId());
    replacePattern (*this, index, std::move (pasted));
}

void AppSettings::addNewPattern (bool afterCurrent)
{
    const SongLock lock (*this);
    const auto count = song.getNumPatterns();
    insertAndSelect (*this, afterCurrent ? juce::jmin (engine.getCurrentPatternIndex() + 1, count) : count,
                     makeEmptyPattern (song));
}

void AppSettings::duplicateCurrentPattern (bool chain)
{
    const SongLock lock (*this);
    const auto index = engine.getCurrentPatternIndex();
    patternClipboard = std::make_unique<Pattern> (*song.getPattern (index));

    auto duplicate = std::make_unique<Pattern> (*patternClipboard);
    duplicate->assignNewId();
    duplicate->setChainAfterPrevious (chain);
    insertAndSelect (*this, index + 1, std::move (duplicate));
}

void AppSettings::clearCurrentPattern()
{
    const SongLock lock (*this);
    const auto index = engine.getCurrentPatternIndex();
    replacePattern (*this, index, makeClearedCopyOf (song, *song.getPattern (index)));
}

bool AppSettings::clearPattern (const juce::String& patternId)
{
    const SongLock lock (*this);
    const auto index = song.indexOfPatternWithId (patternId);

    if (index < 0)
        return false;

    replacePattern (*this, index, makeClearedCopyOf (song, *song.getPattern (index)));
    return true;
}

void AppSettings::deleteCurrentPattern()
{
    const SongLock lock (*this);

    if (hasMoreThanOnePattern())
        remove (*this, engine.getCurrentPatternIndex());
}

bool AppSettings::deletePattern (const juce::String& patternId)
{
    const SongLock lock (*this);
    const auto index = song.indexOfPatternWithId (patternId);

    if (index < 0 || ! hasMoreThanOnePattern())
        return false;

    remove (*this, index);
    return true;
}

bool AppSettings::hasMoreThanOnePattern() const noexcept
{
    return song.getNumPatterns() >= 2;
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
