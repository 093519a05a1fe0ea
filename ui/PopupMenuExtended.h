#pragma once

#include "ui/PopupMenuItem.h"
#include <functional>

/** Builds, shows and answers every menu of the plug-in the same way: items carry a shortcut
    text and a setting key, the menu opens asynchronously at the button that was clicked, which
    stays toggled on while the menu is open, and the chosen item is handed to a handler.

    A copyable value: the menu-building functions keep it as a local, and show takes its own
    copy. The handler runs only while the owner given to show still exists, so a result that
    arrives after the editor has gone touches nothing; the editor closes its menus with
    dismissMenusOf when it goes.

    Message thread only. */
class PopupMenuExtended
{
public:
    using Handler = std::function<void (const PopupMenuItem&)>;

    /** Adds an item with the next item id. */
    void addItem (const juce::String& text, const juce::String& shortcutText, bool enabled, bool ticked,
                  const juce::String& settingKey);
    /** Adds the item to the menu and keeps a copy of it; on macOS the shortcut text shows "Cmd"
        for "Ctrl". */
    void addPopupMenuItem (PopupMenuItem item);
    /** Adds the sub-menu and keeps copies of its items, so choosing one of them is answered like
        a top-level item. The caller gives its items ids unique in the whole menu. */
    void addSubMenu (const juce::String& text, const PopupMenuExtended& subMenu);

    /** Opens the menu at the target button (at the mouse when null) and returns at once; the
        target shows toggled on until the menu closes. The handler, which must not be empty,
        receives the chosen item unless owner has gone by then. The menu draws with the owner's
        look-and-feel. */
    void show (juce::Button* targetButton, juce::Component& owner, Handler handler);
    /** Answers a closed menu: for a result above 0 the first item with that id goes to the
        handler (0 and ids no item has call nothing), then the target is switched off. */
    void handleMenuResult (int result, const Handler& handler) const;

    /** The key press that the item's shortcut text names ("Ctrl + Del", "Alt + Up", " L",
        "Esc", "F12", "Ctrl + Alt + -"), as if it had been typed; "Cmd" and "Command" mean ctrl. */
    static juce::KeyPress shortcutToKeyPress (const PopupMenuItem& item);

    /** Closes, as if dismissed, every open menu shown for owner, for a component inside it or for
        an owner already gone. Their handlers are not called. */
    static void dismissMenusOf (juce::Component& owner);

    /** The menu that is shown; section headers, separators and column breaks go into it directly. */
    juce::PopupMenu menu;
    /** The button the menu was last shown at. */
    juce::Component::SafePointer<juce::Button> target;
    /** Every item added through the wrapper, sub-menu items included, in the order of adding. */
    juce::Array<PopupMenuItem> items;
    /** The id the next addItem gives. */
    int nextItemId = 1;
};
