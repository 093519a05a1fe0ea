#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The mouse as the window system delivers it to a window on the desktop. The display's pointer
// goes to each event's position first, as a user's pointer is where their events happen: a popup
// menu asks the display where the pointer is, and a pointer left anywhere by an earlier test on
// the same display would otherwise close the menu or pick its items.

/** A move, press, drag or release at a position in the window, with the buttons held. */
inline void sendMouseEvent (juce::Component& window, juce::Point<float> at, juce::ModifierKeys buttons,
                            juce::int64 time)
{
    juce::Desktop::setMousePosition (window.localPointToGlobal (at).roundToInt());
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, time);
}

/** A wheel movement over a position in the window. */
inline void sendMouseWheel (juce::Component& window, juce::Point<float> at, const juce::MouseWheelDetails& details,
                            juce::int64 time)
{
    juce::Desktop::setMousePosition (window.localPointToGlobal (at).roundToInt());
    window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, time, details);
}
