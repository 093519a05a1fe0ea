/*
 * Shows a combo box's items as a flat, scrollable list in a modal desktop window, drawn with the
 * look-and-feel's popup-menu painting. show builds the window, enters the modal state with the
 * caller's callback and attaches a Completion that deletes the window and hands focus back. Each
 * mouse source gets a Pointer, fed both by the window's own events and by a desktop-wide listener,
 * and polled by its timer; pointers light rows, scroll at the arrow zones, and pick or dismiss
 * when a button is released. Rows are measured once into running offsets; the window is placed
 * below or above the target, and childYOffset scrolls the rows inside it. Keys move the highlight,
 * pick or cancel, and dismiss and hide end the modal state with the picked item's id, or 0.
 */
#include "ui/ComboBoxListWindow.h"
#include <algorithm>

namespace
{
    /** The height of the scroll arrows at the top and the bottom of a list that scrolls; the
        framework's menus use the same. */
    constexpr int scrollZone = 24;

    /** Posted to itself to close the list after the click that went to the combo box. */
    constexpr int dismissCommandId = 0x6287345f;

    // Id 0 is the result that hide reports when nothing was picked, so a row carrying it can never
    // be picked.
    bool canBeTriggered (const juce::PopupMenu::Item& item) noexcept
    {
        return item.isEnabled && item.itemID != 0 && ! item.isSectionHeader;
    }

    // A row with a shortcut is measured on its text and shortcut three spaces apart, so it is made
    // wide enough for both.
    juce::String textForMeasurement (const juce::PopupMenu::Item& item)
    {
        return item.shortcutKeyDescription.isNotEmpty() ? item.text + "   " + item.shortcutKeyDescription
                                                        : item.text;
    }
}

//==============================================================================
/** What one pointer does to the list: it lights the row under it, scrolls while it rests on an
    arrow (faster the longer it rests there), and a button released over the list picks the lit
    row, away from it closes the list. A timer looks again twenty times a second, as the
    framework's menus do, so the list scrolls on under a pointer that does not move. */
class ComboBoxListWindow::Pointer : private juce::Timer
{
public:
    // lastScrollTime starts at creation, so the first scroll step waits at least 20 ms; the timer
    // starts at once, so a pointer that never moves is still looked at.
    Pointer (ComboBoxListWindow& w, juce::MouseInputSource s)
        : source (s), window (w), lastScrollTime (juce::Time::getMillisecondCounter())
    {
        startTimerHz (20);
    }

    // The timer is restarted because getPointer stops it when a source of another type is used;
    // the event's position is then handled at once.
    void handleMouseEvent (const juce::MouseEvent& e)
    {
        if (! window.isStillValid())
            return;

        startTimerHz (20);
        handleMousePosition (e.getScreenPosition());
    }

    // Polls the source's current position, so scrolling and a release are seen even when no event
    // arrives.
    void timerCallback() override
    {
        if (window.isStillValid())
            handleMousePosition (source.getScreenPosition().roundToInt());
    }

    bool isOver() const
    {
        // Converted from screen to window coordinates and hit-tested with children counted, as
        // every other containment test here is.
        return window.reallyContains (window.getLocalPoint (nullptr, source.getScreenPosition()).roundToInt(), true);
    }

    using juce::Timer::stopTimer;

    // Compared in getPointer to find the Pointer belonging to a source.
    const juce::MouseInputSource source;

private:
    void handleMousePosition (juce::Point<int> globalMousePos)
    {
        const auto localMousePos = window.getLocalPoint (nullptr, globalMousePos);
        const auto timeNow = juce::Time::getMillisecondCounter();

        // Highlighting runs before the button check, so a release picks the row lit by this very
        // position.
        highlightRowUnderMouse (globalMousePos, localMousePos, timeNow);

        const auto overScrollArea = scrollIfNecessary (localMousePos, timeNow);
        // Counts every pointer, so a release by one source away from the list does not close it
        // while another source rests on it.
        const auto isOverAny = window.isVisible() && window.isAnyPointerOver();
        // isDown is passed as the previous state before checkButtonState overwrites it, so a
        // release shows as wasDown true and isDown false.
        checkButtonState (localMousePos, timeNow, isDown, overScrollArea, isOverAny);
    }

