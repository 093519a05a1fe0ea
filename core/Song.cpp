/*
 * Keeps the song's patterns and triggers and ties the song to the engine's current pattern.
 * reset() rebuilds the song as one fresh pattern and one empty trigger and makes that pattern
 * current; the constructor and readFromXml both go through it. The XML holds the version, id, name
 * and current index, plus each pattern's id and name.
 */
#include "Song.h"
#include "AppSettings.h"

Song::Song (AppSettings& owner) : settings (&owner)
{
    reset();
}

Song::~Song()
{
    triggers.clear();
    patterns.clear();
}

void Song::assignNewId()
{
    id = juce::Uuid().toDashedString();
}

void Song::reset()
{
    patterns.clear();
    triggers.clear();
    assignNewId();

    auto* pattern = patterns.add (new Pattern (*this));
    pattern->reset (true);
    triggers.add (new Trigger (*this));

    // Index 0 after a reset: if the engine already stood at 0, setCurrentPatternIndex ignores the
    // call and raises no flags.
    settings->engine.setCurrentPatternIndex (patterns.indexOf (pattern), true);
}

Pattern* Song::getPattern (int index) const
{
    // An empty list has no first pattern, so this gives a null pointer.
    return juce::isPositiveAndBelow (index, patterns.size()) ? patterns.getUnchecked (index)
                                                             : patterns.getFirst();
}

void Song::setHoldMode (bool on)
{
    holdMode = on;

    if (on)
        settings->engine.latchHeldNotes();
    else
        settings->engine.unlatchHeldNotes (true);
}

std::unique_ptr<juce::XmlElement> Song::createXml() const
{
    auto root = std::make_unique<juce::XmlElement> ("zelk-song");
    root->setAttribute ("version", "1.0.0");
    root->setAttribute ("id", id);
    root->setAttribute ("name", name);
    root->setAttribute ("currentPattern", settings->engine.getCurrentPatternIndex());

    for (auto* pattern : patterns)
    {
        auto* element = root->createNewChildElement ("pattern");
        element->setAttribute ("id", pattern->id);
        element->setAttribute ("name", pattern->name);
    }

    return root;
}

void Song::readFromXml (const juce::XmlElement* element)
{
    reset();

    // A missing element or attribute gives 0, which the reset has already made current, so nothing
    // changes.
    const auto currentPattern = element != nullptr ? element->getIntAttribute ("currentPattern") : 0;

    if (currentPattern >= 0)
        settings->engine.setCurrentPatternIndex (currentPattern, true);

    settings->uiSync.raise (UiSync::patternListChanged);
}
