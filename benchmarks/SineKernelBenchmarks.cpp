// The window kernel alone: one call of n grain windows, per instruction set, against the scalar
// loop they replace.
#include <benchmark/benchmark.h>

#include "dsp/primitives/FastSine.h"
#include "dsp/simd/Kernels.h"

#include <cmath>
#include <random>
#include <vector>

using namespace halcyne;

namespace
{
struct Lanes
{
    explicit Lanes (int n)
    {
        std::mt19937 random (3);
        std::uniform_real_distribution<double> unit (0.0, 1.0);

        for (int i = 0; i < n; ++i)
            positions.push_back (length * unit (random));

        windows.resize ((size_t) n);
    }

    /** A voice's heads: one grain length. */
    const double length = 3360.0;
    const double inverseLength = 1.0 / length;
    std::vector<double> positions;
    std::vector<float> windows;
};

/** Moves every lane a little, as a sample does, so that nothing is computed once and reused. */
void step (Lanes& lanes)
{
    for (size_t i = 0; i < lanes.positions.size(); ++i)
    {
        lanes.positions[i] = lanes.positions[i] >= 1.0 ? lanes.positions[i] - 1.0 : lanes.length - 1.0;
    }
}

/** 0: the baseline, 1: AVX2, 2: AVX-512. */
const KernelSet* kernelsFor (int which)
{
    return which == 0 ? &baselineKernels() : which == 1 ? avx2Kernels() : avx512Kernels();
}

void windowsScalar (benchmark::State& state)
{
    Lanes lanes ((int) state.range (0));
    for (auto _ : state)
    {
        step (lanes);
        for (size_t i = 0; i < lanes.windows.size(); ++i)
            lanes.windows[i] = windowToFloat (lanes.positions[i], lanes.inverseLength);
        benchmark::DoNotOptimize (lanes.windows.data());
    }
}

void windowsBatched (benchmark::State& state)
{
    const auto* kernels = kernelsFor ((int) state.range (1));
    if (kernels == nullptr)
        return state.SkipWithError ("not on this CPU");

    state.SetLabel (kernels->instructionSet);
    Lanes lanes ((int) state.range (0));
    for (auto _ : state)
    {
        step (lanes);
        kernels->windowsToFloat (lanes.positions.data(), lanes.inverseLength, lanes.windows.data(),
                                 (int) lanes.windows.size());
        benchmark::DoNotOptimize (lanes.windows.data());
    }
}

} // namespace

BENCHMARK (windowsScalar)->Arg (8)->Arg (32);
BENCHMARK (windowsBatched)->ArgsProduct ({ { 8, 32 }, { 0, 1, 2 } });

namespace
{
/** What step() alone costs, to take off the figures above. */
void stepOnly (benchmark::State& state)
{
    Lanes lanes ((int) state.range (0));
    for (auto _ : state)
    {
        step (lanes);
        benchmark::DoNotOptimize (lanes.positions.data());
    }
}
} // namespace

BENCHMARK (stepOnly)->Arg (8)->Arg (32);
