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

    The reader also recurses once per nested element, so a text that nests deeper than any
    document of ours is refused before it can run the stack out. */
namespace XmlInput
{
    /** The text without any processing instruction but one that opens it (after white space);
        an unterminated one is dropped with everything after it. */
    juce::String withoutInnerProcessingInstructions (const juce::String& text);

    /** False for a text the framework's reader cannot be trusted with: one that declares a
        document type or nests elements deeper than any document of ours. */
    bool isSafeForTheReader (const juce::String& text);

    /** The document element of the text, or none, in finite time and stack; none for a text
        that is not safe for the reader. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
}
