/*
 * Checks the prompt overlay as it sits over an editor on a desktop window. PromptOnEditor builds
 * the editor, a key-recording component behind the prompt and the window, and fill sets up one of
 * six presets through the prompt's setters and show calls. Tests click buttons by name or type
 * keys through the window, then compare the codes the result callback recorded, whether the prompt
 * hid and dropped its children, and whether any key reached the component behind. Later tests
 * cover focus and tab order, OK enabling, callbacks that reopen, refill or close the prompt,
 * layout at two sizes, line capping, reset by setTitle and painting.
 */
#include "DesktopSupport.h"
#include "UiTestSupport.h"
#include "ui/PromptComponent.h"
#include <optional>

namespace
{
    /** Stands for the pattern grid behind the prompt: it takes the keyboard and uses every key. */
    struct KeyRecorder : juce::Component
    {
        // Without this the grabKeyboardFocus call in PromptOnEditor would not give it the focus,
        // and keys typed while no prompt shows would have nowhere to go.
        KeyRecorder()    { setWantsKeyboardFocus (true); }

        // Returning true marks every key as used, so each key that gets this far ends up in keys;
        // tests prove the prompt took a key by finding keys still empty.
        bool keyPressed (const juce::KeyPress& key) override
        {
            keys.add (key);
            return true;
        }

        // Each key that reached this component, in the order it arrived.
        juce::Array<juce::KeyPress> keys;
    };

    /** The editor's arrangement: the prompt a hidden child over the whole editor, on a window of
        the display, with the keyboard focus on the grid behind it. */
    struct PromptOnEditor
    {
        // The default 730 x 530 is the size the layout test treats as scale 1, since it divides by
        // 730 and 530; settings gets the same size so the look-and-feel scales to it.
        explicit PromptOnEditor (int width = 730, int height = 530)
            : settings ("Dark", width, height)
        {
            editor.setBounds (0, 0, width, height);
            behind.setBounds (20, 20, 300, 300);
            editor.addAndMakeVisible (behind);
            // addChildComponent leaves the prompt hidden until a show call, which
            // aHiddenPromptLetsKeysPass relies on.
            editor.addChildComponent (prompt);
            prompt.setBounds (editor.getLocalBounds());
            // The window is made only after the children are added and sized, and focus is grabbed
            // after it, since a component must be showing on the desktop to take keyboard focus.
            desktop = std::make_unique<DesktopWindow> (editor, settings.lookAndFeel);
            behind.grabKeyboardFocus();
        }

        ~PromptOnEditor()
        {
            // Takes the window down first, while the editor and its children still exist.
            desktop.reset();
        }

        /** A result callback that records each code and gives the answer. */
        PromptComponent::ResultCallback recorder (bool answer)
        {
            // Captures this, so the callback must not outlive the PromptOnEditor; the returned
            // answer decides whether the prompt closes, as the question cases with answer true and
            // false show.
            return [this, answer] (int code)
            {
                results.push_back (code);
                return answer;
            };
        }

        /** The shown button with the name, null when it is not shown. */
        juce::Button* button (const juce::String& name) const
        {
            // Looks only at the prompt's direct children and matches the component name, not the
            // shown text, so click ("OK") still works after okCaption changes.
            for (auto* child : prompt.getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getName() == name)
                    return b;

            return nullptr;
        }

        void click (const juce::String& name)
        {
            auto* b = button (name);
            // ASSERT_NE inside a void helper returns only from click, so the calling test carries
            // on and later checks fail instead.
            ASSERT_NE (b, nullptr) << name;
            desktop->click (*b, b->getLocalBounds().getCentre());
        }

