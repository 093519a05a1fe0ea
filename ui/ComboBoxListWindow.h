#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

/** The list a combo box opens: the framework's popup menu window for a menu of one column
    (section headings, items and separators, no sub-menus), drawn by the same look-and-feel
    calls, placed, scrolled and worked with the mouse and the keys as the framework's window is,
    but as one component that works out and paints only the rows in view.

    The framework's window makes a component of every item and moves each of them at every
    scroll step, and every move asks the X server whether the window shows: with 2048 patterns a
    notch of the wheel held the host's UI thread for a third of a second, and resting the pointer
    on a scroll arrow, which scrolls twenty times a second, stopped the host's painting and input
    altogether.

    The window deletes itself when it closes; a combo box going away deletes an open one itself.
    Message thread only. */
class ComboBoxListWindow : public juce::Component
{
public:
    /** Opens the menu's list at the options' target component (which must be given, as a combo
        box's options give it) and returns at once. The list is modal; when it closes, on a later
        turn of the message loop, the window goes, the component that had the keyboard focus gets
        it back, and then onClose receives the chosen item's id, 0 when the list was dismissed. */
    static juce::Component::SafePointer<ComboBoxListWindow> show (const juce::PopupMenu& menu,
                                                                   const juce::PopupMenu::Options& options,
                                                                   juce::LookAndFeel& lf,
                                                                   std::function<void (int)> onClose);

    ~ComboBoxListWindow() override;

    /** The row under a point of the window, -1 when none is. */
    int getRowAt (juce::Point<int> position) const;
    /** Where the row is in the window, wherever it has scrolled to. */
    juce::Rectangle<int> getRowBounds (int row) const;
    int getNumRows() const noexcept    { return (int) rows.size(); }
    /** The item the row shows. */
    const juce::PopupMenu::Item& getItem (int row) const    { return *rows[(size_t) row].item; }

    // juce::Component
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void inputAttemptWhenModal() override;
    void handleCommandMessage (int commandId) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    float getDesktopScaleFactor() const override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    class Pointer;
    class DesktopListener;
    class Completion;

    struct Row
    {
        const juce::PopupMenu::Item* item;
        int offset;    // from the top of the first row
        int width;     // the look-and-feel's ideal width
        int height;
    };

    enum class Direction { forwards, backwards };

    ComboBoxListWindow (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                        juce::LookAndFeel& lf, bool shouldDismissOnMouseUp);

    // Layout, as the framework's window works it out for one column.
    void addRows();
    void measureRows();
    void placeWindow();
    juce::Rectangle<int> getParentArea (juce::Point<int> targetPoint) const;
    void calculateWindowPos (juce::Rectangle<int> target);
    void layoutRows (int maxMenuW, int maxMenuH, int& width, int& height);
    void ensureRowIsVisible (int row, int wantedY);
    void resizeToBestWindowPos();
    void alterRowsYPos (int delta);
    int getRowsTop() const;
    /** The row that covers the offset from the top of the first row, the first or the last row
        for offsets above or below them all. */
    size_t getRowFrom (int offset) const;
    int getBorder() const;

    bool canScroll() const noexcept               { return childYOffset != 0 || needsToScroll; }
    bool isTopScrollZoneActive() const noexcept   { return canScroll() && childYOffset > 0; }
    bool isBottomScrollZoneActive() const noexcept
    {
        return canScroll() && childYOffset < contentHeight - windowPos.getHeight();
    }

    // Highlight and answer.
    void setHighlightedRow (int row);
    void repaintRow (int row);
    void selectNextRow (Direction direction);
    void triggerHighlightedRow();
    void dismiss (const juce::PopupMenu::Item* item);
    void hide (const juce::PopupMenu::Item* item, bool makeInvisible);

    // The pointers.
    void handleMouseEvent (const juce::MouseEvent& e);
    Pointer& getPointer (juce::MouseInputSource source);
    bool isStillValid();
    bool isAnyPointerOver() const;
    bool doesAnyJuceComponentHaveFocus();

    void paintRow (juce::Graphics& g, int row, juce::Rectangle<int> area);

    juce::PopupMenu menu;
    const juce::PopupMenu::Options options;
    juce::WeakReference<juce::Component> target;
    std::vector<Row> rows;
    juce::Rectangle<int> windowPos;
    int columnWidth = 0, contentHeight = 0, childYOffset = 0;
    int highlightedRow = -1;    // the row the pointer or the keys picked
    int litRow = -1;            // the row drawn highlighted, which stays lit as the window closes
    bool hasBeenOver = false, needsToScroll = false, disableMouseMoves = false;
    bool hasAnyJuceComponentHadFocus = false, exitingModalState = false, hiddenBecauseOfAppChange = false;
    const bool dismissOnMouseUp;
    juce::uint32 windowCreationTime, lastFocusedTime;
    float scaleFactor = 1.0f;
    juce::OwnedArray<Pointer> pointers;
    std::unique_ptr<DesktopListener> desktopListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxListWindow)
};
