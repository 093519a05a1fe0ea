#include "ui/ComboBoxExtended.h"

ComboBoxExtended::~ComboBoxExtended()
{
    // An open list would otherwise outlive the box until its next look at it.
    delete list.getComponent();
}

void ComboBoxExtended::showPopup()
{
    // The list as the framework's box shows it: the selected item ticked, laid out by the
    // look-and-feel around the box's text.
    juce::Label* text = nullptr;

    for (auto* child : getChildren())
        if (auto* childLabel = dynamic_cast<juce::Label*> (child))
            text = childLabel;

    if (text == nullptr || getNumItems() == 0)
    {
        juce::ComboBox::showPopup();
        return;
    }

    auto menu = *getRootMenu();
    const auto selectedId = getSelectedId();

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (auto& item = it.getItem(); item.itemID != 0)
            item.isTicked = item.itemID == selectedId;

    auto& lf = getLookAndFeel();
    list = ComboBoxListWindow::show (menu, lf.getOptionsForComboBoxPopupMenu (*this, *text), lf,
                                     [box = SafePointer<ComboBoxExtended> (this)] (int result)
                                     {
                                         if (box == nullptr)
                                             return;

                                         box->hidePopup();

                                         if (result != 0)
                                             box->setSelectedId (result, juce::sendNotificationSync);
                                     });
}
