/*
 * Builds the editor window over the processor's shared AppSettings: the constructor loads the
 * settings and theme, puts the PATTERN and ASSIGN pages into a tab component, sets up every
 * control with the editor as its listener, then raises all change flags and refreshes once before
 * starting a fast refresh timer and a slow settings timer. Layout works in the fixed design
 * coordinates, scaled by the ratio of the window's width and height to the design's, and resized
 * never lets the window be taller than the design's proportion. The initial size comes from the
 * song, then from the settings, then from the defaults, and every new size is written back to the
 * song under the song lock. The destructor stops the timers, dismisses menus and detaches GL
 * before it releases the list listeners and the look-and-feel.
 */
#include "editor/ZelkAudioProcessorEditor.h"
#include "core/plugin/ZelkAudioProcessor.h"
#include "editor/OpenGLProbe.h"
#include "ui/LookAndFeel1.h"

namespace
{
    /** Factor of the label's height that its text takes. */
    constexpr double captionFactor = 0.5;

    // Every button of the editor is made here and held by a unique_ptr member; the names given are
    // the ones passed by the constructor.
    std::unique_ptr<juce::DrawableButton> makeButton (const juce::String& name, juce::DrawableButton::ButtonStyle style)
    {
        return std::make_unique<juce::DrawableButton> (name, style);
    }

    constexpr auto labelled = juce::DrawableButton::ImageAboveTextLabel;
    constexpr auto raw = juce::DrawableButton::ImageRaw;
}

// The processor's factory of its editor lives with the editor, so that the core needs nothing of
// the editor's code.
juce::AudioProcessorEditor* ZelkAudioProcessor::createEditor()
{
    // The caller takes ownership of the editor, as JUCE's createEditor requires.
    return new ZelkAudioProcessorEditor (*this);
}

//==============================================================================
ZelkAudioProcessorEditor::ArpTabbedComponent::ArpTabbedComponent (AppSettings* owner)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop), settings (owner)
{
    // The same depth is used by layOutChildren to keep the export buttons from reaching below the
    // bar.
    setTabBarDepth (tabBarDepth);
    setOutline (0);
}

void ZelkAudioProcessorEditor::ArpTabbedComponent::currentTabChanged (int newCurrentTabIndex, const juce::String&)
{
    // Any page but the first is stored as 1, so currentTab only ever holds 0 or 1.
    settings->currentTab = newCurrentTabIndex != 0 ? 1 : 0;
}

