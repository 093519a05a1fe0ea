/*
 * Tests AppSettings built fresh inside a temporary home. It checks MIDI note names under the
 * middle-C octave setting, the note-list text, the stored window size, and the song and display
 * flags that construction leaves. Each test gets its own home and settings from the fixture. home
 * is declared first, so it exists before the settings are built and is removed after them.
 */
#include "TestSupport.h"
#include <gtest/gtest.h>

namespace
{
    class AppSettingsTest : public testing::Test
    {
    protected:
        ScopedTemporaryHome home;
        AppSettings settings;
    };

    struct NoteNameCase
    {
        int note;
        int middleC;
        const char* expected;
    };

    class NoteNames : public AppSettingsTest, public testing::WithParamInterface<NoteNameCase> {};
}

TEST_P (NoteNames, followTheMiddleCSetting)
{
    settings.middleC = GetParam().middleC;
    EXPECT_EQ (settings.getMidiNoteName (GetParam().note, "none"), juce::String (GetParam().expected));
}

// Note 60 takes the middleC octave, so it reads C3 or C4. -1 gives the caller's "none" text; any
// other value outside 0 to 127 gives empty. The extreme cases show the octave is counted wider
// than int: 127 is five octaves and a fifth above 60, so max int plus 5.
INSTANTIATE_TEST_SUITE_P (Table, NoteNames, testing::Values (
    NoteNameCase { 60, 3, "C3" },
    NoteNameCase { 60, 4, "C4" },
    NoteNameCase { 0, 3, "C-2" },
    NoteNameCase { 127, 3, "G8" },
    NoteNameCase { 61, 3, "C#3" },
    NoteNameCase { -1, 3, "none" },
    NoteNameCase { -2, 3, "" },
    NoteNameCase { 128, 3, "" },
    // Whatever octave number a settings file holds, the name still counts from it.
    NoteNameCase { 127, std::numeric_limits<int>::max(), "G2147483652" },
    NoteNameCase { 0, std::numeric_limits<int>::min(), "C-2147483653" }));

TEST_F (AppSettingsTest, noteListTextNamesEachNoteAndDashesTheGaps)
{
    settings.middleC = 3;

    // Each gap inside the list becomes a dash, and a leading gap does too ("- C3"). Trailing gaps
    // add nothing, and a list of only gaps reads empty, like an empty list.
    EXPECT_EQ (settings.getNoteListText ({ 60, -1, 64, -1 }), "C3 - E3");
    EXPECT_EQ (settings.getNoteListText ({ -1, 60 }), "- C3");
    EXPECT_EQ (settings.getNoteListText ({ -1, -1 }), "");
    EXPECT_EQ (settings.getNoteListText ({}), "");
}

TEST_F (AppSettingsTest, windowSizeCountsOnlyWhenBothSidesAreSet)
{
    EXPECT_FALSE (settings.hasWindowSize());

    // A negative side leaves the size unset, while 0 by 0 counts as set.
    settings.setWindowSize (800, -1);
    EXPECT_FALSE (settings.hasWindowSize());

    settings.setWindowSize (0, 0);
    EXPECT_TRUE (settings.hasWindowSize());

    settings.setWindowSize (1095, 795);
    EXPECT_EQ (settings.getWindowSize(), juce::Point<int> (1095, 795));
}

TEST_F (AppSettingsTest, freshModelHoldsOnePatternOneEmptyTriggerAndSharedSettings)
{
    // The song is read under SongLock.
    const AppSettings::SongLock lock (settings);
    EXPECT_EQ (settings.song.getNumPatterns(), 1);
    EXPECT_EQ (settings.song.getPattern (0)->getName(), "New Pattern");
    EXPECT_EQ (settings.song.getPattern (0)->getNumRows(), 16);
    EXPECT_EQ (settings.song.getNumTriggers(), 1);
    EXPECT_TRUE (settings.song.getTrigger (0)->isEmpty());
    EXPECT_TRUE (settings.song.globalPatternSettings);
    EXPECT_EQ (settings.engine.getCurrentPatternIndex(), 0);
    EXPECT_TRUE (settings.runSwitch);
    EXPECT_FALSE (settings.isArpRunning());
    EXPECT_FALSE (AppSettings::isStandalone());
}

TEST_F (AppSettingsTest, songResetAtConstructionHasAlreadyRaisedTheDisplayFlags)
{
    EXPECT_TRUE (settings.uiSync.isRaised (UiSync::gridChanged));
    EXPECT_TRUE (settings.uiSync.isRaised (UiSync::currentPatternChanged));
    EXPECT_FALSE (settings.uiSync.isRaised (UiSync::ccColumnChanged));
}
