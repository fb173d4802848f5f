// The baseline kernels and the choice between instruction sets.
#include "dsp/simd/KernelTable.h"

namespace halcyne
{

#if HALCYNE_HAS_AVX2_KERNELS
// Finds out which instruction sets this CPU can run and hands out the matching kernel table. Each
// detection runs once, on first request, and its result stays in a function-local static; the
// widest table found wins, and the baseline one needs no check.
extern const KernelSet avx2KernelSet;     // KernelsAvx2.cpp
#endif
#if HALCYNE_HAS_AVX512_KERNELS
extern const KernelSet avx512KernelSet;   // KernelsAvx512.cpp
#endif

namespace
{
    constexpr KernelSet baselineKernelSet = kernelCode::kernelSetFor<xsimd::default_arch> (xsimd::default_arch::name());

#if HALCYNE_HAS_AVX2_KERNELS
    /** The compiler's run-time checks also ask the system whether it saves the wide registers. */
    bool cpuRunsAvx2() noexcept
    {
        // Fills the CPU data the queries read, which matters if a static initialiser asks for
        // kernels early.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }
#endif

    const KernelSet* detectAvx2() noexcept
    {
#if HALCYNE_HAS_AVX2_KERNELS
        if (cpuRunsAvx2())
            return &avx2KernelSet;
#endif
        return nullptr;
    }

    const KernelSet* detectAvx512() noexcept
    {
#if HALCYNE_HAS_AVX512_KERNELS
        // AVX2 and FMA are required as well because the AVX-512 file is compiled with them.
        if (cpuRunsAvx2() && __builtin_cpu_supports ("avx512f"))
            return &avx512KernelSet;
#endif
        return nullptr;
    }
} // namespace

const KernelSet* avx2Kernels() noexcept
{
    static const KernelSet* const available = detectAvx2();
    return available;
}

const KernelSet* avx512Kernels() noexcept
{
    static const KernelSet* const available = detectAvx512();
    return available;
}

const KernelSet& chosenKernels() noexcept
{
    // Widest first: a CPU that passes the AVX-512 test passes the AVX2 one too, so the reverse
    // order would never pick AVX-512.
    static const KernelSet& chosen = avx512Kernels() != nullptr ? *avx512Kernels()
                                       : avx2Kernels() != nullptr   ? *avx2Kernels()
                                                                        : baselineKernelSet;
    return chosen;
}

const KernelSet& baselineKernels() noexcept { return baselineKernelSet; }

} // namespace halcyne
