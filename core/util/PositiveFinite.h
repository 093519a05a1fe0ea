#pragma once

#include <cmath>

/** Whether a tempo, speed or duration from a host or a document can divide and scale time:
    hosts report zero, negative, infinite and NaN values, and any of them reaching the clock's
    divisions would stall or flood it. */
inline bool isPositiveFinite (double value) noexcept
{
    return std::isfinite (value) && value > 0.0;
}
