// The AVX-512 kernels: eight doubles a lane batch. This file alone is compiled with -mavx512f
// (and AVX2 and FMA, which every AVX-512 CPU has), with contraction off as in the AVX2 file, and
// is only ever called after the CPU and the system were seen to run all three.
#include "dsp/simd/KernelTable.h"

namespace halcyne
{

extern const KernelSet avx512KernelSet;
const KernelSet avx512KernelSet = kernelCode::kernelSetFor<xsimd::avx512f> ("avx512");

} // namespace halcyne
