#pragma once

// The kernels of one instruction set, gathered into a KernelSet. Each kernel is a single body,
// a template on the instruction set (xsimd's Arch); KernelsBaseline.cpp, KernelsAvx2.cpp and
// KernelsAvx512.cpp each compile it for one set. Include it nowhere else.
//
// Only templates on the instruction set and plain loops live in the kernels: a file compiled
// for AVX2 or AVX-512 must not emit an ordinary inline function that a baseline caller could
// end up using.

#include "dsp/simd/GrainMixKernel.h"
#include "dsp/simd/HeadStepKernel.h"
#include "dsp/simd/Kernels.h"
#include "dsp/simd/PhaseKernel.h"
#include "dsp/simd/ReadPointKernel.h"
#include "dsp/simd/SineKernel.h"

namespace halcyne::kernelCode
{

template <class Arch>
constexpr KernelSet kernelSetFor (const char* name) noexcept
{
    return { &lfoSines<Arch>,     &windowsToFloat<Arch>, &sinesOfFloats<Arch>, &readPointsBySample<Arch>,
             &allpassReadPoints<Arch>, &headReadPoints<Arch>, &advanceHeads<Arch>, &grainMixes<Arch>,
             &cyclesToAngles<Arch>, name };
}

} // namespace halcyne::kernelCode
