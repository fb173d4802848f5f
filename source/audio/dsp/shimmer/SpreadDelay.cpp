#include "dsp/shimmer/SpreadDelay.h"
#include "dsp/primitives/FastSine.h"
#include "dsp/shimmer/ShimmerMath.h"
#include "dsp/simd/Kernels.h"

namespace halcyne
{

namespace
{
    constexpr float lineSeconds = 0.2f;

    constexpr std::array<double, SpreadDelay::numTaps> tapSeconds[numShimmerSides] {
        { 0.029, 0.0477, 0.0793, 0.1217 },
        { 0.0341, 0.0539, 0.0869, 0.1321 },
    };

    /** How far each tap swings either way. */
    constexpr std::array<double, SpreadDelay::numTaps> tapDepthSeconds { 0.0007, 0.0013, 0.0021, 0.0032 };

    constexpr std::array<float, SpreadDelay::numTaps> tapGains { 0.34f, 0.27f, 0.22f, 0.17f };

    constexpr double lfo1Hz = 0.071;
    constexpr double lfo1StartRadians = 0.35;
    constexpr double lfo2Hz = 0.113;
    constexpr double lfo2StartRadians = 2.1;

    /** Each side's swing mixes the two LFOs: mostly its own, with the other's sign alternating
        from tap to tap. The left follows LFO 1, the right LFO 2. */
    constexpr float leftOwnLfoGain = 0.72f;
    constexpr float leftOtherLfoGain = 0.28f;
    constexpr float rightOwnLfoGain = 0.67f;
    constexpr float rightOtherLfoGain = 0.33f;

    constexpr float highPassHz = 180.0f;
    constexpr float lowPassHz = 5200.0f;

    /** The input level takes up to 30 % off the angle, scaled by the level sensitivity. */
    constexpr float levelNarrowingGain = 0.3f;

    constexpr float evenTapSign = 1.0f;
    constexpr float oddTapSign = -1.0f;
} // namespace

void SpreadDelay::prepare (double sampleRate)
{
    for (int c = 0; c < numShimmerSides; ++c)
    {
        auto& side = sides[(size_t) c];
        side.line.prepare (sampleRate, lineSeconds);

        for (int k = 0; k < numTaps; ++k)
            side.tapSamples[(size_t) k] = (float) (sampleRate * tapSeconds[c][(size_t) k]);

        shimmer::setUpFilter (side.highPass, sampleRate, highPassHz);
        shimmer::setUpFilter (side.lowPass, sampleRate, lowPassHz);
    }

    for (int k = 0; k < numTaps; ++k)
        depthSamples[(size_t) k] = (float) (sampleRate * tapDepthSeconds[(size_t) k]);

    lfo1 = { lfo1StartRadians, shimmer::lfoIncrement (lfo1Hz, sampleRate) };
    lfo2 = { lfo2StartRadians, shimmer::lfoIncrement (lfo2Hz, sampleRate) };
}

void SpreadDelay::reset() noexcept
{
    for (auto& side : sides)
    {
        side.line.clear();
        side.highPass.reset();
        side.lowPass.reset();
    }
}

void SpreadDelay::plan (int n) noexcept
{
    jassert (n > 0 && n <= maxPlannedSamples);
    double phases[] { lfo1.phase, lfo2.phase };
    const double increments[] { lfo1.increment, lfo2.increment };
    float sines[2 * maxPlannedSamples];
    // The LFOs hear nothing, so they move on by the whole chunk here.
    lfoSines (phases, increments, 2, n, sines);
    lfo1.phase = phases[0];
    lfo2.phase = phases[1];

    double distances[numShimmerSides][maxPlannedSamples * readsPerSample];

    for (int t = 0; t < n; ++t)
    {
        const auto s1 = sines[2 * t];
        const auto s2 = sines[2 * t + 1];

        for (int k = 0; k < numTaps; ++k)
        {
            const auto sigma = (k & 1) == 0 ? evenTapSign : oddTapSign;
            const StereoSample swing { leftOwnLfoGain * s1 + leftOtherLfoGain * sigma * s2,
                                       rightOwnLfoGain * s2 - rightOtherLfoGain * sigma * s1 };
            const auto lane = (t * numTaps + k) * numReadings;

            for (size_t c = 0; c < numShimmerSides; ++c)
            {
                const auto tap = sides[c].tapSamples[(size_t) k];
                const auto sway = depthSamples[(size_t) k] * swing[c];

                // Read for its own side the tap swings one way; read across, the other way.
                distances[c][lane + ownReading] = (double) (tap + sway);
                distances[c][lane + crossReading] = (double) (tap - sway);
            }
        }
    }

    // The lines take each sample before it reads them: sample t reads after t + 1 writes.
    for (size_t c = 0; c < numShimmerSides; ++c)
    {
        auto& side = sides[c];
        side.planned.placeBySample (0, distances[c], (double) side.line.maxReadDistance(), side.line.writeIndexAfter (1),
                                    side.line.getLength(), readsPerSample, n * readsPerSample);
    }
}

StereoSample SpreadDelay::process (const StereoSample& input, float levelFactor, int sample) noexcept
{
    for (int c = 0; c < numShimmerSides; ++c)
        sides[(size_t) c].line.write (input[(size_t) c]);

    StereoSample taps { 0.0f, 0.0f };

    for (int k = 0; k < numTaps; ++k)
    {
        for (int c = 0; c < numShimmerSides; ++c)
        {
            const auto ownTap = sides[(size_t) c].plannedTap (sample, k, ownReading);
            const auto crossTap = sides[(size_t) (1 - c)].plannedTap (sample, k, crossReading);
            taps[(size_t) c] += tapGains[(size_t) k] * (ownTap + shape.crossBlend * (crossTap - ownTap));
        }
    }

    const auto theta = (1.0f - levelNarrowingGain * shimmer::levelSensitivity * levelFactor) * shape.angle
                     * juce::MathConstants<float>::pi / 2.0f;
    // The level often holds the angle still (at either end of its range): the sine and
    // cosine are taken again only when it moves.
    if (! angleKnown || theta < angleRadians || theta > angleRadians || std::isnan (theta))
    {
        angleKnown = true;
        angleRadians = theta;
        const auto angle = quarterTurnSineAndCosine (theta);
        angleSine = angle.sine;
        angleCosine = angle.cosine;
    }

    const auto sinT = angleSine;
    const auto cosT = angleCosine;

    StereoSample out;

    for (int c = 0; c < numShimmerSides; ++c)
    {
        auto& side = sides[(size_t) c];
        const auto t = side.lowPass.process (side.highPass.process (taps[(size_t) c]));
        out[(size_t) c] = t * sinT + input[(size_t) c] * cosT;
    }

    return out;
}

} // namespace halcyne
