/*
 * Drives the editor's keyboard commands end to end through a ShownEditor and checks the song they
 * leave behind. Each case builds a song from one line with buildSong, ticks, types keys, answers
 * any prompt by clicking OK or typing Escape, and then reads the song back with describe or
 * describeFirstNotes. Song and engine state are read and written only while an AppSettings lock is
 * held. The order in every test is the same: build, tick, type, answer, compare, then tick again
 * where the pattern box or slot labels have to catch up.
 */
#include "ShownEditor.h"

// The editor's key commands as a user types them into the focused pattern grid, which hands on
// the keys it does not use; the rename prompt and the two confirmations.

namespace
{
    // Ctrl alone is the modifier for the pattern commands; the move up and move down cases need
    // all three of ctrl, shift and alt held together.
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto ctrlShiftAlt = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier
                            | juce::ModifierKeys::altModifier;

    // Builds a key press that carries no text character, so only the key code and modifier mask
    // count. For example, key (F4Key, ctrl) is the copy command used below.
    juce::KeyPress key (int code, int modifiers = 0)
    {
        return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
    }

    /** The song as one line: the patterns' names in order, "^" before a chained one and "*" after
        the current one; then the held notes in brackets, "L" after a latched one, "-" for an
        empty entry. */
    juce::String describe (AppSettings& settings)
    {
        // Taken once for the whole read, so the pattern list, the current pattern and the held
        // notes come from one unchanging state.
        const AppSettings::SongEdit lock (settings);
        juce::StringArray words;
        const auto* current = settings.engine.getCurrentPattern();

        // Worked example: patterns A, B chained after A and current, and C give "A ^B* C".
        for (const auto* pattern : settings.song.getPatterns())
            words.add ((pattern->isChainedAfterPrevious() ? "^" : "") + pattern->getName() + (pattern == current ? "*" : ""));

        juce::StringArray held;

        // Held entries 60 latched, an empty one and 64 give " [60L - 64L]". With no held notes
        // there are no brackets at all, so a plain song reads only as its words.
        for (const auto& entry : settings.engine.getHeldNotes())
            held.add (entry.isEmpty() ? juce::String ("-") : juce::String (entry.note) + (entry.latched ? "L" : ""));

        return words.joinIntoString (" ") + (held.isEmpty() ? juce::String() : " [" + held.joinIntoString (" ") + "]");
    }

    /** The patterns as one line: each one's name and the text of its first note cell, "*" after
        the current one. */
    juce::String describeFirstNotes (AppSettings& settings)
    {
        // Takes SongLock rather than SongEdit because it only reads the patterns.
        const AppSettings::SongLock lock (settings);
        juce::StringArray words;
        const auto* current = settings.engine.getCurrentPattern();

        for (const auto* pattern : settings.song.getPatterns())
            words.add (pattern->getName() + ":" + pattern->getRow (0)->getCellText (PatternRow::firstNoteColumn) + (pattern == current ? "*" : ""));

        return words.joinIntoString (" ");
    }

    /** Builds the song from a line as describe writes it, without held notes; every pattern is
        new and named by its word. */
    void buildSong (AppSettings& settings, const juce::String& line)
    {
        // Splitting "A ^B* C" on spaces gives three words, one per pattern.
        const auto words = juce::StringArray::fromTokens (line, " ", {});

        // Adds one pattern fewer than there are words, so the fresh song must already hold exactly
        // one pattern for the indexes below to line up with the words.
        for (int i = 1; i < words.size(); ++i)
            settings.addNewPattern (false);

        const AppSettings::SongEdit lock (settings);

        for (int i = 0; i < words.size(); ++i)
        {
            auto& pattern = *settings.song.getPattern (i);
            // Strips both marks, so "^B*" names the pattern "B".
            pattern.rename (words[i].removeCharacters ("^*"));
            // Writes the chain flag straight into the pattern, so "^B" becomes chained without
            // running any editor command.
            raw (pattern).chainAfterPreviousPattern = words[i].startsWith ("^");

            // For "A B* C", index 1 becomes current; if no word ends in "*", the current pattern
            // is left as it was.
            if (words[i].endsWith ("*"))
                settings.engine.setCurrentPatternIndex (i, true);
        }
    }

