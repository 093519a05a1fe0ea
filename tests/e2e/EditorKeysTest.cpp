#include "ScreenKeyboard.h"
#include "ScreenPointer.h"
#include "ZelkPluginTest.h"
#include "ui/ImageComparison.h"
#include "unit/MessageLoopWaits.h"
#include "zelk-host/EditorWindow.h"
#include "zelk-host/ScreenCapture.h"
#include <array>
#include <thread>

// The editor's keyboard through the real VST3 interface: keys typed on the display's keyboard
// and clicks of its pointer, delivered by the X server to the window that the editor is embedded
// in, as a user of a host types them. Both work on the whole display, so these run alone (their
// suite name puts them among the serial tests). The X server delivers the events in the order
// they were sent, but the plug-in may take its time over them on a loaded machine: every read
// waits for what it checks, and a click on a menu item waits for the menu to show.

namespace
{
    /** The settings file in this process's HOME: no OpenGL, no update check, no grid wrapping,
        and mouse-over focus as given. */
    void writeSettings (bool focusGridOnMouseOver)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".Zelk").getChildFile ("Zelk.");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"openGL\" val=\"0\"/>\n"
                              "  <VALUE name=\"checkForUpdates\" val=\"0\"/>\n"
                              "  <VALUE name=\"gridWrapping\" val=\"0\"/>\n"
                              "  <VALUE name=\"focusGridOnMouseOver\" val=\"" + juce::String (focusGridOnMouseOver ? 1 : 0) + "\"/>\n"
                              "  <VALUE name=\"themeName\" val=\"Dark\"/>\n</PROPERTIES>\n");
    }

    /** One pattern at the design size, 730 pixels wide, so the grid shows note columns 1 to 4 and
        hides 5 to 8; row 0 holds the notes 1 to 8 in the columns 1 to 8. */
    juce::MemoryBlock songWithAFullFirstRow()
    {
        juce::String row;

        for (int column = 0; column < 8; ++column)
            row << "<col no=\"" << column << "\" note=\"" << column + 1 << "\"/>";

        return bytesOf ("<zelk-song windowWidth=\"730\" windowHeight=\"530\"><pattern steps=\"16\">"
                        "<row no=\"0\">" + row + "</row></pattern></zelk-song>");
    }

    /** The middle of a grid cell of the 730 x 530 editor, by its place among the visible
        columns (1 to 4 the note columns shown, 5 Gate, 6 Vel, 7 Offset, 8 CC) and its row: the
        page lies at x 310 below the tab bar, the row-number column is 20 pixels wide, the other
        columns 47, and the 16 rows of 18 pixels end at the bottom of the page. */
    juce::Point<int> cellCentre (int visibleColumn, int row)
    {
        constexpr int pageLeft = 310, rowNumbers = 20, columnWidth = 47, firstRowTop = 222, rowHeight = 18;
        return { pageLeft + rowNumbers + (visibleColumn - 1) * columnWidth + columnWidth / 2,
                 firstRowTop + row * rowHeight + rowHeight / 2 };
    }

    const juce::Point<int> settingsButton { 345, 65 };
    constexpr int menuIgnoresClicksMs = 300;

    /** Where the Settings menu of the 730 x 530 editor at the screen's top left shows two of its
        items: it opens below the button, its items 21 pixels high. */
    const juce::Point<int> customWindowSizeItem { 400, 229 };
    const juce::Point<int> aboutItem { 400, 655 };

    /** A row of the song's first pattern as the host stores it: the note index of each of the
        eight note columns (0 when empty) and the gate (100 unless stored). */
    struct StoredRow
    {
        std::array<int, 8> notes {};
        int gate = 100;
    };

    /** The stored song, none when the plug-in gave no state that parses. */
    std::unique_ptr<juce::XmlElement> storedSong (HostedPlugin& plugin)
    {
        const auto state = plugin.getPluginState();
        return state.has_value() ? juce::parseXML (state->toString()) : nullptr;
    }

    /** A row of the song's pattern at the index, the first unless told. */
    std::optional<StoredRow> storedRow (HostedPlugin& plugin, int rowNumber, int patternIndex = 0)
    {
        const auto song = storedSong (plugin);
        const juce::XmlElement* pattern = nullptr;

        if (song != nullptr)
            for (const auto* child : song->getChildWithTagNameIterator ("pattern"))
                if (patternIndex-- == 0)
                    pattern = child;

        if (pattern == nullptr)
            return std::nullopt;

        StoredRow stored;

        for (const auto* row : pattern->getChildWithTagNameIterator ("row"))
        {
            if (row->getIntAttribute ("no", -1) != rowNumber)
                continue;

            stored.gate = row->getIntAttribute ("gate", 100);

            for (const auto* column : row->getChildWithTagNameIterator ("col"))
                if (const auto no = column->getIntAttribute ("no", -1); juce::isPositiveAndBelow (no, 8))
                    stored.notes[(size_t) no] = column->getIntAttribute ("note");
        }

        return stored;
    }

    std::array<int, 8> notesOf (HostedPlugin& plugin, int row, int patternIndex = 0)
    {
        const auto stored = storedRow (plugin, row, patternIndex);
        return stored.has_value() ? stored->notes : std::array<int, 8> {};
    }

    /** The notes of a row once they are as expected, or as they stand at the deadline. */
    std::array<int, 8> notesWhen (HostedPlugin& plugin, int row, const std::array<int, 8>& expected, int patternIndex = 0)
    {
        return pumpUntilRead ([&] { return notesOf (plugin, row, patternIndex); }, [&] (const auto& notes) { return notes == expected; });
    }

    /** The gate of a row once it is as expected, or as it stands at the deadline. */
    int gateWhen (HostedPlugin& plugin, int row, int expected)
    {
        return pumpUntilRead ([&] { return storedRow (plugin, row).value_or (StoredRow { {}, -1 }).gate; },
                              [&] (int gate) { return gate == expected; });
    }

    /** The brightest pixel of the logo at the editor's top left, which no menu covers: the light
        letters of every theme. */
    float logoBrightness (const EditorWindow& window)
    {
        const auto logo = ScreenCapture::grab (juce::Rectangle<int> (20, 40, 120, 45) + window.getScreenBounds().getPosition());
        auto brightest = 0.0f;

        for (int y = 0; y < logo.getHeight(); ++y)
            for (int x = 0; x < logo.getWidth(); ++x)
                brightest = std::max (brightest, logo.getPixelAt (x, y).getBrightness());

        return brightest;
    }

    /** Whether the editor shows with nothing over it. */
    bool showsUncovered (const EditorWindow& window)  { return logoBrightness (window) > 0.6f; }

    /** The editor's left panel, beside the pattern page, where no menu opens: a dialog dims
        or covers it. */
    juce::Image leftPanel (const EditorWindow& window)
    {
        return ScreenCapture::grab (juce::Rectangle<int> (0, 0, 300, 530) + window.getScreenBounds().getPosition());
    }

    constexpr std::array<int, 8> fullFirstRow { 1, 2, 3, 4, 5, 6, 7, 8 };

    class EditorThroughTheHostKeys : public ZelkPluginTest
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (pointer.isAvailable() && keyboard.isAvailable()) << "the display offers no XTest extension";
            writeSettings (focusGridOnMouseOver());
            ZelkPluginTest::SetUp();
            plugin().setPluginState (song());
            window = EditorWindow::open (instance(), {});
            ASSERT_NE (window, nullptr);
            ASSERT_EQ (window->getEditor().getWidth(), 730);
            ASSERT_TRUE (pumpUntil ([this] { return showsUncovered (*window); })) << "the editor never showed";
        }

        void TearDown() override
        {
            window.reset();
        }

        virtual bool focusGridOnMouseOver() const    { return true; }
        virtual juce::MemoryBlock song() const        { return songWithAFullFirstRow(); }

        void moveTo (juce::Point<int> inEditor)
        {
            pointer.moveTo (window->getScreenBounds().getPosition() + inEditor);
            EditorWindow::pump (50);
        }

        void click (juce::Point<int> inEditor)
        {
            moveTo (inEditor);
            pointer.press();
            EditorWindow::pump (50);
            pointer.release();
            EditorWindow::pump (100);
        }

        /** Two clicks sent at once, so that the X server stamps them a double click apart
            however long the plug-in then takes over them. */
        void doubleClick (juce::Point<int> inEditor)
        {
            moveTo (inEditor);

            for (int i = 0; i < 2; ++i)
            {
                pointer.press();
                pointer.release();
            }

            EditorWindow::pump (100);
        }

        void type (const char* key, std::initializer_list<const char*> held = {})
        {
            ASSERT_TRUE (keyboard.type (key, held)) << key;
            EditorWindow::pump (60);
        }

        /** Opens the Settings menu at its button and clicks its item once the menu shows there,
            then waits for the item's dialog to show over the editor. The pointer leaves the editor's
            window for the menu's, and the window system takes the keyboard focus along: the
            editor's window gets it back only after the item has run. */
        void chooseSettingsItem (juce::Point<int> item)
        {
            const auto itemArea = juce::Rectangle<int> (40, 8).withCentre (window->getScreenBounds().getPosition() + item);
            const auto beforeMenu = ScreenCapture::grab (itemArea);
            const auto panelBeforeDialog = leftPanel (*window);
            click (settingsButton);
            ASSERT_TRUE (pumpUntil ([&] { return ! samePixels (ScreenCapture::grab (itemArea), beforeMenu); }))
                << "the Settings menu never showed";
            // A menu ignores a click in the first 250 ms after it was made, which was before it
            // showed.
            EditorWindow::pump (menuIgnoresClicksMs);
            click (item);
            ASSERT_TRUE (pumpUntil ([&] { return ! samePixels (leftPanel (*window), panelBeforeDialog); }))
                << "the dialog never showed";
        }

        ScreenPointer pointer;
        ScreenKeyboard keyboard;
        std::unique_ptr<EditorWindow> window;
    };

    /** A dialog opened from the Settings menu, and whether the grid takes the keyboard when the
        pointer is over it. */
    struct DialogCase
    {
        const char* dialog;
        juce::Point<int> menuItem;
        bool focusGridOnMouseOver;
    };

    void PrintTo (const DialogCase& c, std::ostream* out)
    {
        *out << c.dialog << (c.focusGridOnMouseOver ? " with" : " without") << " mouse-over focus";
    }

    class EditorThroughTheHostKeysDialogs : public EditorThroughTheHostKeys,
                                            public testing::WithParamInterface<DialogCase>
    {
    protected:
        bool focusGridOnMouseOver() const override    { return GetParam().focusGridOnMouseOver; }
    };

    INSTANTIATE_TEST_SUITE_P (Settings, EditorThroughTheHostKeysDialogs,
                              testing::Values (DialogCase { "WindowSize", customWindowSizeItem, true },
                                               DialogCase { "WindowSize", customWindowSizeItem, false },
                                               DialogCase { "About", aboutItem, true },
                                               DialogCase { "About", aboutItem, false }),
                              [] (const auto& testCase)
                              {
                                  return std::string (testCase.param.dialog)
                                         + (testCase.param.focusGridOnMouseOver ? "MouseOverFocus" : "NoMouseOverFocus");
                              });
}

