/*
 * Tests run on a MenuRig that saves a settings file into a temporary home, then creates a
 * processor and its editor, so each test starts from a known file. Menus are turned into strings
 * by readBack, or into sets of setting keys by state through ticked and disabled. Handlers get
 * either an item taken from a freshly built menu or a keyOnly item that carries just a key. Model
 * edits go through change under the song edit lock, and pattern reads go through readCurrent under
 * the song lock. Parameterised suites cover each settings-menu key and each editor control,
 * comparing the pattern's values with the host parameters as text.
 */
#include "TableTestSupport.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include "editor/ZelkAudioProcessorEditor.h"
#include <set>

// The editor's menus, read back as they are built from the model, their handlers, and the
// controls that write the current pattern and the song and reach the host parameters.

namespace
{
    using Editor = ZelkAudioProcessorEditor;

    /** A processor with its editor; the settings file asks for no OpenGL and no update check,
        and prepare may set more in it. */
    struct MenuRig
    {
        // home is declared first, so the temporary home exists before the body saves the file and
        // is destroyed after editor and processor. The inner braces end the life of the local
        // AppSettings before the processor is made.
        explicit MenuRig (std::function<void (AppSettings&)> prepare = {})
        {
            {
                AppSettings file;
                file.openGL = false;
                file.checkForUpdates = false;

                if (prepare)
                    prepare (file);

                file.save();
            }

            processor = std::make_unique<ZelkAudioProcessor>();
            // createEditor returns the base editor type, so it is cast to the concrete editor and
            // owned by the rig from here on.
            editor.reset (static_cast<Editor*> (processor->createEditor()));
        }

        // The editor is released before the processor that created it; the explicit order matches
        // member destruction but states it plainly.
        ~MenuRig()
        {
            editor.reset();
            processor.reset();
        }

        // The live settings held by the processor, which can differ from the file on disk until
        // something saves it.
        AppSettings& settings()    { return processor->getAppSettings(); }

        /** The settings file as another instance reads it now. */
        std::unique_ptr<AppSettings> readFile() const    { return std::make_unique<AppSettings>(); }

        /** Runs under the song lock and the engine lock. */
        void change (const std::function<void (AppSettings&)>& edit)
        {
            // The lock stays held until edit returns, so a lambda's song and engine writes happen
            // in one locked span.
            const AppSettings::SongEdit lock (settings());
            edit (settings());
        }

        // Takes no lock of its own; callers hold SongEdit or SongLock while they use the
        // reference.
        Pattern& currentPattern()    { return currentPatternOf (settings()); }

        /** What read gives of the current pattern, read under the song lock as every reader away
            from the audio thread reads. */
        template <typename Read>
        auto readCurrent (Read&& read)
        {
            // The return type is whatever read returns, so a plain value copied out under the lock
            // can be compared after the lock is gone.
            const AppSettings::SongLock lock (settings());
            return read (currentPattern());
        }

        /** The song holds count patterns, the one at index current is selected; chained ones
            are chained after the one before them. */
        void makePatterns (int count, int current, std::set<int> chained = {})
        {
            // Starts at 1 because a fresh song already holds one pattern, so count 1 adds nothing.
            for (int i = 1; i < count; ++i)
                settings().addNewPattern (false);

            // Every index gets its chain flag written, true or false, so the song matches chained
            // exactly. The current index is then set inside the same locked edit.
            change ([&] (AppSettings& s)
            {
                for (int i = 0; i < count; ++i)
                    raw (*s.song.getPattern (i)).chainAfterPreviousPattern = chained.count (i) > 0;

                s.engine.setCurrentPatternIndex (current, true);
            });
        }

        void clearFlags()
        {
            // Every flag is cleared so that a later isRaised check sees only what the handler
            // under test raised, not what setup raised.
            for (int flag = 0; flag < UiSync::numFlags; ++flag)
                settings().uiSync.clear ((UiSync::Flag) flag);
        }

        ScopedTemporaryHome home;
        std::unique_ptr<ZelkAudioProcessor> processor;
        std::unique_ptr<Editor> editor;
    };

    /** A menu as its rows read: "# header", "---", or the item's text in quotes followed by its
        shortcut text, its setting key and its state. */
    std::vector<std::string> readBack (const PopupMenuExtended& menu)
    {
        std::vector<std::string> rows;

        // Walks the top-level items of the JUCE menu in order, including headers and separators,
        // which the items list of PopupMenuExtended does not hold.
        for (juce::PopupMenu::MenuItemIterator it (menu.menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSectionHeader)
            {
                rows.push_back ("# " + item.text.toStdString());
                continue;
            }

            if (item.isSeparator)
            {
                rows.push_back ("---");
                continue;
            }

            // For example, the ticked "Speed: Normal" item with key 1 becomes "\"Speed: Normal\"
            // {1} ticked".
            juce::String row ("\"" + item.text + "\"");

            if (item.shortcutKeyDescription.isNotEmpty())
                row << " <" << item.shortcutKeyDescription << ">";

            // The setting key lives only on PopupMenuExtended's own items, so it is found by
            // matching item IDs; an item without a key adds no braces.
            for (const auto& added : menu.items)
                if (added.itemID == item.itemID && added.settingKey.isNotEmpty())
                    row << " {" << added.settingKey << "}";

            if (item.isTicked)
                row << " ticked";

            if (! item.isEnabled)
                row << " disabled";

            if (item.shouldBreakAfter)
                row << " | break";

            rows.push_back (row.toStdString());
        }

        return rows;
    }

    /** The setting keys, or for key-command menus the texts, of the items in one state. */
    std::set<std::string> itemsWhere (const PopupMenuExtended& menu, bool (*state) (const PopupMenuItem&))
    {
        // The Pattern menu's items carry no keys, so their texts go into the set; that is why
        // chord texts appear there.
        std::set<std::string> found;

        // Only the extended item list is read, so headers and separators never land in the set.
        for (const auto& item : menu.items)
            if (state (item))
                found.insert ((item.settingKey.isNotEmpty() ? item.settingKey : item.text).toStdString());

        return found;
    }

    std::set<std::string> ticked (const PopupMenuExtended& menu)
    {
        return itemsWhere (menu, [] (const PopupMenuItem& i) { return i.isTicked; });
    }

    std::set<std::string> disabled (const PopupMenuExtended& menu)
    {
        return itemsWhere (menu, [] (const PopupMenuItem& i) { return ! i.isEnabled; });
    }

    /** The item of the menu with the setting key, as the menu hands it to its handler. */
    PopupMenuItem itemWithKey (const PopupMenuExtended& menu, const juce::String& key)
    {
        // The first item with the key wins. If none matches, the test records a failure but goes
        // on with a default item.
        for (const auto& item : menu.items)
            if (item.settingKey == key)
                return item;

        ADD_FAILURE() << "no item " << key;
        return {};
    }

    /** A test name from a case's text: its letters and digits, then its position. */
    std::string testName (const char* text, size_t index)
    {
        // Only ASCII letters and digits stay: "Delay1/2" becomes "Delay12". The appended index
        // keeps names distinct even when two keys reduce to the same text.
        const auto name = juce::String (text).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        return (name + "_" + juce::String ((int) index)).toStdString();
    }

    /** An item that no menu offers, as the handlers still take some. */
    PopupMenuItem keyOnly (const juce::String& key)
    {
        // Only the key is set; id, text and state keep their defaults, which is all the handlers
        // under test read.
        PopupMenuItem item;
        item.settingKey = key;
        return item;
    }
}

//==============================================================================
TEST (EditorMenus, theSpeedMenuTicksTheSongsSpeedAndStartQuantise)
{
    // A fresh song has speed 1 and a start quantise value that ticks "Every 4 steps".
    MenuRig rig;

    EXPECT_EQ (readBack (rig.editor->createSpeedMenu()), (std::vector<std::string> {
        "\"Speed: Normal\" {1} ticked",
        "\"Speed: Double\" {2}",
        "\"Speed: Half\" {0.5}",
        "\"Speed: 3/4\" {0.75}",
        "---",
        "\"DAW playback start quantise: Every step\" {StartEvery1}",
        "\"DAW playback start quantise: Every 4 steps (default)\" {StartEvery4} ticked",
        "\"DAW playback start quantise: Every 8 steps \" {StartEvery8}",
        "\"DAW playback start quantise: Every 16 steps  (bar start)\" {StartEvery16}",
        "\"DAW playback start quantise: Loop start (if looping)\" {StartFromLoopStart}",
    }));

    struct Case
    {
        float speed;
        int startPos;
        std::set<std::string> ticked;
    };

    // The start positions map to items as 1 to Every1, 3 to Every8, 4 to Every16 and -1 to loop
    // start; 0 has no item, so with speed 1.5 nothing is ticked.
    const Case cases[] = {
        { 2.0f, 1, { "2", "StartEvery1" } },
        { 0.5f, 3, { "0.5", "StartEvery8" } },
        { 0.75f, 4, { "0.75", "StartEvery16" } },
        { 1.0f, -1, { "1", "StartFromLoopStart" } },
        // A song document may hold values no item offers.
        { 1.5f, 0, {} },
    };

    for (const auto& c : cases)
    {
        // All cases share one rig, so each case overwrites both values left by the one before.
        rig.change ([&] (AppSettings& s) { s.song.speed = c.speed; s.song.startPos = c.startPos; });
        EXPECT_EQ (ticked (rig.editor->createSpeedMenu()), c.ticked) << c.speed << " " << c.startPos;
    }
}