    /** The texts of the prompt's lines and title that show. */
    juce::StringArray promptTexts (ZelkAudioProcessorEditor& editor)
    {
        juce::StringArray texts;

        // Hidden labels are skipped so that text from a different prompt layout cannot satisfy a
        // contains check.
        for (auto* child : editor.prompt.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible())
                texts.add (label->getText());

        return texts;
    }

    // none means no prompt is expected. ok answers by clicking OK, and escape answers by typing
    // Escape.
    enum class Answer { none, ok, escape };
}

//==============================================================================
TEST (EditorKeys, eachKeyThroughTheGridChangesTheSongAsItSays)
{
    // used is what type() must return for every key in the case; only the F1 case expects false.
    // question is a text that one of the prompt's visible labels must show.
    struct Case
    {
        const char* name;
        const char* song;
        std::vector<juce::KeyPress> keys;
        Answer answer;
        const char* expected;
        bool used = true;
        const char* question = "";
    };

    const auto up = juce::KeyPress::upKey;
    const auto down = juce::KeyPress::downKey;
    // Maps a function key number to its code, so f (4) is F1Key + 3, the F4 key.
    const auto f = [] (int n) { return juce::KeyPress::F1Key + n - 1; };

    // Traced examples: copy A, step down to B and paste, and B is replaced by a copy of A that
    // stays second and current. Pasting a chained pattern's copy onto itself drops the chain mark.
    // Clear puts a New Pattern in place. Deleting the middle pattern makes the one before it
    // current, while deleting the first makes the next one current. Deleting the only pattern
    // shows no question. Ctrl + down wraps from the last pattern to the first, but moves stop at
    // either end.
    const Case cases[] = {
        { "ctrl + insert appends a new pattern",    "A B* C", { key (juce::KeyPress::insertKey, ctrl) }, Answer::none, "A B C New Pattern*" },
        { "ctrl + f4 then f5 pastes the copy",      "A* B C", { key (f (4), ctrl), key (down, ctrl), key (f (5), ctrl) }, Answer::none, "A A* C" },
        { "a paste over a chained pattern",         "A ^B* C", { key (f (4), ctrl), key (f (5), ctrl) }, Answer::none, "A B* C" },
        { "ctrl + f5 without a copy",               "A B* C", { key (f (5), ctrl) }, Answer::none, "A B* C" },
        { "ctrl + f6 duplicates",                   "A B* C", { key (f (6), ctrl) }, Answer::none, "A B B* C" },
        { "ctrl + f7 duplicates and chains",        "A B* C", { key (f (7), ctrl) }, Answer::none, "A B ^B* C" },
        { "ctrl + f3, OK clears",                   "A B* C", { key (f (3), ctrl) }, Answer::ok, "A New Pattern* C", true, "Really Clear Pattern?" },
        { "ctrl + f3, Escape keeps",                "A B* C", { key (f (3), ctrl) }, Answer::escape, "A B* C", true, "Really Clear Pattern?" },
        { "ctrl + delete, OK deletes",              "A B* C", { key (juce::KeyPress::deleteKey, ctrl) }, Answer::ok, "A* C", true, "Really Delete Pattern?" },
        { "ctrl + delete of the first",             "A* B C", { key (juce::KeyPress::deleteKey, ctrl) }, Answer::ok, "B* C", true, "Really Delete Pattern?" },
        { "ctrl + delete, Escape keeps",            "A B* C", { key (juce::KeyPress::deleteKey, ctrl) }, Answer::escape, "A B* C", true, "Really Delete Pattern?" },
        { "ctrl + delete of the only pattern",      "A*", { key (juce::KeyPress::deleteKey, ctrl) }, Answer::none, "A*" },
        { "f10 chains",                             "A B* C", { key (f (10)) }, Answer::none, "A ^B* C" },
        { "f10 unchains",                           "A ^B* C", { key (f (10)) }, Answer::none, "A B* C" },
        { "f10 never chains the first",             "A* B C", { key (f (10)) }, Answer::none, "A* B C" },
        { "ctrl + up",                              "A B* C", { key (up, ctrl) }, Answer::none, "A* B C" },
        { "ctrl + up at the first",                 "A* B C", { key (up, ctrl) }, Answer::none, "A* B C" },
        { "ctrl + down",                            "A* B C", { key (down, ctrl) }, Answer::none, "A B* C" },
        { "ctrl + down at the last goes round",     "A B C*", { key (down, ctrl) }, Answer::none, "A* B C" },
        { "move up",                                "A ^B* C", { key (up, ctrlShiftAlt) }, Answer::none, "B* A C" },
        { "move up at the first",                   "A* B C", { key (up, ctrlShiftAlt) }, Answer::none, "A* B C" },
        { "move down",                              "A* B C", { key (down, ctrlShiftAlt) }, Answer::none, "B A* C" },
        { "move down at the last",                  "A B C*", { key (down, ctrlShiftAlt) }, Answer::none, "A B C*" },
        { "a key of no command",                    "A B* C", { key (f (1)) }, Answer::none, "A B* C", false },
    };

    // Created once and kept across all cases, while each case gets a new ShownEditor, so no song,
    // copy or prompt carries over from one case to the next.
    EditorSettingsFile file;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShownEditor shown;
        buildSong (shown.settings(), c.song);
        shown.tick();
        // The grid must hold the keyboard before typing starts; otherwise the keys would never
        // pass through it.
        ASSERT_TRUE (shown->patternComponent.table.hasKeyboardFocus (false));

        for (const auto& k : c.keys)
        {
            // type returns whether a component used the key. The tick after each key lets the
            // editor catch up before the next key, which matters for the copy, step and paste
            // sequence.
            EXPECT_EQ (shown.type (k), c.used) << k.getTextDescription();
            shown.tick();
        }

        // A prompt shows exactly in the cases that have an answer to give.
        EXPECT_EQ (shown->prompt.isVisible(), c.answer != Answer::none);

        if (shown->prompt.isVisible())
        {
            EXPECT_TRUE (promptTexts (*shown).contains (c.question)) << promptTexts (*shown).joinIntoString ("|");
            // The command must wait for the answer; the song still reads as it was built.
            EXPECT_EQ (describe (shown.settings()), c.song) << "nothing changes while the question shows";

            if (c.answer == Answer::ok)
                EXPECT_TRUE (shown.clickPromptButton ("OK"));
            else
                EXPECT_TRUE (shown.type (key (juce::KeyPress::escapeKey)));

            EXPECT_FALSE (shown->prompt.isVisible());
        }

        // Checked right after the answer and before any tick, so the change must already be in the
        // song.
        EXPECT_EQ (describe (shown.settings()), c.expected);

        // The pattern box follows at the next tick.
        shown.tick();
        // The lock is held for the rest of the iteration so the box can be compared with the same
        // state; it is released when the iteration ends.
        const AppSettings::SongEdit lock (shown.settings());
        EXPECT_EQ (shown->patternBox.getText(), currentPatternOf (shown.settings()).getDisplayName());
        // The box lists every pattern plus two more items. For example, "A B C New Pattern*" has
        // four patterns and therefore six items.
        EXPECT_EQ (shown->patternBox.getNumItems(), shown.settings().song.getNumPatterns() + 2);
    }
}

