/*
 * Parses leading blanks, a sign and digits, saturating at the int range.
 */
#include "core/util/TextToInt.h"

int leadingInt (juce::StringRef text) noexcept
{
    auto t = text.text.findEndOfWhitespace();
    const bool negative = *t == '-';

    if (*t == '-' || *t == '+')
        ++t;

    juce::int64 value = 0;

    // Capping at INT_MAX + 1 stops overflow on long digit runs: "-2147483648" reaches INT_MIN
    // exactly, while "99999999999" caps at 2147483648 and then limits to INT_MAX.
    for (; t.isDigit(); ++t)
        value = juce::jmin (value * 10 + (*t - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(),
                               negative ? -value : value);
}
