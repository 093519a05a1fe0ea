#include "TestSupport.h"
#include <gtest/gtest.h>

namespace
{
    struct DemoPattern
    {
        const char* name;
        int steps, notePriority, noteNotFound, shuffle;
    };

    const DemoPattern demoPatterns[] = {
        { "Trance Superstar", 16, 1, 2, 0 },    { "Trance Murmurs", 16, 1, 1, 22 },
        { "Build Up", 8, 1, 1, 30 },            { "Knight Mare", 16, 1, 1, 0 },
        { "Trance 1-1-2", 16, 1, 1, 0 },        { "Simple 2 Key", 16, 1, 1, 0 },
        { "Major Take Off", 16, 1, 1, 0 },      { "Investigation", 16, 1, 1, 0 },
        { "Vunk Notions", 16, 1, 1, 0 },        { "Just 1-2-3 It", 3, 1, 1, 0 },
        { "Octavator", 16, 1, 1, 0 },           { "Trance Call Out", 16, 1, 1, 0 },
        { "Trance Sadness", 16, 1, 1, 0 },      { "Comb My Hair", 16, 1, 1, 0 },
        { "Sparkley One With Pan", 16, 2, 1, 0 }, { "Acid w/Slide and Accent", 16, 1, 1, 0 },
        { "Dub Tech", 16, 1, 3, 0 },            { "Funky", 16, 1, 1, 30 },
    };

    struct DemoTrigger
    {
        int note, pattern;
        std::vector<int> chord;
    };

    const std::vector<DemoTrigger> demoTriggers = {
        { 0, 0, { 50, 62, 69, 74 } },  { 1, 1, { 50, 60, 62 } },          { 2, 3, { 62, 69 } },
        { 3, 5, { 50, 62 } },          { 4, 7, { 57, 64, 67 } },          { 5, 9, { 62, 72, 74 } },
        { 6, 10, { 45 } },             { 7, 12, { 50, 62, 65, 67, 69 } }, { 8, 13, { 48, 51, 55, 58, 60 } },
        { 9, 14, { 62, 60, 57, 55 } }, { 10, 16, { 60, 70 } },            { 11, 17, { 57, 64, 67 } },
    };

    class DemoSong : public testing::Test
    {
    protected:
        DemoSong()    { settings.loadDemoSong(); }

        ScopedTemporaryHome home;
        AppSettings settings;
        Song& song = settings.song;
    };
}

TEST_F (DemoSong, holdsTheSongWideSettings)
{
    EXPECT_EQ (song.name, "Demo Patterns");
    EXPECT_EQ (song.bpm, 130.0);
    EXPECT_EQ (song.speed, 1.0f);
    EXPECT_FALSE (song.holdMode);
    EXPECT_FALSE (song.globalPatternSettings);
    EXPECT_TRUE (song.globalMoveLeft);
    EXPECT_EQ (song.offlineDelaySteps, 25);
    EXPECT_EQ (song.startPos, 2);
    EXPECT_EQ (song.windowWidth, 0);
    EXPECT_EQ (song.windowHeight, 0);
    EXPECT_EQ (settings.engine.getCurrentPatternIndex(), 0);
}

TEST_F (DemoSong, holdsTheEighteenPatternsInOrder)
{
    ASSERT_EQ (song.patterns.size(), (int) std::size (demoPatterns));

    for (int i = 0; i < song.patterns.size(); ++i)
    {
        const auto& pattern = *song.patterns[i];
        const auto& expected = demoPatterns[i];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (pattern.name, expected.name);
        EXPECT_EQ (pattern.steps, expected.steps);
        EXPECT_EQ (pattern.notePriority, expected.notePriority);
        EXPECT_EQ (pattern.noteNotFound, expected.noteNotFound);
        EXPECT_EQ (pattern.shuffle, expected.shuffle);
        EXPECT_EQ (pattern.gateAdjust, 0);
        EXPECT_TRUE (pattern.moveLeftWhenNoteReleased);
        EXPECT_TRUE (pattern.adjustNoteLengthForOffsets);
        EXPECT_FALSE (pattern.chainAfterPreviousPattern);
        EXPECT_EQ (pattern.id.length(), 36);
        EXPECT_EQ (pattern.lastCC, i == 14 ? 9 : 0);
    }
}

TEST_F (DemoSong, rowsStayWithinTheDemosLimitsAndEveryPatternPlays)
{
    for (auto* pattern : song.patterns)
    {
        SCOPED_TRACE (pattern->name);
        int playedCells = 0, ccRows = 0;

        for (int r = 0; r < pattern->rows.size(); ++r)
        {
            const auto& row = *pattern->rows[r];

            for (const auto& column : row.columns)
            {
                EXPECT_TRUE (column.note >= 0 && column.note <= 5);
                EXPECT_TRUE (column.trans >= -12 && column.trans <= 36);

                if (column.note > 0 && r < pattern->steps)
                    ++playedCells;
            }

            EXPECT_TRUE (row.gate >= 25 && row.gate <= 400) << row.gate;

            if (! row.ccEvents.isEmpty())
                ++ccRows;
        }

        EXPECT_GT (playedCells, 0);
        EXPECT_EQ (ccRows, pattern->name == "Sparkley One With Pan" ? 8 : 0);
    }

    EXPECT_EQ (song.patterns[14]->getUsedCcNumbers(), juce::Array<int> { 9 });
}

TEST_F (DemoSong, holdsTwelveChordTriggersAndOneEmpty)
{
    ASSERT_EQ (song.triggers.size(), 13);
    EXPECT_TRUE (song.triggers[12]->isEmpty());

    for (size_t i = 0; i < demoTriggers.size(); ++i)
    {
        const auto& trigger = *song.triggers[(int) i];
        const auto& expected = demoTriggers[i];

        EXPECT_EQ (trigger.note, expected.note);
        EXPECT_EQ (trigger.getPatternIndex(), expected.pattern);
        EXPECT_EQ (std::vector<int> (trigger.heldNotes.begin(), trigger.heldNotes.end()), expected.chord);
    }
}
