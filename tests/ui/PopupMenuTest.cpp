/*
 * Checks how PopupMenuExtended numbers its items, routes a menu result to a handler, turns
 * shortcut texts into key presses, and how menus shown from a button on a real desktop window
 * treat that button's toggle state, the deletion of the button or its owner, dismissal by owner
 * and the look-and-feel. gridLikeMenu builds the menu most tests use, and Chosen records each item
 * a handler receives. MenuOnScreen owns the window, owner and button, and closes menus and pumps
 * their posted messages before any of them is destroyed.
 */
#include "DesktopSupport.h"
#include "UiTestSupport.h"
#include "ui/PopupMenuExtended.h"
#include <optional>

namespace
{
    /** A menu like the grid's: a header, items with shortcut texts, a sub-menu whose items take
        their ids from the main menu, and an item told apart by its setting key. */
    PopupMenuExtended gridLikeMenu()
    {
        PopupMenuExtended menu;
        menu.menu.addSectionHeader ("Grid Edit");
        menu.addItem ("Undo", "Ctrl + Z", true, false, {});
        menu.addItem ("Redo", "Ctrl + Y", true, false, {});

        PopupMenuExtended increments;
        // The sub-menu continues the main menu's numbering: after Undo = 1 and Redo = 2 its items
        // get 3 and 4.
        increments.nextItemId = menu.nextItemId;
        increments.addItem ("2", "Ctrl + 2", true, false, {});
        increments.addItem ("3", "Ctrl + 3", true, true, {});
        // Copying the count back makes the next main item 5 rather than 3, so no id repeats; Open
        // GL then gets 6 and nextItemId ends at 7.
        menu.nextItemId = increments.nextItemId;

        // A disabled item with a leading space in its shortcut text; the result test expects it to
        // still reach the handler, and " L" is expected to map to "l".
        menu.addItem ("Legato / length ", " L", false, false, {});
        // Added after Legato, so the flat items list holds Legato (id 5) before the sub-menu's
        // items (ids 3 and 4).
        menu.addSubMenu ("Line move increment (3)", increments);
        menu.addItem ("Open GL", {}, true, true, "OpenGL");
        return menu;
    }

    /** What a handler was given. */
    struct Chosen
    {
        PopupMenuExtended::Handler handler()
        {
            // The lambda captures this, so a Chosen must outlive any menu result that may still be
            // delivered; MenuOnScreen keeps it as a member for that reason.
            return [this] (const PopupMenuItem& item) { items.push_back (item); };
        }

        std::vector<PopupMenuItem> items;
    };
}

//==============================================================================
TEST (PopupMenuExtended, itemsTakeIdsInTheOrderAddedSubMenuItemsIncludedAndHeadersTakeNone)
{
    const auto menu = gridLikeMenu();

    struct Expected
    {
        int id;
        const char* text;
        const char* shortcut;
        bool enabled, ticked;
        const char* key;
    };

    // Ordered as the items were appended to items, not by id: 1, 2, 5, 3, 4, 6.
    const Expected expected[] = {
        { 1, "Undo", "Ctrl + Z", true, false, "" },
        { 2, "Redo", "Ctrl + Y", true, false, "" },
        { 5, "Legato / length ", " L", false, false, "" },
        { 3, "2", "Ctrl + 2", true, false, "" },
        { 4, "3", "Ctrl + 3", true, true, "" },
        { 6, "Open GL", "", true, true, "OpenGL" },
    };

    // Asserted so that the loop below never indexes past expected.
    ASSERT_EQ (menu.items.size(), (int) std::size (expected));
    EXPECT_EQ (menu.nextItemId, 7);

    for (int i = 0; i < menu.items.size(); ++i)
    {
        const auto& item = menu.items.getReference (i);
        const auto& e = expected[i];
        EXPECT_EQ (item.itemID, e.id) << e.text;
        EXPECT_EQ (item.text, e.text);
        EXPECT_EQ (item.shortcutKeyDescription, e.shortcut) << e.text;
        EXPECT_EQ (item.isEnabled, e.enabled) << e.text;
        EXPECT_EQ (item.isTicked, e.ticked) << e.text;
        EXPECT_EQ (item.settingKey, e.key) << e.text;
    }

    // What the framework will show: the header, the items with their shortcut texts and flags.
    std::vector<std::tuple<int, juce::String, juce::String, bool>> shown;

    // The second argument makes the iterator descend into sub-menus, so the sub-menu's items are
    // reached in place.
    for (juce::PopupMenu::MenuItemIterator it (menu.menu, true); it.next();)
    {
        const auto& item = it.getItem();

        // Skips the entry that holds the sub-menu itself, so only the header and the leaf items
        // are collected.
        if (item.subMenu == nullptr)
            shown.emplace_back (item.itemID, item.text, item.shortcutKeyDescription, item.isSectionHeader);
    }

    // The section header takes id 0 and is the only entry flagged as a header.
    const std::vector<std::tuple<int, juce::String, juce::String, bool>> expectedShown {
        { 0, "Grid Edit", "", true }, { 1, "Undo", "Ctrl + Z", false }, { 2, "Redo", "Ctrl + Y", false },
        { 5, "Legato / length ", " L", false }, { 3, "2", "Ctrl + 2", false }, { 4, "3", "Ctrl + 3", false },
        { 6, "Open GL", "", false },
    };
    EXPECT_EQ (shown, expectedShown);
}

