/*
 * Pins down the XML input layer that stands in front of the framework's reader. That layer strips
 * processing instructions after the leading declaration, refuses document type declarations and
 * nesting deeper than 64 levels, and replaces overlong UTF-8 forms. Its plain reader must agree
 * with parse(). Each gtest value-parameterised suite pairs an input text with the outcome the unit
 * must give. The plain reader cases compare every element, accessor and child against the element
 * parse() builds from the same bytes, and expect finish() to fail for any text outside the plain
 * form.
 */
#include "core/util/TextToInt.h"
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
        // The text withoutInnerProcessingInstructions must return: everything up to and including
        // a leading declaration is kept, later instructions are dropped, and an unterminated one
        // drops the rest of the text.
        const char* expected;
    };

    class ProcessingInstructions : public testing::TestWithParam<InstructionCase> {};
}

TEST_P (ProcessingInstructions, onlyTheLeadingDeclarationStays)
{
    EXPECT_EQ (XmlInput::withoutInnerProcessingInstructions (GetParam().text), juce::String (GetParam().expected));
}

// The third case shows that white space before the declaration still counts as leading; the last,
// a declaration cut short, comes back untouched rather than dropped.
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
    // The inner instruction is what the framework's reader alone cannot get past; parse() must
    // strip it and still keep the text and the child element that follow.
    const auto element = XmlInput::parse ("<a><?x?>b<c n=\"1\"/></a>");

    // ASSERT ends the test here, so the dereferences below never see a null element.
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

    // Each text goes in with its byte length so its raw bytes, the non-ASCII pair included, reach
    // parse() as they stand; every one must give a null element.
    for (const auto* text : texts)
        EXPECT_EQ (XmlInput::parse (juce::String::createStringFromData (text, (int) std::strlen (text))), nullptr) << text;
}

namespace
{
    struct NestingCase
    {
        juce::String text;
        // Whether isSafeForTheReader must accept the text; an unsafe text must also make parse()
        // return null.
        bool safe;
    };

    // Gives levels opening tags followed by as many closing ones, so nested (3) is three levels
    // deep; with "<a/>" and an empty close it gives a flat run of empty elements instead.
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
    // Only the first 80 characters go into the failure message, since some texts are hundreds of
    // thousands of characters long.
    EXPECT_EQ (XmlInput::isSafeForTheReader (GetParam().text), GetParam().safe) << GetParam().text.substring (0, 80);

    if (! GetParam().safe)
    {
        EXPECT_EQ (XmlInput::parse (GetParam().text), nullptr);
    }
}

// 64 levels pass and 65 fail. Self-closing elements, "/>" or ">" inside quoted attribute values,
// comments and CDATA sections add no depth. The last case counts each tag whose single-quoted
// value holds "/>" as an open level, 101 in all.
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
    // strlen gives the byte count, so no text in this table can hold a zero byte.
    const auto text = wellFormedText (juce::String::createStringFromData (bytes, (int) std::strlen (bytes)));

    EXPECT_EQ (text, juce::String::fromUTF8 (c.expected));
    // The second check exercises the length the string functions compute after the first
    // character, which must match that of the expected text.
    EXPECT_EQ (text.substring (1), juce::String::fromUTF8 (c.expected).substring (1));
}

// Two- and three-byte overlong forms become the one-byte characters of the expected column, while
// well-formed multi-byte characters and plain ASCII pass through unchanged.
INSTANTIATE_TEST_SUITE_P (Table, WellFormedText, testing::Values (
    TextCase { "a\xc0\xb3\xc0\xb3", "a33" },
    TextCase { "\xe0\x80\xb5+7", "5+7" },
    TextCase { "C\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "C\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80" },
    TextCase { "plain", "plain" }));

TEST (XmlInput, overlongFormsAfterAnInnerInstructionAreReadAsTheirCharacters)
{
    // The overlong form sits once in an attribute before the inner instruction and forty times in
    // text after it, so the stripping and the replacement must both act on one text.
    std::string bytes ("<?xml version=\"1.0\"?><a n=\"\xc0\xb3\"><?x?>");

    for (int i = 0; i < 40; ++i)
        bytes += "\xc0\xb3";

    bytes += "</a>";
    const auto element = XmlInput::parse (juce::String::createStringFromData (bytes.data(), (int) bytes.size()));

    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("n"), "3");
    EXPECT_EQ (element->getAllSubText(), juce::String::repeatedString ("3", 40));
}

//==============================================================================
// The plain reader reads the plug-in's own documents without the framework's reader. Whatever it
// reads must be what parse() gives for the same text, and whatever it cannot vouch for that way
// it gives up on, so that parse() reads it.
namespace
{
    struct PlainCase
    {
        // Label printed by PrintTo and, with only its letters and digits kept, used as the gtest
        // case name.
        const char* what;
        std::string text;
        // Whether finish() must report success; when true, the element read must also match
        // parse()'s element field by field.
        bool plain;
    };

