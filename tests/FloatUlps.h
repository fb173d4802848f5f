#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

/** How many floats apart a and b are: 0 for the same float, 1 for neighbours (−0 and 0 count as
    neighbours). */
inline std::int64_t ulpsApart (float a, float b)
{
    // The bits of a float, mapped so that they count up in the order of the values.
    const auto orderedBits = [] (float x)
    {
        std::int32_t i;
        std::memcpy (&i, &x, sizeof i);
        return i < 0 ? (std::int64_t) std::numeric_limits<std::int32_t>::min() - i : (std::int64_t) i;
    };

    const auto d = orderedBits (a) - orderedBits (b);
    return d < 0 ? -d : d;
}