TEST (EditorMenus, theSpeedMenusItemsSetTheSongsValues)
{
    struct Case
    {
        const char* key;
        float speed;
        int startPos;
        bool controlsChanged;
    };

    // The song starts at speed 1.0 and start quantise 2.
    const Case cases[] = {
        { "2", 2.0f, 2, true }, { "0.5", 0.5f, 2, true }, { "0.75", 0.75f, 2, true }, { "1", 1.0f, 2, true },
        { "StartEvery1", 1.0f, 1, false }, { "StartEvery4", 1.0f, 2, false }, { "StartEvery8", 1.0f, 3, false },
        { "StartEvery16", 1.0f, 4, false }, { "StartFromLoopStart", 1.0f, -1, false }, { "StartOff", 1.0f, 0, false },
    };

    // Each key gets a fresh rig, so no earlier handler call leaks into the next case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        MenuRig rig;
        // startPos starts at 2 so a speed key's untouched start value can be seen. StartEvery4
        // keeps 2, and StartOff, which no menu item offers, still sets 0.
        rig.change ([] (AppSettings& s) { s.song.startPos = 2; });
        // Only speed keys are expected to raise controlsChanged, so flags left over from setup
        // must not count.
        rig.clearFlags();

        // The same handler takes both speed and start-quantise keys.
        rig.editor->handleStartQuantiseMenuItem (keyOnly (c.key));

        EXPECT_EQ (rig.settings().song.speed, c.speed);
        EXPECT_EQ (rig.settings().song.startPos, c.startPos);
        EXPECT_EQ (rig.settings().uiSync.isRaised (UiSync::controlsChanged), c.controlsChanged);
    }

    // After "Speed: 3/4" only that speed is ticked.
    MenuRig rig;
    // Here the item comes from the built menu rather than keyOnly, proving the menu's own item
    // reaches the handler with the right key.
    rig.editor->handleStartQuantiseMenuItem (itemWithKey (rig.editor->createSpeedMenu(), "0.75"));
    EXPECT_EQ (ticked (rig.editor->createSpeedMenu()), (std::set<std::string> { "0.75", "StartEvery4" }));
}

//==============================================================================
TEST (EditorMenus, theUsedCcsMenuListsTheControllersOfTheCurrentPattern)
{
    MenuRig rig;
    // The editor stays on the desktop for the whole test, which the menu code and slider updates
    // below run against.
    OnDesktop desktop (*rig.editor);

    // A pattern without controller values has no menu.
    EXPECT_TRUE (rig.editor->createUsedCcsMenu().items.isEmpty());
    // Besides the empty item list, the JUCE menu has no header either, so there is nothing to
    // open.
    EXPECT_EQ (rig.editor->createUsedCcsMenu().menu.getNumItems(), 0);

    // Controller 74 sits in two rows and 7 in one. The menu lists each controller once, keyed by
    // its number plus one, so 7 gets key 8. The last CC, 7, is ticked.
    rig.change ([] (AppSettings& s)
    {
        auto& pattern = *s.engine.getCurrentPattern();
        raw (*pattern.getRow (3)).ccEvents.add ({ 74, 10 });
        raw (*pattern.getRow (0)).ccEvents.add ({ 7, 100 });
        raw (*pattern.getRow (5)).ccEvents.add ({ 74, 90 });
        pattern.setLastCc (7);
    });

    const auto menu = rig.editor->createUsedCcsMenu();
    EXPECT_EQ (readBack (menu), (std::vector<std::string> { "# Used CCs", "\"7\" {8} ticked", "\"74\" {75}" }));

    rig.clearFlags();
    // Picking key 75 selects controller 74 as the pattern's last CC.
    rig.editor->selectUsedCc (itemWithKey (menu, "75"));

    EXPECT_EQ (rig.readCurrent ([] (const Pattern& p) { return p.getLastCc(); }), 74);
    EXPECT_TRUE (rig.settings().uiSync.isRaised (UiSync::ccColumnChanged));
    // The slider follows only after a refresh, so the raised ccColumnChanged flag is read back
    // into the controls here.
    rig.editor->refreshFromModel();
    EXPECT_EQ (rig.editor->ccSlider.getValue(), 74.0);
    EXPECT_EQ (ticked (rig.editor->createUsedCcsMenu()), (std::set<std::string> { "75" }));
}

//==============================================================================
TEST (EditorMenus, thePatternMenuShowsEveryCommandWithItsShortcut)
{
    // A fresh song holds one pattern and no saved chords, so Delete, both restore items and the
    // chain item start disabled. The items have shortcut texts but no setting keys.
    MenuRig rig;

    EXPECT_EQ (readBack (rig.editor->createPatternMenu()), (std::vector<std::string> {
        "# Pattern",
        "\"Add new\" <Ctrl + Ins>",
        "\"Rename\" <Ctrl + F2>",
        "---",
        "\"Copy\" <Ctrl + F4>",
        "\"Paste\" <Ctrl + F5>",
        "\"Duplicate\" <Ctrl + F6>",
        "\"Duplicate and chain after\" <Ctrl + F7>",
        "---",
        "\"Clear\" <Ctrl + F3>",
        "\"Delete\" <Ctrl + Del> disabled",
        "---",
        "\"Previous pattern\" <Ctrl + Up>",
        "\"Next pattern\" <Ctrl + Down>",
        "---",
        "\"Move pattern up\" <Ctrl + Shift + Alt + Up>",
        "\"Move pattern down\" <Ctrl + Shift + Alt + Down>",
        "---",
        "\"Clear pressed notes\" <Esc>",
        "\"Restore last held notes \" <F11> disabled",
        "\"Restore last pressed notes \" <F12> disabled",
        "---",
        "\"Chain this pattern after previous\" <F10> disabled",
    }));
}

