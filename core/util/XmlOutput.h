#pragma once

#include <juce_core/juce_core.h>
#include <charconv>
#include <cstring>

/** Writing XML text exactly as the framework's XmlElement::writeTo writes it in its default
    format (JUCE 7.0.5): the declaration naming UTF-8, CR LF line ends, each child two spaces
    deeper than its parent, attributes wrapped onto a new line, under the first, once a line's
    attributes pass 60 bytes, and every character outside a fixed set of ASCII ones written as a
    character reference. Documents written with it are byte for byte the framework's, without
    building an element tree first.

    The writer writes into a sink. A CountingSink only counts, so that the text can be written
    twice: once to learn its exact size, once into storage of that size (a BlockSink), which is
    then all the memory the text takes. */
namespace XmlOutput
{
    /** Counts the bytes written. */
    class CountingSink
    {
    public:
        void write (const char*, size_t numBytes) noexcept    { size += numBytes; }
        void writeRepeated (char, size_t numBytes) noexcept   { size += numBytes; }
        size_t getPosition() const noexcept                   { return size; }

    private:
        size_t size = 0;
    };

    /** Writes into a memory block from its start, growing it when the text passes its size. */
    class BlockSink
    {
    public:
        explicit BlockSink (juce::MemoryBlock& destination) noexcept : block (destination) {}

        void write (const char* bytes, size_t numBytes)          { std::memcpy (take (numBytes), bytes, numBytes); }
        void writeRepeated (char byte, size_t numBytes)          { std::memset (take (numBytes), byte, numBytes); }
        size_t getPosition() const noexcept                      { return position; }

    private:
        /** The next numBytes of the block, which grows by an eighth or more when they pass its end. */
        char* take (size_t numBytes)
        {
            if (numBytes > block.getSize() - position)
                block.setSize (juce::jmax (position + numBytes, block.getSize() + block.getSize() / 8));

            auto* next = static_cast<char*> (block.getData()) + position;
            position += numBytes;
            return next;
        }

        juce::MemoryBlock& block;
        size_t position = 0;
    };

    /** Writes the text twice, once counting and once into storage of the size counted, so that
        it takes no more memory than its own bytes. The two may differ: the audio thread and host
        parameters change the tempo and a pattern's settings under the engine lock alone, so such
        a value may change between them. The second is the text kept, and the block grows or is
        cut to it. */
    template <typename Write>
    void writeText (juce::MemoryBlock& destination, Write&& write)
    {
        CountingSink counter;
        write (counter);

        // Nothing of what the block held is kept, or copied when it is sized.
        destination.setSize (0);
        destination.setSize (counter.getPosition());

        BlockSink out (destination);
        write (out);
        destination.setSize (out.getPosition());
    }

    /** The framework's text of a real number in an attribute: "125.0", "0.75", "1.0e7". */
    juce::String realNumberText (double value);

    namespace detail
    {
        struct KeptCharacters
        {
            bool kept[128] {};
        };

        constexpr KeptCharacters makeKeptCharacters()
        {
            KeptCharacters table;
            constexpr char others[] = " .,;:-()_+=?!$#@[]/|*%~{}'\\";

            for (int c = 0; c < 128; ++c)
                table.kept[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');

            for (const auto c : others)
                if (c != 0)
                    table.kept[(int) c] = true;

            return table;
        }

        inline constexpr KeptCharacters keptCharacters = makeKeptCharacters();
    }

    /** True for the ASCII characters that the framework writes into an attribute's value as
        they are: letters, digits, the space, the backslash and .,;:-()_+=?!$#@[]/|*%~{}' */
    inline bool isKept (juce::uint32 character) noexcept
    {
        return character < 128 && detail::keptCharacters.kept[character];
    }

    /** The framework's named reference for the character ("&amp;", "&quot;", "&gt;", "&lt;"),
        null for any other; the others it does not keep it writes by number ("&#10;"). */
    const char* namedReference (juce::uint32 character) noexcept;

