#pragma once

#include "core/engine/PlayedMessage.h"
#include "core/util/BoundedHistory.h"
#include <algorithm>

/** The engine's record of what it played, for the MIDI export: the latest messages since the
    clock last passed step 0, and the highest step among them, kept as the engine records, so that
    the export menu reads one number under the engine lock instead of walking every message. A
    take's steps never fall, so the messages that the record forgets, its oldest, never held the
    highest step. All storage is made when it is built: recording never allocates. */
class PlayedRecord
{
public:
    explicit PlayedRecord (size_t maximumMessages) : messages (maximumMessages) {}

    /** A record built without room keeps nothing, not even the highest step. */
    void add (const PlayedMessage& message)
    {
        if (messages.capacity() == 0)
            return;

        messages.add (message);
        highestStep = std::max (highestStep, message.step);
    }

    void clear() noexcept
    {
        messages.clear();
        highestStep = 0;
    }

    size_t size() const noexcept        { return messages.size(); }
    size_t capacity() const noexcept    { return messages.capacity(); }
    /** The message at a place counted from the oldest one kept. */
    const PlayedMessage& operator[] (size_t index) const    { return messages[index]; }
    using PartCopy = BoundedHistory<PlayedMessage>::PartCopy;
    /** See BoundedHistory::beginCopy and copyPart. */
    PartCopy beginCopy() const noexcept    { return messages.beginCopy(); }
    std::optional<size_t> copyPart (PartCopy& copy, PlayedMessage* destination, size_t maximumItems) const
    {
        return messages.copyPart (copy, destination, maximumItems);
    }
    /** The highest step of a recorded message, 0 without any. */
    int getHighestStep() const noexcept    { return highestStep; }

private:
    BoundedHistory<PlayedMessage> messages;
    int highestStep = 0;
};
