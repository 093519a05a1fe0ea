/*
 * Checks and repairs outside text before the framework's parseXML sees it, and gives a reader that
 * takes documents in the plain form straight from their bytes. parse first runs
 * withoutInnerProcessingInstructions, which also makes the text well formed. It then refuses the
 * text when isSafeForTheReader finds a document type or nestingOf counts too deep a nesting.
 * PlainReader moves pos through a byte range it does not copy, so the data must outlive it. It
 * keeps a stack of open tag names and the latest start tag's attributes, and Element views share
 * that state. Calls go readDocumentElement, then forEachChild (readChildOf), then finish.
 */
#include "core/util/XmlInput.h"
#include "core/util/TextToInt.h"
#include "core/util/WellFormedText.h"
#include <cstring>
#include <limits>
#include <string_view>

juce::String XmlInput::withoutInnerProcessingInstructions (const juce::String& input)
{
    // The text is cut in parts below, which needs well-formed UTF-8.
    const auto text = wellFormedText (input);
    const auto opening = text.indexOf ("<?");

    if (opening < 0)
        return text;

    // The declaration is only where the reader expects it: before anything but white space.
    int from = 0;

    // A first instruction with only white space before it is kept through its "?>", as in "  <?xml
    // ...?><a/>"; when that one has no "?>", from is the text's length and the whole text is kept.
    if (text.substring (0, opening).trim().isEmpty())
    {
        const auto declarationEnd = text.indexOf (opening + 2, "?>");
        from = declarationEnd < 0 ? text.length() : declarationEnd + 2;
    }

    juce::String result (text.substring (0, from));

    // Copies what lies between instructions and drops each "<?...?>" after from, so
    // "<a><?x?>b</a>" becomes "<a>b</a>".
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

        // An instruction without "?>" is dropped with all the text after it.
        if (end < 0)
            break;

        from = end + 2;
    }

    return result;
}

namespace
{
    /** The deepest element nesting of the text, counted as the reader nests: a start tag opens a
        level unless it closes itself, an end tag closes one; comments, instructions,
        declarations and quoted attribute values hold no tags. A stray "<" counts as a start
        tag, which can only overstate the depth. Stops counting past the limit. Tags are ASCII,
        and no byte of a multi-byte UTF-8 character is "<", so the bytes serve. */
    int nestingOf (std::string_view text)
    {
        int depth = 0, deepest = 0;
        size_t i = 0;

        // Moves i just past the next terminator, or to the end when there is none.
        const auto skipPast = [&] (std::string_view terminator)
        {
            const auto at = text.find (terminator, i);
            i = at == std::string_view::npos ? text.size() : at + terminator.size();
        };

        // Stops once deepest passes maxNesting, so a larger result is only known to be too deep,
        // which is all the caller compares. The ++i below steps past the "<".
        while (deepest <= XmlInput::maxNesting && (i = text.find ('<', i)) != std::string_view::npos)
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
                // Held at 0, so stray end tags cannot let later tags count shallower.
                depth = juce::jmax (0, depth - 1);
                skipPast (">");
            }
            else
            {
                // Scans to the first ">" outside quotes; previous is the byte just before it. In
                // `<a b="x>y"/>` the quoted ">" is passed over and previous is "/", so depth is
                // not raised.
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
    return ! text.containsIgnoreCase ("<!DOCTYPE") && nestingOf (text.toRawUTF8()) <= XmlInput::maxNesting;
}

std::unique_ptr<juce::XmlElement> XmlInput::parse (const juce::String& text)
{
    // Checked after the repair, so that no overlong form can spell a declaration the check missed.
    const auto repaired = withoutInnerProcessingInstructions (text);

    if (! isSafeForTheReader (repaired))
        return {};

    return juce::parseXML (repaired);
}

//==============================================================================
namespace
{
    /** White space as the framework's reader skips it. */
    bool isSpace (char c) noexcept
    {
        // The space, then tab through carriage return.
        return c == ' ' || (c >= '\t' && c <= '\r');
    }

    /** The ASCII characters of the framework's reader's names. */
    bool isNameCharacter (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == ':' || c == '.' || c == '-';
    }

    /** Bytes that leave the plain form wherever they stand. */
    bool isOutsideThePlainForm (char c) noexcept
    {
        // A 0 byte or any byte of a multi-byte UTF-8 character.
        return c == 0 || (juce::uint8) c >= 0x80;
    }

