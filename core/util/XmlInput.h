#pragma once

#include <juce_core/juce_core.h>

/** Reading XML that comes from outside: a host's state, the settings file.

    The framework's XML reader (JUCE 7.0.5) never returns from a processing instruction followed
    by text inside an element: "<a><?x?>b</a>" keeps it rolling back to the instruction. Our
    documents hold no processing instruction but the leading declaration, so every other one is
    dropped before the reader sees the text.

    The reader also expands the entities that a document type declaration defines, and one that
    names itself sends it into endless recursion until the stack overflows. Our documents never
    declare a type, so a text that does is no document of ours.

    The reader still recurses once per nested element: a caller that takes large texts from
    outside bounds their nesting itself. */
namespace XmlInput
{
    /** The text without any processing instruction but one that opens it (after white space);
        an unterminated one is dropped with everything after it. */
    juce::String withoutInnerProcessingInstructions (const juce::String& text);

    /** The document element of the text, or none, in finite time; none for a text that holds a
        document type declaration. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
}
