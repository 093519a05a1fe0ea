#include "core/util/WellFormedText.h"

juce::String wellFormedText (const juce::String& text)
{
    // Both conversions go character by character, so their lengths agree whatever the bytes.
    return juce::String (text.toUTF32());
}
