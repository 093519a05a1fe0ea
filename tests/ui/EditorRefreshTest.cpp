/*
 * Drives a ShownEditor through its refresh tick and checks what its children show afterwards. Each
 * test writes the settings file through an EditorSettingsFile before the editor is built. It then
 * changes the model under an AppSettings::SongEdit lock, posts events or raises flags on the
 * shared UiSync, calls tick and inspects the controls. A TestClock bound to the sync supplies the
 * time against which queued events fall due, so a test moves time by assigning TestClock::now().
 * The last tests put two editors over one settings file and count look-and-feel notifications
 * through a hidden child.
 */
#include "ShownEditor.h"

// The editor following the model: the display events falling due on the clock, the slot labels,
// the controls check, the pattern box and the settings watch shared by two instances.

namespace
{
    enum class Shade { notePressed, playing, playingDarkened };
    enum class Highlight { none, latched, pressed };

    // Gives the text colour a slot label should have for a shade. Playing is the theme's
    // notePressedPlaying, playingDarkened is that colour made darker by 0.1, and notePressed
    // leaves the switch to reach the plain notePressed colour.
    juce::Colour colourOf (Shade shade, const LookAndFeel1& lf)
    {
        switch (shade)
        {
            case Shade::playing:          return lf.notePressedPlaying;
            case Shade::playingDarkened:  return lf.notePressedPlaying.darker (0.1f);
            case Shade::notePressed:      break;
        }

        return lf.notePressed;
    }

    /** What a slot label shows: its text, text colour, font-height factor and highlight. */
    struct SlotLook
    {
        juce::String text;
        Shade shade;
        double factor;
        Highlight highlight;
    };

    // Checks four things at once, exactly as the label holds them: the text, the text colour,
    // fontHeightFactor (compared with == on doubles) and the background. Returning an
    // AssertionResult lets a failing case print what the label actually shows, not only false.
    testing::AssertionResult showsSlot (ShownEditor& shown, int slot, const SlotLook& expected)
    {
        const auto& lf = shown.settings().lookAndFeel;
        const auto& label = shown->slotValueLabels[(size_t) slot];
        // A latched slot is expected on textEditBg and a pressed one on that colour brightened by
        // 0.1. None means the label must have no background at all, so a background of any colour
        // fails.
        const auto expectedHighlight = expected.highlight == Highlight::latched ? std::optional (lf.textEditBg)
                                     : expected.highlight == Highlight::pressed ? std::optional (lf.textEditBg.brighter (0.1f))
                                     : std::nullopt;
        // The label's background is put in the same optional form, so a colour left in
        // backgroundColour while hasBackground is false still counts as no highlight.
        const auto highlight = label.hasBackground ? std::optional (label.backgroundColour) : std::nullopt;

        if (label.getText() == expected.text && label.findColour (juce::Label::textColourId) == colourOf (expected.shade, lf)
            && label.fontHeightFactor == expected.factor && highlight == expectedHighlight)
            return testing::AssertionSuccess();

        // Only the actual look is printed; the caller's SCOPED_TRACE case name identifies what was
        // expected.
        return testing::AssertionFailure()
            << "slot " << slot << " shows \"" << label.getText() << "\" in #"
            << label.findColour (juce::Label::textColourId).toDisplayString (true) << " at " << label.fontHeightFactor
            << (label.hasBackground ? " on #" + label.backgroundColour.toDisplayString (true) : juce::String (" on nothing"));
    }

    /** Held notes C3, an empty entry, E3 (latched), F3, G3 (latched): slots 0 to 4; 5 to 7 hold
        nothing. Middle C is C3. */
    void holdTheChord (AppSettings& settings)
    {
        // The engine's held notes are changed only under the SongEdit lock, as every test here
        // does before touching the engine.
        const AppSettings::SongEdit lock (settings);
        auto& engine = settings.engine;
        // The -1 is what leaves slot 1 as an empty entry, while slots past the fifth have no entry
        // at all. The slot cases tell the two apart by the font factor: 0.95 for the empty entry
        // and 1.0 for no entry.
        engine.setHeldNotes ({ 60, -1, 64, 65, 67 });

        // Only slots 0 and 3 are unlatched here. The cases still expect slot 2 to show the latched
        // highlight, so they rely on setHeldNotes leaving notes latched.
        for (const auto unlatched : { 0, 3 })
            engine.setHeldNoteLatched (unlatched, false, false);
    }