TEST (EditorKeys, theHeldNoteKeys)
{
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        const char* expected;
    };

    const Case cases[] = {
        { "escape empties the held notes",  key (juce::KeyPress::escapeKey),   "A*" },
        { "f11 the last latched chord",     key (juce::KeyPress::F11Key),      "A* [60L 64L]" },
        { "f12 the last pressed chord",     key (juce::KeyPress::F12Key),      "A* [62L 65L 69L]" },
    };

    EditorSettingsFile file;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShownEditor shown;
        buildSong (shown.settings(), "A*");

        {
            const AppSettings::SongEdit lock (shown.settings());
            auto& engine = shown.settings().engine;
            // The live held notes are set to a different chord from either saved one, so the
            // result shows which list the key recalled.
            engine.setHeldNotes ({ 62, -1 });
            // Slot 1 is the chord F11 brings back and slot 0 the chord F12 brings back; the
            // expected lines show every recalled note as latched.
            engine.savedHeldNotes[1] = { 60, 64 };
            engine.savedHeldNotes[0] = { 62, 65, 69 };
        }

        // The flag is cleared first so that isRaised below proves this key raised it.
        shown.sync().clear (UiSync::heldNotesChanged);
        EXPECT_TRUE (shown.type (c.key));
        EXPECT_EQ (describe (shown.settings()), c.expected);
        EXPECT_TRUE (shown.sync().isRaised (UiSync::heldNotesChanged));
    }
}

