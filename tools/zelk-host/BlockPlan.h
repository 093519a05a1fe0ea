#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** The sizes of the blocks a render asks the plug-in for: one fixed size, or a list of sizes used
    in turn. Blocks of 0 samples are allowed (some hosts send them); a plan needs at least one size
    above 0 so that the render moves on. */
class BlockPlan
{
public:
    /** Throws std::invalid_argument for a size below 1. */
    static BlockPlan fixed (int size);
    /** Throws std::invalid_argument for an empty list, a negative size or no size above 0. */
    static BlockPlan cycle (std::vector<int> sizes);

    /** The size of the block with the given index, counting from 0. */
    int sizeOfBlock (juce::int64 blockIndex) const noexcept;
    int getMaximumSize() const noexcept;

private:
    explicit BlockPlan (std::vector<int> blockSizes);

    std::vector<int> sizes;
};
