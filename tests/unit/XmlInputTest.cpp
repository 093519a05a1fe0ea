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