    char asciiLowerCase (char c) noexcept
    {
        return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
    }

    /** The framework compares letters ignoring case character by character, which for ASCII
        is this. */
    bool equalsIgnoringCase (const char* text, size_t length, const char* other) noexcept
    {
        // True only when other has exactly length characters, for example "AMP;" against "amp;".
        for (size_t i = 0; i < length; ++i, ++other)
            if (*other == 0 || asciiLowerCase (text[i]) != asciiLowerCase (*other))
                return false;

        return *other == 0;
    }

    /** leadingInt (TextToInt.h) of an ASCII value, which its closing quote ends: white space,
        a sign, then digits, saturating. */
    int leadingIntOfValue (const char* value) noexcept
    {
        while (isSpace (*value))
            ++value;

        const bool negative = *value == '-';

        if (*value == '-' || *value == '+')
            ++value;

        juce::int64 number = 0;

        // Capped at the int maximum plus one, so "-2147483648" gives the minimum and longer digit
        // runs clamp. "  +12x" gives 12.
        for (; *value >= '0' && *value <= '9'; ++value)
            number = juce::jmin (number * 10 + (*value - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);

        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(),
                                   negative ? -number : number);
    }

    /** The digit's value in the base (10 or 16), -1 for no digit. */
    int digitValue (char c, int base) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';

        if (base == 16 && c >= 'a' && c <= 'f')
            return c - 'a' + 10;

        if (base == 16 && c >= 'A' && c <= 'F')
            return c - 'A' + 10;

        return -1;
    }
}

bool XmlInput::PlainReader::Span::equals (const char* text, size_t textLength) const noexcept
{
    // Byte for byte, so letter case counts.
    return length == textLength && std::memcmp (start, text, length) == 0;
}

XmlInput::PlainReader::PlainReader (const void* data, size_t size)
    : pos (static_cast<const char*> (data)), end (pos + size)
{
    attributes.reserve (32);
}

bool XmlInput::PlainReader::giveUp() noexcept
{
    // Moving pos to the end makes every later at() false and ends every loop. Returning false lets
    // callers write "return ok || giveUp();".
    gaveUp = true;
    pos = end;
    return false;
}

void XmlInput::PlainReader::skipSpace() noexcept
{
    while (pos < end && isSpace (*pos))
        ++pos;
}

bool XmlInput::PlainReader::readName (Span& name) noexcept
{
    name.start = pos;

    while (pos < end && isNameCharacter (*pos))
        ++pos;

    name.length = (size_t) (pos - name.start);
    // An empty name gives up.
    return name.length > 0 || giveUp();
}

bool XmlInput::PlainReader::readDeclaration() noexcept
{
    // A text without a declaration passes without moving.
    if (! (at ('<') && pos + 1 < end && pos[1] == '?'))
        return true;

    for (pos += 2; pos + 1 < end; ++pos)
    {
        if (pos[0] == '?' && pos[1] == '>')
        {
            pos += 2;
            return true;
        }

        // A "<", ">", 0 or non-ASCII byte before "?>" gives up.
        if (isOutsideThePlainForm (*pos) || *pos == '<' || *pos == '>')
            return giveUp();
    }

    return giveUp();
}

bool XmlInput::PlainReader::readDocumentElement()
{
    skipSpace();

    if (! readDeclaration())
        return false;

    skipSpace();
    // After the declaration only white space may come before the document element's start tag.
    return (at ('<') && readStartTag()) || giveUp();
}

bool XmlInput::PlainReader::readStartTag()
{
    ++pos;   // the "<"

    if (! readName (tagName))
        return false;

    // Each start tag gets a new count, which Element remembers. The attribute lists hold only this
    // tag's attributes, so an earlier element's attributes are gone once a later start tag is
    // read.
    ++tagCount;
    attributes.clear();
    decodedValues.clear();

    for (;;)
    {
        skipSpace();

        if (at ('/'))
        {
            // A "/" must be followed by ">"; a self-closing tag is not pushed onto open.
            if (pos + 1 == end || pos[1] != '>')
                return giveUp();

            pos += 2;
            return true;
        }

        if (at ('>'))
        {
            ++pos;
            // The name points into the input bytes. A push past maxNesting gives up.
            open.push_back (tagName);
            return (int) open.size() <= maxNesting || giveUp();
        }

        if (pos == end || ! isNameCharacter (*pos) || ! readAttribute())
            return giveUp();
    }
}

