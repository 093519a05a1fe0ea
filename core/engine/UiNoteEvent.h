#pragma once

#include <juce_core/juce_core.h>

/** One timed display event: something the editor shows at the moment the sound is heard rather
    than when the audio block was computed. A plain value, so the audio thread can queue it by
    copying it into UiSync's preallocated queue. */
struct UiNoteEvent
{
    enum Type
    {
        stepStart = 1,
        noteOn = 2,
        halfStep = 3,
        noteEnd = 4
    };

    int type = 0;
    /** Milliseconds on the high-resolution counter (juce::Time::getMillisecondCounterHiRes). */
    double due = 0.0;
    /** stepStart: the pattern row, -1 when nothing plays; the others: the held-note entry index. */
    int value = -1;
    bool transposed = false;
    /** Given by UiSync::postEvent: tells a queued event apart from an equal one posted later. */
    juce::uint64 sequence = 0;
};
