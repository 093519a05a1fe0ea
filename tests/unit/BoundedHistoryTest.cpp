/*
 * Checks that a BoundedHistory copied in parts of 3 either yields exactly the items it held when
 * beginCopy was called or reports that the copy can no longer be made. Each case fills a history
 * of 8 with its first `added` integers, copies one part, applies `between`, then copies the rest
 * part by part. The copy's remaining() count sizes the destination, ends the loop, and stays above
 * zero after a failed part.
 */
#include "core/util/BoundedHistory.h"
#include <gtest/gtest.h>
#include <functional>
#include <numeric>

namespace
{
    struct PartCopyCase
    {
        const char* name;
        // How many integers from 0 are added before the copy begins; the expected lists assume the
        // newest 8 are kept, so 13 leaves 5 to 12.
        int added;
        /** Done to the history after the first part, as the audio thread records between two
            holds of the reader. */
        std::function<void (BoundedHistory<int>&)> between;
        /** The items the copy gives, or none when it must report that it can no longer be made. */
        std::optional<std::vector<int>> expected;
    };

    void addFrom (BoundedHistory<int>& history, int from, int count)
    {
        for (int i = from; i < from + count; ++i)
            history.add (i);
    }

    // Half-open, so range (5, 13) gives 5 to 12; to must not be below from.
    std::vector<int> range (int from, int to)
    {
        std::vector<int> values ((size_t) (to - from));
        std::iota (values.begin(), values.end(), from);
        return values;
    }

    const auto nothing = [] (BoundedHistory<int>&) {};

    // A history of 8 items copied in parts of 3.
    const PartCopyCase partCopyCases[] = {
        { "partOfTheRoomUsed", 5, nothing, range (0, 5) },
        { "wrappedAroundItsEnd", 13, nothing, range (5, 13) },
        { "itemsAddedOverCopiedOnes", 13, [] (auto& h) { addFrom (h, 13, 3); }, range (5, 13) },
        { "itemsAddedWhileThereIsRoom", 2, [] (auto& h) { addFrom (h, 2, 6); }, range (0, 2) },
        { "anItemNotYetCopiedForgotten", 13, [] (auto& h) { addFrom (h, 13, 4); }, std::nullopt },
        { "cleared", 5, [] (auto& h) { h.clear(); }, std::nullopt },
        { "clearedAndFilledAgain", 13, [] (auto& h) { h.clear(); addFrom (h, 0, 13); }, std::nullopt },
    };

    std::string nameOf (const ::testing::TestParamInfo<PartCopyCase>& info)    { return info.param.name; }

    class BoundedHistoryPartCopy : public ::testing::TestWithParam<PartCopyCase> {};
}

TEST_P (BoundedHistoryPartCopy, givesTheItemsKeptWhenItBeganOrSaysItCannot)
{
    const auto& c = GetParam();
    BoundedHistory<int> history (8);
    addFrom (history, 0, c.added);

    auto copy = history.beginCopy();
    // Sized to the items the copy promises and filled with -1, so a slot that no part wrote fails
    // the comparison.
    std::vector<int> copied (copy.remaining(), -1);
    // Nothing has changed since beginCopy, so the first part must succeed.
    const auto first = history.copyPart (copy, copied.data(), 3);
    ASSERT_TRUE (first.has_value());
    c.between (history);

    auto done = *first;

    while (copy.remaining() > 0)
    {
        const auto part = history.copyPart (copy, copied.data() + done, 3);

        if (! part.has_value())
            break;

        EXPECT_LE (*part, 3u);
        done += *part;
    }

    // With no expected items the copy must have stopped at a failed part, leaving remaining()
    // above zero.
    if (c.expected.has_value())
        EXPECT_EQ (copied, *c.expected);
    else
        EXPECT_GT (copy.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Cases, BoundedHistoryPartCopy, ::testing::ValuesIn (partCopyCases), nameOf);
