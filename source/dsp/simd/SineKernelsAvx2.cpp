// The AVX2 kernels. This file alone is compiled with -mavx2 (without FMA, so each lane rounds
// as the scalar code does) and is only ever called after the CPU was seen to have AVX2.
#include "SineKernels.h"

namespace halcyne
{

extern const SineKernelSet avx2KernelSet;
const SineKernelSet avx2KernelSet = sineKernelCode::kernelSetFor<xsimd::avx2> ("avx2");

} // namespace halcyne
