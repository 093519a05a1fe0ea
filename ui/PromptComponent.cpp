/*
 * Shows a prompt over the editor: a dimmed backdrop and a panel with a title, a stack of message
 * lines and inputs, optional images, and OK, two custom and cancel buttons, laid out in a 730 by
 * 530 design space scaled by the look-and-feel. A prompt is built with setTitle, which clears the
 * previous one and resets captions and button flags, then gets its lines, inputs and images, and
 * is opened by show with a callback. Clicks and keys end in finish with 0 for OK, 1 or 2 for the
 * custom buttons and -1 for cancel or close; the callback's answer decides whether the prompt
 * closes, and timesShown keeps a prompt the callback reopened from being closed.
 */
#include "ui/PromptComponent.h"
#include "ui/ColourMaths.h"
#include "ui/LookAndFeel1.h"
#include <array>

namespace
{
    // The layout's design size; getScale falls back to the component's size against it, and input
    // fonts scale by designHeight.
    constexpr float designWidth = 730.0f;
    constexpr float designHeight = 530.0f;
    // Design y of the first row; rows stack downwards by their heights.
    constexpr int firstRowY = 150;

    bool isOnMacOS()
    {
        return (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::MacOSX) != 0;
    }

    // Rows whose component is a juce::Label are message lines; every other row counts as an input
    // for Return, Tab and first focus.
    bool isMessageLine (const PromptComponent::Row& row)
    {
        return dynamic_cast<juce::Label*> (row.component.get()) != nullptr;
    }
}

//==============================================================================
PromptComponent::PromptComponent()
{
    // Lets the prompt itself take the keyboard when it has no input to focus.
    setWantsKeyboardFocus (true);

    for (auto* button : { &closeButton, &okButton, &custom1Button, &custom2Button, &cancelButton })
    {
        button->addListener (this);
        // A click keeps the keyboard with the input the user is typing into.
        button->setWantsKeyboardFocus (false);
    }

    title.hasFontHeight = true;
    title.fontHeightFactor = 1.0;

    // Its own keys go through the listener overload as well, so Escape works with no input
    // focused.
    addKeyListener (this);
    applyThemeColours();
}

PromptComponent::~PromptComponent()
{
    // Deletes the row components and removes all children.
    clearRows();
}

//==============================================================================
void PromptComponent::setTitle (const juce::String& text)
{
    // Starts a new prompt: clearRows hides it and drops rows and callback, so rows must be added
    // after this call.
    clearRows();
    title.setText (text, juce::dontSendNotification);
    okCaption = "OK";
    cancelCaption = "CANCEL";
    showCancel = true;
    showCustom1 = false;
    showCustom2 = false;
    images.clear();
    imageBounds.clear();
    updateOkEnabled();
}

void PromptComponent::addMessageLine (const juce::String& text)
{
    // Empty text adds no line, which lets addRow be given an empty label; message lines stop once
    // rows reaches maxRows.
    if (text.isEmpty() || rows.size() >= maxRows)
        return;

    auto label = std::make_unique<LabelExtended>();
    label->setText (text, juce::dontSendNotification);
    label->style = 2;
    label->hasFontHeight = true;
    label->fontHeightFactor = 0.5;
    addAndMakeVisible (*label);
    rows.add (new Row { std::move (label), false, 30 });
}

void PromptComponent::addRow (const juce::String& labelText, std::unique_ptr<Row> row)
{
    addMessageLine (labelText);

    // Fields are read before release hands ownership to rows.
    auto& component = *row->component;
    const bool isInput = row->isInput;
    // Keys typed in a row's component reach the listener overload, so Escape and Return work
    // inside a text input.
    component.addKeyListener (this);
    addAndMakeVisible (component);
    rows.add (row.release());

    // Only an input row can change whether OK is enabled.
    if (isInput)
        updateOkEnabled();
}

