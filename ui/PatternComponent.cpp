/*
 * Builds and lays out the pattern page: the grid table fed by its source, the lane labels placed
 * over grid columns in the band above the rows, and the menu button. resized takes its layout from
 * the look-and-feel's scale, stores in the settings whether the wide layout applies, and hides the
 * extra note columns, moving the cursor and anchor out of them. The menu reads the current pattern
 * and the held notes under the settings' locks, and each chosen item is replayed into the table as
 * its shortcut key. A press on the offset label flips the repeat view and raises sync flags.
 * updateLaneLabels sets that label's text and tints it when the hidden lane holds data.
 */
#include "ui/PatternComponent.h"
#include "core/plugin/AppSettings.h"
#include "ui/LookAndFeel1.h"

// source is declared before table, so it is constructed first and receives only the table's
// address; table is then built on the finished source.
PatternComponent::PatternComponent (AppSettings* owner)
    : source (owner, &table),
      table (source),
      settings (owner),
      menuButton (std::make_unique<juce::DrawableButton> ("D", juce::DrawableButton::ImageAboveTextLabel))
{
    setName ("PatternComponent");

    // The labels belong to the page, so they show above the grid.
    const std::pair<LabelExtended*, const char*> labels[] = {
        { &eventsLabel, "EVENTS" }, { &gateLabel, "GATE" }, { &velLabel, "VEL" }, { &offsetLabel, "OFFSET" }, { &ccLabel, "CC" }
    };

    for (const auto& [label, text] : labels)
    {
        setUpLabel (*this, *label, text, nullptr, -1.0);
        label->setJustificationType (juce::Justification::centred);
    }

    // Only the offset label reacts to hovering, because a press on it toggles the repeat view.
    offsetLabel.hoverFeedback = true;

    setUpButton (*this, *menuButton, "{Q}", {});

    // The page listens to the label's mouse events so that mouseDown sees presses on it; the
    // destructor removes the listener again.
    offsetLabel.addMouseListener (this, false);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (table);
}

PatternComponent::~PatternComponent()
{
    offsetLabel.removeMouseListener (this);
}

juce::Colour PatternComponent::highlightColour (juce::Colour activeText)
{
    // Each colour channel is multiplied by about 1/1.1 and truncated, so 255 becomes 231 and 204
    // becomes 185; alpha is kept.
    const auto scaled = [] (juce::uint8 channel) { return (juce::uint8) ((double) channel * 0.9090909); };
    return juce::Colour (scaled (activeText.getRed()), scaled (activeText.getGreen()), scaled (activeText.getBlue()),
                         activeText.getAlpha());
}

//==============================================================================
void PatternComponent::resized()
{
    const auto& lf = source.getLookAndFeel();
    const auto sx = lf.getWidthScale();
    const auto sy = lf.getHeightScale();
    // With a design width of 730, the wide layout starts at an editor width of 1168 pixels.
    const auto wide = sx >= wideLayoutScale;
    settings->wideGridLayout = wide;
    applyColumnVisibility (wide);

    const auto width = getWidth();
    const auto height = getHeight();
    // Integer division leaves the remainder to the band: with 17 row heights per page and 16 rows,
    // a height of 350 gives rows of 20 pixels and a 30-pixel band.
    const auto rowHeight = height / PatternTable::rowsPerHeight;

    // The grid is as high as the page, so its rows are as high as rowHeight; the 16 rows end at
    // the bottom of the page, and the band above them holds the labels.
    const auto band = height - Pattern::numRows * rowHeight;
    table.setBounds (0, band, width, height);

    constexpr float labelFont = 0.4f;
    // The narrow layout's indices are four lower, matching the four note columns hidden there.
    table.placeButtonOverColumn (eventsLabel, 1, wide ? 8 : 4, band, labelFont);
    table.placeButtonOverColumn (gateLabel, wide ? 9 : 5, wide ? 9 : 5, band, labelFont);
    table.placeButtonOverColumn (velLabel, wide ? 10 : 6, wide ? 10 : 6, band, labelFont);
    table.placeButtonOverColumn (offsetLabel, wide ? 11 : 7, wide ? 11 : 7, band, labelFont);
    table.placeButtonOverColumn (ccLabel, wide ? 12 : 8, wide ? 12 : 8, band, labelFont);

    // The button is 30 x 16 design units and is centred vertically in the band.
    const auto buttonHeight = (int) (sy * 16.0f);
    menuButton->setBounds (0, (band - buttonHeight) / 2, (int) (sx * 30.0f), buttonHeight);
    // The table is added last and would otherwise cover the button; false leaves keyboard focus
    // where it is.
    menuButton->toFront (false);
}

