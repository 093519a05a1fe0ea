/*
 * Tests for writing the song to its XML document and reading it back. fillSong builds a song whose
 * values are all off their defaults. SongDocumentTest::read loads a text through the song's own
 * byte reader. It then loads the same text into a second AppSettings through the framework's
 * parser and requires both to give the same describeSong output, so every reading case checks that
 * the two readers agree. The ReadCase and IdCase tables run documents through that read with a
 * check for each case. ProcessorStateTest sends the same document through the processor's state
 * save and restore, including while another thread holds the engine lock.
 */
#include "SongDescription.h"
#include "SongTestFixture.h"
#include "ThreadWaits.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include "core/util/XmlInput.h"
#include <functional>
#include <set>
#include <thread>

namespace
{
    // Uses juce::parseXML rather than XmlInput, so a round trip is checked against the framework's
    // own parser; the result is null for text that is not well-formed.
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        return juce::parseXML (text);
    }

    // The song lock is held only while the document is built and printed, so the returned text is
    // one snapshot; the song must belong to live settings because its settings pointer is
    // dereferenced.
    juce::String writtenDocument (const Song& song)
    {
        const AppSettings::SongLock lock (*song.settings);
        return song.createXml()->toString();
    }

    // Names are joined in the order the element stores them, so comparing the result checks order
    // as well as presence; an element without attributes gives an empty string.
    juce::String attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));

        return names.joinIntoString (" ");
    }

    /** A song with every root attribute off its default, a chained pattern, rows with values,
        cells and controllers in a particular order, and triggers. */
    void fillSong (AppSettings& settings)
    {
        auto& song = settings.song;
        // Adds the second pattern before the edit lock is taken; everything after this line is
        // assigned under that lock.
        settings.addNewPattern (true);
        const AppSettings::SongEdit lock (settings);

        // Each root value differs from what an empty document reads as (bpm 125, startPos 2,
        // offlineDelaySteps 25, globalMoveLeft true, empty name), so every root attribute is
        // written.
        song.name = "Round trip";
        song.bpm = 133.0;
        song.speed = 0.75f;
        song.holdMode = true;
        song.globalPatternSettings = true;
        song.globalMoveLeft = false;
        song.globalNotePriority = 2;
        song.globalNoteNotFound = 4;
        song.globalGateAdjust = -30;
        song.globalShuffle = 20;
        song.windowWidth = 900;
        song.windowHeight = 700;
        song.offlineDelaySteps = 50;
        song.startPos = -1;

        auto& first = *song.getPattern (0);
        // Pattern values are set through raw rather than through setters, so no clamping or change
        // notice stands between the test and the stored values.
        const auto firstValues = raw (first);
        firstValues.name = "First";
        firstValues.steps = 12;
        firstValues.moveLeftWhenNoteReleased = false;
        firstValues.noteNotFound = 3;
        firstValues.notePriority = 2;
        firstValues.shuffle = 15;
        firstValues.gateAdjust = 10;
        firstValues.adjustNoteLengthForOffsets = false;
        firstValues.lastCC = 7;

        // Row 0 gets a velocity and notes in cells 0 and 3 only; the written row then holds just
        // "no vel", its cell 0 holds "no note trans", and cell 3 holds "no note".
        auto& row0 = *first.getRow (0);
        raw (row0).vel = 90;
        raw (row0.getCell (0)).note = 2;
        raw (row0.getCell (0)).trans = -5;
        raw (row0.getCell (3)).note = 1;

        // Row 5 gets gate, offset, repeat and two controllers added as 7 then 1; reading back must
        // keep that order rather than sort by controller number.
        const auto row5 = raw (*first.getRow (5));
        row5.gate = 250;
        row5.startOffset = 10;
        row5.repeat = 2;
        row5.ccEvents.add ({ 7, 64 });
        row5.ccEvents.add ({ 1, 0 });

        // Row 15 differs only by a fixed note in cell 7, so its written row holds one col element
        // carrying just "no fixedNote".
        raw (first.getRow (15)->getCell (7)).fixedNote = 40;

        auto& second = *song.getPattern (1);
        raw (second).name = "Second";
        // Chaining is set on the second pattern because reading drops the flag on a first pattern,
        // as the "a chained first pattern" case expects.
        raw (second).chainAfterPreviousPattern = true;

        auto& trigger = *song.getTrigger (0);
        // Trigger 0 is the song's existing trigger row; it gets a key, the second pattern's id by
        // index, and a three-note chord, which is written as three child elements.
        trigger.setNote (36);
        trigger.setPatternByIndex (1);
        trigger.setHeldNotes ({ 60, 64, 67 });

        // An appended trigger with a key and a chord but no pattern is written with only a "note"
        // attribute, the fourth child of the root after two patterns and one trigger.
        song.appendTrigger (std::make_unique<Trigger> (song));
        auto* chordOnly = song.getTrigger (1);
        chordOnly->setNote (37);
        chordOnly->setHeldNotes ({ 50 });
    }

    class SongDocumentTest : public SongModelTest
    {
    protected:
        /** Reads the text as the state restore does, and checks that the framework's reader,
            with every check in front of it, gives the same song. */
        void read (const juce::String& text)
        {
            // The song's own reader gets the raw UTF-8 bytes and their byte count rather than the
            // character count, so texts with multi-byte characters are measured correctly.
            song.readFromXmlText (text.toRawUTF8(), text.getNumBytesAsUTF8());

            // A second, independent model; its default velocity and gate must match the fixture's,
            // because rows the document leaves out take these values on reading.
            AppSettings framework;
            // New rows take these settings.
            framework.defaultVelocity = settings->defaultVelocity;
            framework.defaultGate = settings->defaultGate;
            framework.song.readFromXml (XmlInput::parse (text).get());
            // Passing the text makes any id absent from it show as "new", so random ids given to
            // id-less patterns in the two reads still compare equal; the document is printed on a
            // mismatch.
            EXPECT_EQ (describeSong (*settings, &text), describeSong (framework, &text)) << text;
        }
    };
}