juce::TextEditor* PromptComponent::addTextInput (const juce::String& name, const juce::String& initialText,
                                                 int maximumLength)
{
    auto editor = std::make_unique<juce::TextEditor> (name);
    editor->setJustification (juce::Justification::centred);

    if (auto* lf = LookAndFeel1::forComponent (*this))
    {
        editor->applyFontToAllText (lf->boldFont.withHeight ((float) lf->editorHeight / designHeight * 20.0f));
        editor->setColour (juce::TextEditor::highlightColourId, darken (lf->textEditBgActive, 1.0f / 1.9f));
        editor->setColour (juce::CaretComponent::caretColourId, lf->textEditBgActive);
    }

    editor->setText (initialText, true);
    editor->setInputRestrictions (maximumLength, {});
    // Caret to the top, then to the end while selecting, selects the whole initial text so typing
    // replaces it.
    editor->moveCaretToTop (false);
    editor->moveCaretToEnd (true);
    // Each edit re-checks the inputs, so OK is enabled only while none is blank.
    editor->onTextChange = [this] { updateOkEnabled(); };

    // The pointer stays valid until the rows are cleared.
    auto* input = editor.get();
    addRow (name, std::make_unique<Row> (Row { std::move (editor), true, 30 }));
    return input;
}

void PromptComponent::addImage (const juce::Image& image, juce::Rectangle<float> designBounds)
{
    images.push_back (image);
    imageBounds.push_back (designBounds);
}

//==============================================================================
void PromptComponent::show (ResultCallback callback)
{
    // clearRows removed every child, so the title and buttons are added again on each show; custom
    // and cancel buttons only when their flags are set.
    okButton.setButtonText (okCaption);
    addAndMakeVisible (title);
    addAndMakeVisible (okButton);

    closeButton.setButtonText ("{H}");
    addAndMakeVisible (closeButton);

    const std::tuple<bool, juce::DrawableButton&, const juce::String&> optionalButtons[] = {
        { showCustom1, custom1Button, custom1Caption },
        { showCustom2, custom2Button, custom2Caption },
        { showCancel, cancelButton, cancelCaption },
    };

    for (const auto& [shown, button, caption] : optionalButtons)
    {
        if (shown)
        {
            button.setButtonText (caption);
            addAndMakeVisible (button);
        }
    }

    if (title.getText().isEmpty())
        title.setText ("Untitled", juce::dontSendNotification);

    resultCallback = std::move (callback);
    // Counts showings so finish can tell whether its callback opened a new prompt.
    ++timesShown;
    setVisible (true);
    toFront (false);
    // Lays out the rows added since the last showing.
    resized();

    // An answer that arrives while the host hides the editor shows without the keyboard: only
    // a component on the screen can take it.
    if (isShowing())
        focusFirstInput();
}

