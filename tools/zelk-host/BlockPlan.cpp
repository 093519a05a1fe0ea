#include "BlockPlan.h"
#include <algorithm>
#include <stdexcept>

BlockPlan::BlockPlan (std::vector<int> blockSizes) : sizes (std::move (blockSizes))
{
    if (sizes.empty())
        throw std::invalid_argument ("a block plan needs at least one block size");

    if (std::any_of (sizes.begin(), sizes.end(), [] (int size) { return size < 0; }))
        throw std::invalid_argument ("a block size cannot be negative");

    if (getMaximumSize() < 1)
        throw std::invalid_argument ("a block plan needs a block size above 0");
}

BlockPlan BlockPlan::fixed (int size)
{
    if (size < 1)
        throw std::invalid_argument ("a fixed block size must be 1 or more");

    return BlockPlan ({ size });
}

BlockPlan BlockPlan::cycle (std::vector<int> sizes)
{
    return BlockPlan (std::move (sizes));
}

int BlockPlan::sizeOfBlock (juce::int64 blockIndex) const noexcept
{
    return sizes[(size_t) (blockIndex % (juce::int64) sizes.size())];
}

int BlockPlan::getMaximumSize() const noexcept
{
    return *std::max_element (sizes.begin(), sizes.end());
}