TEST_F (SongDocumentTest, aWrittenSongReadsBackToTheSameDocument)
{
    fillSong (*settings);
    // The written text is a snapshot of the filled song; it is compared byte for byte with a
    // rewrite of the song read back from it.
    const auto written = writtenDocument (song);

    AppSettings other;
    const auto document = parse (written);
    // Reads through the framework parser into a separate model, so the original song's state
    // cannot leak into the result.
    other.song.readFromXml (document.get());

    // Byte equality covers attribute order, number formatting and which rows are left out, not
    // only the values.
    EXPECT_EQ (writtenDocument (other.song), written);
    const AppSettings::SongLock lock (other);
    // The current pattern written by fillSong's song is index 1, and reading restores it into the
    // engine.
    EXPECT_EQ (other.engine.getCurrentPatternIndex(), 1);
    EXPECT_FLOAT_EQ (other.song.speed, 0.75f);

    // Row 5's controllers come back in the order 7 then 1, the order fillSong added them.
    const auto& ccEvents = other.song.getPattern (0)->getRow (5)->getCcEvents();
    ASSERT_EQ (ccEvents.size(), 2);
    EXPECT_EQ (ccEvents[0].cc, 7);
    EXPECT_EQ (ccEvents[1].cc, 1);
    EXPECT_EQ (other.song.getNumTriggers(), 3);   // the assign table's empty row is back
    EXPECT_TRUE (other.song.getTriggers().getLast()->isEmpty());
    // The first trigger still reaches the second pattern, because its written patternId matches
    // that pattern's id.
    EXPECT_EQ (other.song.getTrigger (0)->getPatternIndex(), 1);
}

TEST_F (SongDocumentTest, elementsCarryTheirAttributesInTheDocumentsOrder)
{
    fillSong (*settings);
    // createXml runs inside underLock, so the element tree is built under the fixture's lock and
    // then inspected without it.
    const auto root = underLock ([this] { return song.createXml(); });
    const auto* first = root->getChildElement (0);
    // Rows are looked up by their "no" attribute rather than by position, because rows at their
    // defaults are left out and positions shift.
    const auto* row5 = first->getChildByAttribute ("no", "5");
    const auto* row0 = first->getChildByAttribute ("no", "0");
    const auto* row15 = first->getChildByAttribute ("no", "15");
    const auto* trigger = root->getChildByName ("trigger");
    ASSERT_TRUE (row5 != nullptr && row0 != nullptr && row15 != nullptr && trigger != nullptr);

    // The root writes version first and currentPattern last, with the song-wide values in between
    // in the order the model declares them.
    EXPECT_EQ (attributeNames (*root), "version id name bpm speed holdMode globalPatternSettings globalMoveLeft "
                                       "globalNotePriority globalNoteNotFound globalGateAdjust globalShuffle "
                                       "windowWidth windowHeight offlineDelaySteps startPos currentPattern");
    EXPECT_EQ (attributeNames (*first), "id name steps moveLeftWhenNoteReleased noteNotFound notePriority shuffle "
                                        "gateAdjust adjustNoteLengthForOffsets chainAfterPreviousPattern lastCC");
    // Only rows 0, 5 and 15 differ from the defaults, so pattern 0 has exactly three row children.
    EXPECT_EQ (first->getNumChildElements(), 3);
    EXPECT_EQ (attributeNames (*row5), "no gate startOffset repeat");
    EXPECT_EQ (attributeNames (*row0), "no vel");
    EXPECT_EQ (attributeNames (*row0->getChildElement (0)), "no note trans");
    EXPECT_EQ (attributeNames (*row0->getChildElement (1)), "no note");
    EXPECT_EQ (attributeNames (*row15->getChildElement (0)), "no fixedNote");
    // Controller children carry no "no" attribute; their order in the row is their identity.
    EXPECT_EQ (attributeNames (*row5->getChildElement (0)), "cc value");
    EXPECT_EQ (attributeNames (*trigger), "note patternId");
    // One child element for each held note of the chord 60, 64 and 67.
    EXPECT_EQ (trigger->getNumChildElements(), 3);
    EXPECT_EQ (attributeNames (*root->getChildElement (3)), "note");   // a chord without pattern

    const auto singleLine = root->toString (juce::XmlElement::TextFormat().singleLine());
    // The version is written as "1.0.0", bpm with one decimal as "133.0", speed as "0.75" and
    // booleans as 1.
    EXPECT_TRUE (singleLine.contains ("version=\"1.0.0\""));
    EXPECT_TRUE (singleLine.contains ("bpm=\"133.0\" speed=\"0.75\" holdMode=\"1\""));
    EXPECT_TRUE (singleLine.contains ("startPos=\"-1\" currentPattern=\"1\""));
}

TEST_F (SongDocumentTest, aFreshSongWritesOnePatternWithoutRowsAndNoTrigger)
{
    // A fresh song has one pattern whose rows all sit at their defaults, and only an empty
    // trigger, which is not written.
    const auto root = underLock ([this] { return song.createXml(); });

    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_TRUE (root->getChildElement (0)->hasTagName ("pattern"));
    EXPECT_EQ (root->getChildElement (0)->getNumChildElements(), 0);

    // Reading gives back the empty trigger row even though the document holds no trigger element.
    read (root->toString());
    const AppSettings::SongLock lock (*settings);
    EXPECT_EQ (song.getNumPatterns(), 1);
    ASSERT_EQ (song.getNumTriggers(), 1);
    EXPECT_TRUE (song.getTrigger (0)->isEmpty());
}

TEST_F (SongDocumentTest, rowsAtTheirDefaultsAreLeftOutAndReadBackWithTheSettingsDefaults)
{
    // Default velocity is set before reset, so the reset rows take 127; then row 1 is set to 100
    // with nothing else.
    settings->defaultVelocity = 127;
    auto& p = current();
    const auto root = underLock ([&]
    {
        p.reset (true);
        raw (*p.getRow (1)).vel = 100;
        raw (*p.getRow (2)).vel = 100;
        raw (p.getRow (2)->getCell (0)).note = 1;
        return song.createXml();
    });

    const auto* patternElement = root->getChildElement (0);
    // Row 1, at velocity 100 with no cells or controllers, is left out; rows 0 and 3 to 15 at 127
    // are written; row 2 is written because its cell holds a note.
    ASSERT_EQ (patternElement->getNumChildElements(), 15);   // rows at 127 are written; row 1 is not
    EXPECT_EQ (patternElement->getChildByAttribute ("no", "1"), nullptr);

    read (root->toString());
    const AppSettings::SongLock lock (*settings);
    // The omitted row 1 takes the settings' default 127 on reading, so its 100 is not kept; row 2
    // keeps 100 because the document holds it.
    EXPECT_EQ (current().getRow (1)->getVelocity(), 127);
    EXPECT_EQ (current().getRow (2)->getVelocity(), 100);
    EXPECT_EQ (current().getRow (3)->getVelocity(), 127);
}