void PromptComponent::focusFirstInput()
{
    if (! isVisible())
        return;

    if (auto* input = firstInput())
        input->grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

PromptComponent* PromptComponent::findShownOver (const juce::Component& component)
{
    // Returns the first visible prompt among each ancestor's children, nearest ancestor first,
    // that does not contain component.
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        for (auto* child : parent->getChildren())
            if (auto* prompt = dynamic_cast<PromptComponent*> (child);
                prompt != nullptr && prompt->isVisible() && ! prompt->isParentOf (&component))
                return prompt;

    return nullptr;
}

void PromptComponent::showQuestion (const juce::String& titleText, ResultCallback callback)
{
    setTitle (titleText);
    show (std::move (callback));
}

void PromptComponent::showMessage (const juce::String& message, const juce::String& titleText,
                                   const juce::String& okText, ResultCallback callback)
{
    setTitle (titleText);
    addMessageLine (message);
    okCaption = okText;
    showCancel = false;
    show (std::move (callback));
}

void PromptComponent::showInfo (const juce::String& message, const juce::String& titleText)
{
    setTitle (titleText);
    addMessageLine (message);
    showCancel = false;
    // The callback returns true, so OK closes the info.
    show ([] (int) { return true; });
}

void PromptComponent::clearRows()
{
    // removeAllChildren also takes away the title and buttons.
    rows.clear();
    resultCallback = nullptr;
    removeAllChildren();
    setVisible (false);
}

void PromptComponent::close()
{
    clearRows();
}

//==============================================================================
bool PromptComponent::allInputsFilled() const
{
    // Whitespace-only text counts as blank; a prompt without inputs counts as filled, so its OK
    // stays enabled.
    for (const auto* row : rows)
        if (auto* editor = dynamic_cast<juce::TextEditor*> (row->component.get()); row->isInput && editor != nullptr)
            if (editor->getText().trim().isEmpty())
                return false;

    return true;
}

void PromptComponent::updateOkEnabled()
{
    okButton.setEnabled (allInputsFilled());
}

int PromptComponent::countInputRows() const
{
    int count = 0;

    for (const auto* row : rows)
        if (! isMessageLine (*row))
            ++count;

    return count;
}

void PromptComponent::setFirstLineText (const juce::String& text)
{
    // Only while shown, and only when the first row is a LabelExtended.
    if (! isVisible() || rows.isEmpty())
        return;

    if (auto* label = dynamic_cast<LabelExtended*> (rows.getFirst()->component.get()))
        label->setText (text, juce::dontSendNotification);
}

//==============================================================================
void PromptComponent::resized()
{
    const auto scale = getScale();
    const auto sx = scale.x;
    const auto sy = scale.y;
    // Maps design coordinates to pixels, truncating each value.
    const auto scaled = [sx, sy] (float x, float y, float w, float h)
    {
        return juce::Rectangle<int> ((int) (x * sx), (int) (y * sy), (int) (w * sx), (int) (h * sy));
    };

    closeButton.setBounds (scaled (575.0f, 106.0f, 20.0f, 20.0f));
    title.setBounds (scaled (160.0f, 110.0f, 410.0f, 16.0f));

    auto y = firstRowY;

    for (auto* row : rows)
    {
        row->component->setBounds (scaled (170.0f, (float) y, 410.0f, (float) row->height));
        y += row->height;
    }

    std::vector<juce::Button*> shown;
    using Order = std::array<juce::Button*, 4>;
    // macOS puts cancel first and OK last, other systems the reverse; only buttons that show added
    // are laid out.
    const auto order = isOnMacOS() ? Order { &cancelButton, &custom1Button, &custom2Button, &okButton }
                                   : Order { &okButton, &custom1Button, &custom2Button, &cancelButton };

    for (auto* button : order)
        if (button->getParentComponent() == this)
            shown.push_back (button);

    // Centres the row of 110-unit slots with a 15-unit shift: at scale 1, width 730 and three
    // buttons, x starts at 15 + (730 - 330) / 2 = 215, then 325 and 435.
    auto x = (int) (15.0f * sx) + (getWidth() - (int) ((float) shown.size() * 110.0f * sx)) / 2;

    for (auto* button : shown)
    {
        button->setBounds (x, (int) ((float) (y + 20) * sy), (int) (100.0f * sx), (int) (30.0f * sy));
        x = (int) ((float) x + 110.0f * sx);
    }

    // In design units: two 30-unit rows end y at 210, put the buttons at 230 and panelBottom at
    // 260, which paint turns into a panel from 100 down to 270.
    panelBottom = y + 50;
}

void PromptComponent::paint (juce::Graphics& g)
{
    // The translucent fill dims whatever lies under the prompt; without a LookAndFeel1 nothing
    // else is drawn.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xCC));

    auto* lf = LookAndFeel1::forComponent (*this);

    if (lf == nullptr)
        return;

    const auto scale = getScale();
    lf->drawSunkenPanel (g, { 150, 100, 450, panelBottom - 90 }, true, 5.0f / scale.x);

    g.setColour (lf->buttonBg1);
    // The title strip; its size is truncated to whole pixels.
    g.fillRoundedRectangle (152.0f * scale.x, 102.0f * scale.y, (float) (int) (446.0f * scale.x),
                            (float) (int) (28.0f * scale.y), 5.0f);

    for (size_t i = 0; i < images.size(); ++i)
    {
        const auto& b = imageBounds[i];
        // Each image is stretched into its design bounds scaled to pixels.
        g.drawImage (images[i], { b.getX() * scale.x, b.getY() * scale.y, b.getWidth() * scale.x, b.getHeight() * scale.y },
                     juce::RectanglePlacement::stretchToFit);
    }
}

//==============================================================================
void PromptComponent::buttonClicked (juce::Button* button)
{
    // Result codes: 0 OK, 1 and 2 the custom buttons, -1 cancel and close.
    if (button == &okButton)
        finish (0);
    else if (button == &custom1Button)
        finish (1);
    else if (button == &custom2Button)
        finish (2);
    else if (button == &cancelButton || button == &closeButton)
        finish (-1);
}

void PromptComponent::finish (int resultCode)
{
    // The callback may clear the prompt, which drops the stored callback while it still runs.
    const auto callback = resultCallback;
    const auto shownBefore = timesShown;
    // A missing callback counts as agreement.
    const bool agreed = callback == nullptr || callback (resultCode);

    // A false answer keeps the prompt open for OK and custom buttons, but cancel closes it anyway;
    // neither closes it when the callback showed the prompt again, as that would wipe the new one.
    if ((agreed || resultCode == -1) && timesShown == shownBefore)
        clearRows();
}

bool PromptComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! isVisible())
        return false;

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        finish (-1);
        return true;
    }

    // Return answers OK only when there is exactly one input; with none or several it passes
    // through.
    if (key.isKeyCode (juce::KeyPress::returnKey) && countInputRows() == 1)
    {
        finish (0);
        return true;
    }

    return false;
}