TEST (EditorKeys, escapeKeepsTheHeldNoteListsRoomAndTheSlotsShowNothing)
{
    EditorSettingsFile file;
    ShownEditor shown;
    auto& engine = shown.settings().engine;
    size_t capacity = 0;

    {
        const AppSettings::SongEdit lock (shown.settings());
        engine.setHeldNotes ({ 60, 64, 67 });
        engine.latchHeldNotes();
        // The capacity is read under the same lock as the latch, before Escape runs.
        capacity = engine.getHeldNotes().capacity();
    }

    shown.tick();
    // The first slot must show note 60's name before Escape; otherwise the "-" check at the end
    // would prove nothing.
    ASSERT_EQ (shown->slotValueLabels[0].getText(), shown.settings().getMidiNoteName (60, "-"));

    EXPECT_TRUE (shown.type (key (juce::KeyPress::escapeKey)));
    shown.tick();

    const AppSettings::SongEdit lock (shown.settings());
    EXPECT_TRUE (engine.getHeldNotes().empty());
    // Escape empties the list without releasing its storage, and that storage holds at least
    // heldNoteCapacity notes.
    EXPECT_EQ (engine.getHeldNotes().capacity(), capacity);
    EXPECT_GE (capacity, ArpEngine::heldNoteCapacity);

    // After one tick, every slot shows the empty text "-".
    for (const auto& label : shown->slotValueLabels)
        EXPECT_EQ (label.getText(), "-");
}

//==============================================================================
TEST (EditorKeys, renameShowsTheNameAndStoresWhatIsTypedWithoutOuterBlanks)
{
    struct Case
    {
        const char* name;
        const char* typed;
        Answer answer;
        const char* expected;
    };

    const Case cases[] = {
        { "blanks around the name go",     "  Bass line  ", Answer::ok,     "Bass line" },
        { "Escape keeps the name",         "Bass",          Answer::escape, "Lead" },
        { "an all-blank name is empty",    "   ",           Answer::ok,     "" },
    };

    EditorSettingsFile file;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShownEditor shown;
        buildSong (shown.settings(), "A Lead*");
        shown.tick();

        // Ctrl + F2 opens the rename prompt for the current pattern, Lead.
        EXPECT_TRUE (shown.type (key (juce::KeyPress::F2Key, ctrl)));
        ASSERT_TRUE (shown->prompt.isVisible());
        EXPECT_TRUE (promptTexts (*shown).contains ("Rename Pattern"));
        ASSERT_NE (shown.promptButton ("OK"), nullptr);
        EXPECT_EQ (shown.promptButton ("OK")->getButtonText(), "RENAME");

        auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), "Lead");
        EXPECT_EQ (field->getHighlightedText(), "Lead");

        // The focus upkeep leaves the field its keyboard while the prompt shows.
        shown.tick();
        shown.typeText (c.typed);
        EXPECT_EQ (field->getText(), c.typed);
        // Return confirms just as OK does.
        shown.type (key (c.answer == Answer::ok ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));

        EXPECT_FALSE (shown->prompt.isVisible());
        // The stored name is the typed text without its outer blanks, so an all-blank entry stores
        // an empty name.
        EXPECT_EQ (describe (shown.settings()), juce::String ("A ") + c.expected + "*");
        shown.tick();
        // The box shows the pattern's index and name, which here is 1 for the second pattern.
        EXPECT_EQ (shown->patternBox.getText(), juce::String ("1: ") + c.expected);
        // The grid must hold the keyboard again after the prompt closes, whichever way it was
        // answered.
        EXPECT_TRUE (shown->patternComponent.table.hasKeyboardFocus (false)) << "the grid has the keyboard back";
    }
}

