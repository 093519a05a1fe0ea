/*
 * Tests a list box and the source that maps item ids to its rows: selection by id and by position,
 * listener notification, wheel and next/previous moves, clicks, row height, drawing and
 * destruction order. Most tests build a NotFoundList, act on the list, then read the choice from
 * both sides: the source's selected id and position, and the list's own selected rows. Positions
 * are counted from 1 while rows count from 0, so id 4, the third item, has position 3 and row 2.
 * With nothing chosen the source answers id 0 and position -1.
 */
#include "DesktopSupport.h"
#include "UiTestSupport.h"
#include "ui/ListBoxExtended.h"
#include "ui/ListBoxSource.h"
#include <optional>

namespace
{
    /** Records every notification: which list and source, and the id selected at that moment. */
    struct RecordingListener : ListBoxListener
    {
        void selectionChanged (ListBoxExtended* list, ListBoxSource* source) override
        {
            // Both vectors grow together, one entry per notification, so a test can compare the
            // ids and the lists in the order they arrived.
            lists.push_back (list);
            ids.push_back (source->getSelectedId());
        }

        std::vector<ListBoxExtended*> lists;
        std::vector<int> ids;
    };

    /** The editor's NOT FOUND list: ids 1, 2, 4, 3 in rows of 20 pixels. */
    struct NotFoundList
    {
        NotFoundList()
        {
            list.setLookAndFeel (&settings.lookAndFeel);
            source.addItem (1, "PLAY AS 1");
            source.addItem (2, "PREV PRESSED");
            source.addItem (4, "CYCLE PRESSED");
            source.addItem (3, "DON'T PLAY");
            source.addListener (&listener);
            // Four items in 80 pixels give rows of 20, which the click, wheel and drawing tests
            // rely on to aim at a row.
            list.setBounds (0, 0, 160, 80);
        }

        // Clears the list's pointer to the look-and-feel owned by settings before the members are
        // destroyed.
        ~NotFoundList()    { list.setLookAndFeel (nullptr); }

        /** The rows the list itself shows selected. */
        std::vector<int> listRows() const
        {
            std::vector<int> result;
            const auto rows = list.getSelectedRows();

            for (int i = 0; i < rows.size(); ++i)
                result.push_back (rows[i]);

            return result;
        }

        // Declared first so the look-and-feel exists before the list uses it; the source follows
        // the list because it is built on it.
        ThemedSettings settings { "Dark" };
        ListBoxExtended list;
        ListBoxSource source { list };
        RecordingListener listener;
    };
}

//==============================================================================
TEST (ListBox, selectionByIdAndPositionKeepsListAndSourceTogetherAndNotifiesOnlyWhenAsked)
{
    NotFoundList f;
    EXPECT_EQ (f.source.getSelectedId(), 0);
    EXPECT_EQ (f.source.getSelectedIndex(), -1);

    struct Step
    {
        const char* what;
        std::function<void (ListBoxExtended&)> act;
        int id, index;
        std::vector<int> rows;
        std::vector<int> notifiedIds;
    };

    // The expected notifications accumulate across steps: selecting by id never adds one, and
    // rejected positions 0, 5 and -1 leave both the choice and the log unchanged.
    const Step steps[] = {
        { "by id 4: its position is 3", [] (auto& l) { l.selectItemById (4); }, 4, 3, { 2 }, {} },
        { "an unknown id keeps the choice", [] (auto& l) { l.selectItemById (5); }, 4, 3, { 2 }, {} },
        { "id 0 is no item either", [] (auto& l) { l.selectItemById (0); }, 4, 3, { 2 }, {} },
        { "position 4 with notification", [] (auto& l) { l.selectIndex (4, true); }, 3, 4, { 3 }, { 3 } },
        { "position 0", [] (auto& l) { l.selectIndex (0, true); }, 3, 4, { 3 }, { 3 } },
        { "position 5, beyond the items", [] (auto& l) { l.selectIndex (5, true); }, 3, 4, { 3 }, { 3 } },
        { "position -1", [] (auto& l) { l.selectIndex (-1, true); }, 3, 4, { 3 }, { 3 } },
        { "position 1 with notification", [] (auto& l) { l.selectIndex (1, true); }, 1, 1, { 0 }, { 3, 1 } },
        { "by id 3: the last row, silently", [] (auto& l) { l.selectItemById (3); }, 3, 4, { 3 }, { 3, 1 } },
        { "by id 2", [] (auto& l) { l.selectItemById (2); }, 2, 2, { 1 }, { 3, 1 } },
    };

    for (const auto& step : steps)
    {
        step.act (f.list);
        EXPECT_EQ (f.source.getSelectedId(), step.id) << step.what;
        EXPECT_EQ (f.source.getSelectedIndex(), step.index) << step.what;
        EXPECT_EQ (f.listRows(), step.rows) << step.what;
        EXPECT_EQ (f.listener.ids, step.notifiedIds) << step.what;
    }

    // Only two notifications happened in all, both naming this list.
    EXPECT_EQ (f.listener.lists, std::vector<ListBoxExtended*> (2, &f.list));
}