//==============================================================================
namespace
{
    juce::String songWithTriggers (int count)
    {
        // A root with count trigger elements, keyed 0 up to count - 1, and no pattern, so reading
        // must create its fresh pattern.
        juce::String text ("<zelk-song>");

        for (int i = 0; i < count; ++i)
            text << "<trigger note=\"" << i << "\"/>";

        return text + "</zelk-song>";
    }

    struct ReadCase
    {
        // Becomes the test's name through the name generator below, after every character other
        // than a letter or digit is removed.
        const char* what;
        juce::String document;
        // Runs with the song lock held, after read has already required both readers to agree.
        std::function<void (const AppSettings&)> check;
    };

    class SongDocumentReading : public SongDocumentTest, public testing::WithParamInterface<ReadCase> {};

    const Song& songOf (const AppSettings& s)           { return s.song; }
    const Pattern& patternOf (const AppSettings& s, int i) { return *s.song.getPattern (i); }
    // Always looks in pattern 0, the only pattern most cases' documents hold.
    const PatternRow& rowOf (const AppSettings& s, int r)  { return *s.song.getPattern (0)->getRow (r); }
}

TEST_P (SongDocumentReading, coercesWhatTheDocumentSays)
{
    const auto& c = GetParam();
    // Three patterns with index 2 selected before reading, so a case that expects index 0 or a
    // single pattern shows that reading replaced them.
    makePatterns ({ false, false, false });
    select (2);

    read (c.document);
    const AppSettings::SongLock lock (*settings);
    c.check (*settings);
}

