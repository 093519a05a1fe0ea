/*
 * Loads the demo song under a temporary home and checks what it holds: the song-wide values, each
 * pattern's name, step count and own settings, the limits every row keeps, and the chord triggers
 * followed by one empty trigger. The DemoSong fixture loads the song in its constructor and holds
 * the song lock for the whole test, so the tests only read. The demoPatterns and demoTriggers
 * tables give the expected values by index, in the song's order.
 */
#include "TestSupport.h"
#include <gtest/gtest.h>

namespace
{
    struct DemoPattern
    {
        const char* name;
        // Expected values of the pattern's own settings, read through ownSettingsOf; the demo is
        // expected to have globalPatternSettings off.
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
        // The chord is compared as an ordered vector, so it must match the stored order of the
        // held notes: trigger 9 keeps 62, 60, 57, 55 descending.
        int note, pattern;
        std::vector<int> chord;
    };

    // Twelve entries for triggers 0 to 11; the thirteenth trigger is checked separately as empty.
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

        // Declared before settings, so it is constructed first and destroyed last.
        ScopedTemporaryHome home;
        AppSettings settings;
        Song& song = settings.song;
        // The tests only read the song, as every reader away from the audio thread does.
        const AppSettings::SongLock lock { settings };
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
    // Asserted rather than expected, so the loop never indexes demoPatterns past its 18 entries.
    ASSERT_EQ (song.getNumPatterns(), (int) std::size (demoPatterns));

    for (int i = 0; i < song.getNumPatterns(); ++i)
    {
        const auto& pattern = *song.getPattern (i);
        const auto& expected = demoPatterns[i];
        const auto own = ownSettingsOf (pattern);
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (pattern.getName(), expected.name);
        EXPECT_EQ (pattern.getSteps(), expected.steps);
        EXPECT_EQ (own.notePriority, expected.notePriority);
        EXPECT_EQ (own.noteNotFound, expected.noteNotFound);
        EXPECT_EQ (own.shuffle, expected.shuffle);
        EXPECT_EQ (own.gateAdjust, 0);
        EXPECT_TRUE (own.moveLeftWhenNoteReleased);
        EXPECT_TRUE (pattern.getAdjustNoteLengthForOffsets());
        EXPECT_FALSE (pattern.isChainedAfterPrevious());
        EXPECT_EQ (pattern.getId().length(), 36);
        // Only pattern 14, "Sparkley One With Pan", has a last controller number of 9, which
        // matches its used controller numbers checked below.
        EXPECT_EQ (pattern.getLastCc(), i == 14 ? 9 : 0);
    }
}

TEST_F (DemoSong, rowsStayWithinTheDemosLimitsAndEveryPatternPlays)
{
    for (auto* pattern : song.getPatterns())
    {
        SCOPED_TRACE (pattern->getName());
        // Only cells in rows below the pattern's step count count as played, so for "Just 1-2-3
        // It" with 3 steps only rows 0 to 2 can count, while every row is checked against the
        // limits.
        int playedCells = 0, ccRows = 0;

        for (int r = 0; r < pattern->getNumRows(); ++r)
        {
            const auto& row = *pattern->getRow (r);

            for (const auto& column : row.getCells())
            {
                EXPECT_TRUE (column.getNoteIndex() >= 0 && column.getNoteIndex() <= 5);
                EXPECT_TRUE (column.getTranspose() >= -12 && column.getTranspose() <= 36);

                if (column.getNoteIndex() > 0 && r < pattern->getSteps())
                    ++playedCells;
            }

            // The gate is streamed on failure, so the message shows the value that falls outside
            // 25 to 400.
            EXPECT_TRUE (row.getGate() >= 25 && row.getGate() <= 400) << row.getGate();

            if (! row.getCcEvents().isEmpty())
                ++ccRows;
        }

        EXPECT_GT (playedCells, 0);
        EXPECT_EQ (ccRows, pattern->getName() == "Sparkley One With Pan" ? 8 : 0);
    }

    EXPECT_EQ (song.getPattern (14)->getUsedCcNumbers(), juce::Array<int> { 9 });
}

TEST_F (DemoSong, holdsTwelveChordTriggersAndOneEmpty)
{
    // Asserted first, so getTrigger is called only for indices 0 to 12.
    ASSERT_EQ (song.getNumTriggers(), 13);
    EXPECT_TRUE (song.getTrigger (12)->isEmpty());

    for (size_t i = 0; i < demoTriggers.size(); ++i)
    {
        const auto& trigger = *song.getTrigger ((int) i);
        const auto& expected = demoTriggers[i];
        const auto& chord = trigger.getHeldNotes();

        EXPECT_EQ (trigger.getNote(), expected.note);
        EXPECT_EQ (trigger.getPatternIndex(), expected.pattern);
        EXPECT_EQ (std::vector<int> (chord.begin(), chord.end()), expected.chord);
    }
}
