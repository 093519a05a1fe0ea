#include "core/util/WellFormedText.h"

juce::String wellFormedText (const juce::String& text)
{
    // Text of plain ASCII bytes, the usual case, is well formed as it stands.
    for (auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
        if ((juce::uint8) *byte >= 0x80)
            return juce::String (text.toUTF32());   // both conversions go character by character

    return text;
}
