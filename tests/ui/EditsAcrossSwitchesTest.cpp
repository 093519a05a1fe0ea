#include "ShownEditor.h"
#include "unit/Workload.h"
#include <thread>

// An edit lands in the pattern the user made it in, whatever changes the shown pattern while the
// user works: a chain or a trigger key played on the audio thread, the pattern box and its
// buttons, a state restored on a host's thread, the keys. Keys and clicks reach the editor
// through its window as a user's do. The blocks play on a thread of their own, as a host's audio
// thread plays them, but only as far as the test asks: the pattern changes exactly between the
// two key presses where the test wants it, never by luck of timing.

namespace
{
    constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int blockSize = 256;
    /** Blocks enough to play either pattern of the chain through many times over. */
    constexpr int maxBlocks = 2000;
    const juce::Array<int> chord { 60, 64, 67 };
    constexpr int triggerNote = 72;
    /** The cell the user edits: the first note column of row 5. */
    constexpr int editedColumn = PatternRow::firstNoteColumn;
    constexpr int editedRow = 5;

    juce::KeyPress typed (char character)                  { return { character, {}, character }; }
    juce::KeyPress ctrlLetter (char letter)                { return { letter, ctrl, (juce::juce_wchar) (letter & 0x1f) }; }
    juce::KeyPress named (int keyCode, int modifiers = 0)  { return { keyCode, juce::ModifierKeys (modifiers), 0 }; }

    /** The host's audio thread, which plays only when the test asks: each call plays blocks on a
        thread of its own, on from where the last call stopped, until the engine has switched to
        the pattern asked for. The first block of a call presses the keys given; none is let go
        of. */
    class AudioThread
    {
    public:
        explicit AudioThread (ZelkAudioProcessor& processorToPlay) : processor (processorToPlay)
        {
            processor.setPlayHead (&host);
            processor.setRateAndBufferSizeDetails (host.sampleRate, blockSize);
        }

        ~AudioThread()    { processor.setPlayHead (nullptr); }

        /** False when the pattern was not current after many blocks. */
        bool playUntilPatternIs (int index, const juce::Array<int>& pressed)
        {
            auto reached = false;

            std::thread thread ([&]
            {
                juce::AudioBuffer<float> audio (2, blockSize);
                juce::MidiBuffer midi;

                for (auto note : pressed)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

                for (int block = 0; block < maxBlocks && ! reached; ++block)
                {
                    processor.processBlock (audio, midi);
                    midi.clear();
                    host.samplesPlayed += blockSize;
                    reached = processor.getAppSettings().engine.getCurrentPatternIndex() == index;
                }
            });

            thread.join();
            return reached;
        }

    private:
        ZelkAudioProcessor& processor;
        PlayingHost host { 120.0 };
    };

    /** A shown editor on a song of two patterns of two steps, "A" current and "B", chained after
        it when asked; a trigger key selects B with the chord. */
    struct SwitchRig
    {
        explicit SwitchRig (bool chained)
        {
            auto& model = shown.settings();
            model.addNewPattern (false);

            {
                const AppSettings::SongEdit edit (model);
                auto& song = model.song;

                for (int i = 0; i < 2; ++i)
                {
                    auto& pattern = *song.getPattern (i);
                    pattern.name = i == 0 ? "A" : "B";
                    pattern.setSteps (2);
                }

                song.getPattern (1)->setChainAfterPrevious (chained);
                auto& trigger = *song.triggers.getFirst();
                trigger.setNote (triggerNote);
                trigger.setPatternByIndex (1);
                trigger.setHeldNotes (chord);
                model.engine.setCurrentPatternIndex (0, true);
            }

            shown->updatePatternComboBox();
            shown.tick();
        }

        PatternTable& table()    { return shown->patternComponent.table; }

        /** The edited cell's text in pattern A and in pattern B, and the current pattern. */
        std::string cells()
        {
            const AppSettings::SongLock lock (shown.settings());
            const auto& song = shown.settings().song;
            const auto text = [&] (int pattern) { return song.getPattern (pattern)->rows[editedRow]->getCellText (editedColumn); };
            return ("A:" + text (0) + " B:" + text (1) + " current:" + juce::String (shown.settings().engine.getCurrentPatternIndex())).toStdString();
        }

        void clickEditedCell()
        {
            Mouse (shown.desktop).click (table(), cellCentre (table(), editedColumn, editedRow));
        }

        EditorSettingsFile file;
        ShownEditor shown;
        AudioThread audio { *shown.processor };
    };

    using Action = std::function<void (SwitchRig&)>;
}

//==============================================================================
namespace
{
    struct UndoSwitchCase
    {
        const char* name;
        bool chained;
        Action toB, toA;
    };

    void PrintTo (const UndoSwitchCase& c, std::ostream* os)    { *os << c.name; }

    const UndoSwitchCase undoSwitchCases[] = {
        { "theKeys", false,
          [] (SwitchRig& r) { r.shown.type (named (juce::KeyPress::downKey, ctrl)); },
          [] (SwitchRig& r) { r.shown.type (named (juce::KeyPress::upKey, ctrl)); } },
        { "aChainPlayedOnTheAudioThread", true,
          [] (SwitchRig& r) { ASSERT_TRUE (r.audio.playUntilPatternIs (1, chord)); r.shown.tick(); },
          [] (SwitchRig& r) { ASSERT_TRUE (r.audio.playUntilPatternIs (0, {})); r.shown.tick(); } },
    };

    class RedoAcrossSwitches : public testing::TestWithParam<UndoSwitchCase> {};
}

// 3 typed into A's cell; B shown; ctrl+Z there changes nothing; A shown again; ctrl+Z empties the
// cell and ctrl+Y brings the 3 back.
TEST_P (RedoAcrossSwitches, anUndoTriedOnAnotherPatternLosesNothing)
{
    const auto& c = GetParam();
    SwitchRig rig (c.chained);
    rig.clickEditedCell();
    rig.shown.type (typed ('3'));
    ASSERT_EQ (rig.cells(), "A:3 B:- current:0");

    c.toB (rig);
    rig.shown.type (ctrlLetter ('z'));
    EXPECT_EQ (rig.cells(), "A:3 B:- current:1");

    c.toA (rig);
    rig.shown.type (ctrlLetter ('z'));
    EXPECT_EQ (rig.cells(), "A:- B:- current:0");

    rig.shown.type (ctrlLetter ('y'));
    EXPECT_EQ (rig.cells(), "A:3 B:- current:0");
}

INSTANTIATE_TEST_SUITE_P (Table, RedoAcrossSwitches, testing::ValuesIn (undoSwitchCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