//==============================================================================
ZelkAudioProcessorEditor::ZelkAudioProcessorEditor (ZelkAudioProcessor& owner)
    : AudioProcessorEditor (owner),
      lookAndFeel (&owner.getAppSettings().lookAndFeel),
      settings (&owner.getAppSettings()),
      dragButton (makeButton ("D", labelled)),
      exportMenuButton (makeButton ("D", labelled)),
      speedMenuButton (makeButton ("D", labelled)),
      notePrioritySource (std::make_unique<ListBoxSource> (notePriorityList)),
      notFoundSource (std::make_unique<ListBoxSource> (notFoundList)),
      usedCcsButton (makeButton ("D", labelled)),
      patternMenuButton (makeButton ("D", labelled)),
      previousPatternButton (makeButton ("D", raw)),
      nextPatternButton (makeButton ("D", raw)),
      chainButton (makeButton ("D", raw)),
      holdButton (makeButton ("Hold", labelled)),
      settingsButton (makeButton ("Settings", labelled)),
      tabs (settings),
      patternComponent (settings),
      assignComponent (settings)
{
    // Where the X server offers no usable GL (headless servers, some remote desktops) no
    // context is attached and the editor paints in software.
    if (settings->openGL && displayOffersOpenGL())
        openGLContext.attachTo (*this);

    // The settings are loaded before the theme and the look-and-feel are applied, so that the
    // theme named in them is the one set.
    settings->load (false);
    settings->setTheme (settings->themeName);
    setLookAndFeel (lookAndFeel);
    setName ("main");

    // The pages are members: the tab component must never delete them.
    tabs.addTab ("PATTERN", juce::Colour(), &patternComponent, false, 0);
    tabs.addTab ("ASSIGN", juce::Colour(), &assignComponent, false, 1);
    tabs.setCurrentTabIndex (settings->currentTab);

    // Each caption is given its control, or nullptr for the BPM caption, which has none.
    setUpCaptions();
    setUpLabel (*this, notesPressedLabel, "NOTES PRESSED", nullptr, captionFactor);
    notesPressedLabel.setName ("notesPressedLabel");
    notesPressedLabel.setJustificationType (juce::Justification::centred);

    holdModeToggle.setButtonText ("HOLD MODE");
    moveNotesLeftToggle.setButtonText ("MOVE NOTES LEFT");

    // Both toggles report to this editor.
    for (auto* toggle : { &holdModeToggle, &moveNotesLeftToggle })
    {
        toggle->addListener (this);
        addAndMakeVisible (*toggle);
    }

    bpmLabel.style = 3;
    bpmLabel.hasFontHeight = true;
    bpmLabel.setEnabled (false);
    addAndMakeVisible (bpmLabel);

    setUpSliders();
    setUpLists();
    setUpPatternBox();
    setUpOwnedButtons();
    setUpSlots();

    setResizable (true, true);
    setInitialSize();

    // Added hidden; it is shown only when there is something to prompt.
    addChildComponent (prompt);
    addAndMakeVisible (tabs);
    // The tabs are added after these two buttons but the layout puts the buttons on the tab bar,
    // so they are brought back above it.
    dragButton->toFront (false);
    exportMenuButton->toFront (false);

    debugInfoLabel.style = 2;
    debugInfoLabel.setFont (juce::Font (30.0f));
    // Both debug components start hidden.
    addChildComponent (debugInfoLabel);
    addChildComponent (debugRunToggle);
    debugRunToggle.addListener (this);

    // Runs after every child has been added, since the traverser only lists the components present
    // at that moment.
    keepFocusOnTheGrid();

    // With every flag raised, the first refresh updates all controls from the model instead of
    // only the changed ones.
    settings->uiSync.raiseAllChangeFlags();
    refreshFromModel();

    // The refresh runs every 25 ms and the settings are watched every 2 s, each under its own
    // timer id.
    startTimer (refreshTimer, 25);
    startTimer (settingsWatchTimer, 2000);
}

ZelkAudioProcessorEditor::~ZelkAudioProcessorEditor()
{
    // The timers go first, so that no callback reaches an editor being torn down.
    stopTimer (refreshTimer);
    stopTimer (settingsWatchTimer);
    settings->uiSync.displayShowing = false;
    PopupMenuExtended::dismissMenusOf (*this);

    // Detached while the component still exists.
    if (openGLContext.isAttached())
        openGLContext.detach();

    notePrioritySource->removeListener (this);
    notFoundSource->removeListener (this);
    // Cleared before the editor goes, so that no child keeps a pointer to it.
    setLookAndFeel (nullptr);
}

//==============================================================================
void ZelkAudioProcessorEditor::setUpCaptions()
{
    // The caption with an empty text sits in the second toggle's row under HOLD OPTIONS and shows
    // no words of its own.
    const std::pair<LabelExtended*, std::pair<const char*, juce::Component*>> captions[] = {
        { &bpmCaption,           { "BPM", nullptr } },
        { &holdOptionsCaption,   { "HOLD OPTIONS", &holdModeToggle } },
        { &moveNotesLeftCaption, { "", &moveNotesLeftToggle } },
        { &notePriorityCaption,  { "NOTE PRIORITY", &notePriorityList } },
        { &notFoundCaption,      { "NOT FOUND", &notFoundList } },
        { &stepsCaption,         { "STEPS", &stepsSlider } },
        { &ccCaption,            { "CC", &ccSlider } },
        { &shuffleCaption,       { "SHUFFLE %", &shuffleSlider } },
        { &gateReduceCaption,    { "GATE REDUCE %", &gateReduceSlider } },
        { &patternCaption,       { "PATTERN", &patternBox } },
    };

    for (const auto& [label, textAndControl] : captions)
        setUpLabel (*this, *label, textAndControl.first, textAndControl.second, captionFactor);
}

