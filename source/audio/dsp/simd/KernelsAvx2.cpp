// The AVX2 kernels. This file alone is compiled with -mavx2 -mfma (with contraction off: every
// step rounds on its own, as in the scalar code) and is only ever called after the CPU was seen
// to have both.
#include "dsp/simd/KernelTable.h"

namespace halcyne
{

extern const KernelSet avx2KernelSet;
const KernelSet avx2KernelSet = kernelCode::kernelSetFor<xsimd::fma3<xsimd::avx2>> ("avx2");

} // namespace halcyne
