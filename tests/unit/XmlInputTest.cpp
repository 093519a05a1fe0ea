#include "core/util/XmlInput.h"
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
    };

    for (const auto* text : texts)
        EXPECT_EQ (XmlInput::parse (text), nullptr) << text;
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