TEST (ListBox, aSilentSelectIndexMovesTheListWithoutTellingAnyone)
{
    NotFoundList f;
    f.list.selectIndex (3, false);

    EXPECT_EQ (f.listRows(), std::vector<int> { 2 });
    EXPECT_TRUE (f.listener.ids.empty());
}

TEST (ListBox, duplicateIdsAnswerAsTheirFirstItem)
{
    ThemedSettings settings ("Dark");
    ListBoxExtended list;
    ListBoxSource source (list);

    for (const auto& [id, text] : { std::pair<int, const char*> { 7, "A" }, { 2, "B" }, { 7, "C" } })
        source.addItem (id, text);

    list.selectItemById (7);
    // Ids 7, 2, 7 give id 7 the position of its first item, 1.
    EXPECT_EQ (source.getSelectedIndex(), 1);

    list.selectIndex (3, true);
    EXPECT_EQ (source.getSelectedId(), 7);
    // Selecting the third item by position still reports position 1, because the position is
    // looked up from the id.
    EXPECT_EQ (source.getSelectedIndex(), 1) << "the position of the first item with the id";
}

TEST (ListBox, theWheelAndPreviousAndNextStopAtTheEndsAndDoNothingWithoutASelection)
{
    enum Move { wheelDown, wheelUp, wheelSideways, next, previous };

    struct Case
    {
        std::optional<int> startId;
        Move move;
        int id;
        bool notified;
    };

    const Case cases[] = {
        { {}, wheelDown, 0, false },
        { {}, wheelUp, 0, false },
        { {}, next, 0, false },
        { {}, previous, 0, false },
        { 1, wheelDown, 2, true },
        { 1, wheelUp, 1, false },
        { 1, previous, 1, false },
        { 1, wheelSideways, 1, false },
        { 4, wheelDown, 3, true },
        { 4, wheelUp, 2, true },
        { 4, wheelSideways, 2, true },
        { 4, next, 3, true },
        { 4, previous, 2, true },
        { 3, wheelDown, 3, false },
        { 3, next, 3, false },
        { 3, wheelUp, 4, true },
    };

    for (const auto& c : cases)
    {
        // A fresh fixture per case, so each case starts unselected and with an empty notification
        // log.
        NotFoundList f;
        DesktopWindow desktop (f.list, f.settings.lookAndFeel);

        if (c.startId)
            f.list.selectItemById (*c.startId);

        // The point lies in row 1 (pixels 20 to 39), yet the result follows the current choice,
        // not the row under the mouse: from id 4 in row 2, wheeling down moves to id 3 in row 3.
        const juce::Point<int> overSecondRow { 60, 30 };

        switch (c.move)
        {
            case wheelDown:     desktop.wheel (f.list, overSecondRow, 0.0f, -0.25f); break;
            case wheelUp:       desktop.wheel (f.list, overSecondRow, 0.0f, 0.25f); break;
            // A sideways move of +0.25 acts like wheeling up: from id 4 it reaches id 2, and from
            // id 1 at the top it stays put without a notification.
            case wheelSideways: desktop.wheel (f.list, overSecondRow, 0.25f, 0.0f); break;
            case next:          f.list.selectNext(); break;
            case previous:      f.list.selectPrevious(); break;
        }

        // A case with no starting id is labelled as start 0.
        const auto label = ::testing::Message() << "start " << c.startId.value_or (0) << ", move " << (int) c.move;
        EXPECT_EQ (f.source.getSelectedId(), c.id) << label;
        EXPECT_EQ (f.listener.ids.size(), c.notified ? 1u : 0u) << label;
    }
}

TEST (ListBox, aClickSelectsTheRowUnderTheMouseNotifiesAndLeavesTheKeyboardFocusWhereItWas)
{
    NotFoundList f;
    juce::Component content;
    juce::TextEditor focused;
    content.setBounds (0, 0, 300, 100);
    content.addAndMakeVisible (f.list);
    focused.setBounds (180, 0, 100, 20);
    content.addAndMakeVisible (focused);
    DesktopWindow desktop (content, f.settings.lookAndFeel);
    focused.grabKeyboardFocus();
    // Asserted rather than expected, since the final focus check means nothing if the editor never
    // had focus.
    ASSERT_TRUE (focused.hasKeyboardFocus (false));

    // y = 50 falls in row 2 (pixels 40 to 59), which holds id 4.
    desktop.click (f.list, { 60, 50 });

    EXPECT_EQ (f.source.getSelectedId(), 4);
    EXPECT_EQ (f.listener.ids, std::vector<int> { 4 });
    EXPECT_TRUE (focused.hasKeyboardFocus (false));
}

