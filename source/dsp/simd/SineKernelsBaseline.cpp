// The baseline kernels and the choice between instruction sets.
#include "SineKernels.h"

namespace halcyne
{

#if HALCYNE_HAS_AVX2_KERNELS
extern const SineKernelSet avx2KernelSet;   // SineKernelsAvx2.cpp
#endif

namespace
{
    constexpr SineKernelSet baselineKernelSet = sineKernelCode::kernelSetFor<xsimd::default_arch> (xsimd::default_arch::name());

    const SineKernelSet* detectAvx2() noexcept
    {
#if HALCYNE_HAS_AVX2_KERNELS
        if (xsimd::available_architectures().fma3_avx2)
            return &avx2KernelSet;
#endif
        return nullptr;
    }
} // namespace

const SineKernelSet* avx2SineKernels() noexcept
{
    static const SineKernelSet* const available = detectAvx2();
    return available;
}

const SineKernelSet& sineKernels() noexcept
{
    static const SineKernelSet& chosen = avx2SineKernels() != nullptr ? *avx2SineKernels() : baselineKernelSet;
    return chosen;
}

const SineKernelSet& baselineSineKernels() noexcept { return baselineKernelSet; }

} // namespace halcyne
