/*
 * Lays out the assign table with three centred column captions and a menu button in the strip
 * above its rows. It also turns the "Assign Edit" menu's items into key presses for the table. The
 * menu is rebuilt at each showing, so the MIDI capture item is enabled only while the cursor sits
 * in the key or held-keys column. A click on the button and the source's popup request both go
 * through showAssignEditMenu, and the chosen item comes back through runAssignMenuItem.
 */
#include "ui/AssignComponent.h"
#include "core/plugin/AppSettings.h"
#include "ui/LookAndFeel1.h"

namespace
{
    constexpr float designWidth = 730.0f;
    constexpr float designHeight = 530.0f;
    constexpr int rowsPerHeight = 17;
    constexpr float headerFontProportion = 0.4f;
}

AssignComponent::AssignComponent (AppSettings* owner)
    : assignSource (owner, &assignTable), assignTable (assignSource), settings (owner)
{
    setUpButton (*this, menuButton, "{Q}", {});

    setName ("PlaylistComponent");
    assignTable.setName ("AssignTable");
    addAndMakeVisible (assignTable);

    // Added in the order KEY, PATTERN, NOTES PRESSED.
    for (auto [label, text] : { std::pair<LabelExtended*, const char*> { &keyHeader, "KEY" },
                                { &patternHeader, "PATTERN" },
                                { &heldKeysHeader, "NOTES PRESSED" } })
    {
        setUpLabel (*this, *label, text, nullptr, -1.0);
        label->setJustificationType (juce::Justification::centred);
    }
}

AssignComponent::~AssignComponent()
{
    // Closes a menu still open for this page, so none of its windows outlives it.
    PopupMenuExtended::dismissMenusOf (*this);
}

//==============================================================================
PopupMenuExtended AssignComponent::createAssignEditMenu()
{
    const auto column = assignSource.getCurrentColumn();
    // Matches the columns in which AssignSource::toggleMidiCaptureInKeyColumns starts a capture.
    const auto capturable = column == AssignSource::keyColumn || column == AssignSource::heldKeysColumn;

    PopupMenuExtended menu;
    menu.menu.addSectionHeader ("Assign Edit");
    menu.addItem ("Cut", "Ctrl + X", true, false, {});
    menu.addItem ("Copy", "Ctrl + C", true, false, {});
    menu.addItem ("Paste", "Ctrl + V", true, false, {});
    menu.addItem ("Delete", "Del", true, false, {});
    menu.menu.addSeparator();
    menu.addItem ("Inc", "+", true, false, {});
    menu.addItem ("Dec", "-", true, false, {});
    menu.addItem ("Set Note(s) From MIDI", "Enter", capturable, false, {});
    return menu;
}

void AssignComponent::showAssignEditMenu (juce::Component* target)
{
    createAssignEditMenu().show (dynamic_cast<juce::Button*> (target), *this,
                                 // The wrapper calls the handler only while this page exists.
                                 [this] (const PopupMenuItem& item) { runAssignMenuItem (item); });
}

void AssignComponent::runAssignMenuItem (const PopupMenuItem& item)
{
    // The item's shortcut text, such as "Ctrl + C", is mapped back to a key press, so the menu and
    // the keyboard share one path in the table.
    assignTable.keyPressed (PopupMenuExtended::shortcutToKeyPress (item));
}

void AssignComponent::buttonClicked (juce::Button* button)
{
    if (button == &menuButton)
        showAssignEditMenu (&menuButton);
}

//==============================================================================
void AssignComponent::resized()
{
    auto& lf = assignSource.getLookAndFeel();
    const auto wScale = (float) lf.editorWidth / designWidth;
    const auto hScale = (float) lf.editorHeight / designHeight;

    assignTable.setBounds (getLocalBounds());
    // For a height of 340, rowHeight is 20; with 16 rows the strip above them is 340 - 320 = 20.
    const auto rowHeight = assignTable.getHeight() / rowsPerHeight;
    // Guards a component shorter than 17 pixels, where the division gives 0.
    assignTable.setRowHeight (juce::jmax (1, rowHeight));

    // The 16 rows end at the bottom; the strip above them holds the captions and the button.
    const auto strip = assignTable.getHeight() - AssignSource::maxTriggers * rowHeight;
    assignTable.setTopLeftPosition (0, strip);

    // The captions sit over table columns 1 to 3, with the strip as their height.
    assignTable.placeButtonOverColumn (keyHeader, 1, 1, strip, headerFontProportion);
    assignTable.placeButtonOverColumn (heldKeysHeader, 2, 2, strip, headerFontProportion);
    assignTable.placeButtonOverColumn (patternHeader, 3, 3, strip, headerFontProportion);

    // Button size is the design size (30 by 16) scaled by the editor's size against 730 by 530; an
    // editor 530 high gives 16 pixels.
    const auto buttonHeight = (int) (16.0f * hScale);
    // Centred vertically in the strip, at the left edge.
    menuButton.setBounds (0, (strip - buttonHeight) / 2, (int) (30.0f * wScale), buttonHeight);
    // Raised above the table without taking keyboard focus.
    menuButton.toFront (false);
}