    void checkButtonState (juce::Point<int> localMousePos, juce::uint32 timeNow, bool wasDown,
                           bool overScrollArea, bool isOverAny)
    {
        // A button counts as down only once the pointer has been over the list, so the press on
        // the box that opened the list, and its release, never pick or close anything. Both the
        // cached and the realtime modifiers are checked.
        isDown = window.hasBeenOver
                 && (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
                     || juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown());

        if (! window.doesAnyJuceComponentHaveFocus())
        {
            // Another application came to the front.
            if (timeNow > window.lastFocusedTime + 10)
            {
                // Tells Completion not to bring this application's windows back to the front or
                // take focus.
                window.hiddenBecauseOfAppChange = true;
                window.dismiss (nullptr);
            }
        }
        else if (wasDown && timeNow > window.windowCreationTime + 250 && ! (isDown || overScrollArea))
        {
            // A release counts only 250 ms after creation and away from the arrow zones: over the
            // list it picks the lit row, outside it closes the list unless another pointer is over
            // it.
            if (window.reallyContains (localMousePos, true))
                window.triggerHighlightedRow();
            else if ((window.hasBeenOver || ! window.dismissOnMouseUp) && ! isOverAny)
                window.dismiss (nullptr);
        }
        else
        {
            // Renewed on every check while focus is held and no release is due; the 10 ms test
            // above measures from it.
            window.lastFocusedTime = timeNow;
        }
    }

    void highlightRowUnderMouse (juce::Point<int> globalMousePos, juce::Point<int> localMousePos, juce::uint32 timeNow)
    {
        // While the pointer rests on the same spot it is skipped for up to 350 ms after its last
        // real move; after that it is looked at again, so rows scrolled under a still pointer
        // light up.
        if (globalMousePos == lastMousePos && timeNow <= lastMouseMoveTime + 350)
            return;

        const auto isMouseOver = window.reallyContains (localMousePos, true);

        if (isMouseOver)
            window.hasBeenOver = true;

        // Only a move of more than 2 pixels counts; it turns mouse highlighting back on, after the
        // arrow keys turned it off, once the pointer is over the list.
        if (lastMousePos.getDistanceFrom (globalMousePos) > 2)
        {
            lastMouseMoveTime = timeNow;

            if (window.disableMouseMoves && isMouseOver)
                window.disableMouseMoves = false;
        }

        if (window.disableMouseMoves)
            return;

        lastMousePos = globalMousePos;
        // -1 when the point lies outside the window or getRowAt finds no row there.
        auto rowUnderMouse = window.getLocalBounds().contains (localMousePos) ? window.getRowAt (localMousePos) : -1;

        if (rowUnderMouse != window.highlightedRow)
        {
            // Before the pointer has first entered, leaving keeps the highlight, so the initially
            // selected item stays lit; after that, leaving clears it.
            if (! isMouseOver)
            {
                if (! window.hasBeenOver)
                    return;

                rowUnderMouse = -1;
            }

            window.setHighlightedRow (rowUnderMouse);
        }
    }

    bool scrollIfNecessary (juce::Point<int> localMousePos, juce::uint32 timeNow)
    {
        // Scrolls only while the pointer is within the window's width and either within its height
        // or dragged beyond its top or bottom; leaving the arrow zones resets the acceleration to
        // 1.
        if (window.canScroll()
            && juce::isPositiveAndBelow (localMousePos.x, window.getWidth())
            && (juce::isPositiveAndBelow (localMousePos.y, window.getHeight()) || source.isDragging()))
        {
            if (window.isTopScrollZoneActive() && localMousePos.y < scrollZone)
                return scroll (timeNow, -1);

            if (window.isBottomScrollZoneActive() && localMousePos.y > window.getHeight() - scrollZone)
                return scroll (timeNow, 1);
        }

        scrollAcceleration = 1.0;
        return false;
    }

    /** One step of at least 20 ms since the last: one to four times the first row's height. */
    bool scroll (juce::uint32 timeNow, int direction)
    {
        // The acceleration grows 4 % per step and is truncated: from 1.0 the 18th step is the
        // first to move two rows (1.04^18 is about 2.03), and from the 36th step it moves four.
        // True is returned even between steps, so the caller still treats the pointer as over an
        // arrow.
        if (timeNow > lastScrollTime + 20)
        {
            scrollAcceleration = juce::jmin (4.0, scrollAcceleration * 1.04);
            auto amount = 0;

            // The first row that gives a nonzero product sets the step; measureRows keeps every
            // height at least 1.
            for (size_t i = 0; i < window.rows.size() && amount == 0; ++i)
                amount = ((int) scrollAcceleration) * window.rows[i].height;

            window.alterRowsYPos (amount * direction);
            lastScrollTime = timeNow;
        }

        return true;
    }

