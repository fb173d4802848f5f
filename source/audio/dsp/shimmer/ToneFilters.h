#pragma once

#include "dsp/DspPrimitives.h"
#include "dsp/shimmer/StereoSample.h"
#include <array>

namespace halcyne
{

/** The shimmer's tone filters, per side. Before the room: a fixed 150 Hz…6 kHz band and the
    tone low-pass and a 120 Hz high-pass; after it, the wet band of 80 Hz…12 kHz. */
class ToneFilters
{
public:
    /** Sets the rate and the fixed cutoffs; clears. */
    void prepare (double sampleRate) noexcept;

    void reset() noexcept;

    /** The tone low-pass, from the space, set once per block. */
    void setToneCutoff (float cutoffHz) noexcept;

    /** The chain before the room. */
    StereoSample colour (const StereoSample& x) noexcept;

    /** The band limits after the room. */
    StereoSample limitWetBand (const StereoSample& x) noexcept;

private:
    struct Side
    {
        OnePoleLowpass bandLowPass;
        OnePoleHighpass bandHighPass;
        OnePoleLowpass toneLowPass;
        OnePoleHighpass toneHighPass;
        OnePoleHighpass wetHighPass;
        OnePoleLowpass wetLowPass;
    };

    std::array<Side, numShimmerSides> sides;
};

} // namespace halcyne
