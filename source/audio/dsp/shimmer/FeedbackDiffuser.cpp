/*
 * Smears one side's signal through a chain of allpasses whose read points swing with slow LFOs.
 * plan() works out a chunk's reads ahead of time and advances the LFOs; process() then takes those
 * reads by sample index, so each chunk must be planned before it is processed. The two sides get
 * different delays, rates and start phases, so their smears differ.
 */
#include "dsp/shimmer/FeedbackDiffuser.h"
#include "dsp/shimmer/ShimmerMath.h"
#include "dsp/simd/Kernels.h"

namespace halcyne
{

namespace
{
    constexpr std::array<float, FeedbackDiffuser::numAllpasses> delaysMs {
        1.9f, 2.7f, 3.4f, 4.1f, 4.8f, 5.5f, 6.2f, 6.9f
    };

    /** The right side's allpasses are this much longer than the left's. */
    constexpr double sideDelayOffsetsMs[numShimmerSides] { 0.0, 1.3 };

    constexpr std::array<float, FeedbackDiffuser::numAllpasses> lfoHz[numShimmerSides] {
        { 0.17f, 0.23f, 0.29f, 0.37f, 0.14f, 0.21f, 0.26f, 0.33f },
        { 0.19f, 0.26f, 0.33f, 0.41f, 0.16f, 0.24f, 0.31f, 0.36f },
    };

    /** Allpass k starts its LFO at k times this, plus the side's offset. */
    constexpr double lfoPhaseStepRadians = 1.3;
    constexpr double sideLfoPhaseOffsetsRadians[numShimmerSides] { 0.0, 0.7 };

    // The LFO's swing around each delay: 7.2 samples at 48 kHz.
    constexpr float depthSeconds = 0.00015f;
    constexpr double secondsPerMs = 0.001;
} // namespace

void FeedbackDiffuser::prepare (double sampleRate, ShimmerSide side)
{
    for (int i = 0; i < numAllpasses; ++i)
    {
        auto& a = allpasses[(size_t) i];
        a.prepare (sampleRate);
        // The delay may be fractional: the right side's first allpass has 1.9 + 1.3 = 3.2 ms,
        // which is 153.6 samples at 48 kHz.
        a.delaySamples = (float) ((delaysMs[(size_t) i] + sideDelayOffsetsMs[side]) * secondsPerMs * sampleRate);
        a.depthSamples = (float) sampleRate * depthSeconds;
        a.lfoInc = shimmer::lfoIncrement (lfoHz[side][(size_t) i], sampleRate);
        // On the right side, allpass 2 starts at 2 · 1.3 + 0.7 = 3.3 radians.
        a.lfoPhase = lfoPhaseStepRadians * i + sideLfoPhaseOffsetsRadians[side];
    }
}

void FeedbackDiffuser::clear() noexcept
{
    for (auto& a : allpasses)
        a.clear();
}

void FeedbackDiffuser::setGain (float gain) noexcept
{
    for (auto& a : allpasses)
        a.gain = gain;
}

void FeedbackDiffuser::plan (int n) noexcept
{
    jassert (n > 0 && n <= maxPlannedSamples);
    double phases[numAllpasses], increments[numAllpasses];
    float sinesBySample[numAllpasses * maxPlannedSamples], sines[numAllpasses * maxPlannedSamples];

    for (size_t i = 0; i < (size_t) numAllpasses; ++i)
    {
        phases[i] = allpasses[i].lfoPhase;
        increments[i] = allpasses[i].lfoInc;
    }

    // The LFOs move on past the chunk here; processAt() leaves them.
    lfoSines (phases, increments, numAllpasses, n, sinesBySample);

    // Without this write-back every chunk would start from the same phases and the modulation
    // would jump at chunk borders.
    for (size_t i = 0; i < (size_t) numAllpasses; ++i)
        allpasses[i].lfoPhase = phases[i];

    // Each allpass's sines side by side, for its reads.
    for (int t = 0; t < n; ++t)
        for (int i = 0; i < numAllpasses; ++i)
            sines[i * n + t] = sinesBySample[t * numAllpasses + i];

    // The two strides differ: sines are packed n apart, planned lanes always maxPlannedSamples
    // apart. With n = 5, allpass 2 reads its sines from index 10 but writes from 2 ·
    // maxPlannedSamples.
    for (size_t i = 0; i < (size_t) numAllpasses; ++i)
        planned.placeAllpass (i * maxPlannedSamples, allpasses[i], sines + (int) i * n, allpasses[i].depthSamples, n);
}

// The index must lie within the latest plan, and samples must come in order because each call
// moves the allpasses' state on.
float FeedbackDiffuser::process (float x, int sample) noexcept
{
    const auto t = (size_t) sample;
    auto y = x;

    for (size_t i = 0; i < (size_t) numAllpasses; ++i)
        y = allpasses[i].processAt (y, planned[i * maxPlannedSamples + t]);

    return y;
}

int FeedbackDiffuser::longestMemorySamples() const noexcept
{
    // In series the memories add up. The first line's length stands for all eight, since prepare()
    // gives each allpass the same rate.
    return numAllpasses * allpasses[0].line.getLength();
}

} // namespace halcyne