void PatternComponent::applyColumnVisibility (bool wide)
{
    for (int id = firstWideColumn; id <= lastWideColumn; ++id)
        table.setColumnShown (id, wide);

    if (wide)
        return;

    // Digits must never edit a cell that the user cannot see.
    const auto visibleColumn = nearestVisibleColumn (source.cursorColumn);

    if (visibleColumn != source.cursorColumn)
    {
        source.cursorColumn = visibleColumn;
        source.currentCellChanged();
    }

    // -1 means there is no selection anchor, and it stays that way.
    if (source.anchorColumn != -1)
        source.anchorColumn = nearestVisibleColumn (source.anchorColumn);

    table.repaint();
}

int PatternComponent::nearestVisibleColumn (int column) const
{
    if (column < firstWideColumn || column > lastWideColumn)
        return column;

    const auto left = firstWideColumn - 1;
    const auto right = lastWideColumn + 1;
    // Ties go left. With hidden columns 6 to 9, column 7 moves to 5 (2 <= 3) and column 8 moves to
    // 10 (3 > 2).
    return column - left <= right - column ? left : right;
}

//==============================================================================
void PatternComponent::mouseDown (const juce::MouseEvent& event)
{
    // Events from the label arrive in its own coordinates, so the position is converted to this
    // page before the child under it is checked.
    const auto position = event.getEventRelativeTo (this).position.roundToInt();

    if (getComponentAt (position) != &offsetLabel)
        return;

    settings->repeatView = ! settings->repeatView;
    // The raised flags tell the rest of the editor to redraw the offset column and the lane
    // labels.
    settings->uiSync.raise (UiSync::offsetColumnChanged);
    settings->uiSync.raise (UiSync::laneLabelsChanged);
}

void PatternComponent::buttonClicked (juce::Button* button)
{
    if (button == menuButton.get())
        showGridEditMenu (menuButton.get());
}

