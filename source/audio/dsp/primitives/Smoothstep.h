#pragma once

#include <juce_core/juce_core.h>

namespace halcyne
{

/** Smooth 0-to-1 ramp x²(3 − 2x) for x clamped to [0, 1]: 0 below 0, 1 above 1, 0.5 at 0.5,
    with zero slope at both ends. */
inline float smoothstep (float x) noexcept
{
    x = juce::jlimit (0.0f, 1.0f, x);
    return x * x * (3.0f - 2.0f * x);
}

} // namespace halcyne
