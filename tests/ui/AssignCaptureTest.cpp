#include "AssignTestSupport.h"

// The capture of a trigger's key or chord from the MIDI input, driven through the processor's
// processBlock as a host drives it. Most cases call the 30 ms timer's steps one by one, so that
// no turn of the message loop can take the keyboard focus away in the middle of a case; the
// captures started while the arpeggio plays let the timer run between the host's blocks and
// wait for what it brings about.

namespace
{
    using namespace keys;

    constexpr int key = 2, heldKeys = 3;

    bool holdsNoteOn (const juce::MidiBuffer& midi, int note)
    {
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOn() && metadata.getMessage().getNoteNumber() == note)
                return true;

        return false;
    }

    /** The capture is running as this table started it: flag, member and the 30 ms timer. */
    testing::AssertionResult isCapturing (AssignRig& rig)
    {
        auto& source = rig.source();

        if (rig.captureFlag() && source.capturing && source.isTimerRunning()
            && source.getTimerInterval() == AssignSource::captureIntervalMs)
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "flag " << rig.captureFlag() << ", capturing " << source.capturing
                                           << ", timer " << source.isTimerRunning();
    }

    testing::AssertionResult isIdle (AssignRig& rig)
    {
        auto& source = rig.source();

        if (! rig.captureFlag() && ! source.capturing && ! source.isTimerRunning())
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "flag " << rig.captureFlag() << ", capturing " << source.capturing
                                           << ", timer " << source.isTimerRunning();
    }
}

