#include "core/util/XmlInput.h"
#include "core/util/WellFormedText.h"

juce::String XmlInput::withoutInnerProcessingInstructions (const juce::String& input)
{
    // The text is cut in parts below, which needs well-formed UTF-8.
    const auto text = wellFormedText (input);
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

std::unique_ptr<juce::XmlElement> XmlInput::parse (const juce::String& text)
{
    return juce::parseXML (withoutInnerProcessingInstructions (text));
}