    /** Writes the text with the framework's escapes for attribute values. */
    template <typename Sink>
    void writeEscaped (Sink& out, const juce::String& text)
    {
        auto* bytes = text.toRawUTF8();

        for (;;)
        {
            // Runs of kept ASCII characters go out as they are.
            auto* run = bytes;

            while (isKept ((juce::uint8) *run))
                ++run;

            out.write (bytes, (size_t) (run - bytes));

            if (*run == 0)
                return;

            // Then one character as the framework decodes it, overlong and broken forms
            // included, so that the same bytes give the same output.
            juce::CharPointer_UTF8 next (run);
            const auto character = (juce::uint32) next.getAndAdvance();
            bytes = next.getAddress();

            // A lead byte without its continuation bytes can decode to 0, where the framework
            // stops writing the text.
            if (character == 0)
                return;

            if (isKept (character))
            {
                const auto kept = (char) character;
                out.write (&kept, 1);
            }
            else if (const auto* reference = namedReference (character))
            {
                out.write (reference, std::strlen (reference));
            }
            else
            {
                char number[16] = "&#";
                auto* numberEnd = std::to_chars (number + 2, number + sizeof (number) - 1, character).ptr;
                *numberEnd++ = ';';
                out.write (number, (size_t) (numberEnd - number));
            }
        }
    }

    /** Decimal, with a minus sign when negative. */
    template <typename Sink>
    void writeInt (Sink& out, int value)
    {
        char digits[12];
        const auto* digitsEnd = std::to_chars (digits, digits + sizeof (digits), value).ptr;
        out.write (digits, (size_t) (digitsEnd - digits));
    }

    template <typename Sink>
    void writeDeclaration (Sink& out)
    {
        static constexpr char declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
        out.write (declaration, sizeof (declaration) - 1);
    }

    /** After the document element. */
    template <typename Sink>
    void writeDocumentEnd (Sink& out)
    {
        out.write ("\r\n", 2);
    }

    /** One element: its start tag is written when it is made, then its attributes, then its
        children, each opened with child(), then end(). */
    template <typename Sink>
    class Element
    {
    public:
        /** Starts the tag at the indent (the document element's is 0). */
        template <size_t tagSize>
        Element (Sink& sink, const char (&tagName)[tagSize], int indentation)
            : out (sink), tag (tagName), tagLength (tagSize - 1), indent (indentation),
              attributeIndent ((size_t) indentation + tagLength + 1)
        {
            out.writeRepeated (' ', (size_t) indent);
            out.write ("<", 1);
            out.write (tag, tagLength);
        }

        template <size_t nameSize>
        void attribute (const char (&name)[nameSize], int value)
        {
            const auto from = beginAttribute (name, nameSize - 1);
            writeInt (out, value);
            endAttribute (from);
        }

        template <size_t nameSize>
        void attribute (const char (&name)[nameSize], const juce::String& value)
        {
            const auto from = beginAttribute (name, nameSize - 1);
            writeEscaped (out, value);
            endAttribute (from);
        }

        /** A flag, as the number 1 or 0. */
        template <size_t nameSize>
        void flag (const char (&name)[nameSize], bool on)
        {
            attribute (name, on ? 1 : 0);
        }

        /** Ends the start tag before the first child and begins the child's line; returns the
            child's indent. */
        int child()
        {
            if (! hasChildren)
            {
                out.write (">", 1);
                hasChildren = true;
            }

            out.write ("\r\n", 2);
            return indent + 2;
        }

        void end()
        {
            if (! hasChildren)
            {
                out.write ("/>", 2);
                return;
            }

            out.write ("\r\n", 2);
            out.writeRepeated (' ', (size_t) indent);
            out.write ("</", 2);
            out.write (tag, tagLength);
            out.write (">", 1);
        }

    private:
        size_t beginAttribute (const char* name, size_t nameLength)
        {
            if (lineLength > maxLineLength)
            {
                out.write ("\r\n", 2);
                out.writeRepeated (' ', attributeIndent);
                lineLength = 0;
            }

            const auto from = out.getPosition();
            out.write (" ", 1);
            out.write (name, nameLength);
            out.write ("=\"", 2);
            return from;
        }

        void endAttribute (size_t from)
        {
            out.write ("\"", 1);
            lineLength += out.getPosition() - from;
        }

        /** The framework's default line-wrap length. */
        static constexpr size_t maxLineLength = 60;

        Sink& out;
        const char* tag;
        size_t tagLength;
        int indent;
        size_t attributeIndent;
        size_t lineLength = 0;
        bool hasChildren = false;
    };
}