TEST (PopupMenuExtended, aResultReachesTheHandlerAsItsItemAndAlwaysSwitchesTheTargetOff)
{
    // 0, -1, the unused next id 7 and 99 must call no handler; 4 (a sub-menu item) and 5 (a
    // disabled item) must still be delivered.
    const std::pair<int, std::optional<const char*>> cases[] = {
        { 0, {} }, { -1, {} }, { 7, {} }, { 99, {} },
        { 1, "Undo" }, { 4, "3" }, { 5, "Legato / length " }, { 6, "Open GL" },
    };

    for (const auto& [result, text] : cases)
    {
        auto menu = gridLikeMenu();
        juce::TextButton target;
        // The target starts toggled so that each case shows handleMenuResult switching it off,
        // whether or not an item matched.
        target.setToggleState (true, juce::dontSendNotification);
        menu.target = &target;
        Chosen chosen;

        menu.handleMenuResult (result, chosen.handler());

        // Asserted so that items[0] is not read when nothing was delivered.
        ASSERT_EQ (chosen.items.size(), text ? 1u : 0u) << result;
        EXPECT_FALSE (target.getToggleState()) << result;

        if (text)
        {
            EXPECT_EQ (chosen.items[0].itemID, result);
            EXPECT_EQ (chosen.items[0].text, *text);
        }
    }
}

TEST (PopupMenuExtended, aSubMenuItemReachesTheHandlerWithItsShortcutText)
{
    const auto menu = gridLikeMenu();
    Chosen chosen;
    // Id 4 is the sub-menu's "3" item, whose shortcut text is "Ctrl + 3".
    menu.handleMenuResult (4, chosen.handler());

    ASSERT_EQ (chosen.items.size(), 1u);
    EXPECT_EQ (chosen.items[0].shortcutKeyDescription, "Ctrl + 3");
    EXPECT_EQ (PopupMenuExtended::shortcutToKeyPress (chosen.items[0]),
               juce::KeyPress ('3', juce::ModifierKeys::ctrlModifier, 0));
}

//==============================================================================
TEST (PopupMenuExtended, everyShortcutTextBecomesTheKeyPressTheKeyHandlersMatch)
{
    // The key handlers match the lower-cased description with "command" read as "ctrl".
    const std::pair<const char*, const char*> cases[] = {
        { "Ctrl + Z", "ctrl + z" }, { "Ctrl + Y", "ctrl + y" }, { "Ctrl + X", "ctrl + x" },
        { "Ctrl + C", "ctrl + c" }, { "Ctrl + V", "ctrl + v" },
        { "Del", "delete" }, { "Ins", "insert" }, { "D", "d" }, { "E", "e" }, { "G", "g" }, { "T", "t" },
        { "F", "f" }, { "R", "r" }, { " L", "l" }, { "F2", "f2" }, { "+", "+" }, { "-", "-" },
        { "Ctrl + Backspace", "ctrl + backspace" },
        { "Alt + Up", "alt + cursor up" }, { "Alt + Down", "alt + cursor down" },
        { "Ctrl + +", "ctrl + +" }, { "Ctrl + -", "ctrl + -" }, { "Alt + +", "alt + +" }, { "Alt + -", "alt + -" },
        { "Ctrl + Alt + +", "ctrl + alt + +" }, { "Ctrl + Alt + -", "ctrl + alt + -" },
        { "Ctrl + 0", "ctrl + 0" }, { "Ctrl + 8", "ctrl + 8" }, { "Enter", "return" },
        { "Ctrl + Ins", "ctrl + insert" }, { "Ctrl + F2", "ctrl + f2" }, { "Ctrl + F3", "ctrl + f3" },
        { "Ctrl + F7", "ctrl + f7" }, { "Ctrl + Del", "ctrl + delete" }, { "ctrl + DEL", "ctrl + delete" },
        { "CTRL + del", "ctrl + delete" },
        { "Ctrl + Up", "ctrl + cursor up" }, { "Ctrl + Down", "ctrl + cursor down" },
        { "Ctrl + Shift + Alt + Up", "ctrl + shift + alt + cursor up" },
        { "Ctrl + Shift + Alt + Down", "ctrl + shift + alt + cursor down" },
        { "Esc", "escape" }, { "F10", "f10" }, { "F11", "f11" }, { "F12", "f12" },
        // Whole key names only: the page keys keep their names.
        { "Page Up", "page up" }, { "Page Down", "page down" }, { "Ctrl + Page Up", "ctrl + page up" },
        // A shortcut shown with "Cmd" still means ctrl.
        { "Cmd + Backspace", "ctrl + backspace" }, { "Command + Z", "ctrl + z" },
    };

    for (const auto& [text, description] : cases)
    {
        PopupMenuItem item;
        item.shortcutKeyDescription = text;
        const auto key = PopupMenuExtended::shortcutToKeyPress (item);
        // The framework's description may name the command modifier "command", so it is normalised
        // before comparing.
        EXPECT_EQ (key.getTextDescription().toLowerCase().replace ("command", "ctrl"), description) << '"' << text << '"';
    }
}