    // Passed to EditorSettingsFile so the file holds middleC 3 when the editor is built. The note
    // names expected in the slot cases depend on it.
    void setMiddleC3 (AppSettings& file)
    {
        file.middleC = 3;
    }
}

//==============================================================================
TEST (EditorRefresh, slotLabelsShowTheHeldNotesAndTheirIndicators)
{
    // One slot checked after a single tick, from these inputs: the events posted to that slot, the
    // run switch, and the slot handed to setNextNoteSlot (-1 for none).
    struct Case
    {
        const char* name;
        int slot;
        std::vector<int> events;
        bool runSwitch;
        int pressedSlot;
        SlotLook look;
    };

    using E = UiNoteEvent;
    // The font factor is 1.0 when a note on has lit the slot or when the slot has no entry, and
    // 0.95 otherwise. A half step drops a lit slot to the darkened playing colour at 0.95, and a
    // note end returns it to notePressed. With the run switch off the text is always in the
    // playing colour, so "switched off, never lit" shows F3 in notePressedPlaying at 0.95.
    const Case cases[] = {
        { "no entry",                       6, {},                                 true,  -1, { "-",  Shade::notePressed, 1.0, Highlight::none } },
        { "no entry, the pressed slot",     6, {},                                 true,   6, { "-",  Shade::notePressed, 1.0, Highlight::pressed } },
        { "an empty entry",                 1, {},                                 true,  -1, { "-",  Shade::notePressed, 0.95, Highlight::none } },
        { "an empty entry, switched off",   1, {},                                 false, -1, { "-",  Shade::playing, 0.95, Highlight::none } },
        { "held, not lit",                  3, {},                                 true,  -1, { "F3", Shade::notePressed, 0.95, Highlight::none } },
        { "note on: level 100",             3, { E::noteOn },                      true,  -1, { "F3", Shade::playing, 1.0, Highlight::none } },
        { "half step: level 50",            3, { E::noteOn, E::halfStep },         true,  -1, { "F3", Shade::playingDarkened, 0.95, Highlight::none } },
        { "note end: level 0",              3, { E::noteOn, E::halfStep, E::noteEnd }, true, -1, { "F3", Shade::notePressed, 0.95, Highlight::none } },
        { "switched off, never lit",        3, {},                                 false, -1, { "F3", Shade::playing, 0.95, Highlight::none } },
        { "switched off, note on",          3, { E::noteOn },                      false, -1, { "F3", Shade::playing, 1.0, Highlight::none } },
        { "latched",                        2, {},                                 true,  -1, { "E3", Shade::notePressed, 0.95, Highlight::latched } },
        { "latched and lit",                2, { E::noteOn },                      true,  -1, { "E3", Shade::playing, 1.0, Highlight::latched } },
        { "latched and pressed",            2, {},                                 true,   2, { "E3", Shade::notePressed, 0.95, Highlight::pressed } },
        { "pressed and lit",                0, { E::noteOn },                      true,   0, { "C3", Shade::playing, 1.0, Highlight::pressed } },
    };

    // Declared before the ShownEditor, so the prepared file is in place when the editor is built
    // and outlives it.
    EditorSettingsFile file (setMiddleC3);
    ShownEditor shown;
    // Events stamped with TestClock::now() are already due at the tick that follows them.
    TestClock clock (shown.sync());
    holdTheChord (shown.settings());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Indicators persist across ticks, so every slot is reset to level 0. Without this, a slot
        // lit by the previous case would carry into this one.
        for (int slot = 0; slot < UiSync::numSlots; ++slot)
            shown.sync().setSlotIndicator (slot, 0, false);

        shown.settings().runSwitch = c.runSwitch;

        {
            const AppSettings::SongEdit lock (shown.settings());
            // The slot given here is the one the cases expect to carry the pressed highlight; -1
            // leaves every slot unpressed.
            shown.settings().engine.setNextNoteSlot (c.pressedSlot);
        }

        // A case's events share one timestamp and slot, so the tick applies them in posting order
        // and the label ends in the state of the last one.
        for (const auto type : c.events)
            shown.sync().postEvent ({ type, TestClock::now(), c.slot });

        // One tick both applies the due events and refreshes the labels.
        shown.tick();
        EXPECT_TRUE (showsSlot (shown, c.slot, c.look));
    }
}

