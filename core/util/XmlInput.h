#pragma once

#include <juce_core/juce_core.h>
#include <vector>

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
    /** Songs, settings files and service replies nest a few levels; this leaves room to spare
        and keeps the reader's recursion far from the end of any thread's stack. */
    constexpr int maxNesting = 64;

    /** The text, made well formed (see wellFormedText), without any processing instruction but
        one that opens it (after white space); an unterminated one is dropped with everything
        after it. */
    juce::String withoutInnerProcessingInstructions (const juce::String& text);

    /** False for a text the framework's reader cannot be trusted with: one that declares a
        document type or nests elements deeper than any document of ours. */
    bool isSafeForTheReader (const juce::String& text);

    /** The document element of the text, whatever its bytes, or none, in finite time and stack;
        none for a text that is not safe for the reader. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Reads a document in the plain form that our own writer gives it straight from its bytes,
        element by element, without building an element tree; anything outside that form it
        gives up on, and the caller reads the text with parse() instead.

        The plain form: ASCII bytes other than 0; white space; at most one declaration "<?...?>"
        before the document element, holding no "<" or ">"; elements "<name" with attributes
        name="value" or name='value' (white space allowed around the "="), ended by "/>", or by
        ">", content and "</name>" with the same name; nothing but white space between elements
        and after the document element; at most maxNesting elements open at once. Values hold no
        "<", and "&" only in the references &amp; &quot; &apos; &lt; &gt; (in any letter case)
        and character references of 1 to 7 decimal or 1 to 6 hexadecimal digits up to 0x10ffff.

        A text in that form passes parse()'s repairs and checks unchanged, and the framework's
        reader gives it the elements, attribute values and children read here: reading it either
        way gives the same. Anything else (comments, text between elements, processing
        instructions, document types, CDATA, other entities, other bytes, unmatched end tags)
        makes the reader give up, which costs no more than the bytes read until then.

        The elements are read in document order, as the reading code visits them: an element's
        attributes can be read until its first child is visited, and whatever of an element the
        code does not visit is read past. */
    class PlainReader
    {
    public:
        PlainReader (const void* data, size_t size);

        /** A view of an element whose start tag the reader has read, with the accessors of
            juce::XmlElement that the song document's reader uses. */
        class Element
        {
        public:
            /** Compares letters ignoring case, as juce::XmlElement::hasTagName does. */
            bool hasTagName (const char* name) const noexcept;
            bool hasAttribute (const char* name) const noexcept;
            juce::String getStringAttribute (const char* name, const juce::String& fallback = {}) const;
            bool getBoolAttribute (const char* name, bool fallback) const;
            double getDoubleAttribute (const char* name, double fallback) const;
            /** The value as leadingInt reads it (see TextToInt.h), or the fallback when the
                element has no such attribute. */
            int getLeadingIntAttribute (const char* name, int fallback) const;

            /** Calls visit with each child element in turn, until the element's end. */
            template <typename Visit>
            void forEachChild (Visit&& visit) const
            {
                while (reader->readChildOf (level))
                    visit (Element (*reader, level + 1));
            }

        private:
            friend class PlainReader;
            Element (PlainReader& owner, int depth) noexcept;

            const juce::String* findDecoded (const char* name, const char*& rawValue) const noexcept;

            PlainReader* reader;
            int level;
            juce::uint64 tag;
        };

        /** Reads up to the end of the document element's start tag; false when the text is not
            in the plain form so far. The element is then getDocumentElement(). */
        bool readDocumentElement();
        Element getDocumentElement() noexcept    { return Element (*this, 1); }

        /** Reads past whatever of the document has not been read; true when the whole text was
            in the plain form. */
        bool finish();

    private:
        struct Span
        {
            const char* start = nullptr;
            size_t length = 0;

            bool equals (const char* text, size_t textLength) const noexcept;
        };

        struct Attribute
        {
            Span name;
            /** The value's bytes, which its closing quote follows. */
            const char* value;
            size_t valueLength;
            /** Its index in decodedValues when it held a reference, else -1. */
            int decoded;
        };

        bool readChildOf (int level);
        bool readStartTag();
        bool readAttribute();
        bool readEndTag();
        bool readReference (juce::String& value);
        bool readName (Span& name) noexcept;
        bool readDeclaration() noexcept;
        void skipSpace() noexcept;
        bool at (char c) const noexcept    { return pos < end && *pos == c; }
        bool giveUp() noexcept;
        const Attribute* find (const char* name) const noexcept;

        const char* pos;
        const char* end;
        bool gaveUp = false;
        std::vector<Span> open;
        Span tagName;
        juce::uint64 tagCount = 0;
        std::vector<Attribute> attributes;
        std::vector<juce::String> decodedValues;
    };
}
