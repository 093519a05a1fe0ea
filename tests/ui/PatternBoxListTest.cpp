#include "ImageComparison.h"
#include "ShownEditor.h"
#include "unit/Workload.h"

// The pattern box's list in an editor on the display, worked as a user works it: opened with a
// click on the box, scrolled with the wheel and the pointer at real positions of the list's own
// window, an entry picked with a click.

namespace
{
    ComboBoxListWindow* openList()
    {
        return dynamic_cast<ComboBoxListWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    bool anyListOpen()
    {
        return juce::Component::getCurrentlyModalComponent() != nullptr;
    }

    /** A song of the given number of patterns with the one at current current, shown in the box. */
    void makeSong (ShownEditor& shown, int patterns, int current)
    {
        makeFullSong (shown.settings(), patterns);

        {
            const AppSettings::ModelLock lock (shown.settings());
            shown.settings().engine.setCurrentPatternIndex (current, true);
        }

        shown->updatePatternComboBox();
        shown.tick();
    }

    int currentPatternIndex (ShownEditor& shown)
    {
        const AppSettings::SongLock lock (shown.settings());
        return shown.settings().engine.getCurrentPatternIndex();
    }

    /** A place in the editor that no list covers, where the pointer rests while a list opens. */
    juce::Point<int> awayFromTheList()
    {
        return { 100, 400 };
    }

    /** A click at the middle of the pattern box, the pointer moved away, and the list open. */
    ComboBoxListWindow* clickPatternBox (ShownEditor& shown)
    {
        Mouse mouse (shown.desktop);
        mouse.click (shown->patternBox, shown->patternBox.getLocalBounds().getCentre());
        mouse.move (*shown, awayFromTheList());
        pumpUntil ([] { return openList() != nullptr; });
        return openList();
    }

    void closeWithEscape (ShownEditor& shown)
    {
        shown.type (juce::KeyPress (juce::KeyPress::escapeKey));
        pumpUntil ([] { return ! anyListOpen(); });
    }

    /** The pointer and the wheel at positions in a window of their own, as the window system
        delivers them there, with the buttons held as it reports them. */
    struct WindowPointer
    {
        void move (juce::Component& window, juce::Point<int> at)       { send (window, at, {}, 1000); }
        void press (juce::Component& window, juce::Point<int> at)      { send (window, at, juce::ModifierKeys::leftButtonModifier, 1000); }
        void release (juce::Component& window, juce::Point<int> at)    { send (window, at, {}, 10); }

        void click (juce::Component& window, juce::Point<int> at)
        {
            press (window, at);
            release (window, at);
        }

        /** One notch of a wheel as X11 reports it: a fifth of a unit, negative downwards. */
        void notch (juce::Component& window, juce::Point<int> at, bool down)
        {
            const juce::MouseWheelDetails details { 0.0f, (down ? -50.0f : 50.0f) / 256.0f, false, false, false };
            sendMouseWheel (window, at.toFloat(), details, time += 1000);
        }

        void send (juce::Component& window, juce::Point<int> at, juce::ModifierKeys buttons, int millisecondsLater)
        {
            juce::ModifierKeys::currentModifiers = buttons;
            sendMouseEvent (window, at.toFloat(), buttons, time += millisecondsLater);
        }

        static inline juce::int64 time = juce::Time::currentTimeMillis();
    };

    /** The list's entries as text: the heading in brackets, "---" for the separator, a ticked
        item marked. */
    juce::StringArray entriesOf (const ComboBoxListWindow& list)
    {
        juce::StringArray entries;

        for (int row = 0; row < list.getNumRows(); ++row)
        {
            const auto& item = list.getItem (row);
            entries.add (item.isSectionHeader ? "[" + item.text + "]"
                         : item.isSeparator   ? juce::String ("---")
                                              : item.text + (item.isTicked ? " (ticked)" : ""));
        }

        return entries;
    }

    juce::StringArray expectedEntries (ShownEditor& shown)
    {
        const AppSettings::SongLock lock (shown.settings());
        const auto* current = shown.settings().engine.getCurrentPattern();
        juce::StringArray entries ("[Current Song Patterns]");

        for (const auto* pattern : shown.settings().song.getPatterns())
            entries.add (pattern->getDisplayName() + (pattern == current ? " (ticked)" : ""));

        entries.addArray (juce::StringArray { "---", "Load demo patterns", "Clear patterns" });
        return entries;
    }

    int rowOfPattern (const ComboBoxListWindow& list, int index)
    {
        for (int row = 0; row < list.getNumRows(); ++row)
            if (list.getItem (row).itemID == index + 1)
                return row;

        return -1;
    }

    /** The part of the list that no scroll arrow covers. */
    juce::Rectangle<int> clearArea (const ComboBoxListWindow& list)
    {
        constexpr auto arrowHeight = 24;
        return list.getLocalBounds().reduced (0, arrowHeight);
    }
}

//==============================================================================
TEST (EditorPatternBox, theListOf2048PatternsHoldsEveryPatternWithTheCurrentOneTickedAndInView)
{
    EditorSettingsFile file;
    ShownEditor shown;
    makeSong (shown, 2048, 1024);

    auto* list = clickPatternBox (shown);
    ASSERT_NE (list, nullptr);

    EXPECT_EQ (entriesOf (*list), expectedEntries (shown));
    EXPECT_TRUE (clearArea (*list).contains (list->getRowBounds (rowOfPattern (*list, 1024))));

    closeWithEscape (shown);
    EXPECT_EQ (currentPatternIndex (shown), 1024);
}

TEST (EditorPatternBox, theWheelBringsEveryRowOfTheListOf2048PatternsIntoViewAndBack)
{
    EditorSettingsFile file;
    ShownEditor shown;
    makeSong (shown, 2048, 1024);

    auto* list = clickPatternBox (shown);
    ASSERT_NE (list, nullptr);

    WindowPointer pointer;
    std::vector<bool> seen ((size_t) list->getNumRows(), false);
    const auto firstRow = [list] { return list->getRowBounds (0).getY(); };

    const auto look = [&]
    {
        for (int row = 0; row < list->getNumRows(); ++row)
            if (list->getLocalBounds().contains (list->getRowBounds (row)))
                seen[(size_t) row] = true;
    };

    // Up to the heading, then down to the last entry, notch by notch; each notch moves the rows
    // until an end is reached.
    for (auto down : { false, true })
    {
        for (auto notches = 0; notches < 1000; ++notches)
        {
            look();
            const auto before = firstRow();
            pointer.notch (*list, list->getLocalBounds().getCentre(), down);

            if (firstRow() == before)
                break;

            EXPECT_EQ (firstRow() < before, down);
        }
    }

    look();
    EXPECT_EQ (std::count (seen.begin(), seen.end(), false), 0);
    EXPECT_TRUE (list->getLocalBounds().contains (list->getRowBounds (list->getNumRows() - 1)));

    closeWithEscape (shown);
}

TEST (EditorPatternBox, aPatternFarDownTheListOf2048IsPickedWithTheWheelAndAClick)
{
    const std::pair<const char*, int> cases[] = {
        { "down to pattern 2000", 2000 },
        { "down to the last pattern", 2047 },
        { "up to the first pattern", 0 },
    };

    EditorSettingsFile file;

    for (const auto& [name, wanted] : cases)
    {
        SCOPED_TRACE (name);
        const auto pattern = wanted;
        ShownEditor shown;
        makeSong (shown, 2048, 1024);
        WindowPointer pointer;

        auto* list = clickPatternBox (shown);
        ASSERT_NE (list, nullptr);
        const auto opened = juce::Time::getMillisecondCounter();
        const auto row = rowOfPattern (*list, pattern);

        for (auto notches = 0; notches < 1000 && ! clearArea (*list).contains (list->getRowBounds (row)); ++notches)
            pointer.notch (*list, list->getLocalBounds().getCentre(), list->getRowBounds (row).getY() > 0);

        // A release within a quarter of a second of the opening is taken for the end of the
        // click that opened the list; a user's hand is never that quick.
        const auto at = list->getRowBounds (row).getCentre();
        pointer.move (*list, at);
        pumpUntil ([opened] { return juce::Time::getMillisecondCounter() > opened + 300; });
        pointer.click (*list, at);

        ASSERT_TRUE (pumpUntil ([&] { return ! anyListOpen() && currentPatternIndex (shown) == pattern; }))
            << "current pattern " << currentPatternIndex (shown);

        shown.tick();
        const AppSettings::SongLock lock (shown.settings());
        EXPECT_EQ (shown->patternBox.getText(), shown.settings().engine.getCurrentPattern()->getDisplayName());
        EXPECT_EQ (shown->patternBox.getSelectedId(), pattern + 1);
    }
}

TEST (EditorPatternBox, theListClosesWithoutAPickOnEscapeAndOnAClickAwayFromIt)
{
    const std::pair<const char*, bool> cases[] = {
        { "Escape", true },
        { "a click on the editor away from the list", false },
    };

    EditorSettingsFile file;

    for (const auto& [name, escape] : cases)
    {
        SCOPED_TRACE (name);
        ShownEditor shown;
        makeSong (shown, 40, 3);
        ASSERT_NE (clickPatternBox (shown), nullptr);

        if (escape)
            shown.type (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            Mouse (shown.desktop).click (*shown, awayFromTheList());

        EXPECT_TRUE (pumpUntil ([] { return ! anyListOpen(); }));
        EXPECT_EQ (currentPatternIndex (shown), 3);
    }
}

//==============================================================================
namespace
{
    /** The list's place on the screen and its pixels after one action of the user. */
    struct Shot
    {
        juce::String action;
        juce::Rectangle<int> bounds;
        juce::Image image;
    };

    /** Waits until more than 20 ms have passed since an action that may have scrolled a step,
        so that the pointer on an arrow scrolls one step more. */
    void letAScrollStepPass (juce::uint32 actionEnded)
    {
        while (juce::Time::getMillisecondCounter() <= actionEnded + 20)
            juce::Thread::sleep (1);
    }

    /** The display's pointer at the position in the list, found there by one tick of the timer
        with which a list looks at a pointer that sends no events twenty times a second. Both
        lists tick every pointer's timer when input goes to a window they block. */
    void tickWithThePointerAt (juce::Component& list, juce::Point<int> at)
    {
        juce::Desktop::setMousePosition (list.localPointToGlobal (at));
        list.inputAttemptWhenModal();
    }

    /** Works the open list, taking a shot after every action: the pointer onto a row, the wheel
        down to the end and up to the top over a row, over the window's edge, the heading and
        the window behind the list, the pointer resting on each scroll arrow, the cursor keys. */
    std::vector<Shot> workTheList (ShownEditor& shown, juce::Component& list)
    {
        std::vector<Shot> shots;
        WindowPointer pointer;
        const auto shoot = [&] (const juce::String& action)
        {
            shots.push_back ({ action, list.getScreenBounds(), list.createComponentSnapshot (list.getLocalBounds()) });
        };

        const auto middle = [&] { return list.getLocalBounds().getCentre(); };

        shoot ("opened");
        pointer.move (list, middle());
        shoot ("pointer on a row");

        for (auto down : { true, false })
        {
            for (int i = 0; i < 12; ++i)
            {
                pointer.notch (list, middle(), down);
                shoot (juce::String (down ? "notch down " : "notch up ") + juce::String (i));
            }
        }

        const std::pair<const char*, juce::Point<int>> wheelPlaces[] = {
            { "notch down over the top edge", { middle().x, 0 } },
            { "notch down over the heading's text", { middle().x, 10 } },
            { "notch down over the heading's left edge", { 0, 10 } },
        };

        for (const auto& [action, at] : wheelPlaces)
        {
            for (int i = 0; i < 4; ++i)
                pointer.notch (list, middle(), false);

            pointer.notch (list, at, true);
            shoot (action);
        }

        pointer.notch (shown.desktop.window, awayFromTheList(), true);
        shoot ("notch down over the editor");

        // On an arrow the list scrolls a step at each look more than 20 ms after the last step.
        // A move's event makes each list look twice, as the window and as a desktop-wide
        // listener, and a busy machine that lets 20 ms pass between the two adds a step; so the
        // pointer comes to the arrows and rests there as the lists' timers find it, one look at
        // a time. It trembles by four pixels: a pointer that went more than two pixels within
        // the last 350 ms lights the row under it before each step only, one that has stood
        // nearly still for longer lights it again after the step.
        for (auto bottom : { true, false })
        {
            for (int i = 0; i < 6; ++i)
            {
                tickWithThePointerAt (list, { 40 + 4 * (i % 2), bottom ? list.getHeight() - 5 : 5 });
                const auto looked = juce::Time::getMillisecondCounter();
                shoot (juce::String (bottom ? "resting on the lower arrow " : "resting on the upper arrow ") + juce::String (i));
                letAScrollStepPass (looked);
            }
        }

        pointer.move (list, middle());

        for (const auto& [key, times] : { std::pair<int, int> { juce::KeyPress::downKey, 3 }, { juce::KeyPress::upKey, 5 } })
        {
            for (int i = 0; i < times; ++i)
            {
                shown.type (juce::KeyPress (key));
                shoot ((key == juce::KeyPress::downKey ? "key down " : "key up ") + juce::String (i));
            }
        }

        return shots;
    }

    /** The framework's own list for the box, shown as the framework's box shows it. */
    juce::Component* openTheFrameworksList (juce::ComboBox& box)
    {
        juce::Label* text = nullptr;

        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                text = label;

        auto menu = *box.getRootMenu();

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (auto& item = it.getItem(); item.itemID != 0)
                item.isTicked = item.itemID == box.getSelectedId();

        menu.setLookAndFeel (&box.getLookAndFeel());
        menu.showMenuAsync (box.getLookAndFeel().getOptionsForComboBoxPopupMenu (box, *text));
        return juce::Component::getCurrentlyModalComponent();
    }
}

TEST (ComboBoxListWindow, looksMovesAndScrollsAsTheFrameworksOwnListOfTheBox)
{
    struct Case
    {
        const char* name;
        int patterns, current;
        const char* theme;
        int width, height;
        bool scrolls;
    };

    const Case cases[] = {
        { "80 patterns, the middle one current", 80, 40, "Dark", 730, 530, true },
        { "80 patterns, the first one current", 80, 0, "Light", 730, 530, true },
        { "50 patterns, the last one current, one and a half times the size", 50, 49, "Dark", 1095, 795, true },
        { "18 patterns, no scrolling", 18, 9, "Light", 730, 530, false },
    };

    EditorSettingsFile file;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShownEditor shown;
        shown.settings().setTheme (c.theme);
        shown->setSize (c.width, c.height);
        shown.desktop.window.setSize (c.width, c.height);
        makeSong (shown, c.patterns, c.current);

        auto* ours = clickPatternBox (shown);
        ASSERT_NE (ours, nullptr);
        const auto shotsOfOurs = workTheList (shown, *ours);
        closeWithEscape (shown);

        Mouse (shown.desktop).move (*shown, awayFromTheList());
        auto* theirs = openTheFrameworksList (shown->patternBox);
        ASSERT_NE (theirs, nullptr);
        ASSERT_EQ (dynamic_cast<ComboBoxListWindow*> (theirs), nullptr);
        const auto shotsOfTheirs = workTheList (shown, *theirs);
        closeWithEscape (shown);

        ASSERT_EQ (shotsOfOurs.size(), shotsOfTheirs.size());

        for (size_t i = 0; i < shotsOfOurs.size(); ++i)
        {
            SCOPED_TRACE (shotsOfOurs[i].action.toStdString());
            EXPECT_EQ (shotsOfOurs[i].bounds, shotsOfTheirs[i].bounds);
            EXPECT_TRUE (samePixels (shotsOfOurs[i].image, shotsOfTheirs[i].image));

            // Lists that stood still on the arrows would look the same without proving a step.
            if (c.scrolls && shotsOfOurs[i].action.startsWith ("resting"))
            {
                EXPECT_FALSE (samePixels (shotsOfOurs[i].image, shotsOfOurs[i - 1].image));
            }
        }
    }
}
