// The song document: the XML form of the song that the host stores with its project and that
// the demo song is written in. Documents are outside input: every value read is coerced into
// the model's ranges, so no later code indexes past a list or divides by zero.

#include "core/plugin/AppSettings.h"
#include "core/util/TextToInt.h"
#include "core/util/XmlInput.h"
#include "core/util/XmlOutput.h"
#include <algorithm>
#include <bitset>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace
{
    constexpr char songTag[] = "zelk-song";
    constexpr char songVersion[] = "1.0.0";

    // The reader takes its elements from the framework's element tree (the demo song, a text
    // the plain reader gave up on) or from XmlInput::PlainReader (the plug-in's own states), with
    // one reading code for both: the templates below take either kind of element.
    using PlainElement = XmlInput::PlainReader::Element;

    int readInt (const juce::XmlElement& element, const char* name, int fallback)
    {
        return element.hasAttribute (name) ? leadingInt (element.getStringAttribute (name)) : fallback;
    }

    int readInt (const PlainElement& element, const char* name, int fallback)
    {
        return element.getLeadingIntAttribute (name, fallback);
    }

    template <typename Visit>
    void forEachChild (const juce::XmlElement& element, Visit&& visit)
    {
        for (auto* child : element.getChildIterator())
            visit (*child);
    }

    template <typename Visit>
    void forEachChild (const PlainElement& element, Visit&& visit)
    {
        element.forEachChild (visit);
    }

    template <typename Element>
    int readClamped (const Element& element, const char* name, int fallback, int low, int high)
    {
        return juce::jlimit (low, high, readInt (element, name, fallback));
    }

    /** A code outside low..high is unknown and takes the fallback. */
    template <typename Element>
    int readCode (const Element& element, const char* name, int fallback, int low, int high)
    {
        const auto code = readInt (element, name, fallback);
        return code >= low && code <= high ? code : fallback;
    }

    /** Flags that count as on only when written as the number 1. */
    template <typename Element>
    bool readStrictFlag (const Element& element, const char* name, bool fallback)
    {
        return element.hasAttribute (name) ? readInt (element, name, 0) == 1 : fallback;
    }

    /** The first of the names that the element has, for values that older documents wrote
        under another name. */
    template <typename Element>
    int readIntEitherName (const Element& element, const char* name, const char* olderName, int fallback)
    {
        return element.hasAttribute (name) ? readInt (element, name, fallback)
                                           : readInt (element, olderName, fallback);
    }

    template <typename Element>
    double readTempo (const Element& element)
    {
        constexpr double defaultTempo = 125.0;
        const auto tempo = std::trunc (element.getDoubleAttribute ("bpm", defaultTempo));

        if (! std::isfinite (tempo) || tempo == 0.0)
            return defaultTempo;

        return juce::jlimit (1.0, 999.0, tempo);
    }

    template <typename Element>
    float readSpeed (const Element& element)
    {
        const auto speed = element.getDoubleAttribute ("speed", 1.0);
        return speed == 0.5 || speed == 0.75 || speed == 1.0 || speed == 2.0 ? (float) speed : 1.0f;
    }
}

//==============================================================================
// The writer: the text of the document straight from the song, as the framework would write
// the element tree that the song document describes. The model's classes let it read their
// values as they are stored; the caller has checked the thread once for the whole pass.

template <typename Sink>
class DocumentWriter
{
public:
    using Element = XmlOutput::Element<Sink>;

    explicit DocumentWriter (Sink& sink) noexcept : out (sink) {}

    void writeDocument (const Song& song, int currentPattern)
    {
        XmlOutput::writeDeclaration (out);
        writeSong (song, currentPattern);
        XmlOutput::writeDocumentEnd (out);
    }

    void writeSong (const Song& song, int currentPattern)
    {
        Element root (out, songTag, 0);
        root.attribute ("version", songVersion);
        root.attribute ("id", song.id);
        root.attribute ("name", song.name);
        root.attribute ("bpm", XmlOutput::realNumberText (song.bpm.load()));
        root.attribute ("speed", XmlOutput::realNumberText ((double) song.speed));
        root.flag ("holdMode", song.holdMode);
        root.flag ("globalPatternSettings", song.globalPatternSettings);
        root.flag ("globalMoveLeft", song.globalMoveLeft);
        root.attribute ("globalNotePriority", song.globalNotePriority);
        root.attribute ("globalNoteNotFound", song.globalNoteNotFound);
        root.attribute ("globalGateAdjust", song.globalGateAdjust);
        root.attribute ("globalShuffle", song.globalShuffle);
        root.attribute ("windowWidth", song.windowWidth);
        root.attribute ("windowHeight", song.windowHeight);
        root.attribute ("offlineDelaySteps", song.offlineDelaySteps);
        root.attribute ("startPos", song.startPos);
        root.attribute ("currentPattern", currentPattern);

        for (const auto* pattern : song.patterns)
            writePattern (*pattern, root.child());

        for (const auto* trigger : song.triggers)
            if (! trigger->isEmpty())
                writeTrigger (*trigger, root.child());

        root.end();
    }

