#pragma once

#include "WindowMouse.h"
#include "ui/LookAndFeel1.h"
#include "unit/MessageLoopWaits.h"

// Components on a real window of the display, worked as a user works them: keys through the
// window's peer to the focused component, mouse buttons and the wheel at real positions.

/** Lets the message loop run for a while, as a window needs after it went on the desktop or
    before it goes. A read waits for its condition instead (MessageLoopWaits.h). */
inline void pumpMessages (int milliseconds = 100)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A window on the desktop holding the component at its top left, as a text box needs to take
    the keyboard focus and a repaint needs to reach the screen. */
struct DesktopWindow
{
    DesktopWindow (juce::Component& content, LookAndFeel1& lf)
    {
        window.setLookAndFeel (&lf);
        window.addAndMakeVisible (content);
        window.setBounds (100, 100, content.getRight() + 20, content.getBottom() + 20);
        window.addToDesktop (0);
        window.setVisible (true);
        pumpMessages();
    }

    ~DesktopWindow()
    {
        window.removeFromDesktop();
        window.removeAllChildren();
        window.setLookAndFeel (nullptr);
    }

    /** The key as the window system hands it over: to the focused component, then up through
        its parents; true when a component used it. */
    bool type (const juce::KeyPress& key)
    {
        juce::ModifierKeys::currentModifiers = key.getModifiers();
        const auto used = window.getPeer()->handleKeyPress (key);
        juce::ModifierKeys::currentModifiers = {};
        return used;
    }

    /** A left click at the position inside the component. */
    void click (juce::Component& component, juce::Point<int> position)
    {
        const auto at = window.getLocalPoint (&component, position).toFloat();
        mouse (at, juce::ModifierKeys::leftButtonModifier);
        mouse (at, {});
    }

    /** A wheel movement over the position inside the component. */
    void wheel (juce::Component& component, juce::Point<int> position, float deltaX, float deltaY)
    {
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        sendMouseWheel (window, window.getLocalPoint (&component, position).toFloat(), details, nextTime());
    }

    juce::Component window;

private:
    void mouse (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        sendMouseEvent (window, at, buttons, nextTime());
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Clicks far apart in time, so no two count as a double click. */
    juce::int64 nextTime()
    {
        return time += 1000;
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};