    ComboBoxListWindow& window;
    juce::Point<int> lastMousePos;
    // Set to 1 whenever the pointer is outside the arrow zones and multiplied up while it rests in
    // one.
    double scrollAcceleration = 0;
    // lastMouseMoveTime is the time of the last move of more than 2 pixels.
    juce::uint32 lastScrollTime, lastMouseMoveTime = 0;
    bool isDown = false;
};

//==============================================================================
/** The list hears the mouse everywhere on the desktop, as the framework's menus do: a button
    released away from the list closes it, and the wheel over a blocked window scrolls it. Its
    own events reach it here as well as directly. */
class ComboBoxListWindow::DesktopListener : public juce::MouseListener
{
public:
    // Registered for the listener's lifetime; the window's destructor drops it first, so no
    // desktop event reaches a window being torn down.
    explicit DesktopListener (ComboBoxListWindow& w) : window (w)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    }

    ~DesktopListener() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
    }

    void mouseMove (const juce::MouseEvent& e) override    { window.handleMouseEvent (e); }
    void mouseDown (const juce::MouseEvent& e) override    { window.handleMouseEvent (e); }
    void mouseDrag (const juce::MouseEvent& e) override    { window.handleMouseEvent (e); }
    void mouseUp (const juce::MouseEvent& e) override      { window.handleMouseEvent (e); }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        // 240 pixels per unit of wheel delta, against its sign: a deltaY of 0.1 lowers
        // childYOffset by 24, scrolling back toward the first row.
        window.alterRowsYPos (juce::roundToInt (-10.0f * wheel.deltaY * (float) scrollZone));
    }

private:
    ComboBoxListWindow& window;
};

//==============================================================================
/** Deletes the closed window and gives the keyboard focus back to the component that had it,
    before the caller hears the result. */
class ComboBoxListWindow::Completion : public juce::ModalComponentManager::Callback
{
public:
    // window is a SafePointer, so an already deleted window reads as null.
    explicit Completion (ComboBoxListWindow& w) : window (&w) {}

    void modalStateFinished (int) override
    {
        // Read before the deletion below, which clears the pointer.
        const auto anotherApplicationCameToTheFront = window != nullptr && window->hiddenBecauseOfAppChange;
        window.deleteAndZero();

        if (anotherApplicationCameToTheFront)
            return;

        // Focus goes back to the component that holds it, if its peer is not minimised: its
        // top-level window comes to the front, and it takes keyboard focus when it lacks it.
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        {
            if (auto* peer = focused->getPeer(); peer != nullptr && ! peer->isMinimised())
            {
                if (auto* topLevel = focused->getTopLevelComponent())
                    topLevel->toFront (true);

                if (focused->isShowing() && ! focused->hasKeyboardFocus (true))
                    focused->grabKeyboardFocus();
            }
        }
    }

private:
    juce::Component::SafePointer<ComboBoxListWindow> window;
};

//==============================================================================
juce::Component::SafePointer<ComboBoxListWindow> ComboBoxListWindow::show (const juce::PopupMenu& menu,
                                                                           const juce::PopupMenu::Options& options,
                                                                           juce::LookAndFeel& lf,
                                                                           std::function<void (int)> onClose)
{
    // A target and a non-empty screen area are required: placement reads the area, and the
    // constructor dereferences the target.
    jassert (options.getTargetComponent() != nullptr && ! options.getTargetScreenArea().isEmpty());

    // Whether a button is down at this moment becomes dismissOnMouseUp.
    auto* window = new ComboBoxListWindow (menu, options, lf,
                                           juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
    window->setVisible (true);
    window->enterModalState (false, juce::ModalCallbackFunction::create (std::move (onClose)));
    // Attached after the caller's, so that it runs first.
    juce::ModalComponentManager::getInstance()->attachCallback (window, new Completion (*window));
    window->toFront (false);
    // The caller gets only a SafePointer; Completion deletes the window when the modal state ends,
    // which nulls it.
    return window;
}

ComboBoxListWindow::ComboBoxListWindow (const juce::PopupMenu& menuToShow, const juce::PopupMenu::Options& opts,
                                        juce::LookAndFeel& lf, bool shouldDismissOnMouseUp)
    : juce::Component ("menu"),
      menu (menuToShow),
      options (opts),
      target (opts.getTargetComponent()),
      dismissOnMouseUp (shouldDismissOnMouseUp),
      windowCreationTime (juce::Time::getMillisecondCounter()),
      lastFocusedTime (windowCreationTime)
{
    // The list never takes the keyboard focus, so the component that had it keeps it.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setAlwaysOnTop (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    setLookAndFeel (&lf);

    // Hidden from accessibility clients when its target is.
    if (! target->isAccessible())
        setAccessible (false);

    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses
                  | lf.getMenuWindowFlags());
    desktopListener = std::make_unique<DesktopListener> (*this);

    if (lf.shouldPopupMenuScaleWithTargetComponent (options))
        scaleFactor = juce::Component::getApproximateScaleFactorForComponent (target.get());

    // Opaque when the menu background colour is, or when the desktop cannot show see-through
    // windows; paint then fills white first.
    setOpaque (lf.findColour (juce::PopupMenu::backgroundColourId).isOpaque()
               || ! juce::Desktop::canUseSemiTransparentWindows());

    // Rows are measured before placement because layout needs their sizes; the first Pointer, for
    // the main mouse source, is made last, once the window is in place.
    addRows();
    placeWindow();
    lf.preparePopupMenuWindow (*this);
    getPointer (juce::Desktop::getInstance().getMainMouseSource());
}