TEST (EditorRefresh, displayEventsApplyWhenTheyFallDueOnTheClock)
{
    // A note of 0.6 steps in slot 0, one step being 100 ms, while the rows 2 and 3 play and the
    // arpeggiator then stops.
    struct Moment
    {
        double time;
        int playingStep;
        int queued;
        SlotLook look;
    };

    using E = UiNoteEvent;
    // At 999 all six events wait and none is due. At 1000, stepStart and noteOn apply: four
    // remain, step 2 plays and slot 0 is lit. At 1050 the half step darkens the slot (3 left), and
    // at 1060 the note end returns it to notePressed (2 left). At 1100 row 3 starts (1 left). By
    // 1500 the stop at 1200 has applied and the queue is empty.
    const Moment moments[] = {
        { 999.0,  -1, 6, { "C3", Shade::notePressed, 0.95, Highlight::none } },
        { 1000.0,  2, 4, { "C3", Shade::playing, 1.0, Highlight::none } },
        { 1050.0,  2, 3, { "C3", Shade::playingDarkened, 0.95, Highlight::none } },
        { 1060.0,  2, 2, { "C3", Shade::notePressed, 0.95, Highlight::none } },
        { 1100.0,  3, 1, { "C3", Shade::notePressed, 0.95, Highlight::none } },
        { 1500.0, -1, 0, { "C3", Shade::notePressed, 0.95, Highlight::none } },
    };

    EditorSettingsFile file (setMiddleC3);
    ShownEditor shown;
    TestClock clock (shown.sync());
    holdTheChord (shown.settings());
    auto& sync = shown.sync();

    // All events are posted before any tick, in time order. Each moment's queue count is six minus
    // the events stamped at or before its time.
    for (const auto& event : { UiNoteEvent { E::stepStart, 1000.0, 2 }, UiNoteEvent { E::noteOn, 1000.0, 0 },
                               UiNoteEvent { E::halfStep, 1050.0, 0 }, UiNoteEvent { E::noteEnd, 1060.0, 0 },
                               UiNoteEvent { E::stepStart, 1100.0, 3 }, UiNoteEvent { E::stepStart, 1200.0, -1 } })
        sync.postEvent (event);

    for (const auto& m : moments)
    {
        SCOPED_TRACE (m.time);
        // TestClock::now() yields an assignable reference, so this assignment moves the clock the
        // sync reads.
        TestClock::now() = m.time;
        shown.tick();

        EXPECT_EQ (sync.playingStep.load(), m.playingStep);
        EXPECT_EQ (sync.getNumEvents(), m.queued);
        EXPECT_TRUE (showsSlot (shown, 0, m.look));
    }

    // The stepStart for row -1 also leaves lastPlayingRow at -1, not at row 3, the last one
    // played.
    EXPECT_EQ (sync.lastPlayingRow, -1);
}

//==============================================================================
TEST (EditorRefresh, theControlsCheckSettles)
{
    struct Case
    {
        const char* name;
        std::function<void (AppSettings&)> change;
    };

    // Each change is made straight on the model without raising a flag. A tempo of 120.456 shows
    // as "120.46", and a gate adjust of 80 shows as 50 on the slider. So values the controls
    // cannot show exactly must still count as matching, or the check would differ on every tick.
    const Case cases[] = {
        { "a tempo of three decimals",   [] (AppSettings& s) { s.song.bpm = 120.456; } },
        { "a gate adjust below the bar", [] (AppSettings& s) { s.engine.getCurrentPattern()->setGateAdjust (-20); } },
        { "a gate adjust above the bar", [] (AppSettings& s) { s.engine.getCurrentPattern()->setGateAdjust (80); } },
        { "a renamed pattern",           [] (AppSettings& s) { s.engine.getCurrentPattern()->rename ("Renamed"); } },
        { "a chord saved by the engine", [] (AppSettings& s) { s.engine.savedHeldNotes[0] = { 60, 64 }; } },
    };

    EditorSettingsFile file;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh editor for each case, so no case starts with controls left out of step by the
        // one before.
        ShownEditor shown;
        // The check must already hold on a freshly built editor; otherwise settling afterwards
        // would prove nothing.
        ASSERT_TRUE (shown->controlsShowModel());

        {
            // Changed where nobody raises a flag: only the check can find it.
            const AppSettings::SongEdit lock (shown.settings());
            c.change (shown.settings());
        }

        // The second tick is what shows the check settles. After it the controls must match the
        // model and controlsChanged must not be raised again, as it would be on every tick if a
        // value could never be shown.
        shown.tick();
        shown.tick();
        EXPECT_TRUE (shown->controlsShowModel());
        EXPECT_FALSE (shown.sync().isRaised (UiSync::controlsChanged));
    }
}

