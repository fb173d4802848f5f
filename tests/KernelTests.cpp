// The batched sines, LFO phases, head steps, read points and grain mixes on every
// instruction set this CPU runs, lane for lane against the scalar functions: any difference
// would make the sound depend on the CPU.
#include <gtest/gtest.h>

#include "SameBits.h"
#include "dsp/primitives/DelayLine.h"
#include "dsp/primitives/ModulatedAllpass.h"
#include "dsp/primitives/FastSine.h"
#include "dsp/simd/Kernels.h"
#include "dsp/shimmer/ShimmerMath.h"

#include <cmath>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace halcyne;

namespace
{
constexpr double pi = 3.141592653589793;

std::vector<const KernelSet*> kernelSetsOnThisCpu()
{
    std::vector<const KernelSet*> sets { &baselineKernels() };
    for (const auto* wider : { avx2Kernels(), avx512Kernels() })
        if (wider != nullptr)
            sets.push_back (wider);
    return sets;
}

class EveryKernelSet : public testing::TestWithParam<const KernelSet*> {};
} // namespace

TEST_P (EveryKernelSet, WindowsMatchTheScalarWindowLaneForLane)
{
    const auto& kernels = *GetParam();
    std::mt19937_64 random (11);
    std::uniform_real_distribution<double> grain (100.0, 8000.0), unit (0.0, 1.0);

    // Every batch length, so that whole batches and every kind of remainder are covered; the
    // grain's ends and middle among the positions.
    for (int n = 1; n <= kernelLanes::maxBatch; ++n)
    {
        for (int round = 0; round < 400; ++round)
        {
            double positions[kernelLanes::maxBatch];
            float windows[kernelLanes::maxBatch];
            const auto length = (double) (float) grain (random);   // grains are float lengths

            for (int i = 0; i < n; ++i)
                positions[i] = round % 7 == 0 ? length * (double) (i % 3) / 2.0 : length * unit (random);

            kernels.windowsToFloat (positions, 1.0 / length, windows, n);

            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (sameBits (windows[i], windowToFloat (positions[i], 1.0 / length)))
                    << kernels.instructionSet << ", position " << positions[i] << " of " << length;
        }
    }
}