        /** The shown buttons from left to right. */
        juce::StringArray buttonsInOrder() const
        {
            std::vector<juce::Button*> shown;

            // Only these four names are ordered; the button named "{H}" is left out.
            for (auto* name : { "OK", "CUSTOM1", "CUSTOM2", "CANCEL" })
                if (auto* b = button (name))
                    shown.push_back (b);

            // Sorting by x gives the visual left-to-right order whatever order the prompt added
            // its children in.
            std::sort (shown.begin(), shown.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
            juce::StringArray names;

            for (auto* b : shown)
                names.add (b->getName());

            return names;
        }

        // Counts TextEditor children in the prompt's child order, so index 0 is the first one
        // found; returns null when there are fewer.
        juce::TextEditor* input (int index) const
        {
            int found = 0;

            for (auto* child : prompt.getChildren())
                if (auto* editorChild = dynamic_cast<juce::TextEditor*> (child))
                    if (found++ == index)
                        return editorChild;

            return nullptr;
        }

        // Declared first so it is destroyed last, after the window that was built with its
        // look-and-feel.
        ThemedSettings settings;
        juce::Component editor;
        KeyRecorder behind;
        PromptComponent prompt;
        std::unique_ptr<DesktopWindow> desktop;
        // Each code the recorder callbacks received, in call order.
        std::vector<int> results;
    };

    // A character of 0 means the key carries no text, as for navigation and function keys.
    juce::KeyPress key (int code, int modifiers = 0, juce::juce_wchar character = 0)
    {
        return { code, juce::ModifierKeys (modifiers), character };
    }

    juce::KeyPress typed (char c)
    {
        // Uses the character as both key code and text character so a text editor inserts it.
        return key (c, 0, (juce::juce_wchar) c);
    }

    enum class Preset { question, message, info, rename, windowSize, about };

