#pragma once

#include "dsp/DspPrimitives.h"
#include "dsp/PlannedChunk.h"
#include "dsp/shimmer/StereoSample.h"
#include <array>

namespace halcyne
{

/** The spread: a cross-tap delay of 29 to 132 ms whose four taps per side swing with two slow
    LFOs and blend towards the other side's taps. The band-limited taps are mixed with the
    direct signal at an angle that widens with the amount; louder inputs keep more of the direct
    signal. */
class SpreadDelay
{
public:
    static constexpr int numTaps = 4;

    /** Per-block settings, from the amount. */
    struct Shape
    {
        float angle = 0.0f;        // 0…1 of a quarter turn from the direct signal to the taps
        float crossBlend = 0.0f;   // 0…1 from a side's own taps to the other side's
    };

    /** Allocates the lines, sets the taps, LFOs and filters. */
    void prepare (double sampleRate);

    /** Clears the lines and filters; the LFOs run on. */
    void reset() noexcept;

    void setShape (const Shape& newShape) noexcept { shape = newShape; }

    /** Places the taps' reads for the next n samples (n ≤ maxPlannedSamples): they follow the
        LFOs alone. */
    void plan (int n) noexcept;

    /** Sample i of the plan, both sides; levelFactor (0…1) is the input level. */
    StereoSample process (const StereoSample& input, float levelFactor, int sample) noexcept;

    int getLineLengthSamples() const noexcept { return sides[0].line.getLength(); }

private:
    /** Each line is read twice per tap: for its own side's output, and across for the other's. */
    enum Reading { ownReading = 0, crossReading, numReadings };
    static constexpr int readsPerSample = numTaps * numReadings;

    struct Side
    {
        InterpolatedDelayLine line;
        std::array<float, numTaps> tapSamples {};
        OnePoleHighpass highPass;
        OnePoleLowpass lowPass;

        // Lane (t · numTaps + k) · numReadings + reading is tap k's read at sample t.
        PlannedReads<(size_t) (maxPlannedSamples * readsPerSample)> planned;

        float plannedTap (int sample, int tap, Reading reading) const noexcept
        {
            return line.valueAt (planned[(size_t) ((sample * numTaps + tap) * numReadings + reading)]);
        }
    };

    struct Lfo
    {
        double phase = 0.0, increment = 0.0;   // radians, radians per sample
    };

    std::array<Side, numShimmerSides> sides;
    std::array<float, numTaps> depthSamples {};
    Lfo lfo1, lfo2;

    // The stereo angle of the last sample, with its sine and cosine.
    bool angleKnown = false;
    float angleRadians = 0.0f;
    float angleSine = 0.0f, angleCosine = 1.0f;
    Shape shape;
};

} // namespace halcyne
