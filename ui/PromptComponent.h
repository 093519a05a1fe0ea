#pragma once

#include "ui/LabelExtended.h"
#include <functional>
#include <memory>
#include <vector>

/** The editor's only dialog: an overlay over the whole editor that dims it and shows a panel
    with a title, message lines, text inputs, pictures and up to four buttons (OK, two custom
    buttons, CANCEL). The caller fills it, then show hands it a result callback, which receives
    0 (OK), 1 or 2 (the custom buttons) or -1 (CANCEL, the close button or Escape) and returns
    whether the prompt closes; after -1 it closes in any case.

    While it shows it owns the keyboard: show focuses its first input or itself, Escape cancels,
    Return confirms a prompt with a single input, and no key reaches the components behind it
    (the editor's focus upkeep must leave the focus alone while the prompt is visible, and a
    component behind it that gains the focus hands it back, see findShownOver).

    The callback runs as a copy, so it may clear, refill and show the prompt again from inside
    itself; a prompt shown anew by its callback stays open.

    Sizes are designed for a 730 x 530 editor and scaled by the look-and-feel's editor size.
    Message thread only. */
class PromptComponent : public juce::Component,
                        public juce::Button::Listener,
                        public juce::KeyListener
{
public:
    using ResultCallback = std::function<bool (int)>;

    /** A message line or an input, with its height in design units. */
    struct Row
    {
        std::unique_ptr<juce::Component> component;
        /** Must hold text before OK is enabled. */
        bool isInput = false;
        int height = 30;
    };

    /** At most this many rows are laid out, so the buttons and the panel stay on the window;
        message lines beyond it are left out. */
    static constexpr int maxRows = 10;

    PromptComponent();
    ~PromptComponent() override;

    /** Empties the prompt and starts a new one with the title, OK and CANCEL, no custom buttons
        and no pictures. The custom captions keep their values. */
    void setTitle (const juce::String& text);
    /** A line of bold text; nothing for an empty text. */
    void addMessageLine (const juce::String& text);
    /** The label text as a message line, then the row; the prompt hears the row's keys. */
    void addRow (const juce::String& labelText, std::unique_ptr<Row> row);
    /** A centred single-line input under its name, its whole text selected; OK is enabled only
        while every input holds more than blanks. The prompt owns the editor it returns. */
    juce::TextEditor* addTextInput (const juce::String& name, const juce::String& initialText, int maximumLength);
    /** A picture stretched over the rectangle, given in design units. */
    void addImage (const juce::Image& image, juce::Rectangle<float> designBounds);

    /** Adds the title and the chosen buttons, stores the callback, shows the prompt in front of
        its siblings and focuses its first input, or the prompt itself when it has none. */
    void show (ResultCallback callback);
    /** A title with OK and CANCEL. */
    void showQuestion (const juce::String& titleText, ResultCallback callback);
    /** A title, one message line and OK with the given caption. */
    void showMessage (const juce::String& message, const juce::String& titleText, const juce::String& okText,
                      ResultCallback callback);
    /** A title, one message line and OK, which only closes the prompt. */
    void showInfo (const juce::String& message, const juce::String& titleText);

    /** Deletes the rows, drops the callback, removes every child and hides the prompt. */
    void clearRows();
    void close();

    /** True when every text input holds more than blanks, and when there are none. */
    bool allInputsFilled() const;
    void updateOkEnabled();
    /** The rows that are not message lines. */
    int countInputRows() const;
    /** While the prompt shows, the first row, when it is a message line, shows the text. */
    void setFirstLineText (const juce::String& text);

    /** While the prompt shows: the keyboard focus goes to its first input, or to the prompt
        itself when it has none. */
    void focusFirstInput();
    /** The shown prompt that lies over the component: a visible prompt among the children of
        one of its parents. Null when none shows. The window system hands the focus back to the
        component that held it before its window lost the focus, also while a prompt shows
        (after a menu chosen with the mouse, say): a component that gains the focus gives it
        to the prompt found here. */
    static PromptComponent* findShownOver (const juce::Component& component);

    /** Design y just below the panel content, set by the layout. */
    int getPanelBottom() const noexcept    { return panelBottom; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    /** Escape and Return from the prompt or any row, while the prompt shows. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    /** While the prompt shows, every key that reaches it ends here; Tab moves between inputs. */
    bool keyPressed (const juce::KeyPress& key) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    juce::String okCaption { "OK" };
    juce::String cancelCaption { "CANCEL" };
    juce::String custom1Caption { "CUSTOM1" };
    juce::String custom2Caption { "CUSTOM2" };
    bool showCancel = true;
    bool showCustom1 = false;
    bool showCustom2 = false;

private:
    /** Calls a copy of the callback with the code and closes the prompt when it agrees (always
        for -1), unless the callback has shown the prompt anew. */
    void finish (int resultCode);
    void moveFocusBetweenInputs (bool forwards);
    juce::Component* firstInput() const;
    /** editorWidth / 730 and editorHeight / 530; the prompt's own size where no look-and-feel
        of the plug-in holds them. */
    juce::Point<float> getScale() const;
    void applyThemeColours();

    int panelBottom = 0;
    juce::DrawableButton closeButton { "{H}", juce::DrawableButton::ImageRaw };
    juce::OwnedArray<Row> rows;
    std::vector<juce::Image> images;
    std::vector<juce::Rectangle<float>> imageBounds;
    LabelExtended title;
    ResultCallback resultCallback;
    juce::DrawableButton okButton { "OK", juce::DrawableButton::ImageAboveTextLabel };
    juce::DrawableButton custom1Button { "CUSTOM1", juce::DrawableButton::ImageAboveTextLabel };
    juce::DrawableButton custom2Button { "CUSTOM2", juce::DrawableButton::ImageAboveTextLabel };
    juce::DrawableButton cancelButton { "CANCEL", juce::DrawableButton::ImageAboveTextLabel };
    /** Counts the calls of show, so a result knows whether its callback showed the prompt anew. */
    int timesShown = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptComponent)
};
