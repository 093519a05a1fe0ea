#include "ShownEditor.h"
#include "unit/LoopbackServer.h"
#include <cstdlib>

// The pattern box and the sliders' text boxes of an editor on the display, worked with the
// mouse and the keyboard through the window's peer.

namespace
{
    /** The song as one line: the patterns' names in order, "*" after the current one, then the
        keys of the triggers that hold one. */
    juce::String describe (AppSettings& settings)
    {
        const AppSettings::SongEdit lock (settings);
        juce::StringArray words;
        const auto* current = settings.engine.getCurrentPattern();

        for (const auto* pattern : settings.song.getPatterns())
            words.add (pattern->getName() + (pattern == current ? "*" : ""));

        for (const auto* trigger : settings.song.getTriggers())
            if (trigger->getNote() >= 0)
                words.add ("key" + juce::String (trigger->getNote()));

        return words.joinIntoString (" ");
    }

    /** Patterns A and B, B current, and a trigger on key 60 that selects A. */
    void buildSong (AppSettings& settings)
    {
        settings.addNewPattern (false);
        const AppSettings::SongEdit lock (settings);
        auto& song = settings.song;
        song.getPattern (0)->rename ("A");
        song.getPattern (1)->rename ("B");
        settings.engine.setCurrentPatternIndex (1, true);
        song.getTrigger (0)->setNote (60);
        song.getTrigger (0)->setPatternByIndex (0);
    }

    bool anyMenuOpen()
    {
        return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
    }

    /** Runs one refresh of the editor as soon as the box holds another item, before the box
        tells its listeners: the editor's timer may fire right there. */
    struct RefreshAfterThePick : juce::Value::Listener
    {
        explicit RefreshAfterThePick (ShownEditor& editorToTick) : shown (editorToTick)
        {
            shown->patternBox.getSelectedIdAsValue().addListener (this);
        }

        ~RefreshAfterThePick() override    { shown->patternBox.getSelectedIdAsValue().removeListener (this); }

        void valueChanged (juce::Value&) override
        {
            if (! ticked)
                shown.tick();

            ticked = true;
        }

        ShownEditor& shown;
        bool ticked = false;
    };

    /** Clicks the pattern box, goes down its list from the current pattern by the given number
        of items (up for a negative one) with the cursor keys and takes the item with Return;
        the editor's refresh runs right after the pick. The list opens and answers on later
        turns of the message loop. */
    bool pickFromPatternBox (ShownEditor& shown, int itemsDown)
    {
        auto& box = shown->patternBox;
        Mouse (shown.desktop).click (box, box.getLocalBounds().getCentre());

        if (! pumpUntil (anyMenuOpen))
            return false;

        RefreshAfterThePick refresh (shown);

        for (int i = 0; i < std::abs (itemsDown); ++i)
            shown.type (juce::KeyPress (itemsDown > 0 ? juce::KeyPress::downKey : juce::KeyPress::upKey));

        shown.type (juce::KeyPress (juce::KeyPress::returnKey));
        return pumpUntil ([&refresh] { return ! anyMenuOpen() && refresh.ticked; });
    }

    juce::StringArray promptTexts (ZelkAudioProcessorEditor& editor)
    {
        juce::StringArray texts;

        for (auto* child : editor.prompt.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible())
                texts.add (label->getText());

        return texts;
    }

    /** The slider's text box, the label the look-and-feel made for it. */
    juce::Label* textBoxOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }
}

