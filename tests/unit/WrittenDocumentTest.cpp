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

        for (int i = 0; i < song.patterns.size(); ++i)
            song.patterns[i]->id = fixedId (i + 1);

        for (auto* trigger : song.triggers)
            if (trigger->patternIndex >= 0)
                trigger->patternId = song.patterns[trigger->patternIndex]->id;
    }

    Pattern& addPattern (Song& song, const juce::String& name)
    {
        auto& pattern = *song.patterns.add (new Pattern (song));
        pattern.reset (true);
        pattern.name = name;
        return pattern;
    }

    Trigger& addTrigger (Song& song, int note, int patternIndex, const juce::Array<int>& chord)
    {
        auto& trigger = *song.triggers.add (new Trigger (song));
        trigger.note = note;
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
        song.patterns.getFirst()->name = "A & B";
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
        addTrigger (song, 61, -1, {}).patternId = "x&y \"z\"";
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

        for (auto* pattern : song.patterns)
        {
            pattern->steps = 16;
            pattern->moveLeftWhenNoteReleased = true;
            pattern->noteNotFound = 4;
            pattern->notePriority = 3;
            pattern->shuffle = 100;
            pattern->gateAdjust = 100;
            pattern->adjustNoteLengthForOffsets = true;
            pattern->lastCC = 127;

            for (auto* row : pattern->rows)
            {
                row->vel = 127;
                row->gate = 1600;
                row->startOffset = 67;
                row->repeat = 3;

                for (auto& column : row->columns)
                {
                    column.note = 99;
                    column.trans = 99;
                    column.fixedNote = 127;
                }

                row->ccEvents.add ({ 127, 127 });
            }
        }

        // One row holds a value for every controller, one trigger every note.
        auto& fullRow = *song.patterns[0]->rows[15];
        fullRow.ccEvents.clear();

        for (int cc = 127; cc >= 0; --cc)
            fullRow.ccEvents.add ({ cc, 127 });

        song.patterns[1]->chainAfterPreviousPattern = true;
        fixIds (song);
        song.triggers.clear();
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

        auto& pattern = *song.patterns.getFirst();
        pattern.steps = 1;
        pattern.moveLeftWhenNoteReleased = false;
        pattern.gateAdjust = -100;
        pattern.adjustNoteLengthForOffsets = false;

        for (int r = 0; r < Pattern::numRows; ++r)
        {
            auto& row = *pattern.rows[r];
            row.vel = 0;
            row.gate = 1;
            row.columns[(size_t) (r % PatternRow::numColumns)].note = 1;
            row.columns[(size_t) (r % PatternRow::numColumns)].trans = -99;
            row.columns[(size_t) ((r + 1) % PatternRow::numColumns)].fixedNote = 1;
            row.ccEvents.add ({ 0, 0 });
        }

        addPattern (song, "Three-quarter").rows[3]->columns[7].note = 1;
        fixIds (song);
        song.speed = 0.75f;
        song.triggers.clear();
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

        auto& first = *song.patterns.getFirst();
        first.steps = 0;
        first.noteNotFound = 0;
        first.notePriority = -7;
        first.shuffle = 1000;
        first.gateAdjust = INT_MIN;
        first.lastCC = -1;
        first.chainAfterPreviousPattern = true;

        auto& row = *first.rows[0];
        row.vel = 200;
        row.gate = -5;
        row.startOffset = -3;
        row.repeat = 0;
        row.columns[0].note = -5;
        row.columns[1].trans = 5;
        row.columns[2].note = 100;
        row.columns[2].trans = -1000;
        row.columns[3].fixedNote = 1000;
        row.ccEvents.add ({ -1, 999 });
        row.ccEvents.add ({ 7, 1 });
        row.ccEvents.add ({ 7, 2 });
        first.rows[1]->vel = INT_MIN;
        first.rows[2]->gate = INT_MAX;

        auto& second = addPattern (song, "Seventeen");
        second.steps = 17;
        second.rows[15]->repeat = 1000;
        second.rows[14]->startOffset = 1000;
        addPattern (song, "Current");
        fixIds (song);

        song.triggers.clear();
        addTrigger (song, 500, 1, {}).heldNotes = { -1, 300, 60, 60 };
        addTrigger (song, -2, -1, {}).patternId = fixedId (1).toUpperCase();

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
        song.patterns[0]->id = {};
        song.patterns[0]->name = {};
        song.patterns[2]->id = song.patterns[1]->id;
        song.triggers.clear();
        addTrigger (song, 5, 1, {});
        song.triggers.add (new Trigger (song));
        addTrigger (song, -1, -1, { -1, -1 });
        addTrigger (song, -1, -1, {}).patternId = "no such pattern";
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
