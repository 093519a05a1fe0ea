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
                    const AppSettings::ModelLock lock (processor.getAppSettings());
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
                    raw (pattern).name = i == 0 ? "A" : "B";
                    pattern.setSteps (2);
                }

                song.getPattern (1)->setChainAfterPrevious (chained);
                auto& trigger = *song.getTrigger (0);
                trigger.setNote (triggerNote);
                trigger.setPatternByIndex (1);
                trigger.setHeldNotes (chord);
                model.engine.setCurrentPatternIndex (0, true);
            }

            shown->updatePatternComboBox();
            shown.tick();
        }

        PatternTable& table()    { return shown->patternComponent.table; }

        /** Each pattern's name and the text of its edited cell, "*" after the current one. */
        std::string cells()
        {
            const AppSettings::SongLock lock (shown.settings());
            const auto& song = shown.settings().song;
            const auto current = shown.settings().engine.getCurrentPattern();
            juce::StringArray words;

            for (const auto* pattern : song.getPatterns())
                words.add (pattern->getName() + ":" + pattern->getRow (editedRow)->getCellText (editedColumn) + (pattern == current ? "*" : ""));

            return words.joinIntoString (" ").toStdString();
        }

        void click (juce::Component& target)
        {
            Mouse (shown.desktop).click (target, target.getLocalBounds().getCentre());
        }

        void clickEditedCell()
        {
            Mouse (shown.desktop).click (table(), cellCentre (table(), editedColumn, editedRow));
        }

        /** The song's state with B current, and A current again. */
        void saveStateWithBCurrent()
        {
            select (1);
            shown.processor->getStateInformation (savedState);
            select (0);
            shown.tick();
        }

        /** The saved state, restored by a host on a thread of its own. */
        void restoreOnAHostsThread()
        {
            std::thread host ([this] { shown.processor->setStateInformation (savedState.getData(), (int) savedState.getSize()); });
            host.join();
        }

        void select (int index)
        {
            const AppSettings::ModelLock lock (shown.settings());
            shown.settings().engine.setCurrentPatternIndex (index, true);
        }

        EditorSettingsFile file;
        ShownEditor shown;
        juce::MemoryBlock savedState;
        AudioThread audio { *shown.processor };
    };

    using Action = std::function<void (SwitchRig&)>;

    struct SwitchCase
    {
        const char* name;
        bool chained;
        /** Switches the shown pattern from A to another. */
        Action toB;
        /** The song at the end. */
        const char* expected = "A:2 B:-*";
        /** Whether the switch itself closes the editor, before the refresh can see it. */
        bool closesAtOnce = true;
        /** Done before the cell editor opens. */
        Action prepare = [] (SwitchRig&) {};
    };

    void PrintTo (const SwitchCase& c, std::ostream* os)    { *os << c.name; }

    /** A Pattern menu item, as the menu plays it. */
    Action patternMenuItem (const char* shortcut)
    {
        return [shortcut] (SwitchRig& r)
        {
            PopupMenuItem item;
            item.shortcutKeyDescription = shortcut;
            r.shown->playMenuShortcut (item);
        };
    }

    const SwitchCase switchCases[] = {
        { "aChainPlayedOnTheAudioThread", true, [] (SwitchRig& r) { ASSERT_TRUE (r.audio.playUntilPatternIs (1, chord)); },
          "A:2 B:-*", false },
        { "aTriggerKeyPlayedOnTheAudioThread", false, [] (SwitchRig& r) { ASSERT_TRUE (r.audio.playUntilPatternIs (1, { triggerNote })); },
          "A:2 B:-*", false },
        { "aStateRestoredOnAHostsThread", false, [] (SwitchRig& r) { r.restoreOnAHostsThread(); }, "A:2 B:-*", false,
          [] (SwitchRig& r) { r.saveStateWithBCurrent(); } },
        { "theNextPatternButton", false, [] (SwitchRig& r) { r.click (*r.shown->nextPatternButton); } },
        { "thePatternBoxList", false, [] (SwitchRig& r) { r.shown->patternBox.setSelectedId (2, juce::sendNotificationSync); } },
        { "ctrlDownTypedIntoTheCellEditor", false, [] (SwitchRig& r) { r.shown.type (named (juce::KeyPress::downKey, ctrl)); } },
        { "thePatternMenusNextPattern", false, patternMenuItem ("Ctrl + Down") },
        // The copy holds what the user typed before asking for it.
        { "thePatternMenusDuplicate", false, patternMenuItem ("Ctrl + F6"), "A:2 A:2* B:-" },
    };

    class CellEditorAcrossSwitches : public testing::TestWithParam<SwitchCase> {};
}

// The user double-clicks A's cell, types 2, and presses Return after the shown pattern changed
// to B: before the editor's refresh saw the change, or after.
TEST_P (CellEditorAcrossSwitches, commitsIntoThePatternItWasOpenedOn)
{
    const auto& c = GetParam();

    for (const auto refreshBeforeReturn : { false, true })
    {
        SCOPED_TRACE (refreshBeforeReturn ? "the refresh ran before Return" : "Return before the refresh");
        SwitchRig rig (c.chained);
        c.prepare (rig);

        Mouse (rig.shown.desktop).doubleClick (rig.table(), cellCentre (rig.table(), editedColumn, editedRow));
        ASSERT_TRUE (rig.table().isCellEditorVisible());
        rig.shown.type (typed ('2'));
        ASSERT_EQ (rig.table().cellEditor.getText(), "2");

        c.toB (rig);

        if (c.closesAtOnce)
        {
            EXPECT_FALSE (rig.table().isCellEditorVisible());
            EXPECT_EQ (rig.cells(), c.expected);
        }

        if (refreshBeforeReturn)
        {
            rig.shown.tick();
            // The editor does not stay over the grid of another pattern.
            EXPECT_FALSE (rig.table().isCellEditorVisible());
            EXPECT_EQ (rig.cells(), c.expected);
        }

        rig.shown.type (named (juce::KeyPress::returnKey));
        rig.shown.tick();
        EXPECT_FALSE (rig.table().isCellEditorVisible());
        EXPECT_EQ (rig.cells(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, CellEditorAcrossSwitches, testing::ValuesIn (switchCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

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
    ASSERT_EQ (rig.cells(), "A:3* B:-");

    c.toB (rig);
    rig.shown.type (ctrlLetter ('z'));
    EXPECT_EQ (rig.cells(), "A:3 B:-*");

    c.toA (rig);
    rig.shown.type (ctrlLetter ('z'));
    EXPECT_EQ (rig.cells(), "A:-* B:-");

    rig.shown.type (ctrlLetter ('y'));
    EXPECT_EQ (rig.cells(), "A:3* B:-");
}

INSTANTIATE_TEST_SUITE_P (Table, RedoAcrossSwitches, testing::ValuesIn (undoSwitchCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
