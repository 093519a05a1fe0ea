#pragma once

#include <juce_core/juce_core.h>

/** Reading XML that comes from outside: a host's state, the settings file.

    The framework's XML reader (JUCE 7.0.5) never returns from a processing instruction followed
    by text inside an element: "<a><?x?>b</a>" keeps it rolling back to the instruction. Our
    documents hold no processing instruction but the leading declaration, so every other one is
    dropped before the reader sees the text. */
namespace XmlInput
{
    /** The text, made well formed (see wellFormedText), without any processing instruction but
        one that opens it (after white space); an unterminated one is dropped with everything
        after it. */
    juce::String withoutInnerProcessingInstructions (const juce::String& text);

    /** The document element of the text, whatever its bytes, or none, in finite time. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
}
