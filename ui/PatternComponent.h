#pragma once

#include "ui/PopupMenuExtended.h"
#include "ui/LabelExtended.h"
#include "ui/PatternSource.h"
#include "ui/PatternTable.h"
#include <memory>

class AppSettings;

/** The PATTERN page of the editor: the grid of the current pattern, the lane labels in the band
    above its rows and the button that opens the "Grid Edit" menu.

    The grid's 16 rows end at the bottom of the page and are height / 17 pixels high; the band
    above them holds the labels, each over its lane. From an editor 1.6 times the design width
    on (the wide layout) all eight note columns show, below it the first four. A press on the
    "OFFSET" label switches column 12 between the start offset and the repeat count.

    Message thread only. */
class PatternComponent : public juce::Component,
                         public juce::Button::Listener
{
public:
    explicit PatternComponent (AppSettings* settings);
    ~PatternComponent() override;

    void resized() override;
    /** A press on the offset label toggles the repeat view. */
    void mouseDown (const juce::MouseEvent& event) override;
    /** The menu button opens the "Grid Edit" menu. */
    void buttonClicked (juce::Button* button) override;

    /** The offset label's text from the view, highlighted when the lane it hides holds data. */
    void updateLaneLabels();

    /** The "Grid Edit" menu as the grid stands now: every command with its shortcut, the
        commands that cannot act disabled, and the line move increment in a sub-menu. */
    PopupMenuExtended createGridEditMenu();
    /** Opens the "Grid Edit" menu at the button, or at the mouse when it is null. */
    void showGridEditMenu (juce::Button* targetButton);
    /** Carries a menu item out as its shortcut typed into the grid, then has the editor redraw
        the grid, its labels and the controls. */
    void runGridMenuItem (const PopupMenuItem& item);

    /** The text colour of a highlighted lane label: the active button text, a little darker. */
    static juce::Colour highlightColour (juce::Colour activeText);

    PatternSource source;
    PatternTable table;
    AppSettings* settings;
    std::unique_ptr<juce::DrawableButton> menuButton;
    LabelExtended eventsLabel;
    LabelExtended velLabel;
    LabelExtended gateLabel;
    LabelExtended offsetLabel;
    LabelExtended ccLabel;

    /** The note columns that only the wide layout shows. */
    static constexpr int firstWideColumn = 6;
    static constexpr int lastWideColumn = 9;
    /** The width scale from which the wide layout applies. */
    static constexpr float wideLayoutScale = 1.6f;

private:
    /** Shows or hides the columns that only the wide layout shows, and takes the cursor and the
        selection anchor out of a column that is hidden. */
    void applyColumnVisibility (bool wide);
    int nearestVisibleColumn (int column) const;
    /** Whether the lane that column 12 does not show holds data in the current pattern. */
    bool hiddenLaneHoldsData();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternComponent)
};