TEST (ListBox, rowsShareTheHeightTruncatedToWholePixels)
{
    // The row height is the list height divided by the item count, truncated, but at least one
    // pixel: 99 / 4 gives 24, and 2 / 3 gives 1 rather than 0.
    const std::tuple<int, int, int> cases[] = { { 3, 60, 20 }, { 3, 62, 20 }, { 4, 80, 20 }, { 4, 99, 24 }, { 3, 2, 1 } };

    for (const auto& [items, height, rowHeight] : cases)
    {
        ListBoxExtended list;
        ListBoxSource source (list);

        for (int i = 1; i <= items; ++i)
            source.addItem (i, juce::String (i));

        list.setBounds (0, 0, 160, height);
        EXPECT_EQ (list.getRowHeight(), rowHeight) << items << " items, " << height << " high";
    }
}

TEST (ListBox, listenersAreToldOnceInTheOrderAddedAndOneRemovedMeanwhileIsNotToldAfterwards)
{
    struct Logger : ListBoxListener
    {
        Logger (std::vector<char>& logTo, char logName) : log (logTo), name (logName) {}

        void selectionChanged (ListBoxExtended*, ListBoxSource* source) override
        {
            log.push_back (name);

            if (removes != nullptr)
                source->removeListener (removes);
        }

        std::vector<char>& log;
        char name;
        ListBoxListener* removes = nullptr;
    };

    ListBoxExtended list;
    ListBoxSource source (list);
    source.addItem (1, "A");
    source.addItem (2, "B");
    std::vector<char> log;
    Logger a (log, 'a'), b (log, 'b'), c (log, 'c');

    // The second add of a and the null pointer change nothing: the first notification reaches a
    // and b once each.
    for (auto* listener : std::initializer_list<ListBoxListener*> { &a, &b, &a, nullptr, &c })
        source.addListener (listener);

    // b removes c while the notification is under way, so c, added after b, is not told.
    b.removes = &c;
    list.selectIndex (2, true);
    EXPECT_EQ (log, (std::vector<char> { 'a', 'b' }));

    log.clear();
    b.removes = nullptr;
    // Added again, c now comes last and is told after a and b.
    source.addListener (&c);
    list.selectIndex (1, true);
    EXPECT_EQ (log, (std::vector<char> { 'a', 'b', 'c' }));
}

TEST (ListBox, theSelectedRowShowsALitLedAndTheListStaysTransparent)
{
    NotFoundList f;
    f.list.selectItemById (4);
    const auto image = f.list.createComponentSnapshot (f.list.getLocalBounds());
    const auto lit = f.settings.lookAndFeel.ledActive;

    // The lamp lies in the 20 x 20 square at each row's left end, shaded toward the lit colour.
    const auto rowHasLitLed = [&] (int row)
    {
        // Each row spans 20 pixels of height, from the fixture's bounds.
        for (int y = row * 20; y < row * 20 + 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (colourNear (image.getPixelAt (x, y), lit, 40))
                    return true;

        return false;
    };

    for (int row = 0; row < 4; ++row)
        EXPECT_EQ (rowHasLitLed (row), row == 2) << row;

    // A pixel near the top right corner, away from the lamp, stays fully transparent.
    EXPECT_EQ (image.getPixelAt (f.list.getWidth() - 2, 2).getAlpha(), 0);
}

TEST (ListBox, eitherMayGoFirstWhenTheSourceAndItsListAreDestroyed)
{
    {
        ListBoxExtended list;
        auto source = std::make_unique<ListBoxSource> (list);
        source->addItem (1, "A");
        source.reset();
        // Destroying the source detaches it from the list, which can then lay out and update with
        // no model.
        EXPECT_EQ (list.getModel(), nullptr);
        list.setBounds (0, 0, 100, 20);
        list.updateContent();
    }
    {
        auto list = std::make_unique<ListBoxExtended>();
        ListBoxSource source (*list);
        list.reset();
        source.addItem (1, "A");
        // With the list gone, the source still handles row 0 being chosen and records id 1.
        source.selectedRowsChanged (0);
        EXPECT_EQ (source.getSelectedId(), 1);
    }
}
