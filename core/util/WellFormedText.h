#pragma once

#include <juce_core/juce_core.h>

/** Outside text (a host's state, the settings file, typed or pasted text) with well-formed UTF-8.

    The framework (JUCE 7.0.5) keeps the bytes of a text as they came when it finds them valid
    UTF-8, overlong forms included ("\xc0\xb3" for "3"), and its own string functions then
    disagree about how long such a text is: taking the rest of it from some character on writes
    past the end of the new string's storage. Decoded and encoded again, every character takes its
    proper bytes. */
juce::String wellFormedText (const juce::String& text);
