#pragma once

#include <algorithm>
#include <vector>

/** A list that keeps the latest `capacity` items appended to it and forgets older ones. All of its
    storage is made when it is built, so appending never allocates: the audio thread records what
    it plays into one for as long as a phrase lasts, however long that is. */
template <typename Item>
class BoundedHistory
{
public:
    explicit BoundedHistory (size_t maximumItems) : items (maximumItems) {}

    void add (const Item& item)
    {
        if (items.empty())
            return;

        // The audio thread adds every message it plays: wrapping by comparison, not by a division.
        auto next = first + count;

        if (next >= items.size())
            next -= items.size();

        items[next] = item;

        if (count < items.size())
            ++count;
        else if (++first == items.size())
            first = 0;
    }

    void clear() noexcept                           { first = count = 0; }
    size_t size() const noexcept                    { return count; }
    bool empty() const noexcept                     { return count == 0; }
    size_t capacity() const noexcept                { return items.size(); }

    /** The item at a place counted from the oldest one kept. */
    const Item& operator[] (size_t index) const     { return items[(first + index) % items.size()]; }

    /** Copies the items, oldest first, to destination, which has room for size() items, in at
        most two copies of contiguous items; returns how many. Allocates nothing, so that a reader
        can make its room beforehand and copy under a lock. */
    size_t copyTo (Item* destination) const
    {
        const auto firstPart = std::min (count, items.size() - first);
        const auto start = items.begin() + (std::ptrdiff_t) first;
        destination = std::copy (start, start + (std::ptrdiff_t) firstPart, destination);
        std::copy (items.begin(), items.begin() + (std::ptrdiff_t) (count - firstPart), destination);
        return count;
    }

private:
    std::vector<Item> items;
    size_t first = 0, count = 0;
};