//==============================================================================
TEST (EditorPatternBox, replacingEveryPatternAsksFirstAndOnlyOkReplaces)
{
    enum class Answer { ok, cancel, escape };

    struct Case
    {
        const char* name;
        int itemsDown;                 // from B, the last pattern, past the separator
        const char* question;
        Answer answer;
        const char* expected;          // nullptr: the demo song
    };

    const Case cases[] = {
        { "load the demo, OK",         1, "Really Load Demo Patterns?", Answer::ok,     nullptr },
        { "load the demo, CANCEL",     1, "Really Load Demo Patterns?", Answer::cancel, "A B* key60" },
        { "load the demo, Escape",     1, "Really Load Demo Patterns?", Answer::escape, "A B* key60" },
        { "clear patterns, OK",        2, "Really Clear Patterns?",     Answer::ok,     "New Pattern*" },
        { "clear patterns, CANCEL",    2, "Really Clear Patterns?",     Answer::cancel, "A B* key60" },
        { "clear patterns, Escape",    2, "Really Clear Patterns?",     Answer::escape, "A B* key60" },
    };

    EditorSettingsFile file;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShownEditor shown;
        buildSong (shown.settings());
        shown.tick();
        ASSERT_EQ (describe (shown.settings()), "A B* key60");

        ASSERT_TRUE (pickFromPatternBox (shown, c.itemsDown));

        // Nothing changes while the question shows.
        ASSERT_TRUE (shown->prompt.isVisible()) << "the song is now " << describe (shown.settings());
        EXPECT_EQ (promptTexts (*shown), juce::StringArray (c.question));
        EXPECT_NE (shown.promptButton ("OK"), nullptr);
        EXPECT_NE (shown.promptButton ("CANCEL"), nullptr);
        EXPECT_EQ (describe (shown.settings()), "A B* key60");

        if (c.answer == Answer::escape)
            EXPECT_TRUE (shown.type (juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            EXPECT_TRUE (shown.clickPromptButton (c.answer == Answer::ok ? "OK" : "CANCEL"));

        shown.tick();
        EXPECT_FALSE (shown->prompt.isVisible());

        if (c.expected != nullptr)
        {
            EXPECT_EQ (describe (shown.settings()), c.expected);
        }
        else
        {
            const AppSettings::SongEdit lock (shown.settings());
            EXPECT_EQ (shown.settings().song.getNumPatterns(), 18);
        }

        // The box shows the current pattern again, whatever the answer.
        const AppSettings::SongEdit lock (shown.settings());
        EXPECT_EQ (shown->patternBox.getText(), currentPatternOf (shown.settings()).getDisplayName());
    }
}

TEST (EditorPatternBox, aPatternPickedInTheBoxBecomesCurrentAtOnce)
{
    EditorSettingsFile file;
    ShownEditor shown;
    buildSong (shown.settings());
    shown.tick();

    ASSERT_TRUE (pickFromPatternBox (shown, -1));

    EXPECT_FALSE (shown->prompt.isVisible());
    EXPECT_EQ (describe (shown.settings()), "A* B key60");
    EXPECT_EQ (shown->patternBox.getSelectedId(), 1);
}

//==============================================================================
TEST (EditorSliders, textThatIsNoNumberLeavesTheValueAsItWas)
{
    using Editor = ZelkAudioProcessorEditor;

    struct Case
    {
        const char* name;
        std::function<juce::Slider& (Editor&)> slider;
        double before;
        const char* typed;
        double after;
        std::function<int (const Pattern&)> stored;
    };

    const auto gateReduce = [] (Editor& e) -> juce::Slider& { return e.gateReduceSlider; };
    const auto shuffleBar = [] (Editor& e) -> juce::Slider& { return e.shuffleSlider; };
    const auto stepsBox = [] (Editor& e) -> juce::Slider& { return e.stepsSlider; };
    const auto gate = [] (const Pattern& p) { return p.getGateAdjust(); };
    const auto shuffle = [] (const Pattern& p) { return p.getShuffle(); };
    const auto steps = [] (const Pattern& p) { return p.getSteps(); };

    const Case cases[] = {
        { "letters on GATE REDUCE",         gateReduce, 50, "abc", 50, gate },
        { "a sign alone on GATE REDUCE",    gateReduce, 50, "-",   50, gate },
        { "a number on GATE REDUCE",        gateReduce, 50, "20",  20, gate },
        { "letters then digits on SHUFFLE", shuffleBar, 30, "x5",  30, shuffle },
        { "digits then letters on SHUFFLE", shuffleBar, 30, "5x",   5, shuffle },
        { "letters on STEPS",               stepsBox,    9, "abc",  9, steps },
        { "a number on STEPS",              stepsBox,    9, "12",  12, steps },
    };

    EditorSettingsFile file;
    ShownEditor shown;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& slider = c.slider (*shown);
        slider.setValue (c.before, juce::sendNotificationSync);
        shown.tick();
        auto* box = textBoxOf (slider);
        ASSERT_NE (box, nullptr);

        // A click on the value opens its text box with the value selected; what is typed
        // replaces it.
        Mouse (shown.desktop).click (*box, box->getLocalBounds().getCentre());
        ASSERT_NE (box->getCurrentTextEditor(), nullptr);
        ASSERT_TRUE (box->getCurrentTextEditor()->hasKeyboardFocus (false));
        shown.typeText (c.typed);
        EXPECT_TRUE (shown.type (juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_TRUE (pumpUntil ([box] { return box->getCurrentTextEditor() == nullptr; }));

        EXPECT_EQ (slider.getValue(), c.after);
        EXPECT_EQ (box->getText(), juce::String ((int) c.after));
        const AppSettings::SongEdit lock (shown.settings());
        EXPECT_EQ (c.stored (currentPatternOf (shown.settings())), (int) c.after);
    }
}
