// The song document: the XML form of the song that the host stores with its project and that
// the demo song is written in. Documents are outside input: every value read is coerced into
// the model's ranges, so no later code indexes past a list or divides by zero.

#include "core/plugin/AppSettings.h"
#include "core/util/TextToInt.h"
#include <algorithm>
#include <bitset>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace
{
    const char* const songTag = "zelk-song";
    const char* const songVersion = "1.0.0";

    int readInt (const juce::XmlElement& element, const char* name, int fallback)
    {
        return element.hasAttribute (name) ? leadingInt (element.getStringAttribute (name)) : fallback;
    }

    int readClamped (const juce::XmlElement& element, const char* name, int fallback, int low, int high)
    {
        return juce::jlimit (low, high, readInt (element, name, fallback));
    }

    /** A code outside low..high is unknown and takes the fallback. */
    int readCode (const juce::XmlElement& element, const char* name, int fallback, int low, int high)
    {
        const auto code = readInt (element, name, fallback);
        return code >= low && code <= high ? code : fallback;
    }

    /** Flags that count as on only when written as the number 1. */
    bool readStrictFlag (const juce::XmlElement& element, const char* name, bool fallback)
    {
        return element.hasAttribute (name) ? readInt (element, name, 0) == 1 : fallback;
    }

    /** The first of the names that the element has, for values that older documents wrote
        under another name. */
    int readIntEitherName (const juce::XmlElement& element, const char* name, const char* olderName, int fallback)
    {
        return element.hasAttribute (name) ? readInt (element, name, fallback)
                                           : readInt (element, olderName, fallback);
    }

    double readTempo (const juce::XmlElement& element)
    {
        constexpr double defaultTempo = 125.0;
        const auto tempo = std::trunc (element.getDoubleAttribute ("bpm", defaultTempo));

        if (! std::isfinite (tempo) || tempo == 0.0)
            return defaultTempo;

        return juce::jlimit (1.0, 999.0, tempo);
    }

    float readSpeed (const juce::XmlElement& element)
    {
        const auto speed = element.getDoubleAttribute ("speed", 1.0);
        return speed == 0.5 || speed == 0.75 || speed == 1.0 || speed == 2.0 ? (float) speed : 1.0f;
    }

    void setFlag (juce::XmlElement& element, const char* name, bool on)
    {
        element.setAttribute (name, on ? 1 : 0);
    }

    void addChild (juce::XmlElement& parent, std::unique_ptr<juce::XmlElement> child)
    {
        if (child != nullptr)
            parent.addChildElement (child.release());
    }

    /** The patterns being read by id, as Song::indexOfPatternWithId finds them: the first
        pattern with the exact text, else the first whose id equals it ignoring case. */
    struct FirstPatternWithId
    {
        /** Letter by letter in upper case, as juce::String::equalsIgnoreCase compares. */
        static juce::String fold (const juce::String& id)    { return id.toUpperCase(); }

        /** Notes the pattern's id; false when the id is empty or an earlier pattern has it,
            also in other letter case. */
        bool add (const juce::String& id, int index)
        {
            exact.emplace (id, index);
            return id.isNotEmpty() && folded.emplace (fold (id), index).second;
        }

        /** The index of the pattern found, -1 when none has the id. */
        int find (const juce::String& id) const
        {
            if (const auto exactMatch = exact.find (id); exactMatch != exact.end())
                return exactMatch->second;

            const auto foldedMatch = folded.find (fold (id));
            return foldedMatch != folded.end() ? foldedMatch->second : -1;
        }

        std::unordered_map<juce::String, int> exact, folded;
    };

    /** Gives every pattern an id of its own, and every trigger the position of its pattern. A
        document written by hand or by another program may give patterns no id, or the id of an
        earlier pattern, and every command that acts on a pattern by id would then reach the
        first pattern with it. The first pattern with an id keeps it; a later one with the same
        id, also in other letter case (the lookups fold case, so such ids would name one
        pattern), and one without an id get new ids. Each trigger keeps the pattern that its id
        found in the document, takes that pattern's id text (a new one, or the same text, which
        the two then share) and the pattern's position, which the song's list changes keep from
        then on. Linear in the number of patterns, for songs of thousands. */
    void identifyPatterns (const juce::OwnedArray<Pattern>& patterns, const juce::OwnedArray<Trigger>& triggers)
    {
        FirstPatternWithId first;
        std::vector<int> renewed;

        for (int i = 0; i < patterns.size(); ++i)
            if (! first.add (patterns.getUnchecked (i)->getId(), i))
                renewed.push_back (i);

        std::vector<int> found;

        for (const auto* trigger : triggers)
            found.push_back (trigger->hasPattern() ? first.find (trigger->getPatternId()) : -1);

        for (const auto index : renewed)
        {
            auto& pattern = *patterns.getUnchecked (index);

            do
                pattern.assignNewId();
            while (! first.add (pattern.getId(), index));
        }

        for (int t = 0; t < triggers.size(); ++t)
            if (const auto index = found[(size_t) t]; index >= 0)
                triggers.getUnchecked (t)->selectPatternOfList (index, *patterns.getUnchecked (index));
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Song::createXml() const
{
    if (isLive())
        settings->expectSongLock ("Song::createXml");

    return createXml (settings->engine.getCurrentPatternIndex());
}

std::unique_ptr<juce::XmlElement> Song::createXml (int currentPattern) const
{
    if (isLive())
        settings->expectSongLock ("Song::createXml");
    auto root = std::make_unique<juce::XmlElement> (songTag);
    root->setAttribute ("version", songVersion);
    root->setAttribute ("id", id);
    root->setAttribute ("name", name);
    root->setAttribute ("bpm", bpm.load());
    root->setAttribute ("speed", (double) speed);
    setFlag (*root, "holdMode", holdMode);
    setFlag (*root, "globalPatternSettings", globalPatternSettings);
    setFlag (*root, "globalMoveLeft", globalMoveLeft);
    root->setAttribute ("globalNotePriority", globalNotePriority);
    root->setAttribute ("globalNoteNotFound", globalNoteNotFound);
    root->setAttribute ("globalGateAdjust", globalGateAdjust);
    root->setAttribute ("globalShuffle", globalShuffle);
    root->setAttribute ("windowWidth", windowWidth);
    root->setAttribute ("windowHeight", windowHeight);
    root->setAttribute ("offlineDelaySteps", offlineDelaySteps);
    root->setAttribute ("startPos", startPos);
    root->setAttribute ("currentPattern", currentPattern);

    for (auto* pattern : patterns)
        addChild (*root, pattern->createXml());

    for (auto* trigger : triggers)
        addChild (*root, trigger->createXml());

    return root;
}

void Song::readFromXml (const juce::XmlElement* element)
{
    const bool isSong = element != nullptr && element->hasTagName (songTag);
    Content content;
    Values values;
    // Declared after the content, so that it is released before the old content is destroyed.
    const AppSettings::SongLock songLock (*settings);

    if (isSong)
    {
        values = readValues (*element);
        readContent (*element, content);
    }
    else
    {
        addResetContent (content);
        values.id = juce::Uuid().toDashedString();
    }

    auto version = isSong ? element->getStringAttribute ("version") : juce::String();
    const auto currentPattern = element != nullptr ? readInt (*element, "currentPattern", 0) : 0;

    markListed (content.patterns, true);
    const AppSettings::ModelLock lock (*settings);
    swapContent (content);

    if (isSong)
    {
        applyValues (values);
        settings->loadedSongVersion.swapWith (version);
    }
    else
    {
        id.swapWith (values.id);
    }

    selectFirstPattern();
    applyCurrentPattern (currentPattern);
}   // the locks are released before the old content, now in content, is destroyed

void Song::readContent (const juce::XmlElement& element, Content& content)
{
    for (auto* child : element.getChildIterator())
    {
        if (child->hasTagName ("pattern"))
            content.patterns.add (new Pattern (*this))->readFromXml (*child);
        else if (child->hasTagName ("trigger") && content.triggers.size() < maxTriggers)
            content.triggers.add (new Trigger (*this))->readFromXml (*child);
    }

    if (content.patterns.isEmpty())
        content.patterns.add (new Pattern (*this))->reset (true);

    identifyPatterns (content.patterns, content.triggers);
    content.patterns.getFirst()->setChainAfterPrevious (false);

    // The assign table always offers an empty row to fill, up to its 16 rows.
    if (content.triggers.isEmpty()
        || (content.triggers.size() < maxTriggers && ! content.triggers.getLast()->isEmpty()))
        content.triggers.add (new Trigger (*this));
}

Song::Values Song::readValues (const juce::XmlElement& element)
{
    Values values;
    values.id = element.getStringAttribute ("id");
    values.name = element.getStringAttribute ("name");
    values.bpm = readTempo (element);
    values.speed = readSpeed (element);
    values.holdMode = element.getBoolAttribute ("holdMode", false);
    values.globalPatternSettings = element.getBoolAttribute ("globalPatternSettings", false);
    values.globalMoveLeft = element.getBoolAttribute ("globalMoveLeft", true);
    values.globalNotePriority = readCode (element, "globalNotePriority", 1, 1, 3);
    values.globalNoteNotFound = readCode (element, "globalNoteNotFound", 1, 1, 4);
    values.globalGateAdjust = readClamped (element, "globalGateAdjust", 0, -100, 100);
    values.globalShuffle = readClamped (element, "globalShuffle", 0, 0, 100);
    values.windowWidth = readClamped (element, "windowWidth", 0, 0, 16384);
    values.windowHeight = readClamped (element, "windowHeight", 0, 0, 16384);
    values.offlineDelaySteps = readClamped (element, "offlineDelaySteps", 25, 0, 400);
    values.startPos = readClamped (element, "startPos", 2, -1, 4);
    return values;
}

void Song::applyValues (Values& values) noexcept
{
    id.swapWith (values.id);
    name.swapWith (values.name);
    bpm = values.bpm;
    speed = values.speed;
    holdMode = values.holdMode;
    globalPatternSettings = values.globalPatternSettings;
    globalMoveLeft = values.globalMoveLeft;
    globalNotePriority = values.globalNotePriority;
    globalNoteNotFound = values.globalNoteNotFound;
    globalGateAdjust = values.globalGateAdjust;
    globalShuffle = values.globalShuffle;
    windowWidth = values.windowWidth;
    windowHeight = values.windowHeight;
    offlineDelaySteps = values.offlineDelaySteps;
    startPos = values.startPos;
}

void Song::applyCurrentPattern (int index)
{
    if (index < 0)
        return;

    // An index beyond the list would select the first pattern anyway; storing it would let the
    // selection jump once enough patterns are added.
    settings->engine.setCurrentPatternIndex (index < patterns.size() ? index : 0, true);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Pattern::createXml() const
{
    expectSongOrEngineLock ("Pattern::createXml");
    auto element = std::make_unique<juce::XmlElement> ("pattern");
    element->setAttribute ("id", id);
    element->setAttribute ("name", name);
    element->setAttribute ("steps", steps);
    setFlag (*element, "moveLeftWhenNoteReleased", moveLeftWhenNoteReleased);
    element->setAttribute ("noteNotFound", noteNotFound);
    element->setAttribute ("notePriority", notePriority);
    element->setAttribute ("shuffle", shuffle);
    element->setAttribute ("gateAdjust", gateAdjust);
    setFlag (*element, "adjustNoteLengthForOffsets", adjustNoteLengthForOffsets);
    setFlag (*element, "chainAfterPreviousPattern", chainAfterPreviousPattern);
    element->setAttribute ("lastCC", lastCC);

    for (auto* row : rows)
        addChild (*element, row->createXml());

    return element;
}

void Pattern::readFromXml (const juce::XmlElement& element)
{
    reset (true);

    if (! element.hasTagName ("pattern"))
        return;

    id = element.getStringAttribute ("id");
    name = element.getStringAttribute ("name", "Unknown");
    steps = readClamped (element, "steps", numRows, 1, numRows);
    moveLeftWhenNoteReleased = element.getBoolAttribute ("moveLeftWhenNoteReleased", true);
    noteNotFound = readCode (element, "noteNotFound", 1, 1, 4);
    notePriority = readCode (element, "notePriority", 1, 1, 3);
    shuffle = readClamped (element, "shuffle", 0, 0, 100);
    gateAdjust = readClamped (element, "gateAdjust", 0, -100, 100);
    adjustNoteLengthForOffsets = readStrictFlag (element, "adjustNoteLengthForOffsets", true);
    chainAfterPreviousPattern = readStrictFlag (element, "chainAfterPreviousPattern", false);
    lastCC = readClamped (element, "lastCC", 0, 0, 127);

    for (auto* child : element.getChildIterator())
    {
        const auto rowIndex = readInt (*child, "no", 0);

        if (juce::isPositiveAndBelow (rowIndex, rows.size()))
            rows.getUnchecked (rowIndex)->readFromXml (*child);
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PatternRow::createXml() const
{
    pattern->expectSongOrEngineLock ("PatternRow::createXml");
    auto element = std::make_unique<juce::XmlElement> ("row");
    element->setAttribute ("no", getIndex());

    if (vel != 100)
        element->setAttribute ("vel", vel);

    if (gate != 100)
        element->setAttribute ("gate", gate);

    if (startOffset > 0)
        element->setAttribute ("startOffset", startOffset);

    if (repeat > 1)
        element->setAttribute ("repeat", repeat);

    for (const auto& column : columns)
        addChild (*element, column.createXml());

    for (const auto& event : ccEvents)
        addChild (*element, createCcXml (event));

    // A row that holds only defaults has nothing but its number, and is left out.
    if (element->getNumAttributes() == 1 && element->getFirstChildElement() == nullptr)
        return {};

    return element;
}

std::unique_ptr<juce::XmlElement> PatternRow::createCcXml (const CcEvent& event)
{
    auto element = std::make_unique<juce::XmlElement> ("cc");
    element->setAttribute ("cc", event.cc);
    element->setAttribute ("value", event.value);
    return element;
}

void PatternRow::readFromXml (const juce::XmlElement& element)
{
    pattern->expectSongAndEngineLocks ("PatternRow::readFromXml");
    ccEvents.clear();
    vel = readClamped (element, "vel", 100, 0, maxVelocity);
    gate = readClamped (element, "gate", 100, minGate, maxGate);
    startOffset = readClamped (element, "startOffset", 0, 0, maxStartOffset);
    repeat = readClamped (element, "repeat", 1, 1, maxRepeat);

    for (auto* child : element.getChildIterator())
    {
        if (child->hasTagName ("col"))
        {
            const auto cellIndex = readInt (*child, "no", 0);

            if (juce::isPositiveAndBelow (cellIndex, numColumns))
                columns[(size_t) cellIndex].readFromXml (*child);
        }
        else if (child->hasTagName ("cc"))
        {
            // One value a controller, the last one read, as editing keeps it.
            const CcEvent event { readClamped (*child, "cc", 0, 0, 127), readClamped (*child, "value", 0, 0, maxCcValue) };
            removeCcValue (event.cc);
            ccEvents.add (event);
        }
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> NoteColumn::createXml() const
{
    expectSongOrEngineLock ("NoteColumn::createXml");
    if (note <= 0 && trans == 0 && fixedNote <= 0)
        return {};

    auto element = std::make_unique<juce::XmlElement> ("col");
    element->setAttribute ("no", getIndex());

    if (note > 0)
        element->setAttribute ("note", note);

    if (trans != 0)
        element->setAttribute ("trans", trans);

    if (fixedNote > 0)
        element->setAttribute ("fixedNote", fixedNote);

    return element;
}

void NoteColumn::readFromXml (const juce::XmlElement& element)
{
    expectSongAndEngineLocks ("NoteColumn::readFromXml");
    note = juce::jlimit (0, maxNoteIndex, readIntEitherName (element, "note", "noteIndex", 0));
    trans = note == 0 ? 0 : juce::jlimit (-maxTranspose, maxTranspose, readIntEitherName (element, "trans", "noteAdd", 0));
    fixedNote = readClamped (element, "fixedNote", -1, -1, 127);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Trigger::createXml() const
{
    expectSongOrEngineLock ("Trigger::createXml");
    if (isEmpty())
        return {};

    auto element = std::make_unique<juce::XmlElement> ("trigger");
    element->setAttribute ("note", note);

    if (patternId.isNotEmpty())
        element->setAttribute ("patternId", patternId);

    for (auto held : heldNotes)
        element->createNewChildElement ("heldNote")->setAttribute ("note", held);

    return element;
}

void Trigger::readFromXml (const juce::XmlElement& element)
{
    expectSongAndEngineLocks ("Trigger::readFromXml");
    note = readClamped (element, "note", 0, noNote, 127);

    if (const auto id = element.getStringAttribute ("patternId"); id.isNotEmpty())
        patternId = id;

    std::bitset<maxHeldNotes> taken;

    for (auto* child : element.getChildIterator())
    {
        if (heldNotes.size() == maxHeldNotes)
            break;

        if (const auto held = readInt (*child, "note", 0); held >= 0)
        {
            const auto heldNote = juce::jmin (held, 127);

            if (! taken[(size_t) heldNote])
            {
                taken.set ((size_t) heldNote);
                heldNotes.add (heldNote);
            }
        }
    }
}