TEST_P (EveryKernelSet, SinesOfFloatsAreTheScalarSine)
{
    const auto& kernels = *GetParam();

    // Every 251st float of ±4π, where the wobbles' float angles live, in batches of every length.
    std::vector<float> x;
    const auto fourPi = 4.0f * (float) pi;
    std::uint32_t bits = 0, last = 0;
    std::memcpy (&last, &fourPi, sizeof last);

    for (; bits <= last; bits += 251)
    {
        float v = 0.0f;
        std::memcpy (&v, &bits, sizeof v);
        x.push_back (v);
        x.push_back (-v);
    }

    // Signed zeros, tiny values, the turns themselves, and no number at all.
    for (const auto v : { 0.0f, -0.0f, 1.0e-30f, -3.0e-4f, (float) pi, 2.0f * (float) pi, fourPi,
                          std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        x.push_back (v);

    std::vector<float> out (x.size());
    for (size_t i = 0, n = 1; i < x.size(); i += n, n = n % kernelLanes::maxBatch + 1)
        kernels.sinesOfFloats (x.data() + i, out.data() + i, (int) std::min (n, x.size() - i));

    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto expected = sineToFloat ((double) x[i]);
        if (std::isnan (expected))
            ASSERT_TRUE (std::isnan (out[i])) << kernels.instructionSet << ", x " << x[i];
        else
            ASSERT_TRUE (sameBits (out[i], expected)) << kernels.instructionSet << ", x " << std::hexfloat << x[i]
                                                      << ": " << out[i] << " instead of " << expected;
    }
}

TEST_P (EveryKernelSet, ReadPointsBySampleAreTheLinesReadPointsSampleBySample)
{
    // Runs of one, eight and sixteen reads a sample over plans of every length, on lines short
    // and long, written up to anywhere (so that a plan's writes wrap past the end), at distances
    // between samples, on them, just short of the write position (where adding the length
    // rounds up to it and the index must wrap), on the line's ends, past them, and not a number,
    // clamped short of the line's length and at it. Each read is the line's read point once the
    // line has taken its sample's number of writes.
    const auto& kernels = *GetParam();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double special[] { 0.0, -0.0, 1.0, 1.0e-300, -1.0e-300, 0.5, -3.0, 1.0e9, inf, -inf,
                             std::numeric_limits<double>::quiet_NaN() };
    std::mt19937_64 random (23);

    for (const auto length : { 5, 37, 16807 })
    for (const auto maxDistance : { (double) length - 2.0, (double) length })
    {
        std::uniform_real_distribution<double> distance (-2.0, (double) length + 2.0);

        for (const auto lanesPerSample : { 1, 8, 16 })
        {
            for (int n = 1; n <= std::min (32, length); ++n)
            {
                for (const auto writeIndex : { 0, length - 1, length - n, (int) (random() % (unsigned) length) })
                {
                    const auto lanes = (size_t) (n * lanesPerSample);
                    std::vector<double> distances (lanes);
                    std::vector<int> first (lanes), second (lanes);
                    std::vector<float> fraction (lanes);

                    for (size_t i = 0; i < lanes; ++i)
                        distances[i] = i % 5 == 1   ? special[(i + (size_t) n) % std::size (special)]
                                     : i % 4 == 0 ? std::floor (distance (random))
                                                  : distance (random);

                    kernels.readPointsBySample (distances.data(), maxDistance, writeIndex, length, lanesPerSample,
                                                (int) lanes, first.data(), second.data(), fraction.data());

                    for (size_t i = 0; i < lanes; ++i)
                    {
                        const auto writes = InterpolatedDelayLine::wrapOnce (writeIndex + (int) i / lanesPerSample, length);
                        const auto expected = InterpolatedDelayLine::readPoint (writes, length,
                                                                                juce::jlimit (0.0, maxDistance, distances[i]));

                        ASSERT_TRUE (first[i] == expected.first && second[i] == expected.second
                                     && sameBits (fraction[i], expected.fraction))
                            << kernels.instructionSet << ", length " << length << ", " << lanesPerSample
                            << " lanes a sample, write index " << writeIndex << ", lane " << i << " of " << lanes
                            << ", distance " << distances[i];
                    }
                }
            }
        }
    }
}

TEST_P (EveryKernelSet, HeadReadPointsAreTheHistorysReadPointsSampleBySample)
{
    // A voice's heads over plans of every length, on histories written up to anywhere (so that
    // a plan's writes wrap past the end), at positions inside the history, on its ends, past
    // them, and not a number. Each head reads where the history's read point puts it once the
    // history has taken its sample's number of writes.
    const auto& kernels = *GetParam();
    constexpr int heads = kernelLanes::headsPerVoice;
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double special[] { 0.0, 1.0, 0.001, -0.5, 1.0e9, inf, -inf, std::numeric_limits<double>::quiet_NaN() };
    std::mt19937_64 random (19);

    for (const auto length : { 33, 16807 })
    {
        const auto maxDistance = (double) length - 2.0;
        std::uniform_real_distribution<double> position (0.0, maxDistance);

        for (int n = 1; n <= 32; ++n)
        {
            for (const auto writeIndex : { 0, length - 1, length - n, (int) (random() % (unsigned) length) })
            {
                const auto lanes = (size_t) (n * heads);
                std::vector<double> positions (lanes);
                std::vector<int> first (lanes), second (lanes);
                std::vector<float> fraction (lanes);

                for (size_t i = 0; i < lanes; ++i)
                    positions[i] = i % 7 == 2 ? special[(i + (size_t) n) % std::size (special)]
                                 : i % 7 == 5 ? maxDistance
                                              : position (random);

                kernels.headReadPoints (positions.data(), maxDistance, writeIndex, length, n, first.data(), second.data(),
                                        fraction.data());

                for (size_t i = 0; i < lanes; ++i)
                {
                    const auto writes = InterpolatedDelayLine::wrapOnce (writeIndex + (int) i / heads, length);
                    const auto expected = InterpolatedDelayLine::readPoint (writes, length,
                                                                            juce::jlimit (0.0, maxDistance, positions[i]));

                    ASSERT_TRUE (first[i] == expected.first && second[i] == expected.second
                                 && sameBits (fraction[i], expected.fraction))
                        << kernels.instructionSet << ", length " << length << ", write index " << writeIndex << ", lane "
                        << i << " of " << lanes << ", position " << positions[i];
                }
            }
        }
    }
}

TEST_P (EveryKernelSet, AllpassReadPointsAreTheAllpassesOwnReads)
{
    // Modulated allpasses on lines of several lengths, written up to anywhere (so that a plan's
    // writes wrap past the end of the line), with depths and delays that keep the read inside,
    // push it under the shortest distance or past the longest, and sines that are not sines
    // (infinite, NaN). Each sample's read is the allpass's own read distance, placed as the line
    // places it once it has taken that many more samples.
    const auto& kernels = *GetParam();
    std::mt19937_64 random (13);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float special[] { 0.0f, -0.0f, 1.0f, -1.0f, 1.0e30f, -1.0e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN() };

    struct Shape
    {
        float delay, depth;
    };

    for (const auto sampleRate : { 700.0, 8000.0, 48000.0 })   // lines of 39 to 2404 samples, all longer than a plan
    {
        ModulatedAllpass allpass;
        allpass.prepare (sampleRate);
        const auto length = allpass.line.getLength();
        const auto longest = allpass.line.maxReadDistance();

        for (const auto shape : { Shape { 0.4f * longest, 0.3f * longest }, Shape { 1.5f, 3.0f }, Shape { longest, 2.5f },
                                  Shape { 0.5f * longest, 0.0f } })
        {
            allpass.delaySamples = shape.delay;
            allpass.depthSamples = shape.depth;

            for (int n = 1; n <= 32; ++n)
            {
                for (const auto writeIndex : { 0, length - 1, length - n, (int) (random() % (unsigned) length) })
                {
                    if (writeIndex < 0)
                        continue;

                    std::vector<float> sines ((size_t) n), fraction ((size_t) n);
                    std::vector<int> first ((size_t) n), second ((size_t) n);

                    for (size_t t = 0; t < sines.size(); ++t)
                        sines[t] = t % 5 == 3 ? special[(t + (size_t) n) % std::size (special)] : unit (random);

                    kernels.allpassReadPoints (sines.data(), allpass.depthSamples, allpass.delaySamples,
                                               ModulatedAllpass::minDelaySamples, longest, writeIndex, length, n,
                                               first.data(), second.data(), fraction.data());

                    for (int t = 0; t < n; ++t)
                    {
                        const auto writes = InterpolatedDelayLine::wrapOnce (writeIndex + t, length);
                        const auto expected = InterpolatedDelayLine::readPoint (
                            writes, length, (double) allpass.readDistance (sines[(size_t) t]));

                        ASSERT_TRUE (first[(size_t) t] == expected.first && second[(size_t) t] == expected.second
                                     && sameBits (fraction[(size_t) t], expected.fraction))
                            << kernels.instructionSet << ", length " << length << ", write index " << writeIndex
                            << ", sample " << t << " of " << n << ", sine " << sines[(size_t) t] << ": " << first[(size_t) t]
                            << "/" << second[(size_t) t] << "/" << fraction[(size_t) t] << " instead of " << expected.first
                            << "/" << expected.second << "/" << expected.fraction;
                    }
                }
            }
        }
    }
}

TEST_P (EveryKernelSet, GrainMixesAreTheScalarMixesAndKnowWhichWait)
{
    // Plans of every length over a random history (its first sample repeated past its end), with
    // the plan's first new index anywhere (so that its writes wrap past the end of the line), and
    // heads that read far back, just behind the first new index, on it, on samples the plan
    // writes, or at the end of the line. Each sample's mix is the voice's mix, and it waits
    // exactly when one of its heads reads a sample the plan writes before it.
    const auto& kernels = *GetParam();
    constexpr int heads = kernelLanes::headsPerVoice;
    std::mt19937_64 random (9);

    for (const auto length : { 40, 16807 })
    {
        std::vector<float> history ((size_t) length + 1);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f), unit (0.0f, 1.0f);
        std::uniform_int_distribution<int> anyIndex (0, length - 1), near (-3, 34);

        for (auto& x : history)
            x = sample (random);

        history.back() = history.front();

        for (int n = 1; n <= 32; ++n)
        {
            for (const auto firstNew : { 0, length - 5, anyIndex (random) })
            {
                std::vector<int> first ((size_t) (n * heads)), second (first.size());
                std::vector<float> fraction (first.size()), window (first.size()), mixes ((size_t) n);

                for (size_t lane = 0; lane < first.size(); ++lane)
                {
                    const auto index = lane % 3 == 0   ? anyIndex (random)
                                     : lane % 13 == 1 ? length - 1
                                                      : (firstNew + near (random) + length) % length;
                    first[lane] = index;
                    second[lane] = (index + 1) % length;
                    fraction[lane] = lane % 7 == 0 ? 0.0f : unit (random);
                    window[lane] = lane % 11 == 0 ? 0.0f : unit (random);
                }

                const auto waiting = kernels.grainMixes (history.data(), length, firstNew, first.data(), fraction.data(),
                                                         window.data(), 0.5f, n, mixes.data());

                for (int t = 0; t < n; ++t)
                {
                    bool readsTheChunk = false;
                    float sum = 0.0f;

                    for (int k = t * heads; k < (t + 1) * heads; ++k)
                    {
                        for (const auto index : { first[(size_t) k], second[(size_t) k] })
                            for (int w = 0; w <= t; ++w)
                                readsTheChunk = readsTheChunk || index == (firstNew + w) % length;

                        const InterpolatedDelayLine::ReadPoint point { first[(size_t) k], second[(size_t) k], fraction[(size_t) k] };
                        sum += point.valueIn (history.data()) * window[(size_t) k];
                    }

                    ASSERT_EQ (((waiting >> t) & 1u) != 0, readsTheChunk)
                        << kernels.instructionSet << ", length " << length << ", first new " << firstNew << ", sample " << t << " of " << n;

                    if (! readsTheChunk)
                    {
                        ASSERT_TRUE (sameBits (mixes[(size_t) t], 0.5f * sum))
                            << kernels.instructionSet << ", length " << length << ", sample " << t << " of " << n;
                    }
                }

                if (n < 32)
                {
                    ASSERT_EQ (waiting >> n, 0u) << kernels.instructionSet << ": bits past the plan";
                }
            }
        }
    }
}