// The default file numbers patterns from 0, so the current pattern reads "0: Renamed". The tempo
// is rounded to two decimals, 120.456 showing as "120.46".
TEST (EditorRefresh, theControlsShowWhatTheyCanOfTheModel)
{
    EditorSettingsFile file;
    ShownEditor shown;

    {
        const AppSettings::SongEdit lock (shown.settings());
        shown.settings().song.bpm = 120.456;
        auto& pattern = *shown.settings().engine.getCurrentPattern();
        pattern.setGateAdjust (80);
        pattern.rename ("Renamed");
    }

    shown.tick();

    EXPECT_EQ (shown->bpmLabel.getText(), "120.46");
    // The gate slider shows 50 for an adjust of 80.
    EXPECT_EQ (shown->gateReduceSlider.getValue(), 50.0);
    EXPECT_EQ (shown->patternBox.getText(), "0: Renamed");
    // The closed box's text and the first menu item both carry the new name after one tick.
    EXPECT_EQ (shown->patternBox.getItemText (0), "0: Renamed");
}

//==============================================================================
namespace
{
    // One menu item of the pattern box. Equality lets a whole menu be compared in one EXPECT_EQ.
    struct BoxEntry
    {
        juce::String text;
        int id;

        bool operator== (const BoxEntry& other) const    { return text == other.text && id == other.id; }
    };

    /** The box's menu as (text, id): a section heading with id 0, a separator as "---". */
    std::vector<BoxEntry> entriesOf (juce::ComboBox& box)
    {
        std::vector<BoxEntry> entries;

        // Walks the box's root menu in display order, with headings and separators included.
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        {
            const auto& item = it.getItem();
            // A separator has no text of its own, so it is recorded as "---" to stand out in the
            // expected list.
            entries.push_back ({ item.isSeparator ? juce::String ("---") : item.text, item.itemID });
        }

        return entries;
    }

    // Googletest finds this through argument-dependent lookup, so a failed comparison prints each
    // entry as "text (id)" instead of raw bytes.
    void PrintTo (const BoxEntry& entry, std::ostream* os)
    {
        *os << entry.text << " (" << entry.id << ")";
    }

    /** Counts the change notifications the box sends. */
    struct BoxChanges : juce::ComboBox::Listener
    {
        // Counts every call from any box. The test pumps posted messages before reading count, so
        // notifications delivered later are counted too.
        void comboBoxChanged (juce::ComboBox*) override    { ++count; }
        int count = 0;
    };
}