void ZelkAudioProcessorEditor::setUpSliders()
{
    struct Set
    {
        juce::Slider& slider;
        juce::Slider::SliderStyle style;
        double minimum, maximum;
    };

    // Ranges in whole steps: steps 1 to 16, CC 0 to 127, shuffle 0 to 100 and gate reduce 0 to 50.
    for (const auto& s : { Set { stepsSlider, juce::Slider::IncDecButtons, 1, 16 },
                           Set { ccSlider, juce::Slider::IncDecButtons, 0, 127 },
                           Set { shuffleSlider, juce::Slider::LinearBar, 0, 100 },
                           Set { gateReduceSlider, juce::Slider::LinearBar, 0, 50 } })
    {
        s.slider.setSliderStyle (s.style);
        s.slider.setNumDecimalPlacesToDisplay (0);
        // An interval of 1 together with no decimal places makes every value shown a whole number.
        s.slider.setRange (s.minimum, s.maximum, 1.0);
        s.slider.addListener (this);
        addAndMakeVisible (s.slider);
    }

    // The bar colours come from the theme and follow it (lookAndFeelChanged).
    lookAndFeelChanged();
}

void ZelkAudioProcessorEditor::setUpLists()
{
    notePrioritySource->addItem (1, "LOW TO HIGH");
    notePrioritySource->addItem (2, "HIGH TO LOW");
    notePrioritySource->addItem (3, "ORDER PRESSED");

    notFoundSource->addItem (1, "PLAY AS 1");
    notFoundSource->addItem (2, "PREV PRESSED");
    // Rows appear in the order they are added while the ids stay as given, so CYCLE PRESSED, id 4,
    // is shown above DON'T PLAY, id 3.
    notFoundSource->addItem (4, "CYCLE PRESSED");
    notFoundSource->addItem (3, "DON'T PLAY");

    for (auto* list : { &notePriorityList, &notFoundList })
    {
        list->setRowHeight (20);
        // Makes the lists show the items just added.
        list->updateContent();
        addAndMakeVisible (*list);
    }

    // The editor starts listening only once the contents are in place.
    notePrioritySource->addListener (this);
    notFoundSource->addListener (this);
}

void ZelkAudioProcessorEditor::setUpPatternBox()
{
    // The box is filled before the editor listens to it.
    updatePatternComboBox();
    patternBox.setEditableText (false);
    patternBox.setJustificationType (juce::Justification::left);
    patternBox.addListener (this);
    addAndMakeVisible (patternBox);
}

void ZelkAudioProcessorEditor::setUpOwnedButtons()
{
    const std::pair<juce::DrawableButton*, const char*> buttons[] = {
        { speedMenuButton.get(), "{Q}" }, { patternMenuButton.get(), "{Q}" }, { previousPatternButton.get(), "{S}" },
        { nextPatternButton.get(), "{V}" }, { chainButton.get(), "{k}" }, { holdButton.get(), "{L} HOLD" },
        { settingsButton.get(), "{X} SETTINGS" }, { usedCcsButton.get(), "{Q}" }, { dragButton.get(), "{I}" },
        { exportMenuButton.get(), "{Q}" },
    };

    // Each button gets its text from the table above and no further options.
    for (const auto& [button, text] : buttons)
        setUpButton (*this, *button, text, {});

    // Only the chain button keeps a toggled state; the others act on each click.
    chainButton->setClickingTogglesState (true);
    // The editor receives the drag button's mouse events, but not those of its children.
    dragButton->addMouseListener (this, false);
}

void ZelkAudioProcessorEditor::setUpSlots()
{
    for (int i = 0; i < 8; ++i)
    {
        auto& value = slotValueLabels[(size_t) i];
        auto& number = slotNumberLabels[(size_t) i];

        value.setEnabled (false);
        number.setJustificationType (juce::Justification::centred);
        // The slots are shown numbered from 1, although they are indexed from 0.
        number.setText (juce::String (i + 1), juce::dontSendNotification);
        number.hasFontHeight = true;
        number.fontHeightFactor = captionFactor;

        value.style = 3;
        value.hasFontHeight = true;
        value.fontHeightFactor = 1.0;
        value.setName ("notePressedLabelValue");
        // Tells the editor's mouse handling which slot a click came from.
        value.slotIndex = i;
        value.addMouseListener (this, false);

        addAndMakeVisible (number);
        addAndMakeVisible (value);
    }
}