TEST (EditorKeys, aConfirmationActsOnThePatternItAskedAbout)
{
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        const char* expected;
    };

    // The question is about B; a chain step selects C while it shows.
    const Case cases[] = {
        { "clear",  key (juce::KeyPress::F3Key, ctrl),     "A New Pattern ^C*" },
        { "delete", key (juce::KeyPress::deleteKey, ctrl), "A ^C*" },
    };

    EditorSettingsFile file;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShownEditor shown;
        buildSong (shown.settings(), "A B* ^C");
        shown.tick();

        // Asks about B, the current pattern.
        EXPECT_TRUE (shown.type (c.key));
        ASSERT_TRUE (shown->prompt.isVisible());

        {
            const AppSettings::SongEdit lock (shown.settings());
            // Moves the current pattern from B to C, which is chained after it, while the question
            // still shows.
            shown.settings().engine.advanceToNextPatternInChain();
        }

        shown.tick();
        EXPECT_TRUE (shown.clickPromptButton ("OK"));
        // OK still acts on B: clear puts a New Pattern in B's place, and delete removes B, leaving
        // C current and chained in both cases.
        EXPECT_EQ (describe (shown.settings()), c.expected);
    }
}

TEST (EditorKeys, aConfirmationActsOnThePatternItAskedAboutThoughTheStoredPatternsShareAnId)
{
    // Stored by another program: both patterns have one id, "Second" is current and the grid's
    // cursor is on its first note.
    const juce::String state = "<zelk-song currentPattern=\"1\">"
                               "<pattern id=\"shared\" name=\"First\"><row no=\"0\"><col no=\"0\" note=\"1\"/></row></pattern>"
                               "<pattern id=\"shared\" name=\"Second\"><row no=\"0\"><col no=\"0\" note=\"2\"/></row></pattern>"
                               "</zelk-song>";

    struct Case
    {
        const char* name;
        std::vector<juce::KeyPress> keysBefore;
        juce::KeyPress command;
        std::vector<juce::KeyPress> keysAfter;
        const char* expected;
    };

    // Ctrl + Z as a key press with the character that combination produces.
    const auto undo = juce::KeyPress ('z', ctrl, 0x1a);

    const Case cases[] = {
        { "delete", {}, key (juce::KeyPress::deleteKey, ctrl), {}, "First:1*" },
        { "clear", {}, key (juce::KeyPress::F3Key, ctrl), {}, "First:1 New Pattern:-*" },
        // Delete empties the note under the cursor, an edit that undo takes back to the stored note.
        { "an edit, a clear and undo", { key (juce::KeyPress::deleteKey) }, key (juce::KeyPress::F3Key, ctrl), { undo },
          "First:1 Second:2*" },
    };

    EditorSettingsFile file;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShownEditor shown;
        // Loads the song from the XML state, with both patterns under one id and Second current.
        shown.processor->setStateInformation (state.toRawUTF8(), (int) state.getNumBytesAsUTF8());
        shown.tick();
        auto& source = shown->patternComponent.table.getSource();
        // Places the grid's cursor on the first note of row 0, which the plain Delete in the third
        // case empties.
        source.setCursorColumn (PatternRow::firstNoteColumn);
        source.setCursorRow (0);

        // Confirms the load before any key, so a later mismatch points to the commands.
        ASSERT_EQ (describeFirstNotes (shown.settings()), "First:1 Second:2*");

        for (const auto& k : c.keysBefore)
            EXPECT_TRUE (shown.type (k)) << k.getTextDescription();

        EXPECT_TRUE (shown.type (c.command));
        shown.tick();
        // The expected lines show that the command hits Second even though First has the same id.
        EXPECT_TRUE (shown.clickPromptButton ("OK"));
        shown.tick();

        for (const auto& k : c.keysAfter)
            EXPECT_TRUE (shown.type (k)) << k.getTextDescription();

        // In the third case, one undo after the clear leaves Second current with its stored note 2
        // and First unchanged.
        EXPECT_EQ (describeFirstNotes (shown.settings()), juce::String (c.expected));
    }
}