//==============================================================================
TEST_P (EditorThroughTheHostKeysDialogs, keysTypedWhileADialogShowsNeverReachTheGrid)
{
    // The grid has the keyboard, its cursor on row 0 of the first note column.
    click (cellCentre (1, 0));
    ASSERT_NO_FATAL_FAILURE (chooseSettingsItem (GetParam().menuItem));

    // Over the dimmed grid the keys go to the dialog, or nowhere.
    moveTo (cellCentre (1, 0));
    moveTo (cellCentre (2, 1));

    for (const auto* key : { "5", "7", "minus" })
        type (key);

    // Escape closes the dialog, and the grid has the keyboard again: "3" enters a note. The keys
    // are handled in the order typed, so once the note is in, the keys before it have been
    // handled too, and none of them reached the grid.
    type ("Escape");
    ASSERT_TRUE (pumpUntil ([this] { return showsUncovered (*window); })) << "the dialog never closed";
    moveTo (cellCentre (1, 0));
    type ("3");

    auto expected = fullFirstRow;
    expected[0] = 3;
    EXPECT_EQ (notesWhen (plugin(), 0, expected), expected);
    EXPECT_EQ (notesOf (plugin(), 1), (std::array<int, 8> {}));
    EXPECT_EQ (notesOf (plugin(), 2), (std::array<int, 8> {}));
}