TEST_P (EveryKernelSet, PhasesStepAndWrapAsEachLaneAlone)
{
    // Phases anywhere in a cycle, some just short of a whole one, with increments from tiny to
    // nearly a cycle, for every number of lanes and samples: each lane's angles and its end
    // phase are what stepping it alone gives.
    const auto& kernels = *GetParam();
    std::mt19937_64 random (17);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    constexpr float scale = 6.2831855f;

    for (int lanes = 1; lanes <= kernelLanes::maxPhaseLanes; ++lanes)
    {
        for (const auto n : { 1, 2, 7, 32 })
        {
            std::vector<double> phases ((size_t) lanes), increments ((size_t) lanes);

            for (size_t j = 0; j < phases.size(); ++j)
            {
                increments[j] = j % 4 == 0 ? 0.9999 * unit (random) : j % 4 == 1 ? 1.0e-6 * unit (random) : 0.01 * unit (random);
                phases[j] = j % 3 == 0 ? std::nextafter (1.0 - increments[j], 0.0) : j % 5 == 0 ? 0.0 : unit (random);
            }

            auto expectedPhases = phases;
            std::vector<float> angles ((size_t) (lanes * n)), expected (angles.size());

            for (int t = 0; t < n; ++t)
                for (size_t j = 0; j < phases.size(); ++j)
                {
                    expected[(size_t) t * phases.size() + j] = scale * (float) expectedPhases[j];
                    expectedPhases[j] += increments[j];
                    if (expectedPhases[j] >= 1.0)
                        expectedPhases[j] -= 1.0;
                }

            kernels.cyclesToAngles (phases.data(), increments.data(), lanes, n, scale, angles.data());

            for (size_t k = 0; k < angles.size(); ++k)
                ASSERT_TRUE (sameBits (angles[k], expected[k])) << kernels.instructionSet << ", " << lanes << " lanes, angle " << k;

            for (size_t j = 0; j < phases.size(); ++j)
                ASSERT_TRUE (sameBits (phases[j], expectedPhases[j])) << kernels.instructionSet << ", " << lanes << " lanes, phase " << j;
        }
    }
}

