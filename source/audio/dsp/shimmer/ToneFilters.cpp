/*
 * Filters each side on its own through two separate chains, one ahead of the room and one behind
 * it. Every filter carries state from sample to sample, so each chain expects one call per sample,
 * in order. prepare() comes first and setToneCutoff() after it, because prepare() gives the tone
 * low-pass a rate but no cutoff.
 */
#include "dsp/shimmer/ToneFilters.h"
#include "dsp/shimmer/ShimmerMath.h"

namespace halcyne
{

namespace
{
    constexpr float bandLowPassHz = 6000.0f;
    constexpr float bandHighPassHz = 150.0f;
    constexpr float toneHighPassHz = 120.0f;
    constexpr float wetHighPassHz = 80.0f;
    constexpr float wetLowPassHz = 12000.0f;
} // namespace

void ToneFilters::prepare (double sampleRate) noexcept
{
    for (auto& side : sides)
    {
        shimmer::setUpFilter (side.bandLowPass, sampleRate, bandLowPassHz);
        shimmer::setUpFilter (side.bandHighPass, sampleRate, bandHighPassHz);
        side.toneLowPass.sampleRate = sampleRate;   // its cutoff follows the space, per block
        // Cleared directly, since this filter does not go through setUpFilter().
        side.toneLowPass.reset();
        shimmer::setUpFilter (side.toneHighPass, sampleRate, toneHighPassHz);
        shimmer::setUpFilter (side.wetHighPass, sampleRate, wetHighPassHz);
        shimmer::setUpFilter (side.wetLowPass, sampleRate, wetLowPassHz);
    }
}

void ToneFilters::reset() noexcept
{
    for (auto& side : sides)
    {
        side.bandLowPass.reset();
        side.bandHighPass.reset();
        side.toneLowPass.reset();
        side.toneHighPass.reset();
        side.wetHighPass.reset();
        side.wetLowPass.reset();
    }
}

// Works from the rate stored by prepare(), so a new rate needs the cutoff set again.
void ToneFilters::setToneCutoff (float cutoffHz) noexcept
{
    for (auto& side : sides)
        side.toneLowPass.setCutoff (cutoffHz);
}

StereoSample ToneFilters::colour (const StereoSample& x) noexcept
{
    // Left unset here: the loop fills both sides, as sides has numShimmerSides entries.
    StereoSample y;

    for (size_t c = 0; c < sides.size(); ++c)
    {
        auto& side = sides[c];
        auto v = side.bandLowPass.process (x[c]);
        v = side.bandHighPass.process (v);
        v = side.toneLowPass.process (v);
        y[c] = side.toneHighPass.process (v);
    }

    return y;
}

StereoSample ToneFilters::limitWetBand (const StereoSample& x) noexcept
{
    StereoSample y;

    // The inner call runs first, so the high-pass feeds the low-pass.
    for (size_t c = 0; c < sides.size(); ++c)
        y[c] = sides[c].wetLowPass.process (sides[c].wetHighPass.process (x[c]));

    return y;
}

} // namespace halcyne