TEST_F (EditorThroughTheHostKeys, aSelectionAcrossTheHiddenNoteColumnsDeletesOnlyWhatShows)
{
    // Shift and Right from the first note column: columns 1 to 4, then the Gate column.
    click (cellCentre (1, 0));

    for (int i = 0; i < 4; ++i)
        type ("Right", { "Shift_L" });

    type ("Delete");

    const std::array<int, 8> expected { 0, 0, 0, 0, 5, 6, 7, 8 };
    EXPECT_EQ (notesWhen (plugin(), 0, expected), expected);
}

TEST_F (EditorThroughTheHostKeys, theCellEditorTypesNothingWithAltHeld)
{
    // F2 opens the cell editor on an empty note cell: "7" is typed, alt + a is not, so Return
    // stores note 7 (a text "7a" would be refused and keep the editor open).
    click (cellCentre (1, 1));
    type ("F2");
    type ("7");
    type ("a", { "Alt_L" });
    type ("Return");

    const std::array<int, 8> seven { 7, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (notesWhen (plugin(), 1, seven), seven);

    // A digit opens the Gate column's editor with it; alt + 5 adds nothing to it.
    click (cellCentre (5, 2));
    type ("8");
    type ("5", { "Alt_L" });
    type ("Return");
    EXPECT_EQ (gateWhen (plugin(), 2, 8), 8);
}

TEST_F (EditorThroughTheHostKeys, tabClosesTheCellEditorAsReturnDoesAndTheGridKeepsTheKeyboard)
{
    click (cellCentre (5, 1));
    type ("9");
    type ("Tab");
    EXPECT_EQ (gateWhen (plugin(), 1, 9), 9);

    // Still in the grid: Left moves the cursor to note column 4, where "6" enters a note and
    // moves the cursor down.
    type ("Left");
    type ("6");

    const std::array<int, 8> six { 0, 0, 0, 6, 0, 0, 0, 0 };
    EXPECT_EQ (notesWhen (plugin(), 1, six), six);

    // A Tab with no cell editor open leaves the keyboard with the grid too.
    type ("Tab");
    type ("4");

    const std::array<int, 8> four { 0, 0, 0, 4, 0, 0, 0, 0 };
    EXPECT_EQ (notesWhen (plugin(), 2, four), four);
}


//==============================================================================
namespace
{
    /** Two empty patterns of two steps at the design size, "B" chained after "A": while a chord
        plays at 120 bpm from the start, A plays the first 12,000 samples at 48 kHz, B the next. */
    juce::MemoryBlock songWithAChainOfTwo()
    {
        return bytesOf ("<zelk-song windowWidth=\"730\" windowHeight=\"530\">"
                        "<pattern name=\"A\" steps=\"2\"/><pattern name=\"B\" steps=\"2\" chainAfterPreviousPattern=\"1\"/>"
                        "</zelk-song>");
    }

    /** How many columns of the image hold a pixel far from the colour of its top left corner:
        the glyphs typed into a cell editor span several over its background, its caret one or
        two, and the faint dash of an empty cell none. */
    int inkColumns (const juce::Image& image)
    {
        if (! image.isValid())
            return 0;

        const auto background = image.getPixelAt (0, 0);
        const auto far = [&background] (juce::Colour c)
        {
            return std::max ({ std::abs (c.getFloatRed() - background.getFloatRed()), std::abs (c.getFloatGreen() - background.getFloatGreen()),
                               std::abs (c.getFloatBlue() - background.getFloatBlue()) }) > 0.3f;
        };

        auto columns = 0;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            for (int y = 0; y < image.getHeight(); ++y)
            {
                if (far (image.getPixelAt (x, y)))
                {
                    ++columns;
                    break;
                }
            }
        }

        return columns;
    }

    class EditorThroughTheHostKeysChain : public EditorThroughTheHostKeys
    {
    protected:
        juce::MemoryBlock song() const override    { return songWithAChainOfTwo(); }
    };
}