    /** The pattern's own values, never the song's shared ones. */
    void writePattern (const Pattern& pattern, int indent)
    {
        Element element (out, "pattern", indent);
        element.attribute ("id", pattern.id);
        element.attribute ("name", pattern.name);
        element.attribute ("steps", pattern.steps);
        element.flag ("moveLeftWhenNoteReleased", pattern.moveLeftWhenNoteReleased);
        element.attribute ("noteNotFound", pattern.noteNotFound);
        element.attribute ("notePriority", pattern.notePriority);
        element.attribute ("shuffle", pattern.shuffle);
        element.attribute ("gateAdjust", pattern.gateAdjust);
        element.flag ("adjustNoteLengthForOffsets", pattern.adjustNoteLengthForOffsets);
        element.flag ("chainAfterPreviousPattern", pattern.chainAfterPreviousPattern);
        element.attribute ("lastCC", pattern.lastCC);

        for (int r = 0; r < pattern.rows.size(); ++r)
            if (const auto& row = *pattern.rows.getUnchecked (r); isWritten (row))
                writeRow (row, r, element.child());

        element.end();
    }

    void writeRow (const PatternRow& row, int index, int indent)
    {
        Element element (out, "row", indent);
        element.attribute ("no", index);

        if (row.vel != 100)
            element.attribute ("vel", row.vel);

        if (row.gate != 100)
            element.attribute ("gate", row.gate);

        if (row.startOffset > 0)
            element.attribute ("startOffset", row.startOffset);

        if (row.repeat > 1)
            element.attribute ("repeat", row.repeat);

        for (int c = 0; c < PatternRow::numColumns; ++c)
            if (const auto& column = row.columns[(size_t) c]; isWritten (column))
                writeColumn (column, c, element.child());

        for (const auto& event : row.ccEvents)
            writeCc (event, element.child());

        element.end();
    }

    void writeColumn (const NoteColumn& column, int index, int indent)
    {
        Element element (out, "col", indent);
        element.attribute ("no", index);

        if (column.note > 0)
            element.attribute ("note", column.note);

        if (column.trans != 0)
            element.attribute ("trans", column.trans);

        if (column.fixedNote > 0)
            element.attribute ("fixedNote", column.fixedNote);

        element.end();
    }

    void writeCc (const CcEvent& event, int indent)
    {
        Element element (out, "cc", indent);
        element.attribute ("cc", event.cc);
        element.attribute ("value", event.value);
        element.end();
    }

    void writeTrigger (const Trigger& trigger, int indent)
    {
        Element element (out, "trigger", indent);
        element.attribute ("note", trigger.note);

        if (trigger.patternId.isNotEmpty())
            element.attribute ("patternId", trigger.patternId);

        for (const auto held : trigger.heldNotes)
        {
            Element heldNote (out, "heldNote", element.child());
            heldNote.attribute ("note", held);
            heldNote.end();
        }

        element.end();
    }

private:
    /** A cell that holds nothing worth writing is left out. */
    static bool isWritten (const NoteColumn& column) noexcept
    {
        return column.note > 0 || column.trans != 0 || column.fixedNote > 0;
    }

    /** A row that holds only default values is left out. */
    static bool isWritten (const PatternRow& row) noexcept
    {
        return row.vel != 100 || row.gate != 100 || row.startOffset > 0 || row.repeat > 1 || ! row.ccEvents.isEmpty()
            || std::any_of (row.columns.begin(), row.columns.end(), [] (const NoteColumn& c) { return isWritten (c); });
    }

    Sink& out;
};

