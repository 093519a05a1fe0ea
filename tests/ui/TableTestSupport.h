#pragma once

#include "UiTestSupport.h"
#include "WindowMouse.h"
#include "unit/MessageLoopWaits.h"
#include "unit/TestSupport.h"
#include "ui/BaseTable.h"
#include <set>
#include <vector>

/** A table model whose rows, disabled rows and wrapping a test sets, and which counts what the
    base calls on it. Row states as the tables of the plug-in report them: the cursor row 2,
    every fourth row 1. */
struct TestSource : BaseTableSource
{
    TestSource (AppSettings& owner, BaseTable* tableToServe) : BaseTableSource (&owner, tableToServe) {}

    int getNumRows() override                       { return rows; }
    bool isRowDisabled (int row) override           { return disabledRows.count (row) > 0; }
    bool allowsEditingDisabledRows() override       { return editsDisabledRows; }
    bool isWrappingEnabled() override               { return wrapping; }
    int getLineMoveIncrement() override             { return lineMoveIncrement; }
    void currentCellChanged() override              { ++cellChanges; }
    void wrapToPreviousPattern() override           { ++wrapsToPrevious; }
    void wrapToNextPattern() override               { ++wrapsToNext; }
    void showPopupMenu() override                   { ++popupMenus; }

    int getRowState (int row, bool) override
    {
        if (row == playingRow)
            return 3;

        if (row == getCurrentRow())
            return 2;

        return row % 4 == 0 ? 1 : 0;
    }

    /** Rows from first to last, both included, become disabled. */
    void disableRows (int first, int last)
    {
        for (int row = first; row <= last; ++row)
            disabledRows.insert (row);
    }

    int rows = 16;
    std::set<int> disabledRows;
    bool editsDisabledRows = false;
    bool wrapping = false;
    int lineMoveIncrement = 1;
    int playingRow = -1;
    int cellChanges = 0;
    int wrapsToPrevious = 0;
    int wrapsToNext = 0;
    int popupMenus = 0;
};

/** A table with the pattern grid's columns ("#" and 2 to 13 unless told otherwise), whose cell
    editor texts a test sets and which records the keys and edits it receives. */
struct TestTable : BaseTable
{
    struct Edit
    {
        juce::String text;
        int column, row;
    };

    TestTable (TestSource& tableModel, int lastColumn) : BaseTable (tableModel)
    {
        for (int id = 2; id <= lastColumn; ++id)
            getHeader().addColumn ("Col " + juce::String (id), id, 1, 1);
    }

    bool handleTableKey (const juce::KeyPress& key, bool&) override
    {
        tableKeys.add (key.getTextDescription());
        return consumesKeys;
    }

    bool isNumpadEnabled() override                                   { return numpadEnabled; }
    juce::String getCellEditText() override                           { return editText; }
    juce::String getCellEditCharacterRegex (int, int) override        { return characterRegex; }

    bool applyCellEditText (const juce::String& text, int column, int row) override
    {
        edits.push_back ({ text, column, row });
        return true;
    }

    juce::StringArray tableKeys;
    bool consumesKeys = false;
    bool numpadEnabled = true;
    juce::String editText { "12" };
    juce::String characterRegex { "[0-9]+" };
    std::vector<Edit> edits;
};

/** Lets the message loop run for a while, as a window needs after it went on the desktop or
    before it goes. A read waits for its condition instead (MessageLoopWaits.h). */
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A model root with a private settings file and the dark theme, and a test table on it 730 x
    340 pixels: 16 rows of 20 pixels and a strip of 20 pixels below them. */
struct TableRig
{
    explicit TableRig (int lastColumn = 13) : table (source, lastColumn)
    {
        settings.setTheme ("Dark");
        settings.lookAndFeel.editorWidth = 730;
        settings.lookAndFeel.editorHeight = 530;
        table.setBounds (0, 0, 730, 340);
    }

    ScopedTemporaryHome home;
    AppSettings settings;
    TestSource source { settings, &table };
    TestTable table;
};

