#pragma once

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

        items[(first + count) % items.size()] = item;

        if (count < items.size())
            ++count;
        else
            first = (first + 1) % items.size();
    }

    void clear() noexcept                           { first = count = 0; }
    size_t size() const noexcept                    { return count; }
    bool empty() const noexcept                     { return count == 0; }
    size_t capacity() const noexcept                { return items.size(); }

    /** The item at a place counted from the oldest one kept. */
    const Item& operator[] (size_t index) const     { return items[(first + index) % items.size()]; }

    template <typename Function>
    void forEach (Function&& function) const
    {
        for (size_t i = 0; i < count; ++i)
            function ((*this)[i]);
    }

private:
    std::vector<Item> items;
    size_t first = 0, count = 0;
};