TEST (EditorMenus, thePatternMenuEnablesDeleteChainAndRestoreByTheSong)
{
    struct Case
    {
        const char* name;
        int patterns, current;
        std::set<int> chained;
        std::vector<int> lastHeld, lastPressed;
        std::set<std::string> disabled, ticked;
        const char* restoreHeld;
        const char* restorePressed;
    };

    // Saved chords are shown in note names, with middle C as C3: 60, 64 and 67 give "C3 E3 G3",
    // and -1 gives "-". The chain item is disabled on the first pattern and ticked when the
    // current one is chained.
    const Case cases[] = {
        { "one pattern", 1, 0, {}, {}, {},
          { "Delete", "Restore last held notes ", "Restore last pressed notes ", "Chain this pattern after previous" }, {},
          "Restore last held notes ", "Restore last pressed notes " },
        { "three, the first", 3, 0, {}, {}, {},
          { "Restore last held notes ", "Restore last pressed notes ", "Chain this pattern after previous" }, {},
          "Restore last held notes ", "Restore last pressed notes " },
        { "three, the second chained", 3, 1, { 1 }, { 60, 64, 67 }, {},
          { "Restore last pressed notes " }, { "Chain this pattern after previous" },
          "Restore last held notes [ C3 E3 G3 ]", "Restore last pressed notes " },
        { "three, the third unchained", 3, 2, { 1 }, {}, { 48, -1, 55 },
          { "Restore last held notes " }, {},
          "Restore last held notes ", "Restore last pressed notes [ C2 - G2 ]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuRig rig;
        rig.makePatterns (c.patterns, c.current, c.chained);
        rig.change ([&] (AppSettings& s)
        {
            // Slot 1 feeds the "held" restore item and slot 0 the "pressed" one, as items 13 and
            // 14 show below.
            s.engine.savedHeldNotes[1] = c.lastHeld;
            s.engine.savedHeldNotes[0] = c.lastPressed;
        });

        const auto menu = rig.editor->createPatternMenu();
        // items holds only real items, so index 13 is the held-notes restore and 14 the
        // pressed-notes restore; separators and the header take no index.
        EXPECT_EQ (menu.items[13].text, c.restoreHeld);
        EXPECT_EQ (menu.items[14].text, c.restorePressed);

        // Texts with a chord differ from the plain ones that the sets name.
        auto off = disabled (menu);
        auto on = ticked (menu);

        // Each set goes back to the plain texts the cases name. For example, "Restore last held
        // notes [ C3 E3 G3 ]" becomes "Restore last held notes ". rfind with position 0 is a
        // starts-with test.
        for (auto* set : { &off, &on })
        {
            std::set<std::string> plain;

            for (const auto& text : *set)
                plain.insert (text.rfind ("Restore last held", 0) == 0 ? "Restore last held notes "
                              : text.rfind ("Restore last pressed", 0) == 0 ? "Restore last pressed notes " : text);

            *set = plain;
        }

        EXPECT_EQ (off, c.disabled);
        EXPECT_EQ (on, c.ticked);
    }
}

namespace
{
    /** What the Pattern menu's commands change, as text: the song's patterns, the current one,
        its chain flag, the held notes, the clipboard, the prompt's title and the pattern box. */
    juce::String patternCommandState (MenuRig& rig)
    {
        // A typical result reads "patterns 3 current 1 chained 0 held 2 clipboard 0 prompt - box
        // 1: Middle".
        juce::String state;

        {
            // Song, engine and clipboard are read under the edit lock; the editor's components are
            // read after it is released.
            const AppSettings::SongEdit lock (rig.settings());
            const auto& engine = rig.settings().engine;
            state << "patterns " << rig.settings().song.getNumPatterns() << " current " << engine.getCurrentPatternIndex()
                  << " chained " << (int) rig.currentPattern().isChainedAfterPrevious()
                  << " held " << engine.getHeldNoteNumbers (true).size()
                  << " clipboard " << (int) (rig.settings().patternClipboard != nullptr);
        }

        auto& editor = *rig.editor;
        // "-" stands for no visible prompt. Otherwise the non-empty label texts are joined with
        // "/", so a confirmation shows just its title.
        juce::StringArray promptTexts { "-" };

        if (editor.prompt.isVisible())
        {
            promptTexts.clear();

            for (auto* child : editor.prompt.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty())
                    promptTexts.add (label->getText());
        }

        // The box text carries the shown pattern number, with "^" after the number when the
        // pattern is chained, as "1^: Middle".
        state << " prompt " << promptTexts.joinIntoString ("/") << " box " << editor.patternBox.getText();
        return state;
    }
}

TEST (EditorMenus, thePatternMenusItemsCarryOutTheirKeyCommands)
{
    struct Case
    {
        const char* text;
        const char* state;
    };

    // Three patterns, the second current and named "Middle"; two held notes; a latched chord of
    // three notes and a pressed chord of one saved.
    const Case cases[] = {
        { "Add new",                            "patterns 4 current 3 chained 0 held 2 clipboard 0 prompt - box 3: New Pattern" },
        { "Rename",                             "patterns 3 current 1 chained 0 held 2 clipboard 0 prompt Rename Pattern box 1: Middle" },
        { "Copy",                               "patterns 3 current 1 chained 0 held 2 clipboard 1 prompt - box 1: Middle" },
        { "Duplicate",                          "patterns 4 current 2 chained 0 held 2 clipboard 1 prompt - box 2: Middle" },
        { "Duplicate and chain after",          "patterns 4 current 2 chained 1 held 2 clipboard 1 prompt - box 2^: Middle" },
        { "Clear",                              "patterns 3 current 1 chained 0 held 2 clipboard 0 prompt Really Clear Pattern? box 1: Middle" },
        { "Delete",                             "patterns 3 current 1 chained 0 held 2 clipboard 0 prompt Really Delete Pattern? box 1: Middle" },
        { "Previous pattern",                   "patterns 3 current 0 chained 0 held 2 clipboard 0 prompt - box 0: New Pattern" },
        { "Next pattern",                       "patterns 3 current 2 chained 0 held 2 clipboard 0 prompt - box 2: New Pattern" },
        { "Move pattern up",                    "patterns 3 current 0 chained 0 held 2 clipboard 0 prompt - box 0: Middle" },
        { "Move pattern down",                  "patterns 3 current 2 chained 0 held 2 clipboard 0 prompt - box 2: Middle" },
        { "Clear pressed notes",                "patterns 3 current 1 chained 0 held 0 clipboard 0 prompt - box 1: Middle" },
        { "Restore last held notes [ D3 F3 A3 ]", "patterns 3 current 1 chained 0 held 3 clipboard 0 prompt - box 1: Middle" },
        { "Restore last pressed notes [ C2 ]",  "patterns 3 current 1 chained 0 held 1 clipboard 0 prompt - box 1: Middle" },
        { "Chain this pattern after previous",  "patterns 3 current 1 chained 1 held 2 clipboard 0 prompt - box 1^: Middle" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        MenuRig rig;
        // Three patterns with the second current gives both a previous and a next pattern, so
        // every command can act.
        rig.makePatterns (3, 1);
        rig.change ([] (AppSettings& s)
        {
            s.engine.getCurrentPattern()->rename ("Middle");
            s.engine.addHeldNote (60);
            s.engine.addHeldNote (64);
            s.engine.savedHeldNotes[1] = { 62, 65, 69 };
            s.engine.savedHeldNotes[0] = { 48 };
        });
        // The rig goes on the desktop only after the model is set, and the refresh then brings the
        // box to "1: Middle" for the baseline check.
        OnDesktop desktop (*rig.editor);
        rig.editor->refreshFromModel();
        ASSERT_EQ (patternCommandState (rig), "patterns 3 current 1 chained 0 held 2 clipboard 0 prompt - box 1: Middle");

        const auto menu = rig.editor->createPatternMenu();
        const PopupMenuItem* chosen = nullptr;

        // Items are found by text because the Pattern menu has no keys; the restore items carry
        // their chords, as in "[ D3 F3 A3 ]".
        for (const auto& item : menu.items)
            if (item.text == c.text)
                chosen = &item;

        ASSERT_NE (chosen, nullptr);
        // Add new appends and selects index 3. Duplicate also fills the clipboard and selects the
        // copy after the current one. Clear and Delete only open a confirmation, so nothing else
        // changes.
        rig.editor->playMenuShortcut (*chosen);

        // The editor shows the change at once, without waiting for its timer.
        EXPECT_EQ (patternCommandState (rig), c.state);
        // Any prompt a command opened is closed before the rig is destroyed.
        rig.editor->prompt.close();
    }
}

TEST (EditorMenus, pastePutsTheCopiedPatternInPlaceOfTheCurrentOne)
{
    MenuRig rig;
    // The first of two patterns is current and named, so after Next the paste lands on index 1.
    rig.makePatterns (2, 0);
    rig.change ([] (AppSettings& s) { s.engine.getCurrentPattern()->rename ("Copied"); });
    OnDesktop desktop (*rig.editor);

    const auto menu = rig.editor->createPatternMenu();
    rig.editor->playMenuShortcut (menu.items[2]);   // Copy
    rig.editor->playMenuShortcut (menu.items[9]);   // Next pattern
    rig.editor->playMenuShortcut (menu.items[3]);   // Paste

    // Paste writes the copied pattern, name included, into index 1, and the box at once shows "1:
    // Copied".
    EXPECT_EQ (rig.readCurrent ([] (const Pattern& p) { return p.getName(); }), "Copied");
    EXPECT_EQ (rig.editor->patternBox.getText(), "1: Copied");
}

//==============================================================================
TEST (EditorMenus, theMidiExportMenuFollowsTheSourceTheLengthAndThePlayedNotes)
{
    // With no length in the file, 16 is ticked. Source 1, the recorded performance, is ticked, so
    // the length items are disabled.
    MenuRig rig;

    EXPECT_EQ (readBack (rig.editor->createMidiExportMenu()), (std::vector<std::string> {
        "# MIDI Export",
        "\"Export: Just played note performance (0 steps)\" {RecordedNotes} ticked",
        "\"Export: Pattern with last pressed input note(s) \" {PatternNotes}",
        "\"Export: Last pressed long input note(s) \" {LastInputNotes}",
        "---",
        "\"Adjust note sequence to BPM normal speed (i.e. if played slower)\" {AdjustBPM} ticked",
        "---",
        "\"Length: per played\" {PerSteps}",
        "\"Length: 16 steps\" {16} ticked disabled",
        "\"Length: 32 steps\" {32} disabled",
        "\"Length: 64 steps\" {64} disabled",
    })) << "a settings file without a length gives 16";

    struct Case
    {
        int source, length;
        std::vector<int> recordedSteps;
        std::set<std::string> ticked, disabled;
        const char* played;
        const char* lengthText;
    };

    // The step count in the first item comes from the recorded steps: {0,3,1} shows 3 steps and
    // {1,0} shows "1 step", singular. Length 0 ticks "per played". Sources 2 and 3 disable
    // AdjustBPM and name the length "per pattern steps".
    const Case cases[] = {
        { 1, 0, { 0, 3, 1 }, { "RecordedNotes", "AdjustBPM", "PerSteps" }, { "16", "32", "64" },
          "Export: Just played note performance (3 steps)", "Length: per played" },
        { 1, 0, { 1, 0 }, { "RecordedNotes", "AdjustBPM", "PerSteps" }, { "16", "32", "64" },
          "Export: Just played note performance (1 step)", "Length: per played" },
        { 2, 0, {}, { "PatternNotes", "AdjustBPM", "PerSteps" }, { "AdjustBPM" },
          "Export: Just played note performance (0 steps)", "Length: per pattern steps" },
        { 2, 32, {}, { "PatternNotes", "AdjustBPM", "32" }, { "AdjustBPM" },
          "Export: Just played note performance (0 steps)", "Length: per pattern steps" },
        { 3, 64, {}, { "LastInputNotes", "AdjustBPM", "64" }, { "AdjustBPM" },
          "Export: Just played note performance (0 steps)", "Length: per pattern steps" },
        { 3, 16, {}, { "LastInputNotes", "AdjustBPM", "16" }, { "AdjustBPM" },
          "Export: Just played note performance (0 steps)", "Length: per pattern steps" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " " + juce::String (c.length));
        // Source and length are plain settings, so they are set outside the song lock, while the
        // recorded messages are replaced under it.
        rig.settings().midiExportSource = c.source;
        rig.settings().midiExportSteps = c.length;
        rig.change ([&] (AppSettings& s)
        {
            s.engine.recordedMessages.clear();
            // The saved pressed chord, 62 and 65, is why items 1 and 2 show "[ D3 F3 ]" in every
            // case.
            s.engine.savedHeldNotes[0] = { 62, 65 };

            for (const auto step : c.recordedSteps)
            {
                PlayedMessage played;
                played.step = step;
                s.engine.recordedMessages.add (played);
            }
        });

        const auto menu = rig.editor->createMidiExportMenu();
        EXPECT_EQ (ticked (menu), c.ticked);
        EXPECT_EQ (disabled (menu), c.disabled);
        EXPECT_EQ (menu.items[0].text, c.played);
        EXPECT_EQ (menu.items[1].text, "Export: Pattern with last pressed input note(s) [ D3 F3 ]");
        EXPECT_EQ (menu.items[2].text, "Export: Last pressed long input note(s) [ D3 F3 ]");
        EXPECT_EQ (menu.items[4].text, c.lengthText);
    }
}

TEST (EditorMenus, theMidiExportMenusItemsSetTheExportAndSaveTheLength)
{
    struct Case
    {
        const char* key;
        int source, length;
    };

    // The export starts at source 2, length 32.
    const Case cases[] = {
        { "RecordedNotes", 1, 0 }, { "PatternNotes", 2, 32 }, { "LastInputNotes", 3, 32 }, { "PerSteps", 2, 0 },
        { "16", 2, 16 }, { "32", 2, 32 }, { "64", 2, 64 }, { "AdjustBPM", 2, 32 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // The file is prepared with length 32 before the processor is made, so the live settings
        // start at 32.
        MenuRig rig ([] (AppSettings& file) { file.midiExportSteps = 32; });
        // Only the live settings get source 2; the file is not saved here.
        rig.settings().midiExportSource = 2;
        const auto menu = rig.editor->createMidiExportMenu();

        // RecordedNotes and PerSteps set the length to 0, a length key sets that length, and the
        // other keys keep 32.
        rig.editor->handleMidiExportMenuItem (itemWithKey (menu, c.key));

        EXPECT_EQ (rig.settings().midiExportSource, c.source);
        EXPECT_EQ (rig.settings().midiExportSteps, c.length);
        EXPECT_TRUE (rig.settings().exportAdjustToBpm);
        // A second AppSettings reading the disk sees the new length, so the handler saved the
        // file.
        EXPECT_EQ (rig.readFile()->midiExportSteps, c.length);
    }
}

//==============================================================================
TEST (EditorMenus, theSettingsMenuShowsGlobalAndInstanceSettingsInTwoColumns)
{
    MenuRig rig;
    // The size set here appears in the "Set this window size as default" item's text.
    rig.editor->setSize (1200, 800);

    // Global settings come first and end with "About", whose break starts the instance column.
    // Some keys are numbers, such as 5, 18, 19 and 95. Grid wrap between chained patterns is
    // disabled while grid wrapping is off.
    EXPECT_EQ (readBack (rig.editor->createSettingsMenu()), (std::vector<std::string> {
        "# Settings (global)",
        "\"Send all notes off\" {AllNotesOff}",
        "\"Send CCs while editing\" {19} ticked",
        "\"Use numpad\" {UseNumpad} ticked",
        "\"Focus grid when mouse over\" {FocusGridOnMouseOver} ticked",
        "\"Set this window size as default (1200 x 800)\" {SaveWinSize}",
        "\"Set custom window size\" {SetWinSize}",
        "\"Open GL\" {OpenGL}",
        "---",
        "\"Grid numbering starts from 0\" {GridNumbersFromZero} ticked",
        "\"Grid numbering starts from 1\" {GridNumbersFromOne}",
        "---",
        "\"Grid wrapping\" {5}",
        "\"Grid wrap between chained patterns\" {18} disabled",
        "---",
        "\"Middle C is C3\" {C3} ticked",
        "\"Middle C is C4\" {C4}",
        "---",
        "\"Sustain pedal: Thru\" {SustainPedalThru} ticked",
        "\"Sustain pedal: Run arp\" {SustainPedalRunArp}",
        "\"Sustain pedal: Toggle hold mode\" {SustainPedalHoldMode}",
        "---",
        "\"Default velocity: 96\" {Vel96}",
        "\"Default velocity: 100\" {Vel100} ticked",
        "\"Default velocity: 127\" {Vel127}",
        "---",
        "\"Theme: Dark\" {Dark} ticked",
        "\"Theme: Light\" {Light}",
        "---",
        "\"Check for updates on startup\" {95}",
        "\"About\" {About} | break",
        "# Settings (instance)",
        "\"Patterns share same note priority/not found/gate reduce/shuffle\" {GlobalPatternSettings} ticked",
        "---",
        "\"Offline delay: None (opening chords difficult)\" {DelayOff}",
        "\"Offline delay: 1/4 step (default)\" {Delay1/4} ticked",
        "\"Offline delay: 1/2 step\" {Delay1/2}",
        "\"Offline delay: 1 step\" {Delay1}",
    }));
}

TEST (EditorMenus, theSettingsMenuTicksWhatTheSettingsAndTheSongHold)
{
    // The items ticked on a fresh rig with the default file.
    const std::set<std::string> fresh { "19", "UseNumpad", "FocusGridOnMouseOver", "GridNumbersFromZero", "C3",
                                        "SustainPedalThru", "Vel100", "Dark", "GlobalPatternSettings", "Delay1/4" };

    /** The fresh set with some keys taken out and others put in. */
    const auto freshWith = [&fresh] (std::set<std::string> out, std::set<std::string> in)
    {
        // A copy, so each case builds its set from the unchanged fresh one.
        auto keys = fresh;

        for (const auto& key : out)
            keys.erase (key);

        keys.insert (in.begin(), in.end());
        return keys;
    };

    struct Case
    {
        const char* name;
        std::function<void (AppSettings&)> set;
        std::set<std::string> ticked, disabled;
    };

    // Some values tick nothing in their group: middle C 5 ticks neither C3 nor C4, and 200 delay
    // steps match no item. Offline delay 25 is the quarter step, 50 the half and 100 the whole
    // step. SaveWinSize is ticked only when the saved size equals the editor's 1000 x 600.
    const Case cases[] = {
        { "fresh", [] (AppSettings&) {}, fresh, { "18" } },
        { "wrapping on", [] (AppSettings& s) { s.gridWrapping = true; }, freshWith ({}, { "5" }), {} },
        { "wrapping chained", [] (AppSettings& s) { s.gridWrapping = true; s.gridWrappingChained = true; },
          freshWith ({}, { "5", "18" }), {} },
        { "chained without wrapping", [] (AppSettings& s) { s.gridWrappingChained = true; },
          freshWith ({}, { "18" }), { "18" } },
        { "numbers from 1", [] (AppSettings& s) { s.gridNumbersFromZero = false; },
          freshWith ({ "GridNumbersFromZero" }, { "GridNumbersFromOne" }), { "18" } },
        { "middle C 4", [] (AppSettings& s) { s.middleC = 4; }, freshWith ({ "C3" }, { "C4" }), { "18" } },
        { "middle C 5", [] (AppSettings& s) { s.middleC = 5; }, freshWith ({ "C3" }, {}), { "18" } },
        { "pedal runs", [] (AppSettings& s) { s.sustainPedal = 1; },
          freshWith ({ "SustainPedalThru" }, { "SustainPedalRunArp" }), { "18" } },
        { "pedal holds", [] (AppSettings& s) { s.sustainPedal = 2; },
          freshWith ({ "SustainPedalThru" }, { "SustainPedalHoldMode" }), { "18" } },
        { "velocity 96", [] (AppSettings& s) { s.defaultVelocity = 96; }, freshWith ({ "Vel100" }, { "Vel96" }), { "18" } },
        { "velocity 127", [] (AppSettings& s) { s.defaultVelocity = 127; }, freshWith ({ "Vel100" }, { "Vel127" }), { "18" } },
        { "light", [] (AppSettings& s) { s.themeName = "Light"; }, freshWith ({ "Dark" }, { "Light" }), { "18" } },
        { "switches off, the others on",
          [] (AppSettings& s)
          {
              s.sendCCsWhileEditing = false;
              s.useNumpad = false;
              s.focusGridOnMouseOver = false;
              s.openGL = true;
              s.checkForUpdates = true;
          },
          freshWith ({ "19", "UseNumpad", "FocusGridOnMouseOver" }, { "OpenGL", "95" }), { "18" } },
        { "this size is the default", [] (AppSettings& s) { s.setWindowSize (1000, 600); },
          freshWith ({}, { "SaveWinSize" }), { "18" } },
        { "another size is", [] (AppSettings& s) { s.setWindowSize (1000, 601); }, fresh, { "18" } },
        { "not shared", [] (AppSettings& s) { s.song.globalPatternSettings = false; },
          freshWith ({ "GlobalPatternSettings" }, {}), { "18" } },
        { "no delay", [] (AppSettings& s) { s.song.offlineDelaySteps = 0; }, freshWith ({ "Delay1/4" }, { "DelayOff" }), { "18" } },
        { "half a step", [] (AppSettings& s) { s.song.offlineDelaySteps = 50; }, freshWith ({ "Delay1/4" }, { "Delay1/2" }), { "18" } },
        { "a step", [] (AppSettings& s) { s.song.offlineDelaySteps = 100; }, freshWith ({ "Delay1/4" }, { "Delay1" }), { "18" } },
        { "two steps", [] (AppSettings& s) { s.song.offlineDelaySteps = 200; }, freshWith ({ "Delay1/4" }, {}), { "18" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuRig rig;
        // Must match the 1000 x 600 the "this size is the default" case saves.
        rig.editor->setSize (1000, 600);
        // Settings and song values alike are written under the song edit lock.
        rig.change (c.set);

        const auto menu = rig.editor->createSettingsMenu();
        EXPECT_EQ (ticked (menu), c.ticked);
        EXPECT_EQ (disabled (menu), c.disabled);
    }
}

//==============================================================================
namespace
{
    struct SettingsCase
    {
        const char* key;
        /** The value the item changes, as text, read from a model root. */
        std::function<juce::String (AppSettings&)> read;
        const char* before;
        const char* after;
        /** Whether the settings file holds it, rather than the song. */
        bool inFile;
    };

    juce::String text (bool on)    { return on ? "1" : "0"; }

    // Lets gtest print a case by its key instead of its bytes.
    void PrintTo (const SettingsCase& c, std::ostream* os)    { *os << c.key; }

    class SettingsMenuItem : public testing::TestWithParam<SettingsCase> {};
}

// For each key the value goes from before to after, the settings button is released, both grid and
// control flags are raised, and a settings file exists.
TEST_P (SettingsMenuItem, changesItsValueSavesTheFileAndRaisesTheFlags)
{
    const auto& c = GetParam();
    MenuRig rig;
    rig.editor->setSize (1000, 600);
    OnDesktop desktop (*rig.editor);
    ASSERT_EQ (c.read (rig.settings()), c.before);

    const auto menu = rig.editor->createSettingsMenu();
    // Keys no menu offers, such as DBGINFO, Delay2 and "80", fall back to a key-only item.
    auto item = keyOnly (c.key);

    for (const auto& offered : menu.items)
        if (offered.settingKey == c.key)
            item = offered;

    rig.clearFlags();
    // The button is set on as though its menu were open, so the handler's release of it can be
    // seen.
    rig.editor->settingsButton->setToggleState (true, juce::dontSendNotification);
    rig.editor->handleSettingsMenuItem (item);

    EXPECT_EQ (c.read (rig.settings()), c.after);
    EXPECT_FALSE (rig.editor->settingsButton->getToggleState());
    EXPECT_TRUE (rig.settings().uiSync.isRaised (UiSync::gridChanged));
    EXPECT_TRUE (rig.settings().uiSync.isRaised (UiSync::controlsChanged));
    EXPECT_TRUE (rig.home.getSettingsFile().existsAsFile());

    if (c.inFile)
    {
        // Only file-held values are checked on disk; song values such as the offline delay are not
        // read back from the file.
        EXPECT_EQ (c.read (*rig.readFile()), c.after);
    }
}

// Choosing the already-chosen value, as C3 or Vel100, keeps it. "005" acts as key 5. Delay2 and
// Delay4 give 200 and 400 steps. Without Ctrl, AllNotesOff requests the notes off but not the
// note-offs for all 128 notes, hence "10". Key 80 leaves a fresh pattern still named "New
// Pattern".
INSTANTIATE_TEST_SUITE_P (EditorMenus, SettingsMenuItem, testing::Values (
    SettingsCase { "GridNumbersFromOne", [] (AppSettings& s) { return text (s.gridNumbersFromZero); }, "1", "0", true },
    SettingsCase { "GridNumbersFromZero", [] (AppSettings& s) { return text (s.gridNumbersFromZero); }, "1", "1", true },
    SettingsCase { "C4", [] (AppSettings& s) { return juce::String (s.middleC); }, "3", "4", true },
    SettingsCase { "C3", [] (AppSettings& s) { return juce::String (s.middleC); }, "3", "3", true },
    SettingsCase { "SustainPedalRunArp", [] (AppSettings& s) { return juce::String (s.sustainPedal.load()); }, "0", "1", true },
    SettingsCase { "SustainPedalHoldMode", [] (AppSettings& s) { return juce::String (s.sustainPedal.load()); }, "0", "2", true },
    SettingsCase { "SustainPedalThru", [] (AppSettings& s) { return juce::String (s.sustainPedal.load()); }, "0", "0", true },
    SettingsCase { "5", [] (AppSettings& s) { return text (s.gridWrapping); }, "0", "1", true },
    SettingsCase { "18", [] (AppSettings& s) { return text (s.gridWrappingChained); }, "0", "1", true },
    SettingsCase { "19", [] (AppSettings& s) { return text (s.sendCCsWhileEditing); }, "1", "0", true },
    SettingsCase { "95", [] (AppSettings& s) { return text (s.checkForUpdates); }, "0", "1", true },
    SettingsCase { "UseNumpad", [] (AppSettings& s) { return text (s.useNumpad); }, "1", "0", true },
    SettingsCase { "FocusGridOnMouseOver", [] (AppSettings& s) { return text (s.focusGridOnMouseOver); }, "1", "0", true },
    SettingsCase { "OpenGL", [] (AppSettings& s) { return text (s.openGL); }, "0", "1", true },
    SettingsCase { "Vel96", [] (AppSettings& s) { return juce::String (s.defaultVelocity); }, "100", "96", true },
    SettingsCase { "Vel127", [] (AppSettings& s) { return juce::String (s.defaultVelocity); }, "100", "127", true },
    SettingsCase { "Vel100", [] (AppSettings& s) { return juce::String (s.defaultVelocity); }, "100", "100", true },
    SettingsCase { "Light", [] (AppSettings& s) { return s.themeName; }, "Dark", "Light", true },
    SettingsCase { "Dark", [] (AppSettings& s) { return s.themeName; }, "Dark", "Dark", true },
    SettingsCase { "SaveWinSize", [] (AppSettings& s) { return juce::String (s.windowWidth) + " x " + juce::String (s.windowHeight); },
                   "-1 x -1", "1000 x 600", true },
    // A key that is a number is matched by its value.
    SettingsCase { "005", [] (AppSettings& s) { return text (s.gridWrapping); }, "0", "1", true },
    // Offered by no item.
    SettingsCase { "DBGINFO", [] (AppSettings& s) { return text (s.debugShowInfo); }, "0", "1", true },
    SettingsCase { "GlobalPatternSettings", [] (AppSettings& s) { return text (s.song.globalPatternSettings); }, "1", "0", false },
    SettingsCase { "DelayOff", [] (AppSettings& s) { return juce::String (s.song.offlineDelaySteps); }, "25", "0", false },
    SettingsCase { "Delay1/2", [] (AppSettings& s) { return juce::String (s.song.offlineDelaySteps); }, "25", "50", false },
    SettingsCase { "Delay1", [] (AppSettings& s) { return juce::String (s.song.offlineDelaySteps); }, "25", "100", false },
    SettingsCase { "Delay2", [] (AppSettings& s) { return juce::String (s.song.offlineDelaySteps); }, "25", "200", false },
    SettingsCase { "Delay4", [] (AppSettings& s) { return juce::String (s.song.offlineDelaySteps); }, "25", "400", false },
    SettingsCase { "AllNotesOff", [] (AppSettings& s) { return text (s.allNotesOffRequested) + text (s.noteOffForAll128); },
                   "00", "10", false },
    SettingsCase { "80", [] (AppSettings& s) { const AppSettings::SongLock lock (s); return currentPatternOf (s).getName(); },
                   "New Pattern", "New Pattern", false }),
    [] (const testing::TestParamInfo<SettingsCase>& param) { return testName (param.param.key, param.index); });

TEST (EditorMenus, sendAllNotesOffWithCtrlAlsoSendsTheNoteOffsOfEveryNote)
{
    MenuRig rig;
    // The handler reads the current modifiers, so Ctrl is forced on for the call and cleared at
    // once so later tests see no modifier.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    rig.editor->handleSettingsMenuItem (itemWithKey (rig.editor->createSettingsMenu(), "AllNotesOff"));
    juce::ModifierKeys::currentModifiers = {};

    EXPECT_TRUE (rig.settings().allNotesOffRequested.load());
    EXPECT_TRUE (rig.settings().noteOffForAll128.load());

    // The live engine takes both with its next block: controller 123 and 128 note-offs.
    EventList events;
    // The pending requests are turned into events under the song edit lock, as the audio thread
    // would turn them on its next block.
    rig.change ([&] (AppSettings& s) { s.engine.processPendingMessages (events); });
    // 129 is one controller 123 message followed by one note-off for each of the 128 notes.
    ASSERT_EQ (events.size(), 129u);
    EXPECT_TRUE (events[0].message.isControllerOfType (123));
    EXPECT_TRUE (events[128].message.isNoteOff());
    // The all-notes flag is consumed by the processing, so a second block would not send the
    // note-offs again.
    EXPECT_FALSE (rig.settings().noteOffForAll128.load());
}

TEST (EditorMenus, settingsItemsThatChangeMoreThanTheirValue)
{
    MenuRig rig;
    rig.makePatterns (2, 1);
    OnDesktop desktop (*rig.editor);
    auto& editor = *rig.editor;
    editor.refreshFromModel();
    // getItemText takes a zero-based index, so item 1 is the second pattern, shown as number 1
    // while numbering starts from zero.
    ASSERT_EQ (editor.patternBox.getItemText (1), "1: New Pattern");

    // The pattern box shows the numbers the grid shows.
    editor.handleSettingsMenuItem (keyOnly ("GridNumbersFromOne"));
    // The box's texts are rebuilt by the handler itself, with no refresh from the model.
    EXPECT_EQ (editor.patternBox.getItemText (1), "2: New Pattern");
    EXPECT_EQ (editor.patternBox.getText(), "2: New Pattern");

    // Open GL takes effect only in a new editor, which the notice says.
    editor.handleSettingsMenuItem (keyOnly ("OpenGL"));
    EXPECT_TRUE (editor.prompt.isVisible());
    // The context stays detached in this editor; only the prompt appears.
    EXPECT_FALSE (editor.openGLContext.isAttached());
    editor.prompt.close();

    // Sharing turned off gives every pattern the shared values.
    rig.change ([] (AppSettings& s)
    {
        s.engine.getCurrentPattern()->setShuffle (40);
        raw (*s.song.getPattern (0)).shuffle = 0;
    });
    editor.handleSettingsMenuItem (keyOnly ("GlobalPatternSettings"));
    EXPECT_FALSE (rig.settings().song.globalPatternSettings);
    EXPECT_EQ (rig.readCurrent ([&rig] (const Pattern&) { return ownSettingsOf (*rig.settings().song.getPattern (0)).shuffle; }), 40);

    // "80" resets the current pattern at once.
    rig.change ([] (AppSettings& s) { s.engine.getCurrentPattern()->rename ("Kept"); });
    // Key 80 restores the current pattern's defaults, so the name returns to "New Pattern" and its
    // own shuffle to 0.
    editor.handleSettingsMenuItem (keyOnly ("80"));
    EXPECT_EQ (rig.readCurrent ([] (const Pattern& p) { return p.getName(); }), "New Pattern");
    EXPECT_EQ (rig.readCurrent ([] (const Pattern& p) { return ownSettingsOf (p).shuffle; }), 0);

    // The theme changes in this editor at once.
    editor.handleSettingsMenuItem (keyOnly ("Light"));
    EXPECT_EQ (rig.settings().lookAndFeel.themeName, "Light");
    // A small snapshot corner is sampled so the check reads the painted theme background rather
    // than any control.
    const auto image = editor.createComponentSnapshot ({ 0, 0, 4, 4 });
    EXPECT_TRUE (colourNear (image.getPixelAt (2, 2), juce::Colour (0xFFD0D0D0), 8));
}

TEST (EditorMenus, twoInstancesLoseNoSavedSetting)
{
    MenuRig rig;
    // A second processor and editor in the same temporary home share the one settings file with
    // the rig.
    auto other = std::make_unique<ZelkAudioProcessor>();
    std::unique_ptr<Editor> otherEditor (static_cast<Editor*> (other->createEditor()));

    // Each editor changes one setting while the other still holds the file as it was: neither
    // save may write back the other's old value.
    rig.editor->handleSettingsMenuItem (keyOnly ("C4"));
    otherEditor->handleSettingsMenuItem (keyOnly ("UseNumpad"));
    rig.editor->handleSettingsMenuItem (keyOnly ("Vel127"));
    otherEditor->handleMidiExportMenuItem (keyOnly ("64"));
    rig.editor->handleMidiExportMenuItem (keyOnly ("PatternNotes"));

    // All four values, written by two different instances, must be in the file together.
    const auto file = rig.readFile();
    EXPECT_EQ (file->middleC, 4);
    EXPECT_FALSE (file->useNumpad);
    EXPECT_EQ (file->defaultVelocity, 127);
    EXPECT_EQ (file->midiExportSteps, 64);

    // The second editor goes before its processor does.
    otherEditor.reset();
}

//==============================================================================
namespace
{
    /** The current pattern's values and the host parameters, as text. */
    struct PatternAndParameters
    {
        juce::String pattern, parameters;
    };

    // The pattern side is read under the song edit lock; the parameter side reads the processor's
    // parameters without it.
    PatternAndParameters readValues (MenuRig& rig)
    {
        PatternAndParameters values;
        const auto& p = *rig.processor;

        {
            const AppSettings::SongEdit lock (rig.settings());
            const auto& pattern = rig.currentPattern();
            const auto& song = rig.settings().song;
            values.pattern << "hold " << (int) song.holdMode.load() << " left " << (int) pattern.getMoveLeftWhenNoteReleased()
                           << " priority " << pattern.getNotePriority() << " notFound " << pattern.getNoteNotFound()
                           << " steps " << pattern.getSteps() << " gate " << pattern.getGateAdjust()
                           << " shuffle " << pattern.getShuffle() << " cc " << pattern.getLastCc()
                           << " shared " << song.globalShuffle << "/" << song.globalGateAdjust << "/" << song.globalNotePriority;
        }

        // Choice parameters are shown by index, which differs from the pattern's value: priority 1
        // shows index 0, and not-found 1, 4 and 3 show 0, 2 and 3.
        values.parameters << "hold " << (int) p.holdMode->get() << " left " << (int) p.moveNotesLeft->get()
                          << " priority " << p.notePriority->getIndex() << " notFound " << p.notFound->getIndex()
                          << " steps " << p.steps->get() << " gate " << p.gateAdjust->get() << " shuffle " << p.shuffle->get();
        return values;
    }

    struct ControlCase
    {
        const char* name;
        std::function<void (Editor&, Mouse&)> use;
        const char* pattern;
        const char* parameters;
    };

    void PrintTo (const ControlCase& c, std::ostream* os)    { *os << c.name; }

    class EditorControl : public testing::TestWithParam<ControlCase> {};

    void setSlider (juce::Slider& slider, double value)
    {
        // A synchronous notification runs the slider's listener before setValue returns, so the
        // values can be read straight after.
        slider.setValue (value, juce::sendNotificationSync);
    }

    /** A click in the middle of a list's row. */
    void clickRow (Mouse& mouse, ListBoxExtended& list, int row)
    {
        // The row's position relative to the list itself, so the click is local to the list
        // component.
        mouse.click (list, list.getRowPosition (row, true).getCentre());
    }

    void clickCentre (Mouse& mouse, juce::Component& component)
    {
        mouse.click (component, component.getLocalBounds().getCentre());
    }
}

TEST_P (EditorControl, writesThePatternAndTheHostParametersFollow)
{
    const auto& c = GetParam();
    MenuRig rig;
    // This size gives the controls a layout, so mouse clicks land on them.
    rig.editor->setSize (730, 530);
    OnDesktop desktop (*rig.editor);
    Mouse mouse (desktop);
    rig.editor->refreshFromModel();

    const auto before = readValues (rig);
    // Pattern priority 1 and not-found 1 show as parameter indices 0 and 0. The shared values read
    // shuffle/gate/priority as 0/0/1.
    ASSERT_EQ (before.pattern, "hold 0 left 1 priority 1 notFound 1 steps 16 gate 0 shuffle 0 cc 0 shared 0/0/1");
    ASSERT_EQ (before.parameters, "hold 0 left 1 priority 0 notFound 0 steps 16 gate 0 shuffle 0");

    c.use (*rig.editor, mouse);

    const auto after = readValues (rig);
    EXPECT_EQ (after.pattern, c.pattern);
    EXPECT_EQ (after.parameters, c.parameters);
}

// Each case changes one control; the pattern and the host parameters must move together, and
// shared values such as shuffle or priority follow too.
INSTANTIATE_TEST_SUITE_P (EditorControls, EditorControl, testing::Values (
    ControlCase { "steps", [] (Editor& e, Mouse&) { setSlider (e.stepsSlider, 7); },
                  "hold 0 left 1 priority 1 notFound 1 steps 7 gate 0 shuffle 0 cc 0 shared 0/0/1",
                  "hold 0 left 1 priority 0 notFound 0 steps 7 gate 0 shuffle 0" },
    ControlCase { "steps by its button", [] (Editor& e, Mouse& m)
                  {
                      // The decrement button of the inc/dec pair beside the text box.
                      for (auto* child : e.stepsSlider.getChildren())
                          if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "-")
                              clickCentre (m, *button);
                  },
                  "hold 0 left 1 priority 1 notFound 1 steps 15 gate 0 shuffle 0 cc 0 shared 0/0/1",
                  "hold 0 left 1 priority 0 notFound 0 steps 15 gate 0 shuffle 0" },
    ControlCase { "cc", [] (Editor& e, Mouse&) { setSlider (e.ccSlider, 74); },
                  "hold 0 left 1 priority 1 notFound 1 steps 16 gate 0 shuffle 0 cc 74 shared 0/0/1",
                  "hold 0 left 1 priority 0 notFound 0 steps 16 gate 0 shuffle 0" },
    ControlCase { "shuffle, shared", [] (Editor& e, Mouse&) { setSlider (e.shuffleSlider, 30); },
                  "hold 0 left 1 priority 1 notFound 1 steps 16 gate 0 shuffle 30 cc 0 shared 30/0/1",
                  "hold 0 left 1 priority 0 notFound 0 steps 16 gate 0 shuffle 30" },
    ControlCase { "shuffle dragged by the mouse", [] (Editor& e, Mouse& m)
                  {
                      // A click on the bar edits its text; a drag moves it.
                      auto& slider = e.shuffleSlider;
                      // The press starts a quarter of the way across and the release lands at the
                      // middle, which gives shuffle 50.
                      const auto y = slider.getHeight() / 2;
                      m.press (slider, { slider.getWidth() / 4, y });
                      m.dragTo (slider, { slider.getWidth() / 2, y });
                      m.release (slider, { slider.getWidth() / 2, y });
                  },
                  "hold 0 left 1 priority 1 notFound 1 steps 16 gate 0 shuffle 50 cc 0 shared 50/0/1",
                  "hold 0 left 1 priority 0 notFound 0 steps 16 gate 0 shuffle 50" },
    ControlCase { "gate reduce, shared", [] (Editor& e, Mouse&) { setSlider (e.gateReduceSlider, 20); },
                  "hold 0 left 1 priority 1 notFound 1 steps 16 gate 20 shuffle 0 cc 0 shared 0/20/1",
                  "hold 0 left 1 priority 0 notFound 0 steps 16 gate 20 shuffle 0" },
    ControlCase { "high to low", [] (Editor& e, Mouse& m) { clickRow (m, e.notePriorityList, 1); },
                  "hold 0 left 1 priority 2 notFound 1 steps 16 gate 0 shuffle 0 cc 0 shared 0/0/2",
                  "hold 0 left 1 priority 1 notFound 0 steps 16 gate 0 shuffle 0" },
    ControlCase { "order pressed turns move-left on", [] (Editor& e, Mouse& m)
                  {
                      // The toggle first turns move-left off, as the "move notes left" case shows.
                      // Choosing row 2, priority 3, then turns it back on, so left reads 1 at the
                      // end.
                      clickCentre (m, e.moveNotesLeftToggle);
                      clickRow (m, e.notePriorityList, 2);
                  },
                  "hold 0 left 1 priority 3 notFound 1 steps 16 gate 0 shuffle 0 cc 0 shared 0/0/3",
                  "hold 0 left 1 priority 2 notFound 0 steps 16 gate 0 shuffle 0" },
    ControlCase { "cycle pressed", [] (Editor& e, Mouse& m) { clickRow (m, e.notFoundList, 2); },
                  "hold 0 left 1 priority 1 notFound 4 steps 16 gate 0 shuffle 0 cc 0 shared 0/0/1",
                  "hold 0 left 1 priority 0 notFound 2 steps 16 gate 0 shuffle 0" },
    ControlCase { "don't play", [] (Editor& e, Mouse& m) { clickRow (m, e.notFoundList, 3); },
                  "hold 0 left 1 priority 1 notFound 3 steps 16 gate 0 shuffle 0 cc 0 shared 0/0/1",
                  "hold 0 left 1 priority 0 notFound 3 steps 16 gate 0 shuffle 0" },
    ControlCase { "hold mode", [] (Editor& e, Mouse& m) { clickCentre (m, e.holdModeToggle); },
                  "hold 1 left 1 priority 1 notFound 1 steps 16 gate 0 shuffle 0 cc 0 shared 0/0/1",
                  "hold 1 left 1 priority 0 notFound 0 steps 16 gate 0 shuffle 0" },
    ControlCase { "move notes left", [] (Editor& e, Mouse& m) { clickCentre (m, e.moveNotesLeftToggle); },
                  "hold 0 left 0 priority 1 notFound 1 steps 16 gate 0 shuffle 0 cc 0 shared 0/0/1",
                  "hold 0 left 0 priority 0 notFound 0 steps 16 gate 0 shuffle 0" },
    ControlCase { "a list without a selected item", [] (Editor& e, Mouse&)
                  {
                      // A selection of -1 means no row is selected; both lists then leave the
                      // pattern and the parameters as they were.
                      e.notePrioritySource->selectedRowsChanged (-1);
                      e.notFoundSource->selectedRowsChanged (-1);
                  },
                  "hold 0 left 1 priority 1 notFound 1 steps 16 gate 0 shuffle 0 cc 0 shared 0/0/1",
                  "hold 0 left 1 priority 0 notFound 0 steps 16 gate 0 shuffle 0" }),
    [] (const testing::TestParamInfo<ControlCase>& param) { return testName (param.param.name, param.index); });

TEST (EditorControls, aNewNotePriorityReordersTheHeldNotes)
{
    MenuRig rig;
    OnDesktop desktop (*rig.editor);
    Mouse mouse (desktop);
    rig.change ([] (AppSettings& s)
    {
        // Notes are held in the order 64, 60, 67.
        for (const auto note : { 64, 60, 67 })
            s.engine.addHeldNote (note);
    });

    // Row 1 is priority 2, after which the held notes read 67, 64, 60, from high to low.
    clickRow (mouse, rig.editor->notePriorityList, 1);

    const AppSettings::SongEdit lock (rig.settings());
    EXPECT_EQ (rig.settings().engine.getHeldNoteNumbers (true), juce::Array<int> ({ 67, 64, 60 }));
}

TEST (EditorControls, patternButtonsAndTheBoxSelectChainAndReplacePatterns)
{
    MenuRig rig;
    // The second pattern gets 5 steps so the steps parameter can show which pattern is selected.
    rig.makePatterns (3, 0);
    rig.change ([] (AppSettings& s) { raw (*s.song.getPattern (1)).steps = 5; });
    auto& editor = *rig.editor;
    const auto currentIndex = [&rig]
    {
        const AppSettings::SongEdit lock (rig.settings());
        return rig.settings().engine.getCurrentPatternIndex();
    };

    // The first pattern has no previous one; the steps parameter follows the selection.
    editor.buttonClicked (editor.previousPatternButton.get());
    EXPECT_EQ (currentIndex(), 0);
    editor.buttonClicked (editor.nextPatternButton.get());
    EXPECT_EQ (currentIndex(), 1);
    EXPECT_EQ (rig.processor->steps->get(), 5);

    // The first pattern never chains; the second does, and the box shows it.
    editor.buttonClicked (editor.chainButton.get());
    const auto chained = [] (const Pattern& p) { return p.isChainedAfterPrevious(); };
    EXPECT_TRUE (rig.readCurrent (chained));
    EXPECT_EQ (editor.patternBox.getItemText (1), "1^: New Pattern");
    editor.buttonClicked (editor.chainButton.get());
    EXPECT_FALSE (rig.readCurrent (chained));
    editor.buttonClicked (editor.previousPatternButton.get());
    editor.buttonClicked (editor.chainButton.get());
    EXPECT_FALSE (rig.readCurrent (chained));

    // Picked in the box.
    editor.patternBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (currentIndex(), 2);
    EXPECT_EQ (rig.processor->steps->get(), 16);

    // Replacing every pattern asks first.
    const auto answerOk = [&editor]
    {
        // The OK button is found by name and clicked through the prompt's own handler, as a user's
        // click would be.
        for (auto* child : editor.prompt.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == "OK")
                editor.prompt.buttonClicked (button);
    };

    const auto patterns = [&rig] { const AppSettings::SongLock lock (rig.settings()); return rig.settings().song.getNumPatterns(); };
    // ID -1 only opens the prompt; the song keeps 3 patterns until OK.
    editor.patternBox.setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_EQ (patterns(), 3);
    answerOk();
    EXPECT_EQ (patterns(), 18);
    // The box lists 18 patterns plus two more entries, 20 items in all; with one pattern it holds
    // 3.
    EXPECT_EQ (editor.patternBox.getNumItems(), 20);
    EXPECT_EQ (editor.patternBox.getSelectedId(), 1);

    editor.patternBox.setSelectedId (-2, juce::sendNotificationSync);
    answerOk();
    EXPECT_EQ (patterns(), 1);
    EXPECT_EQ (editor.patternBox.getNumItems(), 3);
    EXPECT_TRUE (rig.settings().uiSync.isRaised (UiSync::gridChanged));
}

TEST (EditorControls, theHoldButtonLatchesReleasesAndRestoresTheHeldNotes)
{
    struct Case
    {
        const char* name;
        std::vector<int> held, latched, lastLatched;
        juce::Array<int> notesAfter;
        bool latchedAfter;
    };

    // With unlatched notes held, all become latched. When every held note is latched, the button
    // drops them. With nothing held, the last latched chord comes back if one was saved.
    const Case cases[] = {
        { "held notes are latched", { 60, 64 }, {}, {}, { 60, 64 }, true },
        { "one unlatched note latches them all", { 60, 64 }, { 60 }, {}, { 60, 64 }, true },
        { "latched notes whose keys are up go", { 60, 64 }, { 60, 64 }, {}, {}, false },
        { "without notes the last latched chord comes back", {}, {}, { 62, 65, 69 }, { 62, 65, 69 }, true },
        { "without notes and without a chord nothing", {}, {}, {}, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuRig rig;
        rig.change ([&] (AppSettings& s)
        {
            auto& engine = s.engine;

            for (const auto note : c.held)
                engine.addHeldNote (note);

            // Latches each held note whose number is listed in c.latched.
            for (int i = 0; i < (int) engine.getHeldNotes().size(); ++i)
                if (std::find (c.latched.begin(), c.latched.end(), engine.getHeldNotes()[(size_t) i].note) != c.latched.end())
                    engine.setHeldNoteLatched (i, true, false);

            // The last latched chord lives in slot 1, the one the hold button restores.
            engine.savedHeldNotes[1] = c.lastLatched;
        });
        rig.clearFlags();

        rig.editor->buttonClicked (rig.editor->holdButton.get());

        const AppSettings::SongEdit lock (rig.settings());
        const auto& engine = rig.settings().engine;
        EXPECT_EQ (engine.getHeldNoteNumbers (true), c.notesAfter);
        EXPECT_EQ (engine.areAllHeldNotesLatched(), c.latchedAfter);
        EXPECT_TRUE (rig.settings().uiSync.isRaised (UiSync::heldNotesChanged));
    }
}

TEST (EditorControls, theRunToggleSwitchesTheArpeggiator)
{
    MenuRig rig;

    // The first click turns the run switch off, so it starts on; the second turns it back on.
    rig.editor->buttonClicked (&rig.editor->debugRunToggle);
    EXPECT_FALSE (rig.settings().runSwitch.load());
    rig.editor->buttonClicked (&rig.editor->debugRunToggle);
    EXPECT_TRUE (rig.settings().runSwitch.load());
}

//==============================================================================
namespace
{
    /** The user picks the first item of the open menu with the keyboard; the menu posts its
        result. */
    void pickFirstItem (OnDesktop& desktop)
    {
        // Down then Return picks the first item, which in the Settings menu is "Send all notes
        // off".
        typeKey (desktop, plainKey (juce::KeyPress::downKey));
        typeKey (desktop, plainKey (juce::KeyPress::returnKey));
    }
}

TEST (EditorMenus, aClickOnAMenuButtonOpensItsMenuAtTheButton)
{
    MenuRig rig;
    rig.editor->setSize (730, 530);
    OnDesktop desktop (*rig.editor);
    Mouse mouse (desktop);
    auto& modal = *juce::ModalComponentManager::getInstance();
    auto& editor = *rig.editor;

    struct Case
    {
        juce::Button* button;
        bool opens;
    };

    // The pattern uses no controller, so its Used CCs menu has nothing to show.
    const Case cases[] = {
        { editor.speedMenuButton.get(), true }, { editor.patternMenuButton.get(), true },
        { editor.exportMenuButton.get(), true }, { editor.settingsButton.get(), true },
        { editor.usedCcsButton.get(), false },
    };

    for (const auto& c : cases)
    {
        // A menu that opens is one modal component and leaves its button toggled on; Used CCs has
        // nothing to show, so neither happens.
        clickCentre (mouse, *c.button);
        EXPECT_EQ (modal.getNumModalComponents(), c.opens ? 1 : 0);
        EXPECT_EQ (c.button->getToggleState(), c.opens);

        // The menu's close is posted, so messages are pumped until the button drops its toggle.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([&c] { return ! c.button->getToggleState(); });
        EXPECT_FALSE (c.button->getToggleState());
    }

    // An item picked from the open menu reaches its handler.
    clickCentre (mouse, *editor.settingsButton);
    // The picked item's result comes back later, so the flag is read only after the button is
    // released.
    pickFirstItem (desktop);
    pumpUntil ([&editor] { return ! editor.settingsButton->getToggleState(); });
    EXPECT_TRUE (rig.settings().allNotesOffRequested.load());
    EXPECT_FALSE (editor.settingsButton->getToggleState());
}

TEST (EditorMenus, aMenuOpenWhenTheEditorClosesTouchesNothing)
{
    // The editor closes with the menu open, or after the user picked an item but before the
    // answer arrived.
    for (const bool picked : { false, true })
    {
        SCOPED_TRACE (picked ? "picked" : "open");
        MenuRig rig;
        OnDesktop desktop (*rig.editor);
        Mouse mouse (desktop);
        clickCentre (mouse, *rig.editor->settingsButton);
        ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

        if (picked)
            pickFirstItem (desktop);

        // The editor is taken out of the window and destroyed while its menu is still open, or
        // after the pick but before the result is delivered.
        desktop.window.removeAllChildren();
        rig.editor.reset();
        // Destroying the editor also removes its menu from the modal stack.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        // Any posted menu result is then delivered; the flag stays clear, so nothing reached the
        // settings after the editor was gone.
        ASSERT_TRUE (pumpPostedMessages());

        EXPECT_FALSE (rig.settings().allNotesOffRequested.load());
    }
}