// The chain switches from A to B on the host's audio thread while a cell editor opened on A
// holds a typed 2: Return stores the 2 in A, where the user typed it. The test plays the blocks
// on a thread of its own, and only once the editor shows the 2.
TEST_F (EditorThroughTheHostKeysChain, theCellEditorCommitsIntoThePatternItWasOpenedOn)
{
    auto renderer = createRenderer (Timeline(), BlockPlan::fixed (512));

    for (auto note : { 60, 64, 67 })
        renderer->addInput (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    // A double click on row 5 of the first note column opens the cell editor, and 2 is typed.
    const auto cell = cellCentre (1, 5);
    doubleClick (cell);
    type ("2");
    const auto middleOfTheCell = juce::Rectangle<int> (20, 10).withCentre (window->getScreenBounds().getPosition() + cell);
    ASSERT_TRUE (pumpUntil ([&] { return inkColumns (ScreenCapture::grab (middleOfTheCell)) >= 4; }))
        << "the cell editor never showed the typed 2";

    // A's two steps, and one of B's.
    std::thread audio ([&renderer] { renderer->renderUntil (18000); });
    audio.join();

    type ("Return");

    constexpr std::array<int, 8> two { 2, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (notesWhen (plugin(), 5, two), two);
    EXPECT_EQ (notesOf (plugin(), 5, 1), (std::array<int, 8> {}));

    const auto song = storedSong (plugin());
    ASSERT_NE (song, nullptr);
    EXPECT_EQ (song->getIntAttribute ("currentPattern"), 1) << "the chain had switched to B";
}