void ComboBoxListWindow::addRows()
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        // Rows are flat: the assertion rejects submenus, custom components and column breaks.
        jassert (item.subMenu == nullptr && item.customComponent == nullptr && ! item.shouldBreakAfter);
        // Each Row points into this window's own copy of the menu, which must not change while the
        // window lives.
        rows.push_back ({ &item, 0, 0, 0 });
    }

    // A separator at the very end is not shown.
    if (! rows.empty() && rows.back().item->isSeparator)
        rows.pop_back();

    measureRows();

    // The initially selected item is lit; with duplicate ids the last match stays lit.
    for (size_t i = 0; i < rows.size(); ++i)
        if (options.getInitiallySelectedItemId() != 0 && rows[i].item->itemID == options.getInitiallySelectedItemId())
            setHighlightedRow ((int) i);
}

void ComboBoxListWindow::placeWindow()
{
    // Divided by the scale factor to match the window's own coordinates.
    const auto targetArea = options.getTargetScreenArea() / scaleFactor;
    calculateWindowPos (targetArea);
    setTopLeftPosition (windowPos.getPosition());

    // The row that must be visible goes over the box when the screen has room for that.
    for (size_t i = 0; i < rows.size() && options.getItemThatMustBeVisible() != 0; ++i)
    {
        if (rows[i].item->itemID == options.getItemThatMustBeVisible())
        {
            // The box's top measured inside the window; when it falls within the window's height,
            // the row is scrolled to lie over the box, else -1 only brings it into view.
            const auto y = targetArea.getY() - windowPos.getY();
            ensureRowIsVisible ((int) i, juce::isPositiveAndBelow (y, windowPos.getHeight()) ? y : -1);
            break;
        }
    }

    resizeToBestWindowPos();
}

ComboBoxListWindow::~ComboBoxListWindow()
{
    // The listener and the pointers go before the look-and-feel is released, so no timer or
    // desktop event reaches a half-destroyed window.
    desktopListener = nullptr;
    pointers.clear();
    setLookAndFeel (nullptr);
}

//==============================================================================
void ComboBoxListWindow::measureRows()
{
    auto& lf = getLookAndFeel();
    auto offset = 0;

    for (auto& row : rows)
    {
        auto width = 80;
        auto height = 16;

        if (row.item->isSectionHeader)
        {
            lf.getIdealPopupMenuItemSizeWithOptions (row.item->text, false, -1, width, height, options);
            // Headings grow by half their height and a quarter of their width: an ideal 80 by 20
            // becomes 100 by 30.
            height += height / 2;
            width += width / 4;
        }
        else
        {
            lf.getIdealPopupMenuItemSizeWithOptions (textForMeasurement (*row.item), row.item->isSeparator,
                                                     options.getStandardItemHeight(), width, height, options);
        }

        // offset is the sum of all earlier heights; with every height at least 1 the offsets rise
        // strictly, which getRowFrom's binary search needs.
        row.offset = offset;
        row.width = width;
        row.height = juce::jlimit (1, 600, height);
        offset += row.height;
    }
}

int ComboBoxListWindow::getBorder() const
{
    return getLookAndFeel().getPopupMenuBorderSizeWithOptions (options);
}

juce::Rectangle<int> ComboBoxListWindow::getParentArea (juce::Point<int> targetPoint) const
{
    // The display is looked up in unscaled coordinates, hence the multiplication; its safe-area
    // insets are taken off its total area.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (targetPoint * scaleFactor);
    return display->safeAreaInsets.subtractedFrom (display->totalArea);
}

