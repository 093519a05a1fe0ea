// The song documents the plug-in writes are stored in hosts' projects: what it writes must never
// change by a byte, and every document written reads back the same. The files in
// tests/unit/documents/ are the states these songs saved before the writer was rewritten, and
// the checksum below is that of the large song's state.

#include "SongDescription.h"
#include "Workload.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include "core/util/XmlInput.h"
#include <gtest/gtest.h>
#include <climits>
#include <functional>

namespace
{
    /** A processor of its own, as a host holds it. */
    class StateProcessor
    {
    public:
        StateProcessor()    { processor.setRateAndBufferSizeDetails (48000, 512); }

        AppSettings& model()    { return processor.getAppSettings(); }

        juce::MemoryBlock save()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            return block;
        }

        void restore (const juce::MemoryBlock& block)
        {
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }

    private:
        ScopedTemporaryHome home;
        ZelkAudioProcessor processor;
    };

    juce::String fixedId (int n)
    {
        return juce::String::formatted ("00000000-0000-4000-8000-%012d", n);
    }

    /** Gives the song and its patterns fixed ids, and points the triggers at their patterns'
        new ids, so that the document does not change from run to run. */
    void fixIds (Song& song)
    {
        song.id = fixedId (0);

        for (int i = 0; i < song.getNumPatterns(); ++i)
            raw (*song.getPattern (i)).id = fixedId (i + 1);

        for (auto* trigger : song.getTriggers())
            if (const auto index = trigger->getPatternIndex(); index >= 0)
                raw (*trigger).patternId = song.getPattern (index)->getId();
    }

    Pattern& addPattern (Song& song, const juce::String& name)
    {
        auto added = std::make_unique<Pattern> (song);
        added->reset (true);
        raw (*added).name = name;
        song.setPattern (song.getNumPatterns(), std::move (added));
        return *song.getPatterns().getLast();
    }

    Trigger& addTrigger (Song& song, int note, int patternIndex, const juce::Array<int>& chord)
    {
        auto& trigger = appendTrigger (song);
        raw (trigger).note = note;
        trigger.setHeldNotes (chord);

        if (patternIndex >= 0)
            trigger.setPatternByIndex (patternIndex);

        return trigger;
    }

    void selectPattern (AppSettings& model, int index)
    {
        const AppSettings::ModelLock lock (model);
        model.engine.setCurrentPatternIndex (index, true);
    }

    //==============================================================================
    void freshSong (AppSettings& model)
    {
        const AppSettings::SongEdit edit (model);
        fixIds (model.song);
    }

    /** Texts with every kind of character the framework's writer escapes, and names whose
        lengths put the line wrap of their element's attributes just before or after them. */
    void oddTexts (AppSettings& model)
    {
        const AppSettings::SongEdit edit (model);
        auto& song = model.song;
        song.name = juce::String::fromUTF8 ("Quotes \" and ' & <tags> > \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 "
                                            "\t\n\r\x01\x1f\x7f ^` \\{}|~[]*%$#@!?=+_;:,.()/");
        raw (*song.getPattern (0)).name = "A & B";
        addPattern (song, juce::String::fromUTF8 ("\xc3\x9c" "n" "\xc3\xaf" "c" "\xc3\xb6" "d" "\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"));
        addPattern (song, "12345678901");
        addPattern (song, "123456789");
        addPattern (song, "1234567890");
        addPattern (song, juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9"));
        addPattern (song, "]]> <!-- --> <?x?> <!DOCTYPE a> &amp; &#65;");
        addPattern (song, juce::String::repeatedString ("long name ", 30));
        addPattern (song, juce::String::charToString (1) + juce::String::charToString (31));
        fixIds (song);

        addTrigger (song, 60, 1, { 60, 64 });
        raw (addTrigger (song, 61, -1, {})).patternId = "x&y \"z\"";
        selectPattern (model, 2);
    }

    /** Every value at the top of its range. */
    void upperBounds (AppSettings& model)
    {
        const AppSettings::SongEdit edit (model);
        auto& song = model.song;
        song.name = "Upper";
        song.bpm = 999.0;
        song.speed = 2.0f;
        song.holdMode = true;
        song.globalPatternSettings = true;
        song.globalMoveLeft = true;
        song.globalNotePriority = 3;
        song.globalNoteNotFound = 4;
        song.globalGateAdjust = 100;
        song.globalShuffle = 100;
        song.windowWidth = 16384;
        song.windowHeight = 16384;
        song.offlineDelaySteps = 400;
        song.startPos = 4;
        addPattern (song, "Second");

        for (auto* pattern : song.getPatterns())
        {
            const auto values = raw (*pattern);
            values.steps = 16;
            values.moveLeftWhenNoteReleased = true;
            values.noteNotFound = 4;
            values.notePriority = 3;
            values.shuffle = 100;
            values.gateAdjust = 100;
            values.adjustNoteLengthForOffsets = true;
            values.lastCC = 127;

            for (auto* row : pattern->getRows())
            {
                const auto rowValues = raw (*row);
                rowValues.vel = 127;
                rowValues.gate = 1600;
                rowValues.startOffset = 67;
                rowValues.repeat = 3;

                for (int c = 0; c < PatternRow::numColumns; ++c)
                {
                    const auto cell = raw (row->getCell (c));
                    cell.note = 99;
                    cell.trans = 99;
                    cell.fixedNote = 127;
                }

                rowValues.ccEvents.add ({ 127, 127 });
            }
        }

        // One row holds a value for every controller, one trigger every note.
        auto& fullRow = raw (*song.getPattern (0)->getRow (15)).ccEvents;
        fullRow.clear();

        for (int cc = 127; cc >= 0; --cc)
            fullRow.add ({ cc, 127 });

        raw (*song.getPattern (1)).chainAfterPreviousPattern = true;
        fixIds (song);
        removeAllTriggers (song);
        juce::Array<int> everyNote;

        for (int note = 127; note >= 0; --note)
            everyNote.add (note);

        for (int t = 0; t < Song::maxTriggers; ++t)
            addTrigger (song, 127 - t, t % 2, t == 0 ? everyNote : juce::Array<int> { 127, 126 });

        selectPattern (model, 1);
    }

    /** Every value at the bottom of its range, and the triggers that hold only a chord or only a
        pattern. */
    void lowerBounds (AppSettings& model)
    {
        const AppSettings::SongEdit edit (model);
        auto& song = model.song;
        song.name = "L";
        song.bpm = 1.0;
        song.speed = 0.5f;
        song.holdMode = false;
        song.globalPatternSettings = false;
        song.globalMoveLeft = false;
        song.globalNotePriority = 1;
        song.globalNoteNotFound = 1;
        song.globalGateAdjust = -100;
        song.globalShuffle = 0;
        song.offlineDelaySteps = 0;
        song.startPos = -1;

        auto& pattern = *song.getPattern (0);
        const auto values = raw (pattern);
        values.steps = 1;
        values.moveLeftWhenNoteReleased = false;
        values.gateAdjust = -100;
        values.adjustNoteLengthForOffsets = false;

        for (int r = 0; r < Pattern::numRows; ++r)
        {
            auto& row = *pattern.getRow (r);
            const auto rowValues = raw (row);
            rowValues.vel = 0;
            rowValues.gate = 1;
            raw (row.getCell (r % PatternRow::numColumns)).note = 1;
            raw (row.getCell (r % PatternRow::numColumns)).trans = -99;
            raw (row.getCell ((r + 1) % PatternRow::numColumns)).fixedNote = 1;
            rowValues.ccEvents.add ({ 0, 0 });
        }

        raw (addPattern (song, "Three-quarter").getRow (3)->getCell (7)).note = 1;
        fixIds (song);
        song.speed = 0.75f;
        removeAllTriggers (song);
        addTrigger (song, 0, 0, { 0 });
        addTrigger (song, -1, -1, { 1, 2 });
        addTrigger (song, -1, 1, {});
    }

    /** Values no editor makes, which a document from elsewhere can carry: the writer writes them
        as they are, and the reader coerces them. The patterns holding them are not current, and
        the song does not share pattern settings, so that the host parameters, which follow the
        current pattern, leave them as they are. */
    void outsideTheRanges (AppSettings& model)
    {
        const AppSettings::SongEdit edit (model);
        auto& song = model.song;
        song.name = "Outside";
        song.globalPatternSettings = false;
        song.bpm = 1.0e7;
        song.speed = 0.3f;
        song.globalNotePriority = INT_MAX;
        song.globalNoteNotFound = INT_MIN;
        song.globalGateAdjust = -101;
        song.globalShuffle = -5;
        song.windowWidth = INT_MAX;
        song.windowHeight = -1;
        song.offlineDelaySteps = INT_MIN;
        song.startPos = 99;

        auto& first = *song.getPattern (0);
        const auto values = raw (first);
        values.steps = 0;
        values.noteNotFound = 0;
        values.notePriority = -7;
        values.shuffle = 1000;
        values.gateAdjust = INT_MIN;
        values.lastCC = -1;
        values.chainAfterPreviousPattern = true;

        auto& row = *first.getRow (0);
        const auto rowValues = raw (row);
        rowValues.vel = 200;
        rowValues.gate = -5;
        rowValues.startOffset = -3;
        rowValues.repeat = 0;
        raw (row.getCell (0)).note = -5;
        raw (row.getCell (1)).trans = 5;
        raw (row.getCell (2)).note = 100;
        raw (row.getCell (2)).trans = -1000;
        raw (row.getCell (3)).fixedNote = 1000;
        rowValues.ccEvents.add ({ -1, 999 });
        rowValues.ccEvents.add ({ 7, 1 });
        rowValues.ccEvents.add ({ 7, 2 });
        raw (*first.getRow (1)).vel = INT_MIN;
        raw (*first.getRow (2)).gate = INT_MAX;

        auto& second = addPattern (song, "Seventeen");
        raw (second).steps = 17;
        raw (*second.getRow (15)).repeat = 1000;
        raw (*second.getRow (14)).startOffset = 1000;
        addPattern (song, "Current");
        fixIds (song);

        removeAllTriggers (song);
        raw (addTrigger (song, 500, 1, {})).heldNotes = { -1, 300, 60, 60 };
        raw (addTrigger (song, -2, -1, {})).patternId = fixedId (1).toUpperCase();

        for (int t = 0; t < 20; ++t)
            addTrigger (song, t, 0, { t });

        selectPattern (model, 2);
    }

    /** Empty texts, shared ids and the empty trigger between others, which is not written. */
    void emptyValues (AppSettings& model)
    {
        const AppSettings::SongEdit edit (model);
        auto& song = model.song;
        addPattern (song, "");
        addPattern (song, "Same id");
        fixIds (song);
        song.id = {};
        song.name = {};
        raw (*song.getPattern (0)).id = {};
        raw (*song.getPattern (0)).name = {};
        raw (*song.getPattern (2)).id = song.getPattern (1)->getId();
        removeAllTriggers (song);
        addTrigger (song, 5, 1, {});
        appendTrigger (song);
        addTrigger (song, -1, -1, { -1, -1 });
        raw (addTrigger (song, -1, -1, {})).patternId = "no such pattern";
        addTrigger (song, 6, -1, { 70 });
        selectPattern (model, 1);
    }

    void demoSong (AppSettings& model)
    {
        model.loadDemoSong();
    }

    //==============================================================================
    struct DocumentCase
    {
        const char* name;
        std::function<void (AppSettings&)> make;
        /** Every value lies in the model's ranges, so reading the document gives back the song
            that wrote it, and saving that song writes the document again. */
        bool inRange;
    };

    void PrintTo (const DocumentCase& c, std::ostream* os)    { *os << c.name; }

    juce::File documentFile (const char* name)
    {
        return juce::File (ZELK_SONG_DOCUMENTS).getChildFile (juce::String (name) + ".xml");
    }

    juce::MemoryBlock storedDocument (const char* name)
    {
        juce::MemoryBlock block;
        EXPECT_TRUE (documentFile (name).loadFileAsData (block)) << documentFile (name).getFullPathName();
        return block;
    }

    /** The bytes as text, for a failure message that shows where two documents differ. */
    std::string textOf (const juce::MemoryBlock& block)
    {
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    class WrittenDocuments : public testing::TestWithParam<DocumentCase> {};
}

TEST_P (WrittenDocuments, areByteForByteTheDocumentsWrittenBefore)
{
    StateProcessor processor;
    GetParam().make (processor.model());

    EXPECT_EQ (textOf (processor.save()), textOf (storedDocument (GetParam().name)));
}

// The state restore reads our own documents without the framework's reader; it must read them as
// that reader, with every check in front of it, reads them.
TEST_P (WrittenDocuments, readBackAsTheFrameworksReaderReadsThem)
{
    const auto stored = storedDocument (GetParam().name);
    const auto text = stored.toString();

    StateProcessor restored;
    restored.restore (stored);

    StateProcessor parsed;
    parsed.model().song.readFromXml (XmlInput::parse (text).get());

    EXPECT_EQ (describeSong (restored.model(), &text), describeSong (parsed.model(), &text));

    if (GetParam().inRange)
    {
        EXPECT_EQ (textOf (restored.save()), textOf (stored));
    }
}

INSTANTIATE_TEST_SUITE_P (Table, WrittenDocuments, testing::Values (
    DocumentCase { "fresh-song", freshSong, true },
    DocumentCase { "demo-song", demoSong, true },
    DocumentCase { "odd-texts", oddTexts, true },
    DocumentCase { "upper-bounds", upperBounds, true },
    DocumentCase { "lower-bounds", lowerBounds, true },
    DocumentCase { "outside-the-ranges", outsideTheRanges, false },
    DocumentCase { "empty-values", emptyValues, false }),
    [] (const testing::TestParamInfo<DocumentCase>& paramInfo)
    {
        return juce::String (paramInfo.param.name).removeCharacters ("-").toStdString();
    });

//==============================================================================
namespace
{
    /** FNV-1a, 64 bits: a checksum that needs nothing but the bytes. */
    juce::uint64 checksumOf (const juce::MemoryBlock& block)
    {
        juce::uint64 hash = 14695981039346656037ull;

        for (size_t i = 0; i < block.getSize(); ++i)
            hash = (hash ^ (juce::uint8) block[i]) * 1099511628211ull;

        return hash;
    }

    constexpr int largeSongPatterns = 2048;
    constexpr size_t largeSongBytes = 13598654;
    constexpr juce::uint64 largeSongChecksum = 11909867710691561172ull;
}

TEST (WrittenDocument, aLargeSongIsWrittenAsBeforeAndReadsBackToItself)
{
    StateProcessor processor;
    makeFullSong (processor.model(), largeSongPatterns);

    {
        const AppSettings::SongEdit edit (processor.model());
        fixIds (processor.model().song);
    }

    selectPattern (processor.model(), largeSongPatterns / 2);
    const auto saved = processor.save();

    EXPECT_EQ (saved.getSize(), largeSongBytes);
    EXPECT_EQ (checksumOf (saved), largeSongChecksum);

    StateProcessor restored;
    restored.restore (saved);
    EXPECT_EQ (restored.save(), saved);
}
