#pragma once

#include <juce_core/juce_core.h>

/** Reads text like the C function atoi (leading blanks, an optional sign, then digits; 0 when
    there are none), except that a number too large for an int saturates instead of overflowing:
    typed digits and settings files are outside input. */
int leadingInt (juce::StringRef text) noexcept;