    // Prints the label instead of the text, which can hold zero bytes and control characters.
    void PrintTo (const PlainCase& c, std::ostream* os)    { *os << c.what; }

    class PlainReading : public testing::TestWithParam<PlainCase> {};

    /** Names that appear in the table's texts, asked for on every element. */
    const char* const attributeNames[] = { "x", "y", "z", "X", "no", "a.b", "c-d", "e:f", "_g", "0" };

    /** The plain reader's element against the framework's: tag, every value as each accessor
        reads it, and the children in order. */
    void compare (const XmlInput::PlainReader::Element& plain, const juce::XmlElement& framework, const juce::String& path)
    {
        EXPECT_TRUE (plain.hasTagName (framework.getTagName().toRawUTF8())) << path;
        // Appending a letter checks that hasTagName wants the whole name, not a prefix of it.
        EXPECT_FALSE (plain.hasTagName ((framework.getTagName() + "z").toRawUTF8())) << path;

        for (const auto* name : attributeNames)
        {
            const auto where = path + "@" + name;
            // ASSERT leaves this comparison when presence differs, since every value check below
            // would only repeat that mismatch.
            ASSERT_EQ (plain.hasAttribute (name), framework.hasAttribute (name)) << where;
            EXPECT_EQ (plain.getStringAttribute (name, "none"), framework.getStringAttribute (name, "none")) << where;
            // The framework's string goes through leadingInt so both sides follow the same rule;
            // -7 is the fallback on both sides when the name is missing.
            EXPECT_EQ (plain.getLeadingIntAttribute (name, -7),
                       framework.hasAttribute (name) ? leadingInt (framework.getStringAttribute (name)) : -7) << where;
            // Defaults of true and -7.5 differ from values that parse to false or zero, so a
            // fallback cannot pass for a read value.
            EXPECT_EQ (plain.getBoolAttribute (name, true), framework.getBoolAttribute (name, true)) << where;
            EXPECT_EQ (plain.getDoubleAttribute (name, -7.5), framework.getDoubleAttribute (name, -7.5)) << where;
        }

        // Counts the plain reader's children; the framework's child is fetched by this same index,
        // so both must keep document order.
        int index = 0;

        plain.forEachChild ([&] (const XmlInput::PlainReader::Element& child)
        {
            const auto* other = framework.getChildElement (index);
            const auto childPath = path + "/" + juce::String (index++);
            // Inside the lambda an ASSERT returns only from this child's callback, so the walk
            // goes on and the count check below still runs.
            ASSERT_NE (other, nullptr) << childPath;
            compare (child, *other, childPath);
        });

        // Catches framework children that the plain reader never visited.
        EXPECT_EQ (index, framework.getNumChildElements()) << path;
    }

    // std::string twin of nested(), since PlainCase holds its text as bytes.
    std::string nestedText (int levels)
    {
        std::string text;

        for (int i = 0; i < levels; ++i)
            text += "<a>";

        for (int i = 0; i < levels; ++i)
            text += "</a>";

        return text;
    }
}

TEST_P (PlainReading, readsWhatTheFrameworksReaderReadsOrGivesUp)
{
    const auto& c = GetParam();
    // The reader takes the raw pointer and length, so embedded zero bytes reach it rather than
    // ending the text.
    XmlInput::PlainReader reader (c.text.data(), c.text.size());
    const auto framework = XmlInput::parse (juce::String::createStringFromData (c.text.data(), (int) c.text.size()));

    if (reader.readDocumentElement())
    {
        if (c.plain)
        {
            ASSERT_NE (framework, nullptr);
            compare (reader.getDocumentElement(), *framework, framework->getTagName());
        }
        else
        {
            // Read as far as the reader goes, as the song's reader does, before finishing.
            reader.getDocumentElement().forEachChild ([] (const auto&) {});
        }
    }

    // finish() gives the verdict: true only for texts the plain reader vouches for, even when
    // readDocumentElement() already succeeded.
    EXPECT_EQ (reader.finish(), c.plain);
}