void ComboBoxListWindow::calculateWindowPos (juce::Rectangle<int> targetArea)
{
    const auto parentArea = getParentArea (targetArea.getCentre()) / scaleFactor;
    int widthToUse = 0, heightToUse = 0;
    // The list is laid out to at most the display's size minus 24 pixels each way.
    layoutRows (parentArea.getWidth() - 24, parentArea.getHeight() - 24, widthToUse, heightToUse);

    // Below the box unless there is clearly more room above it.
    const auto spaceUnder = parentArea.getBottom() - targetArea.getBottom();
    const auto spaceOver = targetArea.getY() - parentArea.getY();
    constexpr auto bufferHeight = 30;
    int y;

    // Upwards mirrors the default case. Downwards, the list goes below when it fits with 30 pixels
    // to spare or when there is at least as much room below as above. Example: 400 below, 500
    // above, a list 380 high: 380 is not under 370 and 400 is less than 500, so it opens above.
    if (options.getPreferredPopupDirection() == juce::PopupMenu::Options::PopupDirection::upwards)
        y = (heightToUse < spaceOver - bufferHeight || spaceOver >= spaceUnder) ? targetArea.getY() - heightToUse
                                                                                 : targetArea.getBottom();
    else
        y = (heightToUse < spaceUnder - bufferHeight || spaceUnder >= spaceOver) ? targetArea.getBottom()
                                                                                   : targetArea.getY() - heightToUse;

    // Kept on the display: at least 1 pixel from the left or top edge, and its width or height
    // plus 6 pixels from the right or bottom edge.
    const auto x = juce::jmax (parentArea.getX() + 1, juce::jmin (parentArea.getRight() - (widthToUse + 6), targetArea.getX()));
    y = juce::jmax (parentArea.getY() + 1, juce::jmin (parentArea.getBottom() - (heightToUse + 6), y));
    windowPos.setBounds (x, y, widthToUse, heightToUse);
}

void ComboBoxListWindow::layoutRows (int maxMenuW, int maxMenuH, int& width, int& height)
{
    const auto border = getBorder();
    // Starts at the standard item height, so the width never drops below it.
    auto widest = options.getStandardItemHeight();
    auto rowsHeight = 0;

    for (const auto& row : rows)
    {
        widest = juce::jmax (widest, row.width);
        rowsHeight += row.height;
    }

    columnWidth = juce::jmin (maxMenuW, widest + border * 2);
    // The options' minimum width overrides the rows' width, but neither goes past maxMenuW.
    columnWidth = juce::jmax (columnWidth, juce::jmin (maxMenuW, options.getMinimumWidth()));
    contentHeight = rowsHeight + border * 2;
    height = juce::jmin (contentHeight, maxMenuH);
    // Scrolling is needed when the rows plus both borders are taller than maxMenuH.
    needsToScroll = contentHeight > height;
    width = columnWidth;
}

void ComboBoxListWindow::ensureRowIsVisible (int row, int wantedY)
{
    // A window of 96 pixels or less, four arrow zones, is left as it is.
    if (windowPos.getHeight() <= scrollZone * 4)
        return;

    const auto& shown = rows[(size_t) row];
    const auto currentY = getRowsTop() + shown.offset;

    // Acts when a position is asked for or the row sticks out; without one, the row is clamped
    // between the top arrow zone and the bottom one.
    if (wantedY > 0 || currentY < 0 || currentY + shown.height > windowPos.getHeight())
    {
        if (wantedY < 0)
            wantedY = juce::jlimit (scrollZone, juce::jmax (scrollZone, windowPos.getHeight() - (scrollZone + shown.height)),
                                    currentY);

        const auto parentArea = getParentArea (windowPos.getPosition()) / scaleFactor;
        auto deltaY = wantedY - currentY;

        windowPos.setSize (juce::jmin (windowPos.getWidth(), parentArea.getWidth()),
                           juce::jmin (windowPos.getHeight(), parentArea.getHeight()));

        // The window first moves by deltaY within the display; what that move cannot cover is
        // scrolled through childYOffset. Example: the row at 300 wanted at 100, window top at 150,
        // display top 0: the window moves 150 up, and the other 50 raise childYOffset by 50.
        const auto newY = juce::jlimit (parentArea.getY(), parentArea.getBottom() - windowPos.getHeight(),
                                        windowPos.getY() + deltaY);
        deltaY -= newY - windowPos.getY();
        childYOffset -= deltaY;
        windowPos.setPosition (windowPos.getX(), newY);
    }
}

