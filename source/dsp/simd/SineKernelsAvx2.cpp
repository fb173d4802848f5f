// The AVX2 kernels. This file alone is compiled with -mavx2 -mfma (with contraction off: the
// kernels say where they fuse) and is only ever called after the CPU was seen to have both.
#include "SineKernels.h"

namespace halcyne
{

extern const SineKernelSet avx2KernelSet;
const SineKernelSet avx2KernelSet = sineKernelCode::kernelSetFor<xsimd::fma3<xsimd::avx2>> ("avx2");

} // namespace halcyne
