#pragma once

#include "core/engine/MidiMessageEx.h"
#include <climits>

/** An input note (or sustain-pedal message) rounded to the step at which the engine applies it. */
struct QuantisedNote
{
    QuantisedNote() = default;
    QuantisedNote (int stepToUse, const MidiMessageEx& event);

    /** Equal when the step, the note (or controller) number and the kind code are. */
    bool operator== (const QuantisedNote& other) const noexcept;

    /** The exact position of the input, in steps. */
    float getExactPosition() const noexcept;

    int step = INT_MIN;
    MidiMessageEx message;
    int actualStep = INT_MIN;
    int hundredth = INT_MIN;
};
