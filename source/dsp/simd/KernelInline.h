#pragma once

// Kernel helpers are forced inline into the kernel that calls them, so that a file compiled for
// one instruction set never leaves behind an out-of-line copy that another could pick up.
#define HALCYNE_KERNEL_INLINE [[gnu::always_inline]] inline
