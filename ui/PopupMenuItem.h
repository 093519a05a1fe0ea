#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A menu item as the framework knows it (text, id, shortcut text, enabled and ticked flags),
    plus the key by which a settings menu's handler recognises it; empty in menus whose items
    stand for key commands. A plain copyable value. */
struct PopupMenuItem : juce::PopupMenu::Item
{
    juce::String settingKey;
};
