#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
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
        ++appended;

        if (count < items.size())
            ++count;
        else if (++first == items.size())
            first = 0;
    }

    void clear() noexcept
    {
        first = count = 0;
        ++clears;
    }

    size_t size() const noexcept                    { return count; }
    bool empty() const noexcept                     { return count == 0; }
    size_t capacity() const noexcept                { return items.size(); }

    /** The item at a place counted from the oldest one kept. */
    const Item& operator[] (size_t index) const     { return items[(first + index) % items.size()]; }

    /** A copy of the items kept when it began, made in parts: each part is a short hold of the
        reader's lock, so that the writer never waits for a copy of the whole history. */
    struct PartCopy
    {
        std::uint64_t next = 0, end = 0, clears = 0;

        size_t remaining() const noexcept    { return (size_t) (end - next); }
    };

    PartCopy beginCopy() const noexcept    { return { appended - count, appended, clears }; }

    /** Copies up to maximumItems more of the copy's items, oldest first, to destination, which
        has room for them; returns how many, or nothing when the history was cleared or forgot an
        item the copy still needs since it began. Allocates nothing. */
    std::optional<size_t> copyPart (PartCopy& copy, Item* destination, size_t maximumItems) const
    {
        if (copy.clears != clears || copy.next < appended - count)
            return std::nullopt;

        const auto wanted = std::min (copy.remaining(), maximumItems);
        auto place = first + (size_t) (copy.next - (appended - count));

        for (size_t done = 0; done < wanted;)
        {
            if (place >= items.size())
                place -= items.size();

            const auto run = std::min (wanted - done, items.size() - place);
            const auto start = items.begin() + (std::ptrdiff_t) place;
            std::copy (start, start + (std::ptrdiff_t) run, destination + done);
            done += run;
            place += run;
        }

        copy.next += wanted;
        return wanted;
    }

private:
    std::vector<Item> items;
    size_t first = 0, count = 0;
    /** Items added since the history was built, and clears: a copy in parts knows by them which
        of its items are still kept. */
    std::uint64_t appended = 0, clears = 0;
};
