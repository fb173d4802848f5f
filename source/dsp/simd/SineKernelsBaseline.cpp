// The baseline kernels and the choice between instruction sets.
#include "SineKernels.h"

namespace halcyne
{

#if HALCYNE_HAS_X86_KERNELS
extern const SineKernelSet avx2KernelSet;     // SineKernelsAvx2.cpp
extern const SineKernelSet avx512KernelSet;   // SineKernelsAvx512.cpp
#endif

namespace
{
    constexpr SineKernelSet baselineKernelSet = sineKernelCode::kernelSetFor<xsimd::default_arch> (xsimd::default_arch::name());

#if HALCYNE_HAS_X86_KERNELS
    /** The compiler's run-time check also asks the system whether it saves the wide registers. */
    bool cpuRuns (bool avx512) noexcept
    {
        __builtin_cpu_init();
        const bool avx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        return avx2 && (! avx512 || __builtin_cpu_supports ("avx512f"));
    }
#endif

    const SineKernelSet* detect (bool avx512) noexcept
    {
#if HALCYNE_HAS_X86_KERNELS
        if (cpuRuns (avx512))
            return avx512 ? &avx512KernelSet : &avx2KernelSet;
#endif
        (void) avx512;
        return nullptr;
    }
} // namespace

const SineKernelSet* avx2SineKernels() noexcept
{
    static const SineKernelSet* const available = detect (false);
    return available;
}

const SineKernelSet* avx512SineKernels() noexcept
{
    static const SineKernelSet* const available = detect (true);
    return available;
}

const SineKernelSet& sineKernels() noexcept
{
    static const SineKernelSet& chosen = avx512SineKernels() != nullptr ? *avx512SineKernels()
                                       : avx2SineKernels() != nullptr   ? *avx2SineKernels()
                                                                        : baselineKernelSet;
    return chosen;
}

const SineKernelSet& baselineSineKernels() noexcept { return baselineKernelSet; }

} // namespace halcyne
