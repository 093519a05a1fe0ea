#include "ui/PopupMenuExtended.h"
#include <map>
#include <vector>

namespace
{
    /** A menu window on the screen and the component it was shown for. */
    struct OpenMenu
    {
        juce::Component::SafePointer<juce::Component> owner;
        juce::Component::SafePointer<juce::Component> window;
    };

    /** The menus shown through the wrapper that may still be open; a record whose window has
        gone is dropped the next time the list is used. */
    std::vector<OpenMenu>& openMenus()
    {
        static std::vector<OpenMenu> menus;
        menus.erase (std::remove_if (menus.begin(), menus.end(), [] (const OpenMenu& m) { return m.window == nullptr; }),
                     menus.end());
        return menus;
    }

    bool isOnMacOS()
    {
        return (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::MacOSX) != 0;
    }

    /** The framework's name of a key that menus write short. Only a whole key name is
        replaced, so "Page Up" stays the page key. */
    juce::String fullKeyName (const juce::String& key)
    {
        static const std::map<juce::String, juce::String> names {
            { "ins", "insert" }, { "del", "delete" }, { "up", "cursor up" }, { "down", "cursor down" },
            { "enter", "return" }, { "esc", "escape" },
        };

        const auto found = names.find (key);
        return found != names.end() ? found->second : key;
    }

    juce::String fullModifierName (const juce::String& modifier)
    {
        return modifier == "cmd" || modifier == "command" ? juce::String ("ctrl") : modifier;
    }
}

//==============================================================================
void PopupMenuExtended::addItem (const juce::String& text, const juce::String& shortcutText, bool enabled,
                                 bool ticked, const juce::String& settingKey)
{
    PopupMenuItem item;
    item.itemID = nextItemId++;
    item.text = text;
    item.shortcutKeyDescription = shortcutText;
    item.isEnabled = enabled;
    item.isTicked = ticked;
    item.settingKey = settingKey;
    addPopupMenuItem (std::move (item));
}

void PopupMenuExtended::addPopupMenuItem (PopupMenuItem item)
{
    if (isOnMacOS())
        item.shortcutKeyDescription = item.shortcutKeyDescription.replace ("Ctrl", "Cmd");

    menu.addItem (item);
    items.add (std::move (item));
}

void PopupMenuExtended::addSubMenu (const juce::String& text, const PopupMenuExtended& subMenu)
{
    items.addArray (subMenu.items);
    menu.addSubMenu (text, subMenu.menu, true);
}

//==============================================================================
void PopupMenuExtended::show (juce::Button* targetButton, juce::Component& owner, Handler handler)
{
    jassert (handler != nullptr);
    target = targetButton;

    auto options = juce::PopupMenu::Options().withMinimumWidth (100).withMaximumNumColumns (3);

    if (targetButton != nullptr)
    {
        options = options.withTargetComponent (targetButton);
        targetButton->setToggleState (true, juce::dontSendNotification);
    }

    // Two instances in one host each draw with their own theme, whichever is the process default.
    menu.setLookAndFeel (&owner.getLookAndFeel());

    auto& modal = *juce::ModalComponentManager::getInstance();
    const auto modalBefore = modal.getNumModalComponents();
    const juce::Component::SafePointer<juce::Component> ownerRef (&owner);

    menu.showMenuAsync (options, [answer = *this, ownerRef, handler = std::move (handler)] (int result)
    {
        answer.handleMenuResult (ownerRef != nullptr ? result : 0, handler);
    });

    // The framework opens no window for an empty menu and never answers it.
    if (modal.getNumModalComponents() == modalBefore)
    {
        if (targetButton != nullptr)
            targetButton->setToggleState (false, juce::dontSendNotification);

        return;
    }

    openMenus().push_back ({ ownerRef, modal.getModalComponent (0) });
}

void PopupMenuExtended::handleMenuResult (int result, const Handler& handler) const
{
    if (result > 0)
    {
        for (const auto& item : items)
        {
            if (item.itemID == result)
            {
                const auto chosen = item;
                handler (chosen);
                break;
            }
        }
    }

    if (target != nullptr)
        target->setToggleState (false, juce::dontSendNotification);
}

//==============================================================================
juce::KeyPress PopupMenuExtended::shortcutToKeyPress (const PopupMenuItem& item)
{
    // "Ctrl + Alt + -" splits into modifiers and key at its last " + ", "Ctrl + +" too; a lone
    // "+" is a key without modifiers.
    const auto text = item.shortcutKeyDescription.toLowerCase().trim();
    const auto separator = text.lastIndexOf (" + ");
    auto description = fullKeyName (separator >= 0 ? text.substring (separator + 3).trim() : text);

    if (separator >= 0)
    {
        juce::StringArray modifiers;
        modifiers.addTokens (text.substring (0, separator), "+", {});

        for (int i = modifiers.size(); --i >= 0;)
            description = fullModifierName (modifiers[i].trim()) + " + " + description;
    }

    return juce::KeyPress::createFromDescription (description);
}

void PopupMenuExtended::dismissMenusOf (juce::Component& owner)
{
    const auto menus = openMenus();

    for (const auto& m : menus)
    {
        const bool ours = m.owner == nullptr || m.owner == &owner || owner.isParentOf (m.owner);

        // A menu window closes itself and its sub-menus on Escape, answering 0.
        if (ours && m.window != nullptr)
            m.window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }
}