void ZelkAudioProcessorEditor::keepFocusOnTheGrid()
{
    // Of the editor's own controls only the tables take the keyboard; the ASSIGN page is
    // hidden now, so its table is not listed and keeps its focus.
    for (auto* component : juce::KeyboardFocusTraverser().getAllComponents (this))
    {
        component->setWantsKeyboardFocus (false);
        component->setMouseClickGrabsKeyboardFocus (false);
    }

    // Set after the loop, which has just turned off focus for the table as well.
    patternComponent.table.setWantsKeyboardFocus (true);
    patternComponent.table.setMouseClickGrabsKeyboardFocus (true);
}

//==============================================================================
juce::Point<int> ZelkAudioProcessorEditor::chooseInitialSize (juce::Point<int> songSize, juce::Point<int> settingsSize)
{
    // A side of zero or less would make an editor nobody can see or grab.
    const auto usable = [] (juce::Point<int> size) { return size.x > 0 && size.y > 0; };

    // For example, a song size of 0 by 0 with settings giving 800 by 600 opens at 800 by 600.
    if (usable (songSize))
        return songSize;

    if (usable (settingsSize))
        return settingsSize;

    return { defaultWidth, defaultHeight };
}

juce::Point<int> ZelkAudioProcessorEditor::chooseMaximumSize (std::optional<juce::Rectangle<int>> mainDisplayUserArea)
{
    // With no primary display the limit is a square of that side.
    if (! mainDisplayUserArea.has_value())
        return { maximumSideWithoutDisplay, maximumSideWithoutDisplay };

    // Never below the design size, so the maximum is never smaller than the minimum that
    // setInitialSize sets; a smaller screen still allows the design size.
    return { juce::jmax (designWidth, mainDisplayUserArea->getWidth()),
             juce::jmax (designHeight, mainDisplayUserArea->getHeight()) };
}

juce::Point<int> ZelkAudioProcessorEditor::getMaximumSizeOnThisDesktop()
{
    std::optional<juce::Rectangle<int>> userArea;

    // getPrimaryDisplay returns null when no display is known, and then the userArea stays empty.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;

    return chooseMaximumSize (userArea);
}

void ZelkAudioProcessorEditor::setInitialSize()
{
    juce::Point<int> songSize;

    {
        // Held only inside this block: setSize below runs resized, which takes the song lock again
        // in storeWindowSize.
        const AppSettings::SongLock lock (*settings);
        songSize = { settings->song.windowWidth, settings->song.windowHeight };
    }

    const auto size = chooseInitialSize (songSize, settings->getWindowSize());
    setSize (size.x, size.y);

    const auto maximum = getMaximumSizeOnThisDesktop();
    // The minimum is the design size itself, at a scale of 1.
    setResizeLimits (designWidth, designHeight, maximum.x, maximum.y);
}

//==============================================================================
void ZelkAudioProcessorEditor::storeWindowSize (int width, int height)
{
    {
        // The host's thread reads the size when it saves the song, under the song lock; the audio
        // thread never reads it, so the engine lock is not taken (see CheckedLock).
        const AppSettings::SongLock lock (*settings);
        settings->song.windowWidth = width;
        settings->song.windowHeight = height;
    }

    lookAndFeel->editorWidth = width;
    lookAndFeel->editorHeight = height;
}

void ZelkAudioProcessorEditor::resized()
{
    isResizing = true;
    const auto width = getWidth();
    const auto height = getHeight();
    // Stored even on a pass that is about to cut the height; the pass that follows stores the
    // corrected size.
    storeWindowSize (width, height);

    // For example, a window twice the design's width and three times its height gives sx 2 and sy
    // 3, so the height is cut to twice the design's and the next pass lays out at a scale of 2 on
    // both axes.
    const auto sx = (float) width / (float) designWidth;
    const auto sy = (float) height / (float) designHeight;

    // A window taller than the design's proportion is cut down to it; the next call lays out.
    if (sy > sx)
    {
        // Truncating sx times designHeight always gives less than the current height when sy is
        // greater than sx, so the size changes and resized runs again.
        setBounds (0, 0, width, (int) (sx * (float) designHeight));
        return;
    }

    layOutChildren (sx, sy);
}

