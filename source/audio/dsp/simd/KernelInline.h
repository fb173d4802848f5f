#pragma once

// Kernel helpers are forced inline into the kernel that calls them, so that a file compiled for
// one instruction set never leaves behind an out-of-line copy that another could pick up.
#define HALCYNE_KERNEL_INLINE [[gnu::always_inline]] inline

// Marks the inside of a rarely taken branch, so that the compiler keeps the branch rather than
// doing its work on every pass under a mask: a predicted branch keeps that work off the path
// from one step to the next.
#if defined(__GNUC__)
 #define HALCYNE_RARELY_TAKEN() asm volatile ("")
#else
 #define HALCYNE_RARELY_TAKEN()
#endif