INSTANTIATE_TEST_SUITE_P (Table, SongDocumentReading, testing::Values (
    ReadCase { "fractional tempo", "<zelk-song bpm=\"130.7\"/>",
               [] (const AppSettings& s) { EXPECT_EQ (songOf (s).bpm.load(), 130.0); } },
    ReadCase { "unknown speed", "<zelk-song speed=\"1.5\"/>",
               [] (const AppSettings& s) { EXPECT_EQ (songOf (s).speed, 1.0f); } },
    ReadCase { "three-quarter speed", "<zelk-song speed=\"0.75\"/>",
               [] (const AppSettings& s) { EXPECT_EQ (songOf (s).speed, 0.75f); } },
    ReadCase { "root defaults", "<zelk-song/>",
               [] (const AppSettings& s)
               {
                   const auto& song = songOf (s);
                   EXPECT_FALSE (song.globalPatternSettings);
                   EXPECT_TRUE (song.globalMoveLeft);
                   EXPECT_FALSE (song.holdMode.load());
                   // Defaults for an empty root: bpm 125, offline delay 25 and start position 2,
                   // with the version left empty.
                   EXPECT_EQ (song.bpm.load(), 125.0);
                   EXPECT_EQ (song.offlineDelaySteps, 25);
                   EXPECT_EQ (song.startPos, 2);
                   EXPECT_EQ (song.id, "");
                   EXPECT_EQ (song.name, "");
                   EXPECT_EQ (s.loadedSongVersion, "");
                   EXPECT_EQ (song.getNumPatterns(), 1);
                   // A document without a pattern child gets one fresh pattern named "New
                   // Pattern", while a pattern element without a name reads as "Unknown".
                   EXPECT_EQ (song.getPattern (0)->getName(), "New Pattern");
                   EXPECT_EQ (song.getNumTriggers(), 1);
                   EXPECT_EQ (s.engine.getCurrentPatternIndex(), 0);
               } },
    ReadCase { "version", "<zelk-song version=\"0.9\"/>",
               [] (const AppSettings& s) { EXPECT_EQ (s.loadedSongVersion, "0.9"); } },
    ReadCase { "pattern defaults", "<zelk-song><pattern/></zelk-song>",
               [] (const AppSettings& s)
               {
                   const auto& p = patternOf (s, 0);
                   // A pattern without an id attribute gets a generated one; the test takes 36
                   // characters to be that form.
                   EXPECT_EQ (p.getId().length(), 36) << "an id of its own";
                   EXPECT_EQ (p.getName(), "Unknown");
                   EXPECT_EQ (p.getSteps(), 16);
                   EXPECT_TRUE (ownSettingsOf (p).moveLeftWhenNoteReleased);
                   EXPECT_TRUE (p.getAdjustNoteLengthForOffsets());
                   EXPECT_FALSE (p.isChainedAfterPrevious());
                   EXPECT_EQ (p.getNumRows(), 16);
               } },
    ReadCase { "flags that only 1 turns on",
               "<zelk-song><pattern adjustNoteLengthForOffsets=\"true\"/>"
               "<pattern chainAfterPreviousPattern=\"yes\"/><pattern chainAfterPreviousPattern=\"1\"/></zelk-song>",
               [] (const AppSettings& s)
               {
                   // The flag defaults to true, yet "true" turns it off: once the attribute is
                   // present, anything but "1" reads as false.
                   EXPECT_FALSE (patternOf (s, 0).getAdjustNoteLengthForOffsets());
                   // "yes" reads as unchained, and only "1" chains the third pattern.
                   EXPECT_FALSE (patternOf (s, 1).isChainedAfterPrevious());
                   EXPECT_TRUE (patternOf (s, 2).isChainedAfterPrevious());
               } },
    ReadCase { "a chained first pattern", "<zelk-song><pattern chainAfterPreviousPattern=\"1\"/></zelk-song>",
               [] (const AppSettings& s) { EXPECT_FALSE (patternOf (s, 0).isChainedAfterPrevious()); } },
    ReadCase { "older cell names",
               "<zelk-song><pattern><row no=\"3\"><col no=\"2\" noteIndex=\"4\" noteAdd=\"-7\"/>"
               "<col no=\"3\" note=\"5\" noteIndex=\"9\" trans=\"1\" noteAdd=\"2\"/></row></pattern></zelk-song>",
               [] (const AppSettings& s)
               {
                   // noteIndex and noteAdd are read as note and trans; where both old and new
                   // names appear, as in col 3, the new names win and give "5+1".
                   EXPECT_EQ (rowOf (s, 3).getNoteText (2), "4-7");
                   EXPECT_EQ (rowOf (s, 3).getNoteText (3), "5+1");
                   const auto written = songOf (s).createXml()->toString (juce::XmlElement::TextFormat().singleLine());
                   // The written document uses the new names only.
                   EXPECT_TRUE (written.contains ("<col no=\"2\" note=\"4\" trans=\"-7\"/>"));
               } },
    ReadCase { "rows and cells outside the pattern",
               "<zelk-song><pattern><row no=\"16\" vel=\"5\"/><row no=\"-1\" vel=\"5\"/><item vel=\"7\"/>"
               "<row no=\"2\"><col no=\"8\" note=\"5\"/><col no=\"-1\" note=\"5\"/><col no=\"7\" note=\"6\"/>"
               "<col note=\"3\"/><other note=\"9\"/></row></pattern></zelk-song>",
               [] (const AppSettings& s)
               {
                   EXPECT_EQ (rowOf (s, 0).getVelocity(), 7);   // any child counts as a row; without "no" it is row 0

                   // The rows numbered 16 and -1 are dropped, so rows 1 to 15 keep the fixture's
                   // default velocity of 100.
                   for (int r = 1; r < 16; ++r)
                       EXPECT_EQ (rowOf (s, r).getVelocity(), 100) << r;

                   juce::StringArray cells;

                   for (int i = 0; i < 8; ++i)
                       cells.add (rowOf (s, 2).getNoteText (i));

                   // Cells numbered 8 and -1 are dropped, and the col without "no" lands in cell
                   // 0; the element named other leaves cell 0 at 3, so it is not read as a cell.
                   EXPECT_EQ (cells.joinIntoString (" "), "3 - - - - - - 6");
               } },
    ReadCase { "other children of the song", "<zelk-song><foo/><pattern name=\"X\"/><bar/></zelk-song>",
               [] (const AppSettings& s)
               {
                   // Unknown children of the root are skipped; only the pattern element becomes a
                   // pattern.
                   EXPECT_EQ (songOf (s).getNumPatterns(), 1);
                   EXPECT_EQ (patternOf (s, 0).getName(), "X");
               } },
    ReadCase { "three triggers", songWithTriggers (3),
               [] (const AppSettings& s)
               {
                   // Three keyed triggers and then the empty trigger row, which reading appends.
                   ASSERT_EQ (songOf (s).getNumTriggers(), 4);
                   EXPECT_TRUE (songOf (s).getTrigger (3)->isEmpty());
               } },
    ReadCase { "sixteen triggers", songWithTriggers (16),
               [] (const AppSettings& s)
               {
                   ASSERT_EQ (songOf (s).getNumTriggers(), 16);
                   // With sixteen triggers no empty row is appended, so the last trigger is the
                   // document's own.
                   EXPECT_FALSE (songOf (s).getTrigger (15)->isEmpty());
               } },
    ReadCase { "an empty trigger last", "<zelk-song><trigger note=\"1\"/><trigger note=\"-1\"/></zelk-song>",
               [] (const AppSettings& s) { EXPECT_EQ (songOf (s).getNumTriggers(), 2); } },
    ReadCase { "trigger contents",
               "<zelk-song><trigger patternId=\"\"><heldNote note=\"-1\"/><heldNote/><x note=\"62\"/></trigger></zelk-song>",
               [] (const AppSettings& s)
               {
                   const auto& trigger = *songOf (s).getTrigger (0);
                   // A missing note reads as 0, and an empty patternId means no pattern.
                   EXPECT_EQ (trigger.getNote(), 0);
                   EXPECT_FALSE (trigger.hasPattern());
                   // A held note of -1 is dropped, a heldNote without a note reads as 0, and any
                   // child element, even x, counts as a held note.
                   EXPECT_EQ (trigger.getHeldNotes(), juce::Array<int> ({ 0, 62 }));
               } },
    ReadCase { "current pattern -1", "<zelk-song currentPattern=\"-1\"><pattern/><pattern/></zelk-song>",
               [] (const AppSettings& s) { EXPECT_EQ (s.engine.getCurrentPatternIndex(), 0); } },
    ReadCase { "current pattern inside", "<zelk-song currentPattern=\"1\"><pattern/><pattern/></zelk-song>",
               [] (const AppSettings& s) { EXPECT_EQ (s.engine.getCurrentPatternIndex(), 1); } },
    ReadCase { "current pattern beyond", "<zelk-song currentPattern=\"5\"><pattern/><pattern/></zelk-song>",
               [] (const AppSettings& s)
               {
                   EXPECT_EQ (s.engine.getCurrentPatternIndex(), 0);
                   // An index past the last pattern falls back to 0, and the engine's current
                   // pattern pointer follows the index.
                   EXPECT_EQ (s.engine.getCurrentPattern(), s.song.getPattern (0));
               } },
    // Texts outside the plain form that the plug-in writes, which the framework's reader reads.
    ReadCase { "a comment among the patterns", "<zelk-song><!-- x --><pattern name=\"A\"/><!-- y --></zelk-song>",
               [] (const AppSettings& s) { EXPECT_EQ (patternOf (s, 0).getName(), "A"); } },
    ReadCase { "a name in UTF-8", juce::String::fromUTF8 ("<zelk-song name=\"Caf\xc3\xa9\"><pattern name=\"\xe2\x82\xac\"/></zelk-song>"),
               [] (const AppSettings& s)
               {
                   EXPECT_EQ (songOf (s).name, juce::String::fromUTF8 ("Caf\xc3\xa9"));
                   EXPECT_EQ (patternOf (s, 0).getName(), juce::String::fromUTF8 ("\xe2\x82\xac"));
               } },
    ReadCase { "text among the rows", "<zelk-song><pattern><row no=\"3\" vel=\"5\"/>text<row no=\"4\" vel=\"6\"/></pattern></zelk-song>",
               [] (const AppSettings& s)
               {
                   EXPECT_EQ (rowOf (s, 3).getVelocity(), 5);
                   EXPECT_EQ (rowOf (s, 4).getVelocity(), 6);
               } },
    ReadCase { "an instruction in a row", "<zelk-song><pattern><row no=\"1\" vel=\"9\"><?x?>t</row></pattern></zelk-song>",
               [] (const AppSettings& s) { EXPECT_EQ (rowOf (s, 1).getVelocity(), 9); } },
    ReadCase { "an end tag of another name", "<zelk-song name=\"S\"><pattern name=\"P\"></other><pattern name=\"Q\"/></zelk-song>",
               [] (const AppSettings& s)
               {
                   // Both readers go on past a mismatched end tag and still read the second
                   // pattern.
                   EXPECT_EQ (songOf (s).getNumPatterns(), 2);
                   EXPECT_EQ (patternOf (s, 1).getName(), "Q");
               } },
    ReadCase { "a second document element", "<zelk-song name=\"S\"/><zelk-song name=\"T\"/>",
               [] (const AppSettings& s) { EXPECT_EQ (songOf (s).name, "S"); } },
    ReadCase { "a document type", "<!DOCTYPE zelk-song><zelk-song name=\"S\"><pattern name=\"P\"/></zelk-song>",
               [] (const AppSettings& s)
               {
                   // With a document type declaration the pattern element is not read into the
                   // song, which keeps a single fresh pattern.
                   EXPECT_EQ (songOf (s).getNumPatterns(), 1);
                   EXPECT_EQ (patternOf (s, 0).getName(), "New Pattern");
               } },
    ReadCase { "references in the texts", "<zelk-song name=\"&lt;&amp;&#233;&#x1F600;&QUOT;\"><pattern name=\"&#10;\"/></zelk-song>",
               [] (const AppSettings& s)
               {
                   // Named and numeric references are decoded in attribute values, including the
                   // upper-case named form.
                   EXPECT_EQ (songOf (s).name, juce::String::fromUTF8 ("<&\xc3\xa9\xf0\x9f\x98\x80\""));
                   EXPECT_EQ (patternOf (s, 0).getName(), "\n");
               } },
    ReadCase { "tags in other letter case", "<ZELK-SONG name=\"S\"><Pattern name=\"P\"><ROW no=\"2\" vel=\"3\"><COL no=\"1\" note=\"4\"/></ROW>"
                                            "</Pattern><Trigger note=\"5\"/></ZELK-SONG>",
               [] (const AppSettings& s)
               {
                   // Tag names match regardless of letter case, for the root, patterns, rows,
                   // cells and triggers alike.
                   EXPECT_EQ (songOf (s).name, "S");
                   EXPECT_EQ (patternOf (s, 0).getName(), "P");
                   EXPECT_EQ (rowOf (s, 2).getVelocity(), 3);
                   EXPECT_EQ (rowOf (s, 2).getCell (1).getNoteIndex(), 4);
                   EXPECT_EQ (songOf (s).getTrigger (0)->getNote(), 5);
               } },
    ReadCase { "a foreign root", "<other currentPattern=\"0\" name=\"X\"><pattern name=\"Y\"/></other>",
               [] (const AppSettings& s)
               {
                   // A root of another name is not read: the song is reset to one fresh pattern
                   // with a new id, and the pattern list is still flagged as changed.
                   EXPECT_EQ (songOf (s).getNumPatterns(), 1);
                   EXPECT_EQ (patternOf (s, 0).getName(), "New Pattern");
                   EXPECT_EQ (songOf (s).id.length(), 36);
                   EXPECT_TRUE (s.uiSync.isRaised (UiSync::patternListChanged));
               } }),
    [] (const testing::TestParamInfo<ReadCase>& paramInfo)
    {
        // googletest allows only letters, digits and underscores in parameter names, so everything
        // else in the description is removed.
        return juce::String (paramInfo.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
    });

//==============================================================================
// Patterns that share an id, or have none, come only from documents written elsewhere: every
// command that acts on a pattern by id would reach the first of them.
namespace
{
    struct IdCase
    {
        const char* what;
        std::vector<const char*> patternIds;   // null: no "id" attribute
        // Each trigger's patternId attribute, in order; triggers are keyed from 60 up.
        std::vector<const char*> triggerIds;
        /** Each pattern's id as read: the document's, or "new" for a fresh one. */
        const char* patterns;
        /** Each trigger's pattern index, and its id: the "same" as in the document, or the "new"
            one of that pattern. */
        const char* triggers;
    };

    class SongDocumentIds : public SongDocumentTest, public testing::WithParamInterface<IdCase> {};

    // googletest prints a failing parameter through this, showing the description rather than the
    // raw bytes.
    void PrintTo (const IdCase& c, std::ostream* os)    { *os << c.what; }

    /** Patterns with the ids, and triggers on the keys from 60 up naming the ids. */
    juce::String songWithIds (const IdCase& c)
    {
        // Built with juce's element tree, so attribute values are escaped by the framework and
        // only the ids vary between cases.
        juce::XmlElement root ("zelk-song");

        for (const auto* id : c.patternIds)
        {
            auto* pattern = root.createNewChildElement ("pattern");

            if (id != nullptr)
                pattern->setAttribute ("id", id);
        }

        auto key = 60;

        for (const auto* id : c.triggerIds)
        {
            auto* trigger = root.createNewChildElement ("trigger");
            trigger->setAttribute ("note", key++);
            trigger->setAttribute ("patternId", id);
        }

        return root.toString();
    }
}

TEST_P (SongDocumentIds, everyPatternHasAnIdOfItsOwnAndEveryTriggerKeepsItsPattern)
{
    const auto& c = GetParam();
    read (songWithIds (c));
    const AppSettings::SongLock lock (*settings);
    // Every pattern element is kept, even when its id repeats another pattern's id.
    ASSERT_EQ (song.getNumPatterns(), (int) c.patternIds.size());

    juce::StringArray documentIds, patterns, triggers;
    std::set<juce::String> foldedIds;

    for (const auto* id : c.patternIds)
        documentIds.add (id != nullptr ? id : "");

    for (int i = 0; i < song.getNumPatterns(); ++i)
    {
        const auto& id = song.getPattern (i)->getId();
        // Ids are folded to upper case before going into the set; a failed insert means two
        // patterns' ids differ only in letter case or not at all.
        EXPECT_TRUE (foldedIds.insert (id.toUpperCase()).second) << "pattern " << i << " shares its id " << id;
        // A fresh id has 36 characters and matches no document id, even ignoring case, so a random
        // id cannot be mistaken for one the text held.
        const auto fresh = id.length() == 36 && ! documentIds.contains (id, true);
        // A pattern's label is its own document id at the same position if it kept it, "new" if it
        // got a fresh one, and "unexpected" otherwise.
        patterns.add (id.isNotEmpty() && id == documentIds[i] ? id : fresh ? juce::String ("new") : "unexpected " + id);
    }

    for (int t = 0; t < (int) c.triggerIds.size(); ++t)
    {
        const auto& trigger = *song.getTrigger (t);
        const auto index = trigger.getPatternIndex();
        const auto id = trigger.getPatternId();
        // A trigger's label is "same" if it kept the patternId text it was read with, or "new" if
        // it took the current id text of the pattern at its index. For example, a trigger naming
        // "A" against patterns a and b finds pattern 0 and takes "a", giving "0:new".
        triggers.add (juce::String (index) + ":" + (id == c.triggerIds[(size_t) t] ? juce::String ("same")
                                                   : id == song.getPattern (index)->getId() ? juce::String ("new") : "unexpected " + id));
    }

    EXPECT_EQ (patterns.joinIntoString (" "), juce::String (c.patterns));
    EXPECT_EQ (triggers.joinIntoString (" "), juce::String (c.triggers));
}

INSTANTIATE_TEST_SUITE_P (Table, SongDocumentIds, testing::Values (
    // A trigger that found its pattern in other letter case takes the pattern's id text.
    IdCase { "ids of their own", { "a", "b" }, { "b", "A" }, "a b", "1:same 0:new" },
    IdCase { "a shared id", { "x", "y", "x", "x" }, { "x" }, "x y new new", "0:same" },
    IdCase { "no id and an empty id", { nullptr, "", "y" }, {}, "new new y" , "" },
    // The lookups find an id in other letter case when the exact text matches nothing, so such
    // ids count as shared; a trigger that found a later pattern by the exact text follows it.
    IdCase { "ids that differ in letter case", { "abc", "ABC", "aBc" }, { "ABC", "abc", "Abc" },
             "abc new new", "1:new 0:same 0:new" },
    IdCase { "a trigger naming no pattern", { "x", "x" }, { "z" }, "x new", "0:same" }),
    [] (const testing::TestParamInfo<IdCase>& paramInfo)
    {
        return juce::String (paramInfo.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
    });

TEST_F (SongDocumentTest, readingAlwaysPushesTheCurrentPatternAndRaisesThePatternList)
{
    // patternChangedCalls belongs to the fixture; the test needs exactly one more call after
    // reading.
    const auto callsBefore = patternChangedCalls;
    settings->uiSync.clear (UiSync::patternListChanged);

    read ("<zelk-song currentPattern=\"0\"><pattern steps=\"3\"/></zelk-song>");

    // The index is 0 both before and after the read, yet the push still happens, because the
    // pattern at that index is a new one.
    EXPECT_EQ (patternChangedCalls, callsBefore + 1);   // index 0 before and after, new content
    EXPECT_TRUE (settings->uiSync.isRaised (UiSync::patternListChanged));
    EXPECT_EQ (underLock ([this] { return current().getSteps(); }), 3);
}

// A document may repeat a controller in a row any number of times; the row keeps one value a
// controller, the last one read, so a row never sends more than 128 values.
TEST_F (SongDocumentTest, aRowKeepsOneValueForEachControllerItReads)
{
    juce::String cells;

    // Each i divisible by 3 writes controller 7, and every other i writes 300 + i, which reading
    // clamps to 127; the values cycle through 0 to 127.
    for (int i = 0; i < 1000; ++i)
        cells << "<cc cc=\"" << (i % 3 == 0 ? 7 : 300 + i) << "\" value=\"" << i % 128 << "\"/>";

    read ("<zelk-song><pattern><row no=\"2\">" + cells + "<cc cc=\"1\" value=\"5\"/></row></pattern></zelk-song>");

    const AppSettings::SongLock lock (*settings);
    const auto& ccEvents = pattern (0).getRow (2)->getCcEvents();
    // Only controllers 127, 7 and 1 remain, ordered by their last appearance. Controller 127 last
    // appears at i 998, controller 7 at i 999 and controller 1 at the end, so a repeated
    // controller moves to the end with its new value.
    ASSERT_EQ (ccEvents.size(), 3);
    EXPECT_EQ (ccEvents[0].cc, 127);
    EXPECT_EQ (ccEvents[0].value, 998 % 128);
    EXPECT_EQ (ccEvents[1].cc, 7);
    EXPECT_EQ (ccEvents[1].value, 999 % 128);
    EXPECT_EQ (ccEvents[2].cc, 1);
    EXPECT_EQ (ccEvents[2].value, 5);
}

//==============================================================================
TEST_F (SongDocumentTest, valuesOutsideTheModelsRangesAreClampedWhenRead)
{
    // Every value lies outside its range, including 20-digit step counts beyond any integer type.
    read ("<zelk-song bpm=\"0\" globalNotePriority=\"7\" globalNoteNotFound=\"5\" globalShuffle=\"-4\""
          " globalGateAdjust=\"900\" offlineDelaySteps=\"-5\" startPos=\"9\" windowWidth=\"-5\">"
          "<pattern steps=\"40\" notePriority=\"9\" noteNotFound=\"0\" shuffle=\"300\" gateAdjust=\"-500\" lastCC=\"300\">"
          "<row no=\"15\" vel=\"-7\" gate=\"99999\" repeat=\"99\" startOffset=\"80\">"
          "<col no=\"0\" note=\"1000\" trans=\"500\" fixedNote=\"200\"/><col no=\"1\" trans=\"5\"/>"
          "<cc cc=\"300\" value=\"-5\"/></row>"
          "<row no=\"0\" gate=\"0\" repeat=\"-3\" startOffset=\"-9\"><col no=\"0\" note=\"-4\" trans=\"-500\"/></row>"
          "</pattern><pattern steps=\"99999999999999999999\"/><pattern steps=\"-99999999999999999999\"/>"
          "<trigger note=\"500\"><heldNote note=\"300\"/></trigger><trigger note=\"-9\"/></zelk-song>");

    const AppSettings::SongLock lock (*settings);
    // A bpm of 0 takes the default 125 rather than being raised to the minimum.
    EXPECT_EQ (song.bpm.load(), 125.0);
    // Priority 7 and not-found 5 both read as 1, and a negative shuffle reads as 0.
    EXPECT_EQ (song.globalNotePriority, 1);
    EXPECT_EQ (song.globalNoteNotFound, 1);
    EXPECT_EQ (song.globalShuffle, 0);
    EXPECT_EQ (song.globalGateAdjust, 100);
    EXPECT_EQ (song.offlineDelaySteps, 0);
    // Start position 9 is held to 4, and negative window width and delay are held to 0.
    EXPECT_EQ (song.startPos, 4);
    EXPECT_EQ (song.windowWidth, 0);

    const auto& p = pattern (0);
    const auto own = ownSettingsOf (p);
    // 40 steps read as 16, the overflowing positive count as 16, and the overflowing negative
    // count as 1.
    EXPECT_EQ (p.getSteps(), 16);
    EXPECT_EQ (own.notePriority, 1);
    EXPECT_EQ (own.noteNotFound, 1);
    EXPECT_EQ (own.shuffle, 100);
    EXPECT_EQ (own.gateAdjust, -100);
    EXPECT_EQ (p.getLastCc(), 127);
    EXPECT_EQ (pattern (1).getSteps(), 16);
    EXPECT_EQ (pattern (2).getSteps(), 1);

    const auto& last = *p.getRow (15);
    // Velocity -7 reads as 0, gate 99999 as 1600, repeat 99 as 3 and start offset 80 as 67, with
    // note and transposition both held to 99.
    EXPECT_EQ (last.getVelocity(), 0);
    EXPECT_EQ (last.getGate(), 1600);
    EXPECT_EQ (last.getRepeat(), 3);
    EXPECT_EQ (last.getStartOffset(), 67);
    EXPECT_EQ (last.getCell (0).getNoteIndex(), 99);
    EXPECT_EQ (last.getCell (0).getTranspose(), 99);
    // The pattern is written again to see the fixed note, which has no reading accessor; the song
    // lock taken above still covers this call.
    const auto written = p.createXml();
    const auto* const lastWritten = written->getChildByAttribute ("no", "15");
    ASSERT_NE (lastWritten, nullptr);
    EXPECT_EQ (lastWritten->getChildByName ("col")->getIntAttribute ("fixedNote"), 127);   // stored, never played
    EXPECT_EQ (last.getCell (1).getTranspose(), 0);   // an empty cell has no transposition
    ASSERT_EQ (last.getCcEvents().size(), 1);
    EXPECT_EQ (last.getCcEvents()[0].cc, 127);
    // Controller 300 is held to 127 and value -5 to 0.
    EXPECT_EQ (last.getCcEvents()[0].value, 0);

    const auto& first = *p.getRow (0);
    // Gate 0 is raised to 1, repeat -3 to 1 and offset -9 to 0; note -4 reads as 0, an empty cell,
    // so its transposition is 0 too.
    EXPECT_EQ (first.getGate(), 1);
    EXPECT_EQ (first.getRepeat(), 1);
    EXPECT_EQ (first.getStartOffset(), 0);
    EXPECT_EQ (first.getCell (0).getNoteIndex(), 0);
    EXPECT_EQ (first.getCell (0).getTranspose(), 0);

    // Key 500 and held note 300 are held to 127, while -9 becomes -1, the empty trigger row.
    EXPECT_EQ (song.getTrigger (0)->getNote(), 127);
    EXPECT_EQ (song.getTrigger (0)->getHeldNotes(), juce::Array<int> ({ 127 }));
    EXPECT_EQ (song.getTrigger (1)->getNote(), -1);

    // What the engine asks of such a song stays inside the rows.
    EXPECT_EQ (p.getLengthWithTails(), 48);   // gate 1600 doubled by gate adjust -100
    // The chain from pattern 0 covers its 16 steps, since no pattern after it is chained.
    EXPECT_EQ (song.getChainSteps (0), 16);
}

TEST_F (SongDocumentTest, aTempoThatIsNoTempoTakesTheDefault)
{
    struct Case { const char* text; double bpm; };
    // A value that is not a tempo, or that falls below 1 after the fraction is dropped, as 0.4
    // does, takes 125. Below the range reads as 1, above it as 999, and 999.9 reads as 999 because
    // the fraction is dropped.
    const Case cases[] = { { "0", 125.0 }, { "0.4", 125.0 }, { "nan", 125.0 }, { "inf", 125.0 }, { "1e400", 125.0 },
                           { "abc", 125.0 }, { "-20", 1.0 }, { "5000", 999.0 }, { "999.9", 999.0 }, { "60", 60.0 } };

    for (const auto& c : cases)
    {
        read (juce::String ("<zelk-song bpm=\"") + c.text + "\"/>");
        // bpm is read through its atomic load, so no song lock is taken here.
        EXPECT_EQ (song.bpm.load(), c.bpm) << c.text;
    }
}

//==============================================================================
namespace
{
    // A full processor with its own settings, used to test what a host's state save and restore
    // does.
    class ProcessorStateTest : public testing::Test
    {
    protected:
        ProcessorStateTest()
        {
            // Sample rate and block size are set before any state call.
            processor.setRateAndBufferSizeDetails (48000, 512);
        }

        void restore (const juce::MemoryBlock& block)
        {
            // The block's size is narrowed to int for the processor's byte count.
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }

        void restore (const juce::String& text)
        {
            restore (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }

        juce::MemoryBlock state()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            return block;
        }

        // Declared before processor, so the temporary home exists while the processor is built and
        // destroyed.
        ScopedTemporaryHome home;
        ZelkAudioProcessor processor;
        // Initialised after processor because members initialise in declaration order.
        AppSettings& settings = processor.getAppSettings();
    };

    juce::MemoryBlock randomBytes()
    {
        // A fixed seed gives the same 4096 bytes on every run.
        juce::Random random (1234);
        juce::MemoryBlock block (4096);

        for (size_t i = 0; i < block.getSize(); ++i)
            block[i] = (char) random.nextInt (256);

        return block;
    }
}

TEST_F (ProcessorStateTest, theStateIsTheDocumentsTextWithDeclarationAndCrLf)
{
    // Filled with bytes of 1, so any byte of the old contents left behind would show up in the
    // text.
    juce::MemoryBlock block (100000, true);   // longer than the state: it is overwritten, not appended to
    block.fillWith (1);
    processor.getStateInformation (block);

    const auto text = block.toString();
    // The declaration, an empty line, then the root, with each break written as CR LF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<zelk-song "));
    EXPECT_EQ (block.getSize(), (size_t) text.getNumBytesAsUTF8());
    // The block ends with the document's last byte rather than a terminating zero.
    EXPECT_NE (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);
    EXPECT_FALSE (text.containsChar (1));
    // Once CR LF pairs are removed, no lone CR or LF may be left.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1);   // every line ends in CR LF
    EXPECT_TRUE (text.trimEnd().endsWith ("</zelk-song>") || text.trimEnd().endsWith ("/>"));

    const auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("zelk-song"));
}

TEST_F (ProcessorStateTest, aRestoredStateSavesTheSameState)
{
    fillSong (settings);
    settings.patternChanged();   // the parameters take the current pattern's values, as after any change
    const auto saved = state();

    restore (saved);
    // Compared byte for byte, so restoring keeps every value, the attribute order and the current
    // pattern.
    EXPECT_EQ (state(), saved);
    // The program count follows the two patterns, and the current program is the current pattern,
    // index 1.
    EXPECT_EQ (processor.getNumPrograms(), 2);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
}

TEST_F (ProcessorStateTest, aStateThatIsNoSongLeavesTheResetSong)
{
    struct Case { const char* what; juce::MemoryBlock block; };
    const juce::String foreign ("<other currentPattern=\"0\"><pattern name=\"X\"/></other>");
    // Random bytes, an empty block, plain text and a well-formed document with a foreign root:
    // none of them is a song.
    const Case cases[] = { { "random bytes", randomBytes() },
                           { "no bytes", juce::MemoryBlock() },
                           { "text", juce::MemoryBlock ("not a document", 14) },
                           { "foreign root", juce::MemoryBlock (foreign.toRawUTF8(), foreign.getNumBytesAsUTF8()) } };

    for (const auto& c : cases)
    {
        // Refilled each round, so every restore starts from two patterns with program 1 selected.
        fillSong (settings);
        ASSERT_EQ (processor.getCurrentProgram(), 1);
        settings.uiSync.clear (UiSync::patternListChanged);

        restore (c.block);

        const auto& song = settings.song;
        const AppSettings::SongLock lock (settings);
        ASSERT_EQ (song.getNumPatterns(), 1) << c.what;
        EXPECT_EQ (song.getPattern (0)->getName(), "New Pattern") << c.what;
        ASSERT_EQ (song.getNumTriggers(), 1) << c.what;
        EXPECT_TRUE (song.getTrigger (0)->isEmpty()) << c.what;
        EXPECT_EQ (processor.getCurrentProgram(), 0) << c.what;
        // The pattern list is flagged even though the restore read nothing.
        EXPECT_TRUE (settings.uiSync.isRaised (UiSync::patternListChanged)) << c.what;
    }
}

TEST_F (ProcessorStateTest, aRestoredSongPushesItsCurrentPatternToTheParameters)
{
    // 40 steps is held to 16, and with the pattern's own settings its shuffle of 70 reaches the
    // parameter.
    restore ("<zelk-song currentPattern=\"0\"><pattern steps=\"40\" shuffle=\"70\"/></zelk-song>");

    EXPECT_EQ (processor.steps->get(), 16);
    EXPECT_EQ (processor.shuffle->get(), 70);

    // With shared settings on, steps come from the pattern but shuffle comes from the song-wide
    // 10.
    restore ("<zelk-song currentPattern=\"0\" globalPatternSettings=\"1\" globalShuffle=\"10\">"
             "<pattern steps=\"5\" shuffle=\"70\"/></zelk-song>");

    EXPECT_EQ (processor.steps->get(), 5);
    EXPECT_EQ (processor.shuffle->get(), 10);
}

TEST_F (ProcessorStateTest, theDemoSongReplacesTheSong)
{
    settings.uiSync.clear (UiSync::patternListChanged);
    settings.loadDemoSong();

    const AppSettings::SongLock lock (settings);
    EXPECT_GE (settings.song.getNumPatterns(), 1);
    EXPECT_GE (settings.song.getNumTriggers(), 1);
    EXPECT_TRUE (settings.uiSync.isRaised (UiSync::patternListChanged));
}

TEST_F (ProcessorStateTest, theSavedStateIsTheLiveSongsDocumentThoughItIsBuiltFromACopy)
{
    fillSong (settings);
    // The song is written directly under the song lock, to compare with the processor's save.
    juce::MemoryOutputStream live;

    {
        const AppSettings::SongLock lock (settings);
        settings.song.createXml()->writeTo (live);
    }

    // Both texts are built by the same writer, so they match exactly.
    EXPECT_EQ (state().toString(), live.toString());
}

// The audio thread holds the engine lock through every block. A host's state save, on whatever
// thread it comes, takes the song lock alone: it never waits for a block, and no block waits for
// it, however large the song.
TEST_F (ProcessorStateTest, aSaveGoesOnWhileTheAudioThreadHoldsTheEngineLock)
{
    fillSong (settings);
    std::atomic<bool> saved { false };
    juce::MemoryBlock block;
    std::thread host;
    bool savedWhileHeld = false;

    {
        // The main thread plays the audio thread and holds the engine lock while the host thread
        // saves.
        const CheckedLock::ScopedLockType audioThread (settings.engine.engineLock);
        host = std::thread ([&]
        {
            processor.getStateInformation (block);
            saved = true;
        });

        // The wait's result is recorded before the lock is released, so true means the save
        // finished while the lock was still held.
        savedWhileHeld = waitUntil ([&] { return saved.load(); });
    }

    // Joined only after the lock is released, so a save that did block can still finish.
    host.join();
    EXPECT_TRUE (savedWhileHeld) << "the save waited for the engine lock";
    // The save made under the held lock equals one made afterwards, with nothing changed in
    // between.
    EXPECT_EQ (block, state());
}

// The audio thread changes the song's tempo, and host parameters a pattern's settings, under the
// engine lock alone, so they may change while a save writes: each save still gives one whole
// document of the song.
TEST_F (ProcessorStateTest, aSaveWhileTheTempoAndAPatternSettingChangeGivesAWholeDocument)
{
    fillSong (settings);
    // The child count of a save made before the audio thread starts; every later save must have
    // the same count.
    const auto children = parse (state().toString())->getNumChildElements();
    std::atomic<bool> saving { true };

    std::thread audio ([&]
    {
        // Each round takes the engine lock and flips the tempo and the first pattern's shuffle
        // between two values.
        for (int round = 0; saving; ++round)
        {
            const CheckedLock::ScopedLockType block (settings.engine.engineLock);
            settings.song.bpm = round % 2 == 0 ? 99.0 : 100.125;
            settings.song.getPattern (0)->setShuffle (round % 2 == 0 ? 0 : 100);
        }
    });

    for (int save = 0; save < 40; ++save)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto text = block.toString();
        // Each save must end with the closing root tag and CR LF, parse as a document, and hold
        // every pattern and trigger.
        ASSERT_TRUE (text.endsWith ("</zelk-song>\r\n")) << "save " << save << " ends in " << text.getLastCharacters (40);
        const auto document = parse (text);
        ASSERT_NE (document, nullptr) << "save " << save << " is no document";
        EXPECT_EQ (document->getNumChildElements(), children);
    }

    // Clearing the flag ends the audio loop, and the thread is joined before the fixture is
    // destroyed.
    saving = false;
    audio.join();
}