void ZelkAudioProcessorEditor::layOutChildren (float sx, float sy)
{
    const auto place = [sx, sy] (juce::Component& c, float x, float y, float w, float h)
    {
        // Each value is truncated on its own, so neighbouring controls can be a pixel off each
        // other.
        c.setBounds ((int) (sx * x), (int) (sy * y), (int) (sx * w), (int) (sy * h));
    };

    const auto textBox = [sx, sy] (juce::Slider& slider)
    {
        // The text box is scaled like the rest, 50 by 20 design units.
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, (int) (sx * 50.0f), (int) (sy * 20.0f));
    };

    // Each caption after its control, so these bounds win over the attachment's.
    place (bpmLabel, 120, 120, 50, 20);
    place (bpmCaption, 15, 120, 80, 20);
    place (*speedMenuButton, 172, 120, 30, 20);
    place (holdModeToggle, 120, 160, 160, 20);
    place (holdOptionsCaption, 15, 160, 80, 20);
    place (moveNotesLeftToggle, 120, 185, 160, 20);
    place (moveNotesLeftCaption, 15, 185, 80, 20);
    place (notePriorityList, 120, 220, 160, 60);
    place (notePriorityCaption, 15, 220, 80, 20);
    place (notFoundList, 120, 295, 160, 80);
    place (notFoundCaption, 15, 295, 80, 20);
    textBox (stepsSlider);
    place (stepsSlider, 120, 390, 100, 20);
    place (stepsCaption, 15, 390, 80, 20);
    textBox (ccSlider);
    place (ccSlider, 120, 420, 100, 20);
    place (ccCaption, 15, 420, 80, 20);
    place (*usedCcsButton, 220, 420, 30, 20);
    place (gateReduceSlider, 120, 460, 170, 20);
    place (gateReduceCaption, 15, 460, 80, 20);
    place (shuffleSlider, 120, 490, 170, 20);
    place (shuffleCaption, 15, 490, 80, 20);
    place (patternBox, 375, 15, 245, 20);
    place (patternCaption, 310, 15, 60, 20);
    place (*patternMenuButton, 685, 15, 30, 20);
    place (*chainButton, 620, 15, 20, 20);
    place (*previousPatternButton, 640, 15, 20, 20);
    place (*nextPatternButton, 660, 15, 20, 20);
    place (*settingsButton, 305, 50, 80, 30);
    // Placed by hand, one pixel to the right of the scaled design position.
    holdButton->setBounds ((int) (sx * 635.0f + 1.0f), (int) (sy * 50.0f), (int) (sx * 80.0f), (int) (sy * 30.0f));
    place (notesPressedLabel, 310, 52, 400, 30);

    // Follows the hold toggle's scaled top, so that toggle has to be placed before this line.
    const auto tabsY = (int) (sy * 5.0f + (float) holdModeToggle.getY());
    tabs.setBounds ((int) (sx * 310.0f), tabsY, (int) (sx * 400.0f), (int) (sy * 345.0f));

    // The export buttons sit on the tab bar, right of the tabs, and end no lower than it.
    const auto barBottom = (float) (tabsY + ArpTabbedComponent::tabBarDepth);
    // At sy 1 a button spans tabsY − 2 to tabsY + 18, so whenever the bar is less than 18 pixels
    // deep the buttons are raised by the difference.
    const auto p = (int) ((float) tabsY - 2.0f * sy);
    const auto overhang = (float) p + 20.0f * sy - barBottom;
    const auto t = overhang > 0.0f ? p - (int) overhang : p;
    const auto buttonW = (int) (sx * 30.0f);
    const auto buttonH = (int) (sy * 20.0f);
    exportMenuButton->setBounds ((int) (sx * 655.0f + 1.0f), t, buttonW, buttonH);
    dragButton->setBounds ((int) (sx * 685.0f + 1.0f), t, buttonW, buttonH);

    for (int i = 0; i < 8; ++i)
    {
        // Slots are 50 design units apart and 48 wide, which leaves a gap of 2 between them.
        place (slotNumberLabels[(size_t) i], 311.0f + 50.0f * (float) i, 90, 48, 26);
        place (slotValueLabels[(size_t) i], 311.0f + 50.0f * (float) i, 120, 48, 20);
    }

    // The prompt covers the whole editor, unscaled.
    prompt.setBounds (getLocalBounds());
    // Its position is in fixed pixels while its size is scaled.
    debugInfoLabel.setBounds (10, 0, (int) (sx * 300.0f), (int) (sy * 160.0f));
    place (debugRunToggle, 280, 10, 30, 20);
}