bool XmlInput::PlainReader::readAttribute()
{
    Attribute attribute { {}, nullptr, 0, -1 };

    if (! readName (attribute.name))
        return false;

    skipSpace();

    if (! at ('='))
        return giveUp();

    ++pos;
    skipSpace();

    if (! (at ('"') || at ('\'')))
        return giveUp();

    // Only the same quote ends the value, so name='a"b' keeps its '"'.
    const auto quote = *pos++;
    attribute.value = pos;
    // A value with references is built as the framework's reader builds it: the text up to
    // each reference, then what the reference stands for.
    juce::String decoded;
    auto* run = pos;
    bool hasReferences = false;

    while (! at (quote))
    {
        // The end of the input, a 0 or non-ASCII byte, or a "<" inside a value gives up.
        if (pos == end || isOutsideThePlainForm (*pos) || *pos == '<')
            return giveUp();

        if (*pos == '&')
        {
            // The plain run before the "&" goes in first; run restarts after the reference.
            decoded.appendCharPointer (juce::CharPointer_UTF8 (run), juce::CharPointer_UTF8 (pos));

            if (! readReference (decoded))
                return false;

            run = pos;
            hasReferences = true;
        }
        else
        {
            ++pos;
        }
    }

    // The raw length, with references left as written.
    attribute.valueLength = (size_t) (pos - attribute.value);

    if (hasReferences)
    {
        decoded.appendCharPointer (juce::CharPointer_UTF8 (run), juce::CharPointer_UTF8 (pos));
        // Only values with references are copied. The others stay pointers into the input and are
        // copied when asked for.
        attribute.decoded = (int) decodedValues.size();
        decodedValues.push_back (std::move (decoded));
    }

    ++pos;   // the closing quote
    attributes.push_back (attribute);
    return true;
}

