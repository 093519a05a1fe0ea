#include "core/util/WellFormedText.h"
#include "core/util/XmlInput.h"
#include <cstring>
#include <string>
#include <gtest/gtest.h>

namespace
{
    struct InstructionCase
    {
        const char* text;
        const char* expected;
    };

    class ProcessingInstructions : public testing::TestWithParam<InstructionCase> {};
}

TEST_P (ProcessingInstructions, onlyTheLeadingDeclarationStays)
{
    EXPECT_EQ (XmlInput::withoutInnerProcessingInstructions (GetParam().text), juce::String (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (Table, ProcessingInstructions, testing::Values (
    InstructionCase { "<a>text</a>", "<a>text</a>" },
    InstructionCase { "<?xml version=\"1.0\"?>\n<a/>", "<?xml version=\"1.0\"?>\n<a/>" },
    InstructionCase { "  <?xml?><a><?p q?></a>", "  <?xml?><a></a>" },
    InstructionCase { "<a><?x?>b</a>", "<a>b</a>" },
    InstructionCase { "<a/><?x?><?y?>", "<a/>" },
    InstructionCase { "<?xml?><a><?x b</a>", "<?xml?><a>" },
    InstructionCase { "<?xml", "<?xml" }));

TEST (XmlInput, aDocumentTheFrameworksReaderNeverFinishesIsRead)
{
    const auto element = XmlInput::parse ("<a><?x?>b<c n=\"1\"/></a>");

    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getAllSubText(), "b");
    ASSERT_NE (element->getChildByName ("c"), nullptr);
    EXPECT_EQ (element->getChildByName ("c")->getIntAttribute ("n"), 1);
}

TEST (XmlInput, aDocumentTypeDeclarationIsRefused)
{
    // The first entity names itself: the framework's reader alone overflows its stack on it.
    const char* const texts[] = {
        "<!DOCTYPE a [x y <!ENTITY e \"abc&e;\">]><a>&e;</a>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<a/>",
        "<!DOCTYP\xc1\x85 a [<!ENTITY e \"abc&e;\">]><a>&e;</a>",   // an overlong form of the E
    };

    for (const auto* text : texts)
        EXPECT_EQ (XmlInput::parse (juce::String::createStringFromData (text, (int) std::strlen (text))), nullptr) << text;
}

namespace
{
    struct NestingCase
    {
        juce::String text;
        bool safe;
    };

    juce::String nested (int levels, const char* open = "<a>", const char* close = "</a>")
    {
        return juce::String::repeatedString (open, levels) + juce::String::repeatedString (close, levels);
    }

    class Nesting : public testing::TestWithParam<NestingCase> {};
}

// The framework's reader recurses once per level; a deep text must be refused before it runs,
// and nothing that merely looks like a tag may count.
TEST_P (Nesting, onlyTextsWithinTheDepthOfOurDocumentsReachTheReader)
{
    EXPECT_EQ (XmlInput::isSafeForTheReader (GetParam().text), GetParam().safe) << GetParam().text.substring (0, 80);

    if (! GetParam().safe)
    {
        EXPECT_EQ (XmlInput::parse (GetParam().text), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, Nesting, testing::Values (
    NestingCase { nested (64), true },
    NestingCase { nested (65), false },
    NestingCase { nested (100000), false },
    NestingCase { nested (100000, "<a/>", ""), true },
    NestingCase { "<r>" + juce::String::repeatedString ("<a></a>", 1000) + "</r>", true },
    NestingCase { "<r" + juce::String::repeatedString (" x=\"/>\"", 10) + ">" + nested (63) + "</r>", true },
    NestingCase { "<r a='>'>" + nested (64) + "</r>", false },
    NestingCase { "<r><!-- " + nested (100) + " -->" + "</r>", true },
    NestingCase { "<r><![CDATA[" + nested (100) + "]]></r>", true },
    NestingCase { "<r" + juce::String::repeatedString (" x=\"/>\"", 10) + ">" + juce::String::repeatedString ("<a x='/>'>", 100) + "</r>", false }));

// The framework keeps overlong UTF-8 forms as they came, and its string functions then disagree
// about the length of such a text (taking its rest wrote past the end of the new string).
namespace
{
    struct TextCase
    {
        const char* bytes;
        const char* expected;   // as UTF-8
    };

    class WellFormedText : public testing::TestWithParam<TextCase> {};
}

TEST_P (WellFormedText, givesEveryCharacterItsProperBytes)
{
    const auto& c = GetParam();
    const auto* bytes = c.bytes;
    const auto text = wellFormedText (juce::String::createStringFromData (bytes, (int) std::strlen (bytes)));

    EXPECT_EQ (text, juce::String::fromUTF8 (c.expected));
    EXPECT_EQ (text.substring (1), juce::String::fromUTF8 (c.expected).substring (1));
}

INSTANTIATE_TEST_SUITE_P (Table, WellFormedText, testing::Values (
    TextCase { "a\xc0\xb3\xc0\xb3", "a33" },
    TextCase { "\xe0\x80\xb5+7", "5+7" },
    TextCase { "C\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "C\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80" },
    TextCase { "plain", "plain" }));

TEST (XmlInput, overlongFormsAfterAnInnerInstructionAreReadAsTheirCharacters)
{
    std::string bytes ("<?xml version=\"1.0\"?><a n=\"\xc0\xb3\"><?x?>");

    for (int i = 0; i < 40; ++i)
        bytes += "\xc0\xb3";

    bytes += "</a>";
    const auto element = XmlInput::parse (juce::String::createStringFromData (bytes.data(), (int) bytes.size()));

    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("n"), "3");
    EXPECT_EQ (element->getAllSubText(), juce::String::repeatedString ("3", 40));
}