//==============================================================================
namespace
{
    /** An owner with a menu button on a window of the display.

        A menu closes itself, from a timer, while no window of the process has the keyboard
        focus, which parallel test processes on one display take from each other at any time;
        so nothing here waits for a menu to stay open across a turn of the message loop. */
    struct MenuOnScreen : testing::Test
    {
        MenuOnScreen()
        {
            owner->setBounds (0, 0, 300, 100);
            button->setBounds (10, 10, 60, 20);
            owner->addAndMakeVisible (*button);
            // Built once the button is in place, from the owner and the theme's look-and-feel.
            desktop = std::make_unique<DesktopWindow> (*owner, settings.lookAndFeel);
        }

        ~MenuOnScreen() override
        {
            // Menus are closed and their posted messages pumped while the button, owner and chosen
            // still exist, so a late result finds them alive; the window goes last.
            juce::PopupMenu::dismissAllActiveMenus();
            pumpMessages();
            button.reset();
            owner.reset();
            desktop.reset();
        }

        /** The user picks the first item with the keyboard; the menu posts its result. Keys go to
        the open menu, which blocks every other component. */
        void pickFirstItem()
        {
            // Down selects the first item (Undo) and return picks it.
            desktop->type (juce::KeyPress (juce::KeyPress::downKey));
            desktop->type (juce::KeyPress (juce::KeyPress::returnKey));
        }

        ThemedSettings settings { "Dark" };
        std::unique_ptr<juce::Component> owner = std::make_unique<juce::Component>();
        std::unique_ptr<juce::TextButton> button = std::make_unique<juce::TextButton> ("{Q}");
        std::unique_ptr<DesktopWindow> desktop;
        Chosen chosen;
    };

    /** A page that deletes its menu button with itself. */
    struct OwningComponent : juce::Component
    {
        // Deletes the raw-allocated target button, so resetting the page also removes the target.
        ~OwningComponent() override    { deleteAllChildren(); }
    };
}