TEST (EditorKeys, aRenameActsOnThePatternItShowed)
{
    EditorSettingsFile file;
    ShownEditor shown;
    buildSong (shown.settings(), "A B* ^C");
    shown.tick();

    EXPECT_TRUE (shown.type (key (juce::KeyPress::F2Key, ctrl)));

    {
        const AppSettings::SongEdit lock (shown.settings());
        // Moves the current pattern from B on to C while the rename prompt shows.
        shown.settings().engine.advanceToNextPatternInChain();
    }

    shown.tick();
    shown.typeText ("Bass");
    shown.type (key (juce::KeyPress::returnKey));
    // The new name goes to B, the pattern the prompt showed, and not to C, which is now current.
    EXPECT_EQ (describe (shown.settings()), "A Bass ^C*");
}

TEST (EditorKeys, theParametersFollowPasteClearDeleteANewPatternAndAReset)
{
    struct Step
    {
        const char* name;
        juce::KeyPress key;
        Answer answer;
        // The value the steps parameter must read after this step, taken from the current pattern.
        int steps;
    };

    // A has 5 steps, B 9, C 12.
    const Step steps[] = {
        { "to B",                   key (juce::KeyPress::downKey, ctrl),   Answer::none, 9 },
        { "copy B",                 key (juce::KeyPress::F4Key, ctrl),     Answer::none, 9 },
        { "back to A",              key (juce::KeyPress::upKey, ctrl),     Answer::none, 5 },
        { "paste B onto A",         key (juce::KeyPress::F5Key, ctrl),     Answer::none, 9 },
        { "clear A",                key (juce::KeyPress::F3Key, ctrl),     Answer::ok,   16 },
        { "to B",                   key (juce::KeyPress::downKey, ctrl),   Answer::none, 9 },
        { "to C",                   key (juce::KeyPress::downKey, ctrl),   Answer::none, 12 },
        { "delete C: B is current", key (juce::KeyPress::deleteKey, ctrl), Answer::ok,   9 },
        { "a new pattern",          key (juce::KeyPress::insertKey, ctrl), Answer::none, 16 },
    };

    EditorSettingsFile file;
    ShownEditor shown;
    buildSong (shown.settings(), "A* B C");

    {
        const AppSettings::SongEdit lock (shown.settings());
        const auto& patterns = shown.settings().song.getPatterns();
        // The indexes follow buildSong's order, so A gets 5 steps, B 9 and C 12.
        patterns.getUnchecked (0)->setSteps (5);
        patterns.getUnchecked (1)->setSteps (9);
        patterns.getUnchecked (2)->setSteps (12);
    }

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        shown.tick();
        EXPECT_TRUE (shown.type (s.key));

        if (s.answer == Answer::ok)
        {
            EXPECT_TRUE (shown.clickPromptButton ("OK"));
        }

        // The parameter follows the current pattern. The new and cleared patterns read 16, and
        // deleting C makes B current, which brings back 9.
        EXPECT_EQ (shown.processor->steps->get(), s.steps);
    }

    // Back on B, then "Clear patterns" in the pattern box, once confirmed, leaves one new pattern.
    shown.tick();
    EXPECT_TRUE (shown.type (key (juce::KeyPress::upKey, ctrl)));
    ASSERT_EQ (shown.processor->steps->get(), 9);
    // Id -2 picks the "Clear patterns" entry, and the sync notification shows its question before
    // the next line clicks OK.
    shown->patternBox.setSelectedId (-2, juce::sendNotificationSync);
    EXPECT_TRUE (shown.clickPromptButton ("OK"));
    EXPECT_EQ (describe (shown.settings()), "New Pattern*");
    EXPECT_EQ (shown.processor->steps->get(), 16);
}

