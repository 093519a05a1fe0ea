/*
 * Empty means no key, no pattern id and no held note of zero or above.
 */
#include "Trigger.h"

bool Trigger::isEmpty() const
{
    for (auto held : heldNotes)
        if (held >= 0)
            return false;

    return note == -1 && patternId.isEmpty();
}