    // The info preset passes no callback, so its cases expect no recorded codes; the others record
    // through p.recorder with the given answer.
    void fill (PromptOnEditor& p, Preset preset, bool answer)
    {
        auto& prompt = p.prompt;

        switch (preset)
        {
            case Preset::question:
                prompt.showQuestion ("Really Clear Pattern?", p.recorder (answer));
                break;

            case Preset::message:
                prompt.showMessage ("There is a new update available, v1.2.0", "Check For Updates", "DOWNLOAD",
                                    p.recorder (answer));
                break;

            case Preset::info:
                prompt.showInfo ("Please close and reopen plugin window to apply change.", "Open GL");
                break;

            case Preset::rename:
                prompt.setTitle ("Rename Pattern");
                prompt.addTextInput ({}, {}, 30);
                // Changes the OK button's text only; its name stays "OK".
                prompt.okCaption = "RENAME";
                prompt.show (p.recorder (answer));
                break;

            case Preset::windowSize:
                prompt.setTitle ("Window Size");
                prompt.addTextInput ("Width", "730", 4);
                prompt.addTextInput ("Height", "530", 4);
                prompt.show (p.recorder (answer));
                break;

            case Preset::about:
                prompt.setTitle ("About");
                prompt.addMessageLine ("Zelk by Vunk. Version 1.0");
                // The about preset shows OK, CUSTOM1 and CUSTOM2 and no CANCEL.
                prompt.showCancel = false;
                prompt.showCustom1 = true;
                prompt.showCustom2 = true;
                prompt.custom1Caption = "Manual";
                prompt.custom2Caption = "Check For Update";
                prompt.show (p.recorder (answer));
                break;
        }
    }
}

//==============================================================================
TEST (Prompt, buttonsAndKeysGiveTheirCodesAndCloseAsTheCallbackAnswers)
{
    enum class Act { ok, cancel, close, custom1, custom2, escape, enter };

    struct Case
    {
        Preset preset;
        Act act;
        bool answer;
        std::vector<int> results;
        bool closed;
    };

    // Codes: OK gives 0, CANCEL, the "{H}" button and escape give -1, CUSTOM1 gives 1, CUSTOM2
    // gives 2. A question with OK and answer false records 0 yet stays open because the callback
    // said no, while cancel, close and escape close even with answer false. Return confirms only
    // the single-input rename; on the question and the two-input window size it records nothing
    // and leaves the prompt open. Info records nothing but still closes.
    const Case cases[] = {
        { Preset::question, Act::ok, true, { 0 }, true },
        { Preset::question, Act::ok, false, { 0 }, false },
        { Preset::question, Act::cancel, false, { -1 }, true },
        { Preset::question, Act::close, false, { -1 }, true },
        { Preset::question, Act::escape, false, { -1 }, true },
        { Preset::question, Act::enter, true, {}, false },
        { Preset::message, Act::ok, true, { 0 }, true },
        { Preset::message, Act::escape, false, { -1 }, true },
        { Preset::info, Act::ok, false, {}, true },
        { Preset::info, Act::escape, false, {}, true },
        { Preset::rename, Act::enter, true, { 0 }, true },
        { Preset::rename, Act::enter, false, { 0 }, false },
        { Preset::rename, Act::escape, true, { -1 }, true },
        { Preset::windowSize, Act::enter, true, {}, false },
        { Preset::windowSize, Act::ok, true, { 0 }, true },
        { Preset::about, Act::custom1, false, { 1 }, false },
        { Preset::about, Act::custom2, true, { 2 }, true },
        { Preset::about, Act::ok, true, { 0 }, true },
    };

    for (const auto& c : cases)
    {
        // A fresh editor and prompt for each case, so no focus, callback or children carry over.
        PromptOnEditor p;
        fill (p, c.preset, c.answer);
        // Names the case by the enum numbers, since the table has no names.
        const auto label = ::testing::Message() << "preset " << (int) c.preset << ", act " << (int) c.act
                                                << ", answer " << c.answer;
        ASSERT_TRUE (p.prompt.isVisible()) << label;

        switch (c.act)
        {
            case Act::ok:      p.click ("OK"); break;
            case Act::cancel:  p.click ("CANCEL"); break;
            case Act::close:   p.click ("{H}"); break;
            case Act::custom1: p.click ("CUSTOM1"); break;
            case Act::custom2: p.click ("CUSTOM2"); break;
            case Act::escape:  EXPECT_TRUE (p.desktop->type (key (juce::KeyPress::escapeKey))) << label; break;
            case Act::enter:   EXPECT_TRUE (p.desktop->type (key (juce::KeyPress::returnKey))) << label; break;
        }

        EXPECT_EQ (p.results, c.results) << label;
        // Closed means both hidden and emptied of every child component.
        EXPECT_EQ (! p.prompt.isVisible(), c.closed) << label;
        EXPECT_EQ (p.prompt.getNumChildComponents() == 0, c.closed) << label;
        // No click or key in any case may reach the component behind.
        EXPECT_TRUE (p.behind.keys.isEmpty()) << label;
    }
}

TEST (Prompt, aHiddenPromptLetsKeysPass)
{
    PromptOnEditor p;
    // Hidden, the prompt's key handler declines the key, and typed through the window it reaches
    // the component behind exactly once.
    EXPECT_FALSE (p.prompt.keyPressed (key (juce::KeyPress::escapeKey), &p.prompt));
    EXPECT_TRUE (p.desktop->type (key (juce::KeyPress::escapeKey)));
    EXPECT_EQ (p.behind.keys.size(), 1);
}

TEST (Prompt, whileItShowsItHoldsTheKeyboardAndNoKeyReachesTheGridBehind)
{
    // Deletion, text, control shortcuts, a function key, navigation, tab, shift-tab, space and
    // return; return confirms neither of the two presets below, so the prompt must stay open with
    // no codes.
    const juce::KeyPress keys[] = {
        key (juce::KeyPress::deleteKey, 0, 0x7f), key (juce::KeyPress::backspaceKey), typed ('d'), typed ('+'),
        key ('z', juce::ModifierKeys::ctrlModifier, 0x1a), key ('v', juce::ModifierKeys::ctrlModifier, 0x16),
        key (juce::KeyPress::F2Key), key (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier),
        key (juce::KeyPress::insertKey, juce::ModifierKeys::ctrlModifier), key (juce::KeyPress::tabKey),
        key (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier), key (juce::KeyPress::pageDownKey),
        key (juce::KeyPress::spaceKey, 0, ' '), key (juce::KeyPress::returnKey),
    };

    for (const auto preset : { Preset::question, Preset::windowSize })
    {
        PromptOnEditor p;
        ASSERT_TRUE (p.behind.hasKeyboardFocus (false));
        fill (p, preset, true);

        // The question has no inputs, so the prompt itself holds the focus; the window size prompt
        // hands it to its first input.
        auto* focusTarget = preset == Preset::question ? static_cast<juce::Component*> (&p.prompt) : p.input (0);
        EXPECT_TRUE (focusTarget->hasKeyboardFocus (false)) << "preset " << (int) preset;

        for (const auto& k : keys)
            EXPECT_TRUE (p.desktop->type (k)) << k.getTextDescription();

        EXPECT_TRUE (p.behind.keys.isEmpty()) << "preset " << (int) preset;
        EXPECT_TRUE (p.prompt.isVisible());
        EXPECT_TRUE (p.results.empty());
    }
}

TEST (Prompt, tabMovesBetweenTheInputsAndTypingReplacesTheSelectedText)
{
    PromptOnEditor p;
    fill (p, Preset::windowSize, true);
    auto* width = p.input (0);
    auto* height = p.input (1);
    ASSERT_NE (height, nullptr);
    // Each input starts with all three characters selected, so typing replaces rather than
    // appends.
    EXPECT_EQ (width->getHighlightedRegion(), juce::Range<int> (0, 3));
    EXPECT_EQ (height->getHighlightedRegion(), juce::Range<int> (0, 3));

    // From width, tab goes to height; typing 9 replaces "530"; tab again wraps back to width, and
    // shift-tab returns to height, leaving width's "730" untouched.
    p.desktop->type (key (juce::KeyPress::tabKey));
    EXPECT_TRUE (height->hasKeyboardFocus (false));
    p.desktop->type (typed ('9'));
    p.desktop->type (key (juce::KeyPress::tabKey));
    EXPECT_TRUE (width->hasKeyboardFocus (false));
    p.desktop->type (key (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (height->hasKeyboardFocus (false));

    EXPECT_EQ (height->getText(), "9");
    EXPECT_EQ (width->getText(), "730");
}

TEST (Prompt, okIsEnabledOnlyWhileEveryInputHoldsMoreThanBlanks)
{
    PromptOnEditor p;
    p.prompt.setTitle ("Window Size");
    auto* width = p.prompt.addTextInput ("Width", "730", 5);
    auto* height = p.prompt.addTextInput ("Height", {}, 5);
    p.prompt.show (p.recorder (true));
    auto* ok = p.button ("OK");
    ASSERT_NE (ok, nullptr);
    // The height input starts empty, so OK starts disabled.
    EXPECT_FALSE (ok->isEnabled());

    // Spaces and tabs count as blank: "   " and " \t" disable OK, while " 1 " holds a non-blank
    // character and enables it.
    const std::tuple<const char*, const char*, bool> cases[] = {
        { "730", "530", true }, { "730", "   ", false }, { " \t", "530", false }, { " 1 ", "2", true }, { "", "", false },
    };

    for (const auto& [w, h, enabled] : cases)
    {
        width->setText (w, true);
        height->setText (h, true);
        // The OK state is read only after the posted messages are handled.
        ASSERT_TRUE (pumpPostedMessages());
        EXPECT_EQ (ok->isEnabled(), enabled) << '"' << w << "\", \"" << h << '"';
    }
}

TEST (Prompt, returnInASingleInputPromptConfirmsEvenWhenTheInputIsEmpty)
{
    PromptOnEditor p;
    fill (p, Preset::rename, true);
    auto* name = p.input (0);
    ASSERT_TRUE (name->hasKeyboardFocus (false));
    // Backspace removes the selected text, leaving the single input empty.
    p.desktop->type (key (juce::KeyPress::backspaceKey));
    EXPECT_TRUE (name->isEmpty());

    // Return in the only input confirms with code 0 and closes, as the answer is true, despite the
    // empty input.
    EXPECT_TRUE (p.desktop->type (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (p.results, std::vector<int> { 0 });
    EXPECT_FALSE (p.prompt.isVisible());
}

//==============================================================================
TEST (Prompt, aCallbackMayShowAnotherPromptFromInsideItself)
{
    PromptOnEditor p;
    juce::String typedName;
    int calls = 0;

    p.prompt.setTitle ("Rename Pattern");
    auto* name = p.prompt.addTextInput ({}, "Pattern 1", 30);
    p.prompt.show ([&p, &typedName, &calls, name] (int code)
    {
        // Reads the text before showing the question, because the question removes the input rows,
        // as countInputRows later shows.
        typedName = name->getText();
        p.prompt.showQuestion ("Really Rename Pattern?", p.recorder (true));

        // Showing the question replaced the stored callback: this one still runs, as a copy.
        ++calls;
        // Returns true for OK, yet the prompt stays open, since the question shown inside the
        // callback is now the prompt's content.
        return code == 0;
    });

    // Return in the input: the callback deletes the input the key came from.
    p.desktop->type (typed ('A'));
    EXPECT_TRUE (p.desktop->type (key (juce::KeyPress::returnKey)));

    // Typing A replaced the whole selected "Pattern 1".
    EXPECT_EQ (typedName, "A");
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (p.prompt.isVisible()) << "the question the callback showed stays open";
    EXPECT_EQ (p.prompt.countInputRows(), 0);
    EXPECT_TRUE (p.prompt.hasKeyboardFocus (false));

    // Escape now goes to the question's recorder, which records -1 and closes.
    EXPECT_TRUE (p.desktop->type (key (juce::KeyPress::escapeKey)));
    EXPECT_EQ (p.results, std::vector<int> { -1 });
    EXPECT_FALSE (p.prompt.isVisible());
}

TEST (Prompt, aCallbackMayRefillOrCloseItsOwnPrompt)
{
    enum class Inside { refill, close, clearRows };

    for (const auto inside : { Inside::refill, Inside::close, Inside::clearRows })
    {
        PromptOnEditor p;
        fill (p, Preset::about, false);
        int calls = 0;

        // This second show replaces the callback that fill stored, so only this lambda runs on
        // CUSTOM2.
        p.prompt.show ([&] (int)
        {
            ++calls;

            if (inside == Inside::refill)
            {
                p.prompt.setTitle ("Check For Updates");
                p.prompt.addMessageLine ("There is a new update available, v1.2.0");
                p.prompt.okCaption = "DOWNLOAD";
                p.prompt.show (p.recorder (true));
            }
            else if (inside == Inside::close)
            {
                p.prompt.close();
            }
            else
            {
                p.prompt.clearRows();
            }

            // Returns false, so closing in the close and clearRows cases comes from the callback's
            // own call; the refill case stays open with the new content.
            return false;
        });

        p.click ("CUSTOM2");
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (p.prompt.isVisible(), inside == Inside::refill) << (int) inside;

        if (inside == Inside::refill)
        {
            EXPECT_EQ (p.button ("OK")->getButtonText(), "DOWNLOAD");
            // The refill went through setTitle, which brings CANCEL back and drops CUSTOM2.
            EXPECT_NE (p.button ("CANCEL"), nullptr);
            EXPECT_EQ (p.button ("CUSTOM2"), nullptr);
            p.click ("OK");
            EXPECT_EQ (p.results, std::vector<int> { 0 });
            EXPECT_FALSE (p.prompt.isVisible());
        }
    }
}

//==============================================================================
TEST (Prompt, layoutAtTheDesignSizeAndScaled)
{
    struct Case
    {
        int width, height;
        bool custom1, custom2, cancel;
        int lines;
        juce::StringArray order;
        int firstX, buttonY, panelBottom;
    };

    const Case cases[] = {
        { 730, 530, false, false, true, 2, { "OK", "CANCEL" }, 15 + (730 - 220) / 2, 230, 260 },
        { 730, 530, true, false, true, 2, { "OK", "CUSTOM1", "CANCEL" }, 215, 230, 260 },
        { 730, 530, true, true, true, 0, { "OK", "CUSTOM1", "CUSTOM2", "CANCEL" }, 160, 170, 200 },
        { 730, 530, true, true, false, 4, { "OK", "CUSTOM1", "CUSTOM2" }, 215, 290, 320 },
        { 1095, 795, true, false, true, 2, { "OK", "CUSTOM1", "CANCEL" }, 22 + (1095 - 495) / 2, 345, 260 },
    };

    for (const auto& c : cases)
    {
        PromptOnEditor p (c.width, c.height);
        p.prompt.setTitle ("Layout");

        for (int i = 0; i < c.lines; ++i)
            p.prompt.addMessageLine ("line " + juce::String (i));

        p.prompt.showCustom1 = c.custom1;
        p.prompt.showCustom2 = c.custom2;
        p.prompt.showCancel = c.cancel;
        p.prompt.show (p.recorder (true));

        const auto label = ::testing::Message() << c.width << " x " << c.height << ", " << c.order.joinIntoString (" ");
        EXPECT_EQ (p.buttonsInOrder(), c.order) << label;
        EXPECT_EQ (p.prompt.getPanelBottom(), c.panelBottom) << label;

        const auto sx = (float) c.width / 730.0f;
        const auto sy = (float) c.height / 530.0f;
        auto x = c.firstX;

        for (const auto& name : c.order)
        {
            // Width and height are truncated after scaling; at scale 1.5 each button is 150 x 45.
            EXPECT_EQ (p.button (name)->getBounds(), juce::Rectangle<int> (x, c.buttonY, (int) (100 * sx), (int) (30 * sy)))
                << label << ", " << name;
            // The step of 110 design units is truncated at each button, so at scale 1.5 the x
            // values are 322, 487 and 652.
            x = (int) ((float) x + 110.0f * sx);
        }

        // The "{H}" button sits at design position 575, 106 and is 20 x 20, all scaled and
        // truncated.
        EXPECT_EQ (p.button ("{H}")->getBounds(), juce::Rectangle<int> ((int) (575 * sx), (int) (106 * sy), (int) (20 * sx), (int) (20 * sy)))
            << label;
    }
}

TEST (Prompt, messageLinesAreCappedSoTheButtonsAndThePanelStayOnTheWindow)
{
    // A service's long message; then the same with an input after it, which is never left out.
    for (const bool withInput : { false, true })
    {
        PromptOnEditor p;
        p.prompt.setTitle ("Check For Updates");

        // At 30 units per line past the 170 of no lines, 40 lines would put the buttons far below
        // 530 unless the lines are capped.
        for (int i = 0; i < 40; ++i)
            p.prompt.addMessageLine ("line " + juce::String (i));

        auto* input = withInput ? p.prompt.addTextInput ("Name", "x", 10) : nullptr;
        p.prompt.show (p.recorder (true));

        for (auto* name : { "OK", "CANCEL" })
            EXPECT_LE (p.button (name)->getBottom(), 530) << name << ", input " << withInput;

        if (withInput)
        {
            EXPECT_EQ (p.prompt.countInputRows(), 1);
            EXPECT_TRUE (input->isVisible());
            // The kept input must end above the OK button.
            EXPECT_LE (input->getBottom(), p.button ("OK")->getY());
        }
        else
        {
            EXPECT_LE (p.prompt.getPanelBottom() + 10, 530) << "the panel ends 10 design units below panelBottom";
        }
    }
}

TEST (Prompt, setTitleStartsAFreshPromptButKeepsTheCustomCaptions)
{
    PromptOnEditor p;
    fill (p, Preset::about, true);
    p.prompt.addImage (juce::Image (juce::Image::ARGB, 4, 4, true), { 0.0f, 350.0f, 200.0f, 180.0f });
    p.prompt.okCaption = "DOWNLOAD";
    p.prompt.cancelCaption = "LATER";

    // Even an empty title hides the prompt and resets OK, CANCEL and the two show flags, but the
    // custom captions survive.
    p.prompt.setTitle ({});
    EXPECT_FALSE (p.prompt.isVisible());
    EXPECT_EQ (p.prompt.okCaption, "OK");
    EXPECT_EQ (p.prompt.cancelCaption, "CANCEL");
    EXPECT_TRUE (p.prompt.showCancel);
    EXPECT_FALSE (p.prompt.showCustom1);
    EXPECT_FALSE (p.prompt.showCustom2);
    EXPECT_EQ (p.prompt.custom1Caption, "Manual");
    EXPECT_EQ (p.prompt.custom2Caption, "Check For Update");

    p.prompt.show (p.recorder (true));
    EXPECT_EQ (p.buttonsInOrder(), juce::StringArray ({ "OK", "CANCEL" }));
    EXPECT_EQ (p.button ("OK")->getButtonText(), "OK");

    auto* titleLabel = dynamic_cast<juce::Label*> (p.prompt.getChildComponent (0));
    ASSERT_NE (titleLabel, nullptr);
    // The title label is the prompt's first child, and an empty title shows as "Untitled".
    EXPECT_EQ (titleLabel->getText(), "Untitled");
}

TEST (Prompt, theFirstLineChangesOnlyWhileThePromptShows)
{
    PromptOnEditor p;
    p.prompt.setTitle ("Check For Updates");
    p.prompt.addMessageLine ("Checking");
    // Set before show, this text does not survive: the shown line still reads "Checking".
    p.prompt.setFirstLineText ("hidden");
    p.prompt.show (p.recorder (true));

    auto* line = dynamic_cast<juce::Label*> (p.prompt.getChildComponent (0));
    ASSERT_NE (line, nullptr);
    // Here the first child is the message line label.
    EXPECT_EQ (line->getText(), "Checking");

    p.prompt.setFirstLineText ("No update");
    EXPECT_EQ (line->getText(), "No update");
}

TEST (Prompt, paintsADimmedEditorAPanelWithItsTitleBarAndThePictures)
{
    PromptOnEditor p;
    const auto& lf = p.settings.lookAndFeel;
    juce::Image picture (juce::Image::ARGB, 8, 8, true);
    picture.clear (picture.getBounds(), juce::Colour (0xFF20E040));

    p.prompt.setTitle ("About");
    p.prompt.addMessageLine ("Zelk by Vunk. Version 1.0");
    p.prompt.addImage (picture, { 0.0f, 350.0f, 200.0f, 180.0f });
    p.prompt.show (p.recorder (true));

    const auto image = renderImage (730, 530, juce::Colours::white, [&] (juce::Graphics& g) { p.prompt.paint (g); });

    // Outside the panel the editor is dimmed by black at alpha 0xCC over the white background.
    EXPECT_TRUE (colourNear (image.getPixelAt (20, 20), blend (juce::Colours::black, juce::Colours::white, 0xCC / 255.0f)));
    // This point lies in the panel's title bar.
    EXPECT_TRUE (colourNear (image.getPixelAt (300, 116), lf.buttonBg1));
    // This point lies inside the picture's rectangle, 0 to 200 across and 350 to 530 down.
    EXPECT_TRUE (colourNear (image.getPixelAt (100, 440), juce::Colour (0xFF20E040)));
    // A tolerance of 60 lets the point fall anywhere between the panel's two shades.
    EXPECT_TRUE (colourNear (image.getPixelAt (300, 200), lf.sunkenBg2, 60)) << "inside the panel, between its two shades";
}