//==============================================================================
TEST (EditorKeys, keysTypedWhileAQuestionShowsChangeNoCell)
{
    EditorSettingsFile file;
    ShownEditor shown;
    // Reads column 2 of row 0 in the current pattern, the cell under the grid's cursor set below.
    const auto cursorCell = [&]
    {
        const AppSettings::SongEdit lock (shown.settings());
        return currentPatternOf (shown.settings()).getRow (0)->getCellText (2);
    };

    {
        // A note under the grid's cursor, which Delete would clear.
        const AppSettings::SongEdit lock (shown.settings());
        // Puts a value in the cell under the cursor so that a Delete that got through would change
        // it.
        shown.settings().engine.getCurrentPattern()->getRow (0)->setValue (2, 3, false);
    }

    auto& source = shown->patternComponent.table.getSource();
    source.setCursorColumn (2);
    source.setCursorRow (0);
    const auto cell = cursorCell();
    const auto before = describe (shown.settings());
    // The cell must not be empty, so an edit that cleared it would show as a change.
    ASSERT_NE (cell, "-");

    EXPECT_TRUE (shown.type (key (juce::KeyPress::F3Key, ctrl)));
    ASSERT_TRUE (shown->prompt.isVisible());

    // Several ticks let the focus upkeep run while the question shows, before any key is typed.
    for (int tick = 0; tick < 3; ++tick)
        shown.tick();

    // Keys that would edit a cell or add a pattern; each one counts as used because the prompt
    // consumes them.
    for (const auto& k : { key (juce::KeyPress::deleteKey), key (juce::KeyPress::backspaceKey), juce::KeyPress ('5', {}, '5'),
                           key (juce::KeyPress::insertKey, ctrl) })
        EXPECT_TRUE (shown.type (k)) << "the prompt takes every key";

    EXPECT_TRUE (shown->prompt.isVisible());
    // Neither the cell nor the song changed, and the question is still open.
    EXPECT_EQ (cursorCell(), cell);
    EXPECT_EQ (describe (shown.settings()), before);
}

TEST (EditorKeys, aCallbackThatShowsTheNextPromptKeepsTheKeyboardOnIt)
{
    EditorSettingsFile file;
    ShownEditor shown;
    buildSong (shown.settings(), "Lead*");
    auto& editor = *shown;

    // A question whose answer opens the rename prompt from inside the callback.
    editor.prompt.showQuestion ("First", [&editor] (int result)
    {
        // Clicking OK gives result 0, so the rename prompt opens from inside the first prompt's
        // callback.
        if (result == 0)
            editor.showRenamePatternPrompt();

        return true;
    });

    EXPECT_TRUE (shown.clickPromptButton ("OK"));
    ASSERT_TRUE (editor.prompt.isVisible());
    // The second prompt stays visible after the first one closes.
    EXPECT_TRUE (promptTexts (editor).contains ("Rename Pattern"));

    shown.tick();
    // The tick runs the focus upkeep; the typed text must still reach the rename field and not the
    // grid.
    shown.typeText ("Bass");
    shown.type (key (juce::KeyPress::returnKey));

    EXPECT_FALSE (editor.prompt.isVisible());
    // Return renames the only pattern through the prompt that the callback opened.
    EXPECT_EQ (describe (shown.settings()), "Bass*");
}