bool XmlInput::PlainReader::readReference (juce::String& value)
{
    ++pos;   // the "&"

    struct Named { const char* name; char character; };
    // Each name includes its ";" so that a match covers the whole reference; case is ignored, so
    // "&AMP;" counts.
    static constexpr Named named[] = { { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' } };

    for (const auto& entity : named)
    {
        const auto length = std::strlen (entity.name);

        // The length check keeps the comparison within the input.
        if ((size_t) (end - pos) >= length && equalsIgnoringCase (pos, length, entity.name))
        {
            pos += length;
            value += entity.character;
            return true;
        }
    }

    if (! at ('#'))
        return giveUp();

    ++pos;
    const auto base = at ('x') || at ('X') ? 16 : 10;
    // These limits keep the code in range: 0x10ffff is 1114111, seven decimal digits, and six
    // hexadecimal digits reach at most 0xffffff. Larger values are refused below.
    const auto maxDigits = base == 16 ? 6 : 7;

    if (base == 16)
        ++pos;

    juce::int64 code = 0;
    int digits = 0;

    // "&#x41;" reads 4 then 1 for 65, which appends "A"; "&#;" has no digits and gives up.
    for (; pos < end && *pos != ';'; ++pos, ++digits)
    {
        const auto digit = digitValue (*pos, base);

        if (digit < 0 || digits == maxDigits)
            return giveUp();

        code = code * base + digit;
    }

    if (! at (';') || digits == 0 || code > 0x10ffff)
        return giveUp();

    ++pos;
    value << (juce::juce_wchar) code;
    return true;
}

bool XmlInput::PlainReader::readEndTag()
{
    pos += 2;   // the "</"
    Span name;

    if (! readName (name))
        return false;

    skipSpace();

    // The name must match the innermost open tag byte for byte. open is not empty here, since
    // readChildOf only comes here with as many open tags as its level, which is at least 1.
    if (! at ('>') || ! open.back().equals (name.start, name.length))
        return giveUp();

    ++pos;
    open.pop_back();
    return true;
}

// Returns true after reading a child's start tag of the element open at this level, and false at
// its end tag or on giving up. If open is [song, track] because the visitor left track's children
// unread, the inner call reads through track up to its end tag first.
bool XmlInput::PlainReader::readChildOf (int level)
{
    // What the reading code left of deeper elements is read past first.
    while (! gaveUp && (int) open.size() > level)
        readChildOf ((int) open.size());

    // Fewer open tags than the level means the element has already ended, so calling forEachChild
    // again yields nothing.
    if (gaveUp || (int) open.size() < level)
        return false;

    skipSpace();

    if (at ('<') && pos + 1 < end && pos[1] == '/')
    {
        // An end tag ends the children: false, whether it matched or the reader gave up.
        readEndTag();
        return false;
    }

    // A self-closing child leaves open at this level; a child with content is left open for the
    // visitor.
    if (at ('<') && pos + 1 < end && isNameCharacter (pos[1]))
        return readStartTag();

    // Text, comments or anything else between elements gives up.
    return giveUp();
}

bool XmlInput::PlainReader::finish()
{
    // Reads through all that is still open, so that only white space may remain.
    while (! gaveUp && ! open.empty())
        readChildOf ((int) open.size());

    skipSpace();
    return pos == end && ! gaveUp;
}

const XmlInput::PlainReader::Attribute* XmlInput::PlainReader::find (const char* name) const noexcept
{
    const auto length = std::strlen (name);

    // The first attribute whose name matches exactly, case included.
    for (const auto& attribute : attributes)
        if (attribute.name.equals (name, length))
            return &attribute;

    return nullptr;
}

//==============================================================================
XmlInput::PlainReader::Element::Element (PlainReader& owner, int depth) noexcept
    : reader (&owner), level (depth), tag (owner.tagCount)
{
}

bool XmlInput::PlainReader::Element::hasTagName (const char* name) const noexcept
{
    // Attributes are those of the latest start tag, so an element's accessors hold only until
    // another start tag is read.
    jassert (tag == reader->tagCount);
    return equalsIgnoringCase (reader->tagName.start, reader->tagName.length, name);
}

bool XmlInput::PlainReader::Element::hasAttribute (const char* name) const noexcept
{
    jassert (tag == reader->tagCount);
    return reader->find (name) != nullptr;
}

const juce::String* XmlInput::PlainReader::Element::findDecoded (const char* name, const char*& rawValue) const noexcept
{
    jassert (tag == reader->tagCount);
    // Gives the decoded value when it held references; otherwise sets rawValue to its bytes. When
    // the attribute is absent, both are null.
    rawValue = nullptr;

    if (const auto* attribute = reader->find (name))
    {
        if (attribute->decoded >= 0)
            return &reader->decodedValues[(size_t) attribute->decoded];

        rawValue = attribute->value;
    }

    return nullptr;
}

juce::String XmlInput::PlainReader::Element::getStringAttribute (const char* name, const juce::String& fallback) const
{
    jassert (tag == reader->tagCount);

    // Without references the value is built straight from its bytes between the quotes.
    if (const auto* attribute = reader->find (name))
        return attribute->decoded >= 0 ? reader->decodedValues[(size_t) attribute->decoded]
                                       : juce::String (juce::CharPointer_UTF8 (attribute->value),
                                                       juce::CharPointer_UTF8 (attribute->value + attribute->valueLength));

    return fallback;
}

bool XmlInput::PlainReader::Element::getBoolAttribute (const char* name, bool fallback) const
{
    const char* raw;
    const auto* decoded = findDecoded (name, raw);

    if (decoded == nullptr && raw == nullptr)
        return fallback;

    // A value's bytes are followed by its closing quote, which ends the white space as the end
    // of a text would.
    const auto first = *(decoded != nullptr ? decoded->getCharPointer() : juce::CharPointer_UTF8 (raw)).findEndOfWhitespace();
    // The first character after white space decides: " yes" gives true, "0" gives false, and an
    // empty value reaches its closing quote and gives false.
    return first == '1' || first == 't' || first == 'y' || first == 'T' || first == 'Y';
}

double XmlInput::PlainReader::Element::getDoubleAttribute (const char* name, double fallback) const
{
    // Parsed from the decoded text, so references count as the characters they stand for.
    return hasAttribute (name) ? getStringAttribute (name).getDoubleValue() : fallback;
}

int XmlInput::PlainReader::Element::getLeadingIntAttribute (const char* name, int fallback) const
{
    const char* raw;
    const auto* decoded = findDecoded (name, raw);

    // A raw value stops at its closing quote, which is no digit.
    if (decoded != nullptr)
        return leadingInt (*decoded);

    return raw != nullptr ? leadingIntOfValue (raw) : fallback;
}