void ComboBoxListWindow::resizeToBestWindowPos()
{
    auto r = windowPos;

    // A negative offset moves the window's top down by that much instead, so the first row still
    // starts one border below the top; a positive one trims the window below the content's end.
    if (childYOffset < 0)
    {
        r = r.withTop (r.getY() - childYOffset);
    }
    else if (childYOffset > 0)
    {
        // How far the window reaches past the content's end: height 300, content 400, offset 150
        // leaves 50 to trim.
        const auto spaceAtBottom = r.getHeight() - (contentHeight - childYOffset);

        if (spaceAtBottom > 0)
            r.setSize (r.getWidth(), r.getHeight() - spaceAtBottom);
    }

    setBounds (r);
}

void ComboBoxListWindow::alterRowsYPos (int delta)
{
    if (canScroll())
    {
        childYOffset += delta;

        // Scrolling up stops at 0, and scrolling down at the content height minus the window
        // height plus the border: content 1000, window 400, border 4 stops at 604.
        if (delta < 0)
            childYOffset = juce::jmax (childYOffset, 0);
        else if (delta > 0)
            childYOffset = juce::jmin (childYOffset, contentHeight - windowPos.getHeight() + getBorder());
    }
    else
    {
        childYOffset = 0;
    }

    resizeToBestWindowPos();
    repaint();
}

int ComboBoxListWindow::getRowsTop() const
{
    // One border below the window's top, less the scroll offset and how far the window's top sits
    // below windowPos.
    return getBorder() - (childYOffset + (getY() - windowPos.getY()));
}

size_t ComboBoxListWindow::getRowFrom (int offset) const
{
    // upper_bound finds the first row starting after the offset, and the row before it holds it:
    // offsets 0, 20, 40 and offset 25 give row 1. An offset before the first row gives 0.
    const auto after = std::upper_bound (rows.begin(), rows.end(), offset, [] (int value, const Row& row) { return value < row.offset; });
    return after == rows.begin() ? 0 : (size_t) std::distance (rows.begin(), after) - 1;
}

int ComboBoxListWindow::getRowAt (juce::Point<int> position) const
{
    const auto offset = position.y - getRowsTop();

    // -1 above or below the rows' span, or outside the column's width.
    if (rows.empty() || offset < 0 || offset >= rows.back().offset + rows.back().height
        || ! juce::isPositiveAndBelow (position.x, columnWidth))
        return -1;

    return (int) getRowFrom (offset);
}

juce::Rectangle<int> ComboBoxListWindow::getRowBounds (int row) const
{
    const auto& r = rows[(size_t) row];
    return { 0, getRowsTop() + r.offset, columnWidth, r.height };
}

//==============================================================================
void ComboBoxListWindow::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (juce::Colours::white);

    auto& lf = getLookAndFeel();
    lf.drawPopupMenuBackgroundWithOptions (g, getWidth(), getHeight(), options);

    // Only the rows the repainted area touches, each clipped to its own bounds as a component
    // of its own would be.
    const auto clip = g.getClipBounds();

    // Starts at the row at the clip's top and stops at the first row starting below its bottom.
    for (auto row = (int) getRowFrom (clip.getY() - getRowsTop()); row < getNumRows(); ++row)
    {
        const auto area = getRowBounds (row);

        if (area.getY() >= clip.getBottom())
            break;

        paintRow (g, row, area);
    }

    if (isTopScrollZoneActive())
        lf.drawPopupMenuUpDownArrowWithOptions (g, getWidth(), scrollZone, true, options);

    if (isBottomScrollZoneActive())
    {
        // The arrow is drawn from the origin, so the origin moves to the bottom zone.
        g.setOrigin (0, getHeight() - scrollZone);
        lf.drawPopupMenuUpDownArrowWithOptions (g, getWidth(), scrollZone, false, options);
    }
}

void ComboBoxListWindow::paintRow (juce::Graphics& g, int row, juce::Rectangle<int> area)
{
    // The saved state undoes each row's clip and origin after it.
    const juce::Graphics::ScopedSaveState state (g);

    if (! g.reduceClipRegion (area))
        return;

    g.setOrigin (area.getPosition());
    auto& lf = getLookAndFeel();
    const auto& item = getItem (row);

    if (item.isSectionHeader)
    {
        // The heading is drawn inside the row's borders.
        const auto heading = juce::Rectangle<int> (area.getWidth(), area.getHeight()).reduced (getBorder(), 0);

        if (g.reduceClipRegion (heading))
        {
            g.setOrigin (heading.getPosition());
            lf.drawPopupMenuSectionHeaderWithOptions (g, heading.withZeroOrigin(), item.text, options);
        }

        return;
    }

    // Drawn lit only when it is the lit row and enabled.
    lf.drawPopupMenuItemWithOptions (g, area.withZeroOrigin(), row == litRow && item.isEnabled, item, options);
}