TEST_P (EveryKernelSet, LfoSinesAreEachLfoSteppedAlone)
{
    // Phases anywhere in a turn, some a hair short of 2π, with increments from tiny to nearly a
    // turn, for every number of lanes and samples: each lane's sines and its end phase are what
    // sineToFloat() and advancePhase() give it alone.
    const auto& kernels = *GetParam();
    std::mt19937_64 random (23);
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    std::uniform_real_distribution<double> turn (0.0, twoPi);

    for (int lanes = 1; lanes <= kernelLanes::maxPhaseLanes; ++lanes)
    {
        for (const auto n : { 1, 2, 7, kernelLanes::maxLfoSamples })
        {
            std::vector<double> phases ((size_t) lanes), increments ((size_t) lanes);

            for (size_t j = 0; j < phases.size(); ++j)
            {
                increments[j] = j % 4 == 0 ? 0.9999 * turn (random) : j % 4 == 1 ? 1.0e-6 * turn (random) : 0.01 * turn (random);
                phases[j] = j % 3 == 0 ? std::nextafter (twoPi - increments[j], 0.0) : j % 5 == 0 ? 0.0 : turn (random);
            }

            auto expectedPhases = phases;
            std::vector<float> sines ((size_t) (lanes * n)), expected (sines.size());

            for (int t = 0; t < n; ++t)
                for (size_t j = 0; j < phases.size(); ++j)
                {
                    expected[(size_t) t * phases.size() + j] = sineToFloat (expectedPhases[j]);
                    shimmer::advancePhase (expectedPhases[j], increments[j]);
                }

            kernels.lfoSines (phases.data(), increments.data(), lanes, n, sines.data());

            for (size_t k = 0; k < sines.size(); ++k)
                ASSERT_TRUE (sameBits (sines[k], expected[k])) << kernels.instructionSet << ", " << lanes << " lanes, sine " << k;

            for (size_t j = 0; j < phases.size(); ++j)
                ASSERT_TRUE (sameBits (phases[j], expectedPhases[j])) << kernels.instructionSet << ", " << lanes << " lanes, phase " << j;
        }
    }
}