PopupMenuExtended PatternComponent::createGridEditMenu()
{
    bool lengthAdjusted = false, chordPressed = false;

    {
        // Each value is read under its own lock, and the lock is released before the next one is
        // taken and before the menu is built.
        const AppSettings::SongLock lock (*settings);
        lengthAdjusted = settings->engine.getCurrentPattern()->getAdjustNoteLengthForOffsets();
    }

    {
        const AppSettings::ModelLock lock (*settings);
        chordPressed = ! settings->engine.savedHeldNotes[0].empty();
    }

    // The cursor's column decides whether the +/- modifiers transpose events or adjust values
    // finely.
    const auto noteLane = source.getCurrentColumn() <= PatternRow::lastNoteColumn;
    const auto range = source.hasRangeSelection();
    const auto increment = settings->lineMoveIncrement;

    PopupMenuExtended menu;
    const auto add = [&menu] (const char* shortcut, const char* label, bool enabled = true, bool ticked = false)
    {
        menu.addItem (label, shortcut, enabled, ticked, {});
    };

    menu.menu.addSectionHeader ("Grid Edit");
    add ("Ctrl + Z", "Undo");
    add ("Ctrl + Y", "Redo");
    menu.menu.addSeparator();
    add ("Ctrl + X", "Cut");
    add ("Ctrl + C", "Copy");
    add ("Ctrl + V", "Paste");
    add ("Del", "Delete");
    add ("D", "Duplicate once");
    add ("E", "Duplicate to end");
    menu.menu.addSeparator();
    add ("Ins", "Insert Row");
    add ("Ctrl + Backspace", "Delete Row & Shift Up");
    add ("Alt + Up", "Shift Events Up (wraps)");
    add ("Alt + Down", "Shift Events Down (wraps)");
    menu.menu.addSeparator();
    add ("G", "Reduce gate by offset amount to prevent overlap", true, lengthAdjusted);
    menu.menu.addColumnBreak();
    add ("F2", "Cell entry");
    add ("+", "Inc");
    add ("-", "Dec");

    if (noteLane)
    {
        add ("Ctrl + +", "Inc event transpose");
        add ("Ctrl + -", "Dec event transpose");
        add ("Alt + +", "Inc event transpose +12");
        add ("Alt + -", "Dec event transpose -12");
    }
    else
    {
        add ("Ctrl + +", "Inc fine");
        add ("Ctrl + -", "Dec fine");
        add ("Alt + +", "Inc same values");
        add ("Alt + -", "Dec same values");
        add ("Ctrl + Alt + +", "Inc same values fine");
        add ("Ctrl + Alt + -", "Dec same values fine");
    }

    menu.menu.addSeparator();

    // The sub-menu's items take their ids before the items that follow here.
    PopupMenuExtended increments;
    // The sub-menu continues the parent's id counter, and the parent resumes after it, so no two
    // items share an id.
    increments.nextItemId = menu.nextItemId;

    for (int digit = 0; digit <= PatternTable::maxLineMoveIncrement; ++digit)
        increments.addItem (juce::String (digit), "Ctrl + " + juce::String (digit), true, digit == increment, {});

    menu.nextItemId = increments.nextItemId;

    add (" L", "Legato / length ", range);
    add ("T", "Insert transpose progression", chordPressed && noteLane);
    add ("F", "Event fill selection", noteLane && range);
    add ("R", "Value ramp", range && ! noteLane);
    menu.menu.addSeparator();
    menu.addSubMenu ("Line move increment (" + juce::String (increment) + ")", increments);
    return menu;
}

void PatternComponent::showGridEditMenu (juce::Button* targetButton)
{
    // The wrapper calls the handler only while this page exists.
    createGridEditMenu().show (targetButton, *this, [this] (const PopupMenuItem& item) { runGridMenuItem (item); });
}

void PatternComponent::runGridMenuItem (const PopupMenuItem& item)
{
    table.keyPressed (PopupMenuExtended::shortcutToKeyPress (item));
    // A command may change any part of the model, so every change flag is raised instead of a
    // chosen few.
    settings->uiSync.raiseAllChangeFlags();
}

//==============================================================================
bool PatternComponent::hiddenLaneHoldsData()
{
    // The lock is held for the whole scan so the rows cannot change while they are read.
    const AppSettings::SongLock lock (*settings);
    const auto* pattern = settings->engine.getCurrentPattern();

    if (pattern == nullptr)
        return false;

    for (const auto* row : pattern->getRows())
        if (settings->repeatView ? row->getEffectiveStartOffset() > 0 : row->getRepeat() > 1)
            return true;

    return false;
}

void PatternComponent::updateLaneLabels()
{
    offsetLabel.setText (settings->repeatView ? "REPEAT" : "OFFSET", juce::dontSendNotification);

    if (hiddenLaneHoldsData())
    {
        const auto colour = highlightColour (source.getLookAndFeel().buttonTextActive);

        if (offsetLabel.textColour != colour)
            offsetLabel.textColour = colour;

        offsetLabel.hasTextColour = true;
    }
    else
    {
        // Without its own colour, the label falls back to its usual text colour.
        offsetLabel.hasTextColour = false;
    }

    offsetLabel.repaint();
}