TEST_F (MenuOnScreen, theTargetStaysToggledWhileTheMenuIsOpenAndEscapeCallsNoHandler)
{
    // Showing switches the target on for as long as the menu is open.
    gridLikeMenu().show (button.get(), *owner, chosen.handler());
    EXPECT_TRUE (button->getToggleState());

    // True means the open menu consumed the key.
    EXPECT_TRUE (desktop->type (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (button->getToggleState()) << "until the menu's answer arrives";
    // The toggle is cleared only when the menu's result is handled in the message loop, so this
    // waits for that rather than one turn.
    pumpUntil ([this] { return ! button->getToggleState(); });

    EXPECT_FALSE (button->getToggleState());
    EXPECT_TRUE (chosen.items.empty());
}

TEST_F (MenuOnScreen, anItemPickedWithTheKeyboardReachesTheHandlerAndSwitchesTheTargetOff)
{
    gridLikeMenu().show (button.get(), *owner, chosen.handler());
    pickFirstItem();
    pumpUntil ([this] { return ! button->getToggleState(); });

    ASSERT_EQ (chosen.items.size(), 1u);
    EXPECT_EQ (chosen.items[0].text, "Undo");
    EXPECT_FALSE (button->getToggleState());
}

TEST_F (MenuOnScreen, aTargetDeletedWhileTheMenuIsOpenIsNotTouched)
{
    for (const bool pick : { true, false })
    {
        // A fresh button each round, because the previous round released it.
        button = std::make_unique<juce::TextButton> ("{Q}");
        owner->addAndMakeVisible (*button);
        chosen.items.clear();

        gridLikeMenu().show (button.get(), *owner, chosen.handler());
        // The target is deleted while its menu is still open.
        button.reset();

        if (pick)
            pickFirstItem();
        else
            juce::PopupMenu::dismissAllActiveMenus();

        ASSERT_TRUE (pumpPostedMessages());
        // A picked item still reaches the handler although its target is gone; a dismissal reaches
        // none.
        EXPECT_EQ (chosen.items.size(), pick ? 1u : 0u) << "pick " << pick;
    }
}

TEST_F (MenuOnScreen, aResultArrivingAfterItsOwnerHasGoneCallsNoHandler)
{
    // The owner goes while the menu is open, or after the user picked an item but before the
    // result was delivered; the target goes with it.
    for (const bool pickFirst : { true, false })
    {
        auto page = std::make_unique<OwningComponent>();
        auto* target = new juce::TextButton ("{Q}");
        page->addAndMakeVisible (target);
        owner->addAndMakeVisible (*page);
        chosen.items.clear();

        gridLikeMenu().show (target, *page, chosen.handler());

        if (pickFirst)
            pickFirstItem();

        // Destroys the page and, through OwningComponent, the target; for pickFirst this happens
        // after the pick but before the result is pumped.
        page.reset();

        // The pick comes after the owner is gone; neither order may call the handler.
        if (! pickFirst)
            pickFirstItem();

        ASSERT_TRUE (pumpPostedMessages());
        EXPECT_TRUE (chosen.items.empty()) << "picked first " << pickFirst;
    }
}

TEST_F (MenuOnScreen, dismissingAnOwnersMenusClosesThoseOfItsChildrenAndOfGoneOwnersOnly)
{
    juce::Component page, other;
    juce::TextButton pageButton, otherButton, goneButton;
    owner->addAndMakeVisible (page);

    for (auto* b : { &pageButton, &otherButton, &goneButton })
        owner->addAndMakeVisible (b);

    Chosen otherChosen;
    auto goneOwner = std::make_unique<juce::Component>();
    auto& modal = *juce::ModalComponentManager::getInstance();
    // Three menus: one owned by a child of owner, one by an owner about to be destroyed, and one
    // by a component outside owner.
    gridLikeMenu().show (&pageButton, page, chosen.handler());
    gridLikeMenu().show (&goneButton, *goneOwner, chosen.handler());
    gridLikeMenu().show (&otherButton, other, otherChosen.handler());
    // Index 0 is the most recently shown menu, other's.
    auto* otherMenu = modal.getModalComponent (0);
    // This owner goes while its menu stays open, so its menu can only be found as belonging to a
    // gone owner.
    goneOwner.reset();
    ASSERT_EQ (modal.getNumModalComponents(), 3);

    // Expected to close page's menu (page is owner's child) and the gone owner's menu, leaving
    // other's.
    PopupMenuExtended::dismissMenusOf (*owner);
    ASSERT_EQ (modal.getNumModalComponents(), 1);
    EXPECT_EQ (modal.getModalComponent (0), otherMenu) << "another editor's menu stays open";

    PopupMenuExtended::dismissMenusOf (other);
    EXPECT_EQ (modal.getNumModalComponents(), 0);

    // Dismissal switches every target off and delivers no item to either handler.
    ASSERT_TRUE (pumpPostedMessages());
    for (auto* b : { &pageButton, &otherButton, &goneButton })
        EXPECT_FALSE (b->getToggleState());

    EXPECT_TRUE (chosen.items.empty());
    EXPECT_TRUE (otherChosen.items.empty());
    // Detaches the local page and buttons from owner before they go out of scope.
    owner->removeAllChildren();
}

TEST_F (MenuOnScreen, anEmptyMenuLeavesItsTargetUntoggled)
{
    PopupMenuExtended().show (button.get(), *owner, chosen.handler());
    // An empty menu never toggles its target on.
    EXPECT_FALSE (button->getToggleState());
}

TEST_F (MenuOnScreen, theMenuDrawsWithItsOwnersLookAndFeelNotTheProcessDefault)
{
    ThemedSettings newer ("Light");
    // The default must differ from the theme's look-and-feel, or the check below would pass
    // without the menu taking its owner's.
    ASSERT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &settings.lookAndFeel);
    owner->setLookAndFeel (&settings.lookAndFeel);

    gridLikeMenu().show (button.get(), *owner, chosen.handler());
    // The menu window just shown is the only modal component, at index 0.
    auto* window = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (&window->getLookAndFeel(), &settings.lookAndFeel);

    // The menu is closed and its messages pumped before the owner's look-and-feel is cleared.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    owner->setLookAndFeel (nullptr);
}