/** Puts a component on the desktop inside a window of its own, as inside an editor, and takes
    it off again. */
struct OnDesktop
{
    explicit OnDesktop (juce::Component& content)
    {
        window.addAndMakeVisible (content);
        window.setBounds (50, 50, content.getRight(), content.getBottom());
        window.addToDesktop (0);
        window.setVisible (true);
        pumpMessages();
    }

    ~OnDesktop()
    {
        window.removeFromDesktop();
        window.removeAllChildren();
    }

    juce::ComponentPeer& peer()    { return *window.getPeer(); }

    juce::Component window;
};

/** Keys as the window system delivers them: through the window's peer to the focused
    component, with the modifiers held while they arrive. */
inline bool typeKey (OnDesktop& desktop, const juce::KeyPress& key)
{
    const auto previous = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = key.getModifiers();
    const auto used = desktop.peer().handleKeyPress (key);
    juce::ModifierKeys::currentModifiers = previous;
    return used;
}

inline juce::KeyPress plainKey (int keyCode, juce::juce_wchar character = 0)
{
    return juce::KeyPress (keyCode, juce::ModifierKeys(), character);
}

inline juce::KeyPress shiftKey (int keyCode)
{
    return juce::KeyPress (keyCode, juce::ModifierKeys::shiftModifier, 0);
}

/** The mouse as the window system delivers it: presses, moves and releases at positions in a
    component, through the window's peer. Every gesture starts well after the last one, so no
    two gestures make a double click unless asked to. */
class Mouse
{
public:
    explicit Mouse (OnDesktop& desktopToUse) : desktop (desktopToUse) {}

    void press (juce::Component& target, juce::Point<int> at, juce::ModifierKeys modifiers = {})
    {
        time += 1000;
        send (target, at, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void rightPress (juce::Component& target, juce::Point<int> at)
    {
        time += 1000;
        send (target, at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    }

    void rightClick (juce::Component& target, juce::Point<int> at)
    {
        rightPress (target, at);
        release (target, at);
    }

    void dragTo (juce::Component& target, juce::Point<int> at)
    {
        send (target, at, held);
    }

    void release (juce::Component& target, juce::Point<int> at)
    {
        send (target, at, held.withoutMouseButtons());
        juce::ModifierKeys::currentModifiers = {};
    }

    void move (juce::Component& target, juce::Point<int> at)
    {
        time += 1000;
        send (target, at, {});
    }

    void click (juce::Component& target, juce::Point<int> at, juce::ModifierKeys modifiers = {})
    {
        press (target, at, modifiers);
        release (target, at);
    }

    /** Two clicks at one place, quick enough to count as a double click. */
    void doubleClick (juce::Component& target, juce::Point<int> at)
    {
        click (target, at);
        time += 50;
        send (target, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        release (target, at);
    }

    void wheel (juce::Component& target, juce::Point<int> at, float deltaX, float deltaY,
                juce::ModifierKeys modifiers = {})
    {
        time += 1000;
        const auto previous = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = modifiers;
        juce::MouseWheelDetails details { deltaX, deltaY, false, false, false };
        sendMouseWheel (desktop.window, inPeer (target, at), details, time);
        juce::ModifierKeys::currentModifiers = previous;
    }

private:
    juce::Point<float> inPeer (juce::Component& target, juce::Point<int> at)
    {
        return desktop.window.getLocalPoint (&target, at).toFloat();
    }

    void send (juce::Component& target, juce::Point<int> at, juce::ModifierKeys modifiers)
    {
        time += 10;
        held = modifiers;
        juce::ModifierKeys::currentModifiers = modifiers;
        sendMouseEvent (desktop.window, inPeer (target, at), modifiers, time);
    }

    OnDesktop& desktop;
    juce::ModifierKeys held;
    static inline juce::int64 time = juce::Time::currentTimeMillis();
};

/** The middle of a cell of the table, in the table's own coordinates. */
inline juce::Point<int> cellCentre (BaseTable& table, int column, int row)
{
    return table.getCellPosition (column, row, true).getCentre();
}