// Accepted: a declaration, white space, predefined entities in any letter case, numeric references
// of up to seven digits, repeated names, and nesting to 64. Refused: instructions, comments, text,
// CDATA, non-ASCII or zero bytes, longer references, malformed tags, and 65 levels.
INSTANTIATE_TEST_SUITE_P (Table, PlainReading, testing::Values (
    PlainCase { "our own form", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<a x=\"1\" y=\"two\"\r\n   z=\"-3\">\r\n"
                                "  <b no=\"0\"/>\r\n  <b no=\"1\">\r\n    <c x=\"&amp;\"/>\r\n  </b>\r\n</a>\r\n", true },
    PlainCase { "no declaration", "<a/>", true },
    PlainCase { "white space everywhere it may be", " \t\n\r\v\f<a \n x \t= \r\n'1'\f/>\v ", true },
    PlainCase { "references", "<a x=\"&amp;&lt;&gt;&quot;&apos;&AMP;&Lt;&#65;&#x42;&#X43;&#0065;&#128512;&#x10ffff;&#9;&#10;\"/>", true },
    PlainCase { "a reference to nothing", "<a x=\"a&#0;b\" y=\"&#x0;\"/>", true },
    PlainCase { "references first and last", "<a x=\"&quot;\" y=\"&#49;2&#51;\"/>", true },
    PlainCase { "values as they stand", "<a x='say \"hi\"' y=\"a>b\" z=\"\t1\r\n2 \"/>", true },
    PlainCase { "numbers, flags and reals", "<a x=\"  -12abc\" y=\" yes\" z=\"1.5e2x\" X=\"+7\" no=\"99999999999\"/>", true },
    PlainCase { "numbers at their limits", "<a x=\"2147483647\" y=\"-2147483648\" z=\"2147483648\" X=\"-99999999999\" no=\"- 5\" "
                                           "a.b=\"+-3\" c-d=\"\f\v7\" e:f=\"-\" _g=\"&#45;&#x38;\"/>", true },
    PlainCase { "empty values", "<a x=\"\" y=''/>", true },
    PlainCase { "a name twice", "<a x=\"1\" x=\"2\"/>", true },
    PlainCase { "names of every kind", "<a.b-c:d_e a.b=\"1\" c-d=\"2\" e:f=\"3\" _g=\"4\" 0=\"5\"><_0/></a.b-c:d_e>", true },
    PlainCase { "tags in other letter case", "<A><B/></A>", true },
    PlainCase { "children in children", "<a><b><c><d x=\"1\"/></c><c/></b><b/></a>", true },
    PlainCase { "white space in the end tag", "<a><b></b \r\n></a>", true },
    PlainCase { "64 levels", nestedText (64), true },
    PlainCase { "65 levels", nestedText (65), false },
    PlainCase { "nothing", "", false },
    PlainCase { "white space only", " \r\n", false },
    PlainCase { "a declaration only", "<?xml version=\"1.0\"?>", false },
    PlainCase { "an unterminated declaration", "<?xml version=\"1.0\"<a/>", false },
    PlainCase { "a declaration holding a tag", "<?xml <a>?><a/>", false },
    PlainCase { "two declarations", "<?xml?><?x?><a/>", false },
    PlainCase { "an inner instruction", "<a><?x?></a>", false },
    PlainCase { "a comment", "<a><!-- c --></a>", false },
    PlainCase { "a comment before the element", "<!-- c --><a/>", false },
    PlainCase { "a document type", "<!DOCTYPE a><a/>", false },
    PlainCase { "CDATA", "<a><![CDATA[x]]></a>", false },
    PlainCase { "text", "<a>text</a>", false },
    PlainCase { "a reference between elements", "<a>&amp;</a>", false },
    PlainCase { "another entity", "<a x=\"&e;\"/>", false },
    PlainCase { "an unterminated reference", "<a x=\"&amp\"/>", false },
    PlainCase { "too many decimal digits", "<a x=\"&#00000065;\"/>", false },
    PlainCase { "too many hexadecimal digits", "<a x=\"&#x0000041;\"/>", false },
    PlainCase { "beyond the last character", "<a x=\"&#1114112;\"/>", false },
    PlainCase { "a reference without digits", "<a x=\"&#;\" y=\"&#x;\"/>", false },
    PlainCase { "a letter in a decimal reference", "<a x=\"&#6a;\"/>", false },
    PlainCase { "a tag in a value", "<a x=\"<b/>\"/>", false },
    PlainCase { "a byte above ASCII", "<a x=\"\xc3\xa9\"/>", false },
    PlainCase { "an overlong form", "<a x=\"\xc0\xb3\"/>", false },
    PlainCase { "a zero byte", std::string ("<a x=\"1\"/>\0", 11), false },
    PlainCase { "a zero byte in a value", std::string ("<a x=\"1\0\"/>", 11), false },
    PlainCase { "a byte order mark", "\xef\xbb\xbf<a/>", false },
    PlainCase { "an unquoted value", "<a x=1/>", false },
    PlainCase { "a name without value", "<a x/>", false },
    PlainCase { "an unterminated value", "<a x=\"1/>", false },
    PlainCase { "space after the <", "< a/>", false },
    PlainCase { "space inside />", "<a/ >", false },
    PlainCase { "another end tag", "<a></b>", false },
    PlainCase { "an end tag too many", "<a></a></a>", false },
    PlainCase { "no end tag", "<a><b/>", false },
    PlainCase { "a second element", "<a/><b/>", false },
    PlainCase { "text after the element", "<a/>x", false },
    PlainCase { "text before the element", "x<a/>", false }),
    [] (const testing::TestParamInfo<PlainCase>& paramInfo)
    {
        // gtest case names may hold only letters, digits and underscores, so everything else in
        // the label is dropped; "64 levels" becomes "64levels".
        return juce::String (paramInfo.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
    });