//==============================================================================
TEST (AssignCapture, takesTheNotesHeldOnTheInput)
{
    struct Case
    {
        const char* name;
        std::vector<TriggerValues> triggers;
        int column, row;
        std::vector<int> pressed;
        const char* expected;
        bool goesOn;
        int cursorRow;
    };

    const std::vector<TriggerValues> freshSong { { -1, {}, -1 } };

    const Case cases[] = {
        { "a note into Key, which ends it", freshSong, key, 0, { 60 }, "60 [] - | - [] -", false, 0 },
        { "a chord into Key gives its last note", freshSong, key, 0, { 60, 64, 67 }, "67 [] - | - [] -", false, 0 },
        { "a chord into Held Keys, which goes on", freshSong, heldKeys, 0, { 60, 64, 67 }, "- [60 64 67] - | - [] -", true, 0 },
        { "a key another trigger has is refused", { { 60, {}, -1 }, { -1, {}, -1 } }, key, 1, { 60 }, "60 [] - | - [] -", false, 1 },
        { "a lower key sorts its trigger first and the cursor follows", { { 60, {}, 1 }, { -1, {}, 2 } }, key, 1, { 50 },
          "50 [] 2 | 60 [] 1 | - [] -", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AssignRig rig;
        rig.setTriggers (c.triggers);
        rig.placeCursor (c.column, c.row);

        EXPECT_TRUE (rig.type (enter()));
        ASSERT_TRUE (isCapturing (rig));

        // The engine holds the notes and lets them through; the arpeggiator stays silent.
        juce::MidiBuffer input;

        for (auto note : c.pressed)
            input.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        juce::AudioBuffer<float> audio (2, 512);
        rig.processor.processBlock (audio, input);
        EXPECT_TRUE (holdsNoteOn (input, c.pressed.front()));
        EXPECT_FALSE (rig.settings.engine.isArpRunning());

        rig.source().timerCallback();

        EXPECT_EQ (rig.triggers(), c.expected);
        EXPECT_TRUE (c.goesOn ? isCapturing (rig) : isIdle (rig));
        EXPECT_EQ (rig.source().getCurrentRow(), c.cursorRow);
    }
}

TEST (AssignCapture, ofHeldKeysEndsAtTheTickAfterAKeyIsReleased)
{
    AssignRig rig;
    rig.placeCursor (heldKeys, 0);
    rig.type (enter());
    rig.press ({ 60, 64, 67 });
    rig.source().timerCallback();
    ASSERT_TRUE (isCapturing (rig));

    rig.release (64);

    // The engine lowered the flag; the table notices at its next tick.
    EXPECT_FALSE (rig.captureFlag());
    EXPECT_TRUE (rig.source().capturing);

    rig.source().timerCallback();

    EXPECT_TRUE (isIdle (rig));
    EXPECT_EQ (rig.triggers(), "- [60 64 67] - | - [] -");

    rig.press ({ 72 });
    EXPECT_TRUE (rig.settings.engine.isArpRunning());
}

TEST (AssignCapture, ofALatchedChordEndsAtOnce)
{
    AssignRig rig;
    rig.placeCursor (heldKeys, 0);
    rig.type (enter());
    rig.press ({ 60, 64 });
    rig.source().timerCallback();
    ASSERT_TRUE (isCapturing (rig));

    // The host switches hold mode on: the held chord is latched.
    rig.processor.holdMode->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (rig.settings.engine.areAllHeldNotesLatched());
    rig.source().timerCallback();

    EXPECT_TRUE (isIdle (rig));
    EXPECT_EQ (rig.triggers(), "- [60 64] - | - [] -");

    // Started on a row while a latched chord is held, a capture takes it and ends before the
    // first tick.
    rig.placeCursor (heldKeys, 1);
    rig.type (enter());

    EXPECT_TRUE (isIdle (rig));
    EXPECT_EQ (rig.triggers(), "- [60 64] - | - [60 64] - | - [] -");
}

TEST (AssignCapture, endsAndTheArpeggiatorPlaysAgain)
{
    struct Case
    {
        const char* name;
        std::function<void (AssignRig&)> end;
        bool pageCloses = false;
    };

    const Case cases[] = {
        { "Escape", [] (AssignRig& rig) { EXPECT_TRUE (rig.type (escape())); } },
        { "Return again", [] (AssignRig& rig) { EXPECT_TRUE (rig.type (enter())); } },
        { "a cursor move", [] (AssignRig& rig) { EXPECT_TRUE (rig.type (right())); } },
        { "a click on another cell", [] (AssignRig& rig)
          {
              Mouse (*rig.desktop).click (rig.table(), cellCentre (rig.table(), heldKeys, 0));
              EXPECT_EQ (rig.source().getCurrentColumn(), heldKeys);
          } },
        { "a double click on the cell", [] (AssignRig& rig)
          {
              Mouse (*rig.desktop).doubleClick (rig.table(), cellCentre (rig.table(), key, 0));
          } },
        { "the menu item", [] (AssignRig& rig) { rig.page->runAssignMenuItem (menuItem (*rig.page, "Set Note(s) From MIDI")); } },
        { "the table losing the keyboard focus", [] (AssignRig& rig)
          {
              juce::TextEditor other;
              rig.desktop->window.addAndMakeVisible (other);
              other.grabKeyboardFocus();
              EXPECT_FALSE (rig.table().hasKeyboardFocus (true));
          } },
        { "the page closing", [] (AssignRig& rig) { rig.page.reset(); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AssignRig rig;
        rig.placeCursor (key, 0);
        rig.type (enter());
        rig.press ({ 60 });
        ASSERT_TRUE (isCapturing (rig));

        c.end (rig);

        EXPECT_FALSE (rig.captureFlag());

        if (! c.pageCloses)
        {
            EXPECT_TRUE (isIdle (rig));
            EXPECT_EQ (rig.triggers(), "- [] -");
        }

        rig.press ({ 62 });
        EXPECT_TRUE (rig.settings.engine.isArpRunning());
    }
}

TEST (AssignCapture, aDoubleClickOnARowNumberStartsOneIntoTheKeyColumn)
{
    AssignRig rig;
    rig.placeCursor (4, 0);

    Mouse (*rig.desktop).doubleClick (rig.table(), cellCentre (rig.table(), 1, 0));

    EXPECT_EQ (rig.source().getCurrentColumn(), key);
    EXPECT_TRUE (isCapturing (rig));
    // The row the first click selected is no longer selected: a capture may re-sort the rows.
    EXPECT_EQ (rig.source().getSelectionRange(), juce::Rectangle<int> (key, 0, 0, 0));
}

TEST (AssignCapture, startingOneClearsTheSelectionSoThatDeleteActsOnlyOnTheCapturedTrigger)
{
    AssignRig rig;
    rig.setTriggers ({ { 60, {}, 1 }, { 62, {}, 2 }, { 64, {}, 3 }, { -1, {}, -1 } });
    rig.placeCursor (key, 1);
    rig.type (keyWith (juce::KeyPress::upKey, shift));
    ASSERT_EQ (rig.source().getSelectionRange(), juce::Rectangle<int> (key, 0, 0, 1));

    rig.type (enter());
    EXPECT_EQ (rig.source().getSelectionRange(), juce::Rectangle<int> (key, 0, 0, 0));

    rig.press ({ 70 });
    rig.source().timerCallback();
    ASSERT_EQ (rig.triggers(), "62 [] 2 | 64 [] 3 | 70 [] 1 | - [] -");
    ASSERT_EQ (rig.source().getCurrentRow(), 2);

    rig.type (del());

    EXPECT_EQ (rig.triggers(), "62 [] 2 | 64 [] 3 | - [] 1 | - [] -");
}

//==============================================================================
namespace
{
    /** A capture that the user starts with a click on a cell of row 0 and Return, while a chord
        is held and the arpeggiator plays it; what the table stores, and whether it goes on. */
    struct WhilePlayingCase
    {
        const char* name;
        int column;
        const char* stored;
        bool goesOn;
    };

    void PrintTo (const WhilePlayingCase& c, std::ostream* os)    { *os << c.name; }

    class CaptureWhilePlaying : public testing::TestWithParam<WhilePlayingCase> {};

    /** The current pattern plays held notes 1 2 3 1 with full gates, so from its first note on a
        held key always sounds. */
    void playFourHeldNotes (AssignRig& rig)
    {
        const AppSettings::SongEdit lock (rig.settings);
        auto& pattern = *rig.settings.engine.getCurrentPattern();
        pattern.setSteps (4);
        const int heldNoteIndexes[] = { 1, 2, 3, 1 };

        for (int row = 0; row < 4; ++row)
            raw (pattern.getRow (row)->getCell (0)).note = heldNoteIndexes[row];
    }

    std::string heldNotes (AssignRig& rig)
    {
        const AppSettings::ModelLock lock (rig.settings);
        std::string text;

        for (auto note : rig.settings.engine.getHeldNoteNumbers (true))
            text += (text.empty() ? "" : " ") + std::to_string (note);

        return text;
    }
}

TEST_P (CaptureWhilePlaying, takesTheHeldKeysAndLetsGoOfNone)
{
    const auto& c = GetParam();
    AssignRig rig;
    playFourHeldNotes (rig);
    rig.press ({ 48, 52, 55 });

    auto secondKeySounds = false;

    for (int block = 0; block < 100 && ! secondKeySounds; ++block)
        secondKeySounds = holdsNoteOn (rig.play ({}), 52);

    ASSERT_TRUE (secondKeySounds);

    Mouse (*rig.desktop).click (rig.table(), cellCentre (rig.table(), c.column, 0));
    ASSERT_TRUE (pumpUntil ([&rig] { return rig.table().hasKeyboardFocus (true); }));
    EXPECT_TRUE (rig.type (enter()));
    ASSERT_TRUE (rig.captureFlag());

    // The host goes on with its blocks while the capture's timer runs on the message thread.
    int blocks = 0;
    pumpUntil ([&]
    {
        rig.play ({});
        ++blocks;
        return blocks >= 10 && rig.triggers() == c.stored && (c.goesOn ? isCapturing (rig) : isIdle (rig));
    });

    EXPECT_EQ (rig.triggers(), c.stored);
    EXPECT_TRUE (c.goesOn ? isCapturing (rig) : isIdle (rig));
    EXPECT_EQ (heldNotes (rig), "48 52 55");

    if (c.goesOn)
    {
        EXPECT_TRUE (rig.type (escape()));
    }

    // With the capture over, the arpeggio goes on with the keys still held.
    rig.play ({});
    EXPECT_TRUE (rig.settings.engine.isArpRunning());
    EXPECT_EQ (heldNotes (rig), "48 52 55");
}

INSTANTIATE_TEST_SUITE_P (AssignCapture, CaptureWhilePlaying, testing::Values (
    WhilePlayingCase { "intoKeyTheLastHeldKeyAndItEnds", key, "55 [] - | - [] -", false },
    WhilePlayingCase { "intoHeldKeysTheChordAndItGoesOn", heldKeys, "- [48 52 55] - | - [] -", true }),
    [] (const testing::TestParamInfo<WhilePlayingCase>& testCase) { return std::string (testCase.param.name); });
