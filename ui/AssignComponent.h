#pragma once

#include "ui/PopupMenuExtended.h"
#include "ui/AssignTable.h"
#include "ui/LabelExtended.h"

/** The ASSIGN page of the editor: the assign table, the column captions above it and the
    button of the "Assign Edit" menu, whose items send their shortcut keys to the table.

    The editor keeps it as a member for its whole life. Its destruction closes its open menus
    and ends a capture it started, so the arpeggiator never stays silent after the editor has
    gone.

    Message thread only. */
class AssignComponent : public juce::Component,
                        public juce::Button::Listener
{
public:
    /** settings must outlive the page. */
    explicit AssignComponent (AppSettings* settings);
    ~AssignComponent() override;

    /** Shows the "Assign Edit" menu at the button, or at the mouse when target is nullptr. */
    void showAssignEditMenu (juce::Component* target);
    /** The "Assign Edit" menu as it would show now. */
    PopupMenuExtended createAssignEditMenu();
    /** Does what the item's shortcut key does in the table. */
    void runAssignMenuItem (const PopupMenuItem& item);

    // juce::Component, juce::Button::Listener ------------------------------------------------
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    AssignSource assignSource;
    AssignTable assignTable;
    AppSettings* settings;
    juce::DrawableButton menuButton { "D", juce::DrawableButton::ImageAboveTextLabel };
    LabelExtended keyHeader;
    LabelExtended heldKeysHeader;
    LabelExtended patternHeader;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssignComponent)
};