TEST (EditorRefresh, thePatternBoxListsTheSongsPatternsAndTheTwoCommands)
{
    EditorSettingsFile file ([] (AppSettings& s) { s.gridNumbersFromZero = false; });
    ShownEditor shown;

    // After this the song holds patterns 0 and 1, which the menu lists with ids 1 and 2.
    shown.settings().addNewPattern (false);

    {
        const AppSettings::SongEdit lock (shown.settings());
        auto& song = shown.settings().song;
        song.getPattern (0)->rename ("Intro");
        song.getPattern (1)->rename ("Verse");
        song.getPattern (1)->setChainAfterPrevious (true);
    }

    // Raising patternListChanged makes the tick rebuild the menu from the song.
    shown.sync().raise (UiSync::patternListChanged);
    shown.tick();

    // An item's id is its pattern index plus 1, keeping 0 for the heading and the separator, and
    // the two commands take negative ids. The leading numbers start at 1 because
    // gridNumbersFromZero is off. The "^" after 2 marks Verse as chained after the previous
    // pattern.
    const std::vector<BoxEntry> expected = {
        { "Current Song Patterns", 0 }, { "1: Intro", 1 }, { "2^: Verse", 2 }, { "---", 0 },
        { "Load demo patterns", -1 }, { "Clear patterns", -2 },
    };
    EXPECT_EQ (entriesOf (shown->patternBox), expected);
    EXPECT_EQ (shown->patternBox.getSelectedId(), 2);
    EXPECT_EQ (shown->patternBox.getText(), "2^: Verse");
    // Refilling the box must not count as a change of the controls; otherwise the refresh would
    // answer its own rebuild.
    EXPECT_FALSE (shown.sync().isRaised (UiSync::controlsChanged));
}

TEST (EditorRefresh, aChainStepAfterARefillIsNotUndoneByAQueuedBoxNotification)
{
    EditorSettingsFile file;
    ShownEditor shown;
    // The demo song has a pattern 1 that can be chained after pattern 0.
    shown.settings().loadDemoSong();

    {
        const AppSettings::SongEdit lock (shown.settings());
        shown.settings().song.getPattern (1)->setChainAfterPrevious (true);
    }

    shown.tick();
    BoxChanges changes;
    // Added after the first tick, so only what the refill and later ticks send is counted.
    shown->patternBox.addListener (&changes);

    // A refill, then the engine steps on along the chain before the message loop turns.
    shown.sync().raise (UiSync::patternListChanged);
    shown.tick();
    int next = -1;

    {
        const AppSettings::SongEdit lock (shown.settings());
        auto& engine = shown.settings().engine;
        // The engine moves from pattern 0 to 1 while the box still selects the pattern it was
        // filled with.
        engine.advanceToNextPatternInChain();
        next = engine.getCurrentPatternIndex();
    }

    ASSERT_EQ (next, 1);
    // Messages are pumped before and after the next tick. Whatever the refill posted is therefore
    // delivered both before and after the box follows the engine.
    ASSERT_TRUE (pumpPostedMessages());
    shown.tick();
    ASSERT_TRUE (pumpPostedMessages());

    // The box must send no change notification at all and select id next + 1, here pattern 1 as id
    // 2, while the engine stays on pattern 1.
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (shown->patternBox.getSelectedId(), next + 1);
    EXPECT_EQ (currentPatternIndexOf (shown.settings()), next);
    // changes is destroyed before shown, so it is taken off the box's listeners here.
    shown->patternBox.removeListener (&changes);
}

//==============================================================================
namespace
{
    /** A hidden child of an editor that counts the look-and-feel changes the editor sends down. */
    struct ThemeChanges : juce::Component
    {
        // A child of the editor, added hidden, so the editor's look-and-feel changes reach
        // lookAndFeelChanged.
        explicit ThemeChanges (juce::Component& editor) : owner (editor)
        {
            owner.addChildComponent (this);
            // Zeroed again after being added, so any notification sent by the addition itself is
            // not counted.
            count = 0;
        }

        // The counters are declared after the editors in the test, so each one removes itself
        // while its owner still exists.
        ~ThemeChanges() override    { owner.removeChildComponent (this); }

        void lookAndFeelChanged() override    { ++count; }

        juce::Component& owner;
        int count = 0;
    };
}

