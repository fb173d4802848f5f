#pragma once

#include "dsp/primitives/FastSine.h"

#include <juce_core/juce_core.h>
#include <cmath>

namespace halcyne
{

/** The equal-power crossfade every wet/dry blend of the chain uses: the gains are the cosine
    and sine of a quarter turn scaled by the wet share, so the power stays level across the
    blend. The ends are exact: all dry at 0 and all wet at 1. */
namespace EqualPower
{
    struct Gains
    {
        float dry = 1.0f, wet = 0.0f;
    };

    /** The gains for a wet share, limited to 0…1. */
    inline Gains gainsFor (float wetShare) noexcept
    {
        const auto m = juce::jlimit (0.0f, 1.0f, wetShare);
        const auto sides = quarterTurnSineAndCosine (m * juce::MathConstants<float>::halfPi);
        return { m >= 1.0f ? 0.0f : sides.cosine, m <= 0.0f ? 0.0f : sides.sine };
    }
} // namespace EqualPower

} // namespace halcyne
