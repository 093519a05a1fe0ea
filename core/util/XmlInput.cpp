#include "core/util/XmlInput.h"
#include <string_view>

juce::String XmlInput::withoutInnerProcessingInstructions (const juce::String& text)
{
    const auto opening = text.indexOf ("<?");

    if (opening < 0)
        return text;

    // The declaration is only where the reader expects it: before anything but white space.
    int from = 0;

    if (text.substring (0, opening).trim().isEmpty())
    {
        const auto declarationEnd = text.indexOf (opening + 2, "?>");
        from = declarationEnd < 0 ? text.length() : declarationEnd + 2;
    }

    juce::String result (text.substring (0, from));

    for (;;)
    {
        const auto start = text.indexOf (from, "<?");

        if (start < 0)
        {
            result += text.substring (from);
            break;
        }

        result += text.substring (from, start);
        const auto end = text.indexOf (start + 2, "?>");

        if (end < 0)
            break;

        from = end + 2;
    }

    return result;
}

namespace
{
    /** Songs, settings files and service replies nest a few levels; this leaves room to spare
        and keeps the reader's recursion far from the end of any thread's stack. */
    constexpr int maxNesting = 64;

    /** The deepest element nesting of the text, counted as the reader nests: a start tag opens a
        level unless it closes itself, an end tag closes one; comments, instructions,
        declarations and quoted attribute values hold no tags. A stray "<" counts as a start
        tag, which can only overstate the depth. Stops counting past the limit. Tags are ASCII,
        and no byte of a multi-byte UTF-8 character is "<", so the bytes serve. */
    int nestingOf (std::string_view text)
    {
        int depth = 0, deepest = 0;
        size_t i = 0;

        const auto skipPast = [&] (std::string_view terminator)
        {
            const auto at = text.find (terminator, i);
            i = at == std::string_view::npos ? text.size() : at + terminator.size();
        };

        while (deepest <= maxNesting && (i = text.find ('<', i)) != std::string_view::npos)
        {
            const auto tag = text.substr (++i);

            if (tag.substr (0, 3) == "!--")
                skipPast ("-->");
            else if (tag.substr (0, 8) == "![CDATA[")
                skipPast ("]]>");
            else if (tag.substr (0, 1) == "!" || tag.substr (0, 1) == "?")
                skipPast (">");
            else if (tag.substr (0, 1) == "/")
            {
                depth = juce::jmax (0, depth - 1);
                skipPast (">");
            }
            else
            {
                char quote = 0, previous = 0;

                for (; i < text.size() && (quote != 0 || text[i] != '>'); ++i)
                {
                    if (quote != 0)
                        quote = text[i] == quote ? 0 : quote;
                    else if (text[i] == '"' || text[i] == '\'')
                        quote = text[i];

                    previous = text[i];
                }

                ++i;

                if (previous != '/')
                    deepest = juce::jmax (deepest, ++depth);
            }
        }

        return deepest;
    }
}

bool XmlInput::isSafeForTheReader (const juce::String& text)
{
    return ! text.containsIgnoreCase ("<!DOCTYPE") && nestingOf (text.toRawUTF8()) <= maxNesting;
}

std::unique_ptr<juce::XmlElement> XmlInput::parse (const juce::String& text)
{
    if (! isSafeForTheReader (text))
        return {};

    return juce::parseXML (withoutInnerProcessingInstructions (text));
}
