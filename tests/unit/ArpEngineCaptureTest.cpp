#include "EngineRunFixture.h"
#include <functional>

// The assign table's note capture as the engine's block entry sees it: the capture flag stops
// the arpeggiator while it is up, and the keys held at the input must come through the stop,
// the capture and the restart. A step is 6000 samples (see EngineRunTest); the pattern plays
// held notes 1 2 3 1 with full gates, so one of the held keys is always sounding.

namespace
{
    constexpr int c3 = 48, e3 = 52, g3 = 55, c4 = 60;

    class Capture : public EngineRunTest
    {
    public:
        // The cases of a table act on the run through these.
        using EngineRunTest::press;
        using EngineRunTest::release;
        using EngineRunTest::playUntil;
        using EngineRunTest::engine;
        using SongModelTest::underLock;
        using SongModelTest::settings;
        using SongModelTest::song;

        Capture()
        {
            makePatterns ({ false });
            underLock ([this]
            {
                auto& pattern = current();
                pattern.setSteps (4);
                const int heldNoteIndexes[] = { 1, 2, 3, 1 };

                for (int row = 0; row < 4; ++row)
                    raw (pattern.getRow (row)->getCell (0)).note = heldNoteIndexes[row];
            });
        }

        void pressChord (juce::int64 sample)
        {
            for (auto note : { c3, e3, g3 })
                press (note, sample);
        }

        /** The chord pressed at 0 and played until step 5, hundredth 50, where a capture starts
            and runs for a block; returns the sample it reached. */
        juce::int64 startCaptureWhileTheChordPlays (bool holdMode)
        {
            if (holdMode)
                setHoldMode (true);

            pressChord (0);
            playUntil (at (5, 50));
            setCapture (true);
            playUntil (at (5, 50) + blockSize);
            return at (5, 50) + blockSize;
        }

        /** The held-note list as "48 52 55", empty entries left out, read as the editor reads it. */
        std::string heldNotes()
        {
            const AppSettings::ModelLock lock (*settings);
            std::string text;

            for (auto note : engine().getHeldNoteNumbers (true))
                text += (text.empty() ? "" : " ") + std::to_string (note);

            return text;
        }

        /** Raised and lowered as the assign table does, between two blocks. */
        void setCapture (bool on)    { settings->midiCaptureActive = on; }
        bool captureFlag() const     { return settings->midiCaptureActive.load(); }

        void setHoldMode (bool on)   { underLock ([this, on] { song.setHoldMode (on); }); }
    };

    std::vector<int> noteOnNotes (const std::vector<EngineOutput>& out)
    {
        std::vector<int> notes;

        for (const auto& e : only (out, 0x90))
            notes.push_back (e.bytes[1]);

        return notes;
    }
}

TEST_F (Capture, stopsTheArpeggioWithoutLettingGoOfAHeldKeyAndItPlaysAgainAfterwards)
{
    pressChord (0);
    playUntil (at (5, 50));

    // Step 5 plays held note 2 until step 6: the stop ends it, and only the engine hears that.
    setCapture (true);
    const auto stop = at (5, 50);
    EXPECT_EQ (playUntil (stop + blockSize), (std::vector<EngineOutput> { off (stop, e3) }));
    EXPECT_FALSE (engine().isArpRunning());
    EXPECT_TRUE (captureFlag());
    EXPECT_EQ (heldNotes(), "48 52 55");

    // The table took its note and lowered the flag. The host heard nothing of the keys from the
    // arpeggiator, so the note-offs at the restart end only what it may have heard during the
    // capture; the pattern starts again at the next beat with all three keys.
    setCapture (false);
    const auto restart = stop + blockSize;
    const auto out = playUntil (at (11, 1));

    ASSERT_GE (out.size(), 3u);
    EXPECT_EQ (std::vector<EngineOutput> (out.begin(), out.begin() + 3),
               (std::vector<EngineOutput> { off (restart, c3), off (restart, e3), off (restart, g3) }));
    ASSERT_EQ (noteOnNotes (out), (std::vector<int> { c3, e3, g3, c3 }));
    EXPECT_EQ (only (out, 0x90).front(), on (at (8), c3, 100));
    EXPECT_EQ (heldNotes(), "48 52 55");
}

TEST_F (Capture, startedAtAnyMomentOfThePatternKeepsEveryHeldKey)
{
    pressChord (0);
    auto now = at (4);
    playUntil (now);

    // Each capture starts at another place of the pattern, or of the wait before it restarts.
    for (int capture = 0; capture < 24; ++capture)
    {
        SCOPED_TRACE ("capture " + std::to_string (capture) + " at sample " + std::to_string (now));
        setCapture (true);
        now += 3 * blockSize;
        playUntil (now);

        EXPECT_TRUE (captureFlag());
        EXPECT_EQ (heldNotes(), "48 52 55");

        setCapture (false);
        now += 1000 + capture * 1250;
        playUntil (now);

        EXPECT_EQ (heldNotes(), "48 52 55");
    }
}

