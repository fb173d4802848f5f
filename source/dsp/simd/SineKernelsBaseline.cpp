// The baseline kernels and the choice between instruction sets.
#include "SineKernels.h"

namespace halcyne
{

#if HALCYNE_HAS_AVX2_KERNELS
extern const SineKernelSet avx2KernelSet;     // SineKernelsAvx2.cpp
#endif
#if HALCYNE_HAS_AVX512_KERNELS
extern const SineKernelSet avx512KernelSet;   // SineKernelsAvx512.cpp
#endif

namespace
{
    // Built at compile time for the instruction set this file is compiled for, so it needs no
    // check of the CPU.
    constexpr SineKernelSet baselineKernelSet = sineKernelCode::kernelSetFor<xsimd::default_arch> (xsimd::default_arch::name());

#if HALCYNE_HAS_AVX2_KERNELS
    /** The compiler's run-time checks also ask the system whether it saves the wide registers. */
    bool cpuRunsAvx2() noexcept
    {
        // Fills the data __builtin_cpu_supports() reads, which matters when the first call comes
        // from a static initialiser; repeating it is harmless.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }
#endif

    const SineKernelSet* detectAvx2() noexcept
    {
#if HALCYNE_HAS_AVX2_KERNELS
        if (cpuRunsAvx2())
            return &avx2KernelSet;
#endif
        return nullptr;
    }

    const SineKernelSet* detectAvx512() noexcept
    {
#if HALCYNE_HAS_AVX512_KERNELS
        // cpuRunsAvx2() comes first because it also initialises the CPU data that the avx512f
        // query reads. It exists only when the AVX2 kernels are built, so the AVX-512 ones need
        // those built too.
        if (cpuRunsAvx2() && __builtin_cpu_supports ("avx512f"))
            return &avx512KernelSet;
#endif
        return nullptr;
    }
} // namespace

const SineKernelSet* avx2SineKernels() noexcept
{
    // Detected once, on the first call, and thread-safe as a local static; a null result is kept
    // as well.
    static const SineKernelSet* const available = detectAvx2();
    return available;
}

const SineKernelSet* avx512SineKernels() noexcept
{
    static const SineKernelSet* const available = detectAvx512();
    return available;
}

const SineKernelSet& sineKernels() noexcept
{
    // The widest set wins: null means not built or not runnable here, and the choice falls through
    // to the next.
    static const SineKernelSet& chosen = avx512SineKernels() != nullptr ? *avx512SineKernels()
                                       : avx2SineKernels() != nullptr   ? *avx2SineKernels()
                                                                        : baselineKernelSet;
    return chosen;
}

const SineKernelSet& baselineSineKernels() noexcept { return baselineKernelSet; }

} // namespace halcyne