TEST_P (EveryKernelSet, HeadStepsStopAtTheFirstHeadThatLeavesItsGrain)
{
    // Heads in grains of their own sizes take their voices' random steps; now and then a step
    // lands one head exactly on either end of its grain, past it, between the last place and the
    // end (where the clamp holds it), or on NaN. The kernel must take every sample up to the
    // first that sends a head out of [0, size), and take it exactly as the scalar step does.
    const auto& kernels = *GetParam();
    using kernelLanes::headsPerVoice;
    constexpr int maxSamples = 32;
    constexpr int voiceStride = maxSamples * headsPerVoice;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937_64 random (11);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    int stoppedEarly = 0, ranThrough = 0;

    for (int lanes = kernelLanes::headLaneMultiple; lanes <= kernelLanes::maxHeadLanes; lanes += kernelLanes::headLaneMultiple)
    {
        for (int round = 0; round < 200; ++round)
        {
            const auto n = 1 + round % maxSamples;
            std::vector<double> heads ((size_t) lanes), sizes ((size_t) lanes), lasts ((size_t) lanes);
            const auto voices = lanes / headsPerVoice;
            std::vector<double> steps ((size_t) (n * voices));

            for (size_t j = 0; j < heads.size(); ++j)
            {
                sizes[j] = 100.0 + 3000.0 * unit (random);
                lasts[j] = sizes[j] - 0.001;
                heads[j] = sizes[j] * unit (random);
            }

            for (auto& step : steps)
                step = 8.0 * unit (random) - 4.0;

            // In most rounds, plant one awkward step at a random sample and voice, relative to
            // where one of the voice's heads will be then (which moves its other heads far).
            const auto plantAt = (int) (unit (random) * n);
            const auto plantLane = (size_t) (unit (random) * lanes);
            const auto kind = round % 8;
            const auto plants = kind < 6;

            auto expectedHeads = heads;
            std::vector<double> expectedPositions ((size_t) (lanes / headsPerVoice * voiceStride), -1.0);
            auto expectedTaken = n;

            for (int t = 0; t < n; ++t)
            {
                auto* step = steps.data() + t * voices;

                if (plants && t == plantAt)
                {
                    const auto h = expectedHeads[plantLane], size = sizes[plantLane];
                    const double planted[] { h, h - size, h + 1.0, h - (size - 0.0005), h - size - 1.0, nan };
                    step[plantLane / headsPerVoice] = planted[kind];
                }

                std::vector<double> moved ((size_t) lanes);
                bool leaves = false;

                for (size_t j = 0; j < moved.size(); ++j)
                {
                    moved[j] = expectedHeads[j] - step[j / headsPerVoice];
                    leaves = leaves || ! (moved[j] >= 0.0 && moved[j] < sizes[j]);
                }

                if (leaves)
                {
                    expectedTaken = t;
                    break;
                }

                for (size_t j = 0; j < moved.size(); ++j)
                {
                    expectedHeads[j] = juce::jlimit (0.0, lasts[j], moved[j]);
                    expectedPositions[j / headsPerVoice * voiceStride + (size_t) (t * headsPerVoice) + j % headsPerVoice]
                        = expectedHeads[j];
                }
            }

            std::vector<double> positions (expectedPositions.size(), -1.0);
            const auto taken = kernels.advanceHeads (heads.data(), steps.data(), sizes.data(), lasts.data(), lanes, n,
                                                     positions.data(), voiceStride);

            ASSERT_EQ (taken, expectedTaken) << kernels.instructionSet << ", " << lanes << " lanes, round " << round;
            ASSERT_EQ (std::memcmp (heads.data(), expectedHeads.data(), sizeof (double) * heads.size()), 0)
                << kernels.instructionSet << ", " << lanes << " lanes, round " << round;
            ASSERT_EQ (std::memcmp (positions.data(), expectedPositions.data(), sizeof (double) * positions.size()), 0)
                << kernels.instructionSet << ", " << lanes << " lanes, round " << round;
            (taken < n ? stoppedEarly : ranThrough)++;
        }
    }

    // Both ways out of a run were taken.
    EXPECT_GT (stoppedEarly, 50);
    EXPECT_GT (ranThrough, 50);
}

INSTANTIATE_TEST_SUITE_P (OnThisCpu, EveryKernelSet, testing::ValuesIn (kernelSetsOnThisCpu()),
                          [] (const testing::TestParamInfo<const KernelSet*>& set)
                          {
                              // A test's name takes letters, digits and underscores only ("arm64+neon").
                              auto name = std::string (set.param->instructionSet);
                              for (auto& c : name)
                                  if (! std::isalnum ((unsigned char) c))
                                      c = '_';
                              return name;
                          });