TEST (EditorRefresh, aSavedThemeReachesTheOtherEditorOnceAndEachEditorReloadsOnce)
{
    EditorSettingsFile file;
    ShownEditor chooser, other;
    // The Light theme's own colours are the reference for what the other editor must load.
    const ThemedSettings light ("Light");
    ThemeChanges chooserChanges (*chooser), otherChanges (*other);

    // The user picks the Light theme in one editor, which saves the settings file; the numbers
    // of the patterns change with it.
    auto& chosen = chooser.settings();
    chosen.setTheme ("Light");
    chosen.gridNumbersFromZero = false;
    chosen.save();

    // A sentinel in each instance that only a reload of the file replaces.
    const auto savedMiddleC = chosen.middleC;
    // 99 differs from the saved value. After a watch, a middleC back at savedMiddleC shows a
    // reload, and a 99 shows none.
    chosen.middleC = other.settings().middleC = 99;
    // The chooser keeps this red only if its reload leaves its already current theme untouched.
    chosen.lookAndFeel.bg1 = juce::Colours::red;

    // Any instance's theme becoming the process default tells every window; the counts start
    // after the choice.
    const auto chooserBefore = chooserChanges.count, otherBefore = otherChanges.count;
    chooser.watch();
    EXPECT_EQ (chooserChanges.count, chooserBefore) << "the saving editor's theme is already the saved one";
    // The other editor picks up the save and switches to Light.
    other.watch();

    EXPECT_EQ (chosen.middleC, savedMiddleC) << "the saving editor reloads its own save";
    EXPECT_EQ (chosen.lookAndFeel.bg1, juce::Colours::red) << "without loading its theme again";
    EXPECT_EQ (other.settings().middleC, savedMiddleC);
    EXPECT_EQ (other.settings().lookAndFeel.themeName, "Light");
    EXPECT_EQ (other.settings().lookAndFeel.bg1, light.lookAndFeel.bg1);
    // The shuffle slider's background takes gridStartOffset from the loaded theme. This shows the
    // other editor's controls were recoloured, not only its settings.
    EXPECT_EQ (other->shuffleSlider.findColour (juce::Slider::backgroundColourId), light.lookAndFeel.gridStartOffset);
    EXPECT_GT (otherChanges.count, otherBefore) << "the other editor's components hear of the new theme";
    const auto chooserAfter = chooserChanges.count, otherAfter = otherChanges.count;

    // The pattern names and slot colours are checked after a tick, which is when the refresh shows
    // them.
    other.tick();
    // "1: " follows from gridNumbersFromZero being off in the same save.
    EXPECT_TRUE (other->patternBox.getItemText (0).startsWith ("1: ")) << other->patternBox.getItemText (0);
    EXPECT_EQ (other->slotValueLabels[0].findColour (juce::Label::textColourId), light.lookAndFeel.notePressed);

    // Once: the next watch finds no newer save.
    chosen.middleC = other.settings().middleC = 99;
    chooser.watch();
    other.watch();
    EXPECT_EQ (chosen.middleC, 99);
    EXPECT_EQ (other.settings().middleC, 99);
    EXPECT_EQ (otherChanges.count, otherAfter) << "no second theme switch";
    EXPECT_EQ (chooserChanges.count, chooserAfter);
}

TEST (EditorRefresh, theDebugPanelShowsSevenLinesWhileTheSettingIsOn)
{
    EditorSettingsFile file ([] (AppSettings& s) { s.debugShowInfo = true; });
    ShownEditor shown;
    holdTheChord (shown.settings());
    shown.tick();

    EXPECT_TRUE (shown->debugInfoLabel.isVisible());
    EXPECT_TRUE (shown->debugRunToggle.isVisible());
    const auto text = shown->debugInfoLabel.getText();
    // The text ends in CRLF, which is dropped so fromLines does not yield an empty eighth line.
    ASSERT_TRUE (text.endsWith ("\r\n"));
    const auto lines = juce::StringArray::fromLines (text.dropLastCharacters (2));
    ASSERT_EQ (lines.size(), 7) << text;
    EXPECT_TRUE (lines[0].startsWith ("Loaded timestamp: "));
    // Both step values print as the minimum 32-bit int before any step has run.
    EXPECT_EQ (lines[1], "Step: -2147483648.00 - -2147483648.00") << "not started yet";
    // The count includes the -1 entry, since holdTheChord sets five entries.
    EXPECT_EQ (lines[2], "Held notes size: 5");
    EXPECT_EQ (lines[6], "Recorded messages: 0");

    // The debug toggle follows runSwitch at the next tick.
    shown.settings().runSwitch = false;
    shown.tick();
    EXPECT_FALSE (shown->debugRunToggle.getToggleState());

    shown.settings().debugShowInfo = false;
    shown.tick();
    EXPECT_FALSE (shown->debugInfoLabel.isVisible());
    EXPECT_FALSE (shown->debugRunToggle.isVisible());
}
