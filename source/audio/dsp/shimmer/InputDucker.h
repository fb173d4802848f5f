#pragma once

#include "dsp/shimmer/ShimmerMath.h"
#include <cmath>

namespace halcyne
{

/** Ducks one side's input into the network on its attacks: the gain is a slow envelope of the
    input's envelope over the envelope itself, so it dips while the input rises and returns to
    unity as it settles. */
class InputDucker
{
public:
    static constexpr float inputSeconds = 0.004f;
    static constexpr float duckAttackSeconds = 0.04f;
    static constexpr float duckReleaseSeconds = 0.006f;

    /** Below this envelope the input passes at unity. */
    static constexpr float quietestAmplitude = 1.0e-8f;

    void prepare (double sampleRate) noexcept
    {
        shimmer::setUpFollower (input, sampleRate, inputSeconds, inputSeconds);
        shimmer::setUpFollower (duck, sampleRate, duckAttackSeconds, duckReleaseSeconds);
        reset();
    }

    void reset() noexcept
    {
        input.reset();
        duck.reset();
    }

    /** The gain for this sample, 0…1. */
    float process (float x) noexcept
    {
        const auto inputEnv = input.process (std::abs (x));
        const auto duckEnv = duck.process (inputEnv);

        if (inputEnv > quietestAmplitude)
        {
            const auto ratio = duckEnv / inputEnv;
            if (ratio < 1.0f)
                return ratio;
        }

        return 1.0f;
    }

private:
    EnvelopeFollower input, duck;
};

} // namespace halcyne
