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

    /** A copy of the current pattern, taken under the lock: the audio thread writes pattern
        settings too, whenever a host parameter changes there (automation, or the parameters
        following a pattern that a chain or a trigger selected). */
    std::unique_ptr<Pattern> copyOfCurrentPattern (AppSettings& settings, Pattern*& original)
    {
        const AppSettings::ModelLock lock (settings);
        original = settings.engine.getCurrentPattern();
        return std::make_unique<Pattern> (*original);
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

    std::unique_ptr<Pattern> replaced;
    const ModelLock lock (*this);

    // Under the lock: a copy takes the effective settings, which it reads from the song's shared
    // ones while the song shares them, and the audio thread writes those.
    auto pasted = std::make_unique<Pattern> (*patternClipboard);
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
    const auto newId = juce::Uuid().toDashedString();
    const ModelLock lock (*this);

    // Copied under the lock, as a paste is.
    auto duplicate = std::make_unique<Pattern> (*patternClipboard);
    duplicate->id = newId;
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
    auto cleared = makeEmptyPattern (song);
    std::unique_ptr<Pattern> replaced;
    const ModelLock lock (*this);

    const auto index = engine.getCurrentPatternIndex();
    const auto& current = *song.patterns.getUnchecked (index);
    cleared->id = current.id;
    cleared->chainAfterPreviousPattern = current.chainAfterPreviousPattern;
    cleared->lastCC = current.lastCC;
    replaced = song.setPattern (index, std::move (cleared));
    announcePatternChange();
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
