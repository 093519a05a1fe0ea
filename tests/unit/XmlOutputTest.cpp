#include "core/util/XmlOutput.h"
#include <gtest/gtest.h>

namespace
{
    /** The text a write gives on its first call (the count) and on its second (the text kept):
        values that other threads change under the engine lock alone, such as the tempo or a
        pattern's settings from a host parameter, may change between the two. */
    struct TwoWrites
    {
        const char* name;
        std::string first;
        std::string second;

        friend void PrintTo (const TwoWrites& writes, std::ostream* out)    { *out << writes.name; }
    };

    std::string repeated (const std::string& text, int times)
    {
        std::string all;

        for (int i = 0; i < times; ++i)
            all += text;

        return all;
    }

    class TextThatChanges : public testing::TestWithParam<TwoWrites> {};
}

TEST_P (TextThatChanges, isKeptAsTheLastWriteGaveIt)
{
    const auto& writes = GetParam();
    int calls = 0;
    juce::MemoryBlock block ("what the block held before", 26);

    XmlOutput::writeText (block, [&] (auto& out)
    {
        const auto& text = calls++ == 0 ? writes.first : writes.second;
        out.write (text.data(), text.size() - 2);
        out.writeRepeated (text[text.size() - 2], 1);
        out.writeRepeated (text.back(), 1);
    });

    EXPECT_EQ (calls, 2);
    EXPECT_EQ (std::string (static_cast<const char*> (block.getData()), block.getSize()), writes.second);
}

INSTANTIATE_TEST_SUITE_P (Writes, TextThatChanges, testing::Values (
    TwoWrites { "unchanged", "<song bpm=\"125.0\"/>", "<song bpm=\"125.0\"/>" },
    TwoWrites { "aFewBytesLonger", "<song bpm=\"99.0\"/>", "<song bpm=\"100.125\"/>" },
    TwoWrites { "aFewBytesShorter", "<song bpm=\"100.125\"/>", "<song bpm=\"99.0\"/>" },
    TwoWrites { "manyTimesLonger", "<a/>", repeated ("<pattern shuffle=\"100\"/>", 1000) }),
    [] (const auto& instance) { return std::string (instance.param.name); });