namespace
{
    /** An element that the writer writes, as the framework reads its text. */
    template <typename Write>
    std::unique_ptr<juce::XmlElement> parsedElement (Write&& write)
    {
        juce::MemoryBlock text;
        XmlOutput::writeText (text, write);
        return juce::parseXML (text.toString());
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
void Song::writeDocument (juce::MemoryBlock& destination) const
{
    if (isLive())
        settings->expectSongLock ("Song::writeDocument");

    const auto currentPattern = settings->engine.getCurrentPatternIndex();

    XmlOutput::writeText (destination, [this, currentPattern] (auto& sink)
    {
        DocumentWriter (sink).writeDocument (*this, currentPattern);
    });
}

std::unique_ptr<juce::XmlElement> Song::createXml() const
{
    if (isLive())
        settings->expectSongLock ("Song::createXml");

    juce::MemoryBlock text;
    writeDocument (text);
    return juce::parseXML (text.toString());
}

void Song::readFromXml (const juce::XmlElement* element)
{
    Document document;
    // Declared after the document, so that it is released before the old content is destroyed.
    const AppSettings::SongLock songLock (*settings);

    if (element != nullptr)
        readDocument (*element, document);

    applyDocument (document);
}   // the lock is released before the old content, now in the document, is destroyed

void Song::readFromXmlText (const void* data, size_t size)
{
    {
        Document document;
        const AppSettings::SongLock songLock (*settings);
        XmlInput::PlainReader reader (data, size);

        if (reader.readDocumentElement())
        {
            readDocument (reader.getDocumentElement(), document);

            if (reader.finish())
            {
                applyDocument (document);
                return;
            }
        }
    }   // what was read is let go of, outside the lock

    const auto text = juce::MemoryInputStream (data, size, false).readEntireStreamAsString();
    readFromXml (XmlInput::parse (text).get());
}

template <typename Element>
void Song::readDocument (const Element& root, Document& document)
{
    document.currentPattern = readInt (root, "currentPattern", 0);
    document.isSong = root.hasTagName (songTag);

    if (! document.isSong)
        return;

    document.version = root.getStringAttribute ("version");
    document.values = readValues (root);
    readContent (root, document.content);
}

void Song::applyDocument (Document& document)
{
    // Anything but a song document leaves the song reset.
    if (! document.isSong)
    {
        addResetContent (document.content);
        document.values.id = juce::Uuid().toDashedString();
    }

    markListed (document.content.patterns, true);
    const AppSettings::ModelLock lock (*settings);
    swapContent (document.content);

    if (document.isSong)
    {
        applyValues (document.values);
        settings->loadedSongVersion.swapWith (document.version);
    }
    else
    {
        id.swapWith (document.values.id);
    }

    selectFirstPattern();
    applyCurrentPattern (document.currentPattern);
}

template <typename Element>
void Song::readContent (const Element& element, Content& content)
{
    forEachChild (element, [this, &content] (const auto& child)
    {
        if (child.hasTagName ("pattern"))
            content.patterns.add (new Pattern (*this))->readFromXml (child);
        else if (child.hasTagName ("trigger") && content.triggers.size() < maxTriggers)
            content.triggers.add (new Trigger (*this))->readFromXml (child);
    });

    if (content.patterns.isEmpty())
        content.patterns.add (new Pattern (*this))->reset (true);

    identifyPatterns (content.patterns, content.triggers);
    content.patterns.getFirst()->setChainAfterPrevious (false);

    // The assign table always offers an empty row to fill, up to its 16 rows.
    if (content.triggers.isEmpty()
        || (content.triggers.size() < maxTriggers && ! content.triggers.getLast()->isEmpty()))
        content.triggers.add (new Trigger (*this));
}

template <typename Element>
Song::Values Song::readValues (const Element& element)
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
    return parsedElement ([this] (auto& sink) { DocumentWriter (sink).writePattern (*this, 0); });
}

template <typename Element>
void Pattern::readFromXml (const Element& element)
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

    forEachChild (element, [this] (const auto& child)
    {
        const auto rowIndex = readInt (child, "no", 0);

        if (juce::isPositiveAndBelow (rowIndex, rows.size()))
            rows.getUnchecked (rowIndex)->readFromXml (child);
    });
}

//==============================================================================
template <typename Element>
void PatternRow::readFromXml (const Element& element)
{
    pattern->expectSongAndEngineLocks ("PatternRow::readFromXml");
    ccEvents.clear();
    vel = readClamped (element, "vel", 100, 0, maxVelocity);
    gate = readClamped (element, "gate", 100, minGate, maxGate);
    startOffset = readClamped (element, "startOffset", 0, 0, maxStartOffset);
    repeat = readClamped (element, "repeat", 1, 1, maxRepeat);

    forEachChild (element, [this] (const auto& child)
    {
        if (child.hasTagName ("col"))
        {
            const auto cellIndex = readInt (child, "no", 0);

            if (juce::isPositiveAndBelow (cellIndex, numColumns))
                columns[(size_t) cellIndex].readFromXml (child);
        }
        else if (child.hasTagName ("cc"))
        {
            // One value a controller, the last one read, as editing keeps it.
            const CcEvent event { readClamped (child, "cc", 0, 0, 127), readClamped (child, "value", 0, 0, maxCcValue) };
            removeCcValue (event.cc);
            ccEvents.add (event);
        }
    });
}

//==============================================================================
template <typename Element>
void NoteColumn::readFromXml (const Element& element)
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

    return parsedElement ([this] (auto& sink) { DocumentWriter (sink).writeTrigger (*this, 0); });
}

template <typename Element>
void Trigger::readFromXml (const Element& element)
{
    expectSongAndEngineLocks ("Trigger::readFromXml");
    note = readClamped (element, "note", 0, noNote, 127);

    if (const auto id = element.getStringAttribute ("patternId"); id.isNotEmpty())
        patternId = id;

    std::bitset<maxHeldNotes> taken;

    forEachChild (element, [this, &taken] (const auto& child)
    {
        if (heldNotes.size() == maxHeldNotes)
            return;

        if (const auto held = readInt (child, "note", 0); held >= 0)
        {
            const auto heldNote = juce::jmin (held, 127);

            if (! taken[(size_t) heldNote])
            {
                taken.set ((size_t) heldNote);
                heldNotes.add (heldNote);
            }
        }
    });
}