namespace
{
    /** The chord is pressed at 0 and played until step 5, hundredth 50, where the capture
        starts; during it something happens, and what comes of the flag and the held notes. */
    struct DuringCase
    {
        const char* name;
        bool holdMode;
        std::function<void (Capture&, juce::int64)> during;
        bool flagStays;
        const char* held;
    };

    void PrintTo (const DuringCase& c, std::ostream* os)    { *os << c.name; }

    class DuringCapture : public Capture,
                          public testing::WithParamInterface<DuringCase> {};
}

TEST_P (DuringCapture, onlyANoteOffAtTheInputEndsItByRelease)
{
    const auto& c = GetParam();
    c.during (*this, startCaptureWhileTheChordPlays (c.holdMode));

    EXPECT_EQ (captureFlag(), c.flagStays);
    EXPECT_EQ (heldNotes(), c.held);
}

INSTANTIATE_TEST_SUITE_P (Capture, DuringCapture, testing::Values (
    DuringCase { "aHeldKeyReleased", false,
                 [] (Capture& run, juce::int64 now) { run.release (e3, now); run.playUntil (now + Capture::blockSize); },
                 false, "48 55" },
    DuringCase { "aNoteThatNobodyHoldsReleased", false,
                 [] (Capture& run, juce::int64 now) { run.release (c4, now); run.playUntil (now + Capture::blockSize); },
                 false, "48 52 55" },
    DuringCase { "holdModeSwitchedOffByTheHost", true,
                 [] (Capture& run, juce::int64 now) { run.setHoldMode (false); run.playUntil (now + Capture::blockSize); },
                 true, "48 52 55" },
    DuringCase { "theRunSwitchTurnedOffAndOnAgain", false,
                 [] (Capture& run, juce::int64 now)
                 {
                     run.settings->runSwitch = false;
                     run.playUntil (now + Capture::blockSize);
                     run.settings->runSwitch = true;
                     run.playUntil (now + 2 * Capture::blockSize);
                 },
                 true, "48 52 55" }),
    [] (const testing::TestParamInfo<DuringCase>& testCase) { return std::string (testCase.param.name); });

TEST_F (Capture, takesAKeyReleasedJustBeforeItAsReleased)
{
    pressChord (0);
    playUntil (at (5, 50));

    // The release waits for step 6, which the arpeggiator no longer reaches.
    release (e3, at (5, 50) + 10);
    playUntil (at (5, 50) + blockSize);
    ASSERT_EQ (heldNotes(), "48 52 55");

    setCapture (true);
    playUntil (at (5, 50) + 2 * blockSize);

    EXPECT_TRUE (captureFlag());
    EXPECT_EQ (heldNotes(), "48 55");
}

namespace
{
    /** The chord is pressed at 0; a capture from step 5, hundredth 50, to the next block makes
        the last held note (G3) a trigger key, as a capture into the Key column of an empty
        trigger does. At step 10, hundredth 50, the arpeggiator plays again: what follows. */
    struct AfterCase
    {
        const char* name;
        bool holdMode;
        std::function<void (Capture&, juce::int64)> after;
        const char* held;
    };

    void PrintTo (const AfterCase& c, std::ostream* os)    { *os << c.name; }

    class AfterCapture : public Capture,
                         public testing::WithParamInterface<AfterCase> {};
}

TEST_P (AfterCapture, theKeysStillDownAreHeldForTheArpeggiator)
{
    const auto& c = GetParam();
    startCaptureWhileTheChordPlays (c.holdMode);
    underLock ([this] { song.getTrigger (0)->setNote (g3); });
    setCapture (false);
    const auto now = at (10, 50);
    playUntil (now);
    ASSERT_TRUE (engine().isArpRunning());

    c.after (*this, now);

    EXPECT_EQ (heldNotes(), c.held);
}

INSTANTIATE_TEST_SUITE_P (Capture, AfterCapture, testing::Values (
    AfterCase { "holdModeANewKeyJoinsTheChordStillHeld", true,
                [] (Capture& run, juce::int64 now) { run.press (c4, now); run.playUntil (Capture::at (14)); },
                "48 52 55 60" },
    AfterCase { "holdModeSwitchedOffTheKeysStillDownStay", true,
                [] (Capture& run, juce::int64 now) { run.setHoldMode (false); run.playUntil (now + Capture::blockSize); },
                "48 52 55" },
    AfterCase { "theKeyThatBecameATriggerKeyIsLetGoOfWhenReleased", false,
                [] (Capture& run, juce::int64 now) { run.release (g3, now); run.playUntil (Capture::at (14)); },
                "48 52" }),
    [] (const testing::TestParamInfo<AfterCase>& testCase) { return std::string (testCase.param.name); });