bool PromptComponent::keyPressed (const juce::KeyPress& key)
{
    if (! isVisible())
        return false;

    // Every key is consumed while visible, so none reaches the components below; Tab moves
    // forwards between inputs, Shift+Tab backwards.
    if (key.isKeyCode (juce::KeyPress::tabKey))
        moveFocusBetweenInputs (! key.getModifiers().isShiftDown());

    return true;
}

void PromptComponent::moveFocusBetweenInputs (bool forwards)
{
    juce::Array<juce::Component*> inputs;

    for (const auto* row : rows)
        if (! isMessageLine (*row))
            inputs.add (row->component.get());

    if (inputs.isEmpty())
        return;

    const auto current = inputs.indexOf (juce::Component::getCurrentlyFocusedComponent());
    // With three inputs, forwards from the last goes to 0 and backwards from 0 to 2; when focus is
    // on no input, the first one is taken.
    const auto next = current < 0 ? 0 : (current + (forwards ? 1 : inputs.size() - 1)) % inputs.size();
    inputs[next]->grabKeyboardFocus();
}

juce::Component* PromptComponent::firstInput() const
{
    for (const auto* row : rows)
        if (! isMessageLine (*row))
            return row->component.get();

    return nullptr;
}

juce::Point<float> PromptComponent::getScale() const
{
    // The look-and-feel's scales when there is one, otherwise the component's size against the
    // design size.
    if (const auto* lf = LookAndFeel1::forComponent (*this))
        return { lf->getWidthScale(), lf->getHeightScale() };

    return { (float) getWidth() / designWidth, (float) getHeight() / designHeight };
}

//==============================================================================
void PromptComponent::lookAndFeelChanged()
{
    applyThemeColours();
}

void PromptComponent::parentHierarchyChanged()
{
    // The look-and-feel found can change when the prompt gets a new parent, so the colour is
    // applied again.
    applyThemeColours();
}

void PromptComponent::applyThemeColours()
{
    if (const auto* lf = LookAndFeel1::forComponent (*this))
        closeButton.setColour (juce::DrawableButton::textColourId, lf->text);
}