void ComboBoxListWindow::repaintRow (int row)
{
    // -1 and other rows out of range are ignored, so callers may pass -1 for no row.
    if (juce::isPositiveAndBelow (row, getNumRows()))
        repaint (getRowBounds (row));
}

//==============================================================================
void ComboBoxListWindow::setHighlightedRow (int row)
{
    repaintRow (litRow);
    highlightedRow = row;
    litRow = row;
    repaintRow (litRow);
}

void ComboBoxListWindow::selectNextRow (Direction direction)
{
    // Keyboard moves turn mouse highlighting off until the pointer moves over the list again.
    disableMouseMoves = true;
    const auto count = getNumRows();
    // With no row lit, it tests the first row (forwards) or the last (backwards) itself; otherwise
    // it steps before each test. Each row is tried once, wrapping around: 5 rows, row 4 lit,
    // forwards tests 0, 1, 2, 3, then 4. With no pickable row, or no rows, the highlight stays.
    auto start = highlightedRow >= 0 ? highlightedRow : (direction == Direction::backwards ? count - 1 : 0);
    auto preIncrement = highlightedRow >= 0;

    for (int i = count; --i >= 0;)
    {
        if (preIncrement)
            start += direction == Direction::backwards ? -1 : 1;

        // Adding count before the modulo turns -1 into count - 1.
        const auto row = (start + count) % count;

        if (canBeTriggered (getItem (row)))
        {
            setHighlightedRow (row);
            return;
        }

        preIncrement = true;
    }
}

void ComboBoxListWindow::triggerHighlightedRow()
{
    if (highlightedRow >= 0 && canBeTriggered (getItem (highlightedRow)))
        dismiss (&getItem (highlightedRow));
}

void ComboBoxListWindow::dismiss (const juce::PopupMenu::Item* item)
{
    if (item != nullptr)
    {
        // hide reads the item after ending the modal state, so it works on a copy, not on the
        // row's item.
        const auto chosen = *item;
        hide (&chosen, false);
    }
    else
    {
        // Cancelling also hides the window at once; after a pick it stays visible until Completion
        // deletes it.
        hide (nullptr, true);
    }
}

void ComboBoxListWindow::hide (const juce::PopupMenu::Item* item, bool makeInvisible)
{
    if (! isVisible())
        return;

    highlightedRow = -1;
    // 0 when nothing was picked or when the options' watched component has been deleted.
    const auto result = options.hasWatchedComponentBeenDeleted() || item == nullptr ? 0 : item->itemID;
    exitModalState (result);
    // Makes isStillValid false, so pointers stop acting on the closing window.
    exitingModalState = true;

    if (makeInvisible)
        setVisible (false);

    // The picked item's own action runs on a later turn of the message loop.
    if (result != 0 && item->action != nullptr)
        juce::MessageManager::callAsync (item->action);
}

//==============================================================================
bool ComboBoxListWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::downKey))
        selectNextRow (Direction::forwards);
    else if (key.isKeyCode (juce::KeyPress::upKey))
        selectNextRow (Direction::backwards);
    else if (key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey))
    {
        // Right also turns mouse highlighting off; left and right are passed on to the box's own
        // key handling.
        if (key.isKeyCode (juce::KeyPress::rightKey))
            disableMouseMoves = true;

        if (target != nullptr)
            target->keyPressed (key);
    }
    else if (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey))
        triggerHighlightedRow();
    else if (key.isKeyCode (juce::KeyPress::escapeKey))
        dismiss (nullptr);
    else
        return false;

    // True for every key handled here; other keys are left to the rest of the key handling.
    return true;
}

void ComboBoxListWindow::inputAttemptWhenModal()
{
    // A pointer's check may pick or close the list and end with this window deleted; the weak
    // reference tells the loop to stop.
    juce::WeakReference<juce::Component> deletionChecker (this);

    for (auto* pointer : pointers)
    {
        pointer->timerCallback();

        if (deletionChecker == nullptr)
            return;
    }

    // Input while any pointer is over the list is left to the list.
    if (isVisible() && isAnyPointerOver())
        return;

    // A click on the box itself closes the list afterwards, so that the click does not open it
    // again.
    if (target != nullptr && target->reallyContains (target->getMouseXYRelative(), true))
    {
        postCommandMessage (dismissCommandId);
        return;
    }

    // Any other click away from the list and the box closes it now.
    dismiss (nullptr);
}

