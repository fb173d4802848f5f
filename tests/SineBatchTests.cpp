// The batched sines on every instruction set this CPU runs, lane for lane against the scalar
// functions and the library: any difference would make the sound depend on the CPU.
#include <gtest/gtest.h>

#include "primitives/FastSine.h"
#include "simd/SineBatch.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace halcyne;

namespace
{
constexpr double pi = 3.141592653589793;

std::vector<const SineKernelSet*> kernelSetsOnThisCpu()
{
    std::vector<const SineKernelSet*> sets { &baselineSineKernels() };
    if (avx2SineKernels() != nullptr)
        sets.push_back (avx2SineKernels());
    return sets;
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

class EveryKernelSet : public testing::TestWithParam<const SineKernelSet*> {};
} // namespace

TEST_P (EveryKernelSet, SinesAndWindowsMatchTheScalarSineLaneForLane)
{
    const auto& kernels = *GetParam();
    std::mt19937_64 random (11);
    std::uniform_real_distribution<double> phase (0.0, 4.0 * pi), grain (100.0, 8000.0), unit (0.0, 1.0);

    // Every batch length, so that whole batches and every kind of remainder are covered.
    for (int n = 1; n <= sineBatch::maxBatch; ++n)
    {
        for (int round = 0; round < 400; ++round)
        {
            double x[sineBatch::maxBatch], positions[sineBatch::maxBatch], lengths[sineBatch::maxBatch];
            float sines[sineBatch::maxBatch], windows[sineBatch::maxBatch];

            for (int i = 0; i < n; ++i)
            {
                x[i] = round % 7 == 0 ? (double) i * pi / 4.0 : phase (random) - (round % 2 == 0 ? 2.0 * pi : 0.0);
                lengths[i] = grain (random);
                positions[i] = lengths[i] * unit (random);
            }

            kernels.sinesToFloat (x, sines, n);
            kernels.windowsToFloat (positions, lengths, windows, n);

            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (sameBits (sines[i], sineToFloat (x[i]))) << kernels.instructionSet << ", x " << x[i];
                ASSERT_TRUE (sameBits (windows[i], sineToFloat (pi * positions[i] / lengths[i])))
                    << kernels.instructionSet << ", position " << positions[i] << " of " << lengths[i];
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (OnThisCpu, EveryKernelSet, testing::ValuesIn (kernelSetsOnThisCpu()),
                          [] (const testing::TestParamInfo<const SineKernelSet*>& set)
                          { return std::string (set.param->instructionSet); });
