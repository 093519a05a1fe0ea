/*
 * Builds quantised input entries, compares them by step, second data byte and kind, and recovers
 * the input's exact position in steps.
 */
#include "core/engine/QuantisedNote.h"

QuantisedNote::QuantisedNote (int stepToUse, const MidiMessageEx& event)
    : step (stepToUse), message (event)
{
}

bool QuantisedNote::operator== (const QuantisedNote& other) const noexcept
{
    return step == other.step
        && message.message.getRawData()[1] == other.message.message.getRawData()[1]
        && message.kind == other.message.kind;
}

float QuantisedNote::getExactPosition() const noexcept
{
    // For example, actualStep 3 and hundredth 25 give 3.25 steps.
    return (float) actualStep + (float) hundredth / 100.0f;
}