void ComboBoxListWindow::handleCommandMessage (int commandId)
{
    // The base class handles the message first; only the dismiss id is acted on here.
    juce::Component::handleCommandMessage (commandId);

    if (commandId == dismissCommandId)
        dismiss (nullptr);
}

void ComboBoxListWindow::mouseMove (const juce::MouseEvent& e)    { handleMouseEvent (e); }
void ComboBoxListWindow::mouseDown (const juce::MouseEvent& e)    { handleMouseEvent (e); }
void ComboBoxListWindow::mouseDrag (const juce::MouseEvent& e)    { handleMouseEvent (e); }
void ComboBoxListWindow::mouseUp (const juce::MouseEvent& e)      { handleMouseEvent (e); }

void ComboBoxListWindow::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The framework's window took a step for each time a notch reached it: over an item twice
    // (passed up by the item and told as the item's listener), over its border or a heading's
    // text once, and once more as a desktop-wide listener. A notch scrolls as far here: three
    // steps over a row, two over the border or a heading's text.
    const auto position = e.getPosition();
    const auto row = getRowAt (position);
    auto steps = 1;

    if (row >= 0)
    {
        const auto onHeadingText = getItem (row).isSectionHeader
                                   && getRowBounds (row).reduced (getBorder(), 0).contains (position);
        // The desktop listener adds one step of its own, making 2 + 1 over a row and 1 + 1 over
        // the border or a heading's text.
        steps = onHeadingText ? 1 : 2;
    }

    for (int i = 0; i < steps; ++i)
        alterRowsYPos (juce::roundToInt (-10.0f * wheel.deltaY * (float) scrollZone));
}

float ComboBoxListWindow::getDesktopScaleFactor() const
{
    // The target's approximate scale when the look-and-feel asked for it, times the desktop's
    // global scale.
    return scaleFactor * juce::Desktop::getInstance().getGlobalScaleFactor();
}

std::unique_ptr<juce::AccessibilityHandler> ComboBoxListWindow::createAccessibilityHandler()
{
    // Reported to accessibility clients with the popup-menu role.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::popupMenu);
}

//==============================================================================
void ComboBoxListWindow::handleMouseEvent (const juce::MouseEvent& e)
{
    getPointer (e.source).handleMouseEvent (e);
}

ComboBoxListWindow::Pointer& ComboBoxListWindow::getPointer (juce::MouseInputSource source)
{
    Pointer* found = nullptr;

    for (auto* pointer : pointers)
    {
        // One Pointer per source; pointers of another input type have their timers stopped, so
        // only the kind in use polls. A source not yet seen gets a new Pointer, kept until the
        // window is destroyed.
        if (pointer->source == source)
            found = pointer;
        else if (pointer->source.getType() != source.getType())
            pointer->stopTimer();
    }

    return found != nullptr ? *found : *pointers.add (new Pointer (*this, source));
}

bool ComboBoxListWindow::isStillValid()
{
    if (! isVisible())
        return false;

    // A deleted target closes the list.
    if (target == nullptr)
    {
        dismiss (nullptr);
        return false;
    }

    // Another list that is modal on top of this one leaves this one inert.
    if (auto* modal = dynamic_cast<ComboBoxListWindow*> (juce::Component::getCurrentlyModalComponent()); modal != nullptr && modal != this)
        return false;

    return ! exitingModalState;
}

bool ComboBoxListWindow::isAnyPointerOver() const
{
    return std::any_of (pointers.begin(), pointers.end(), [] (const Pointer* pointer) { return pointer->isOver(); });
}

bool ComboBoxListWindow::doesAnyJuceComponentHaveFocus()
{
    // Another process in front means no focus.
    if (! juce::Process::isForegroundProcess())
        return false;

    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        return true;

    // Without a focused component, a focused peer also counts, and this is remembered.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
    {
        if (juce::ComponentPeer::getPeer (i)->isFocused())
        {
            hasAnyJuceComponentHadFocus = true;
            return true;
        }
    }

    // Until some peer has been seen focused, the answer is true, so a list opened before any
    // window took focus is not closed at once.
    return ! hasAnyJuceComponentHadFocus;
}
