#pragma once

#include "dsp/shimmer/VerrinReverb.h"
#include "dsp/reverb/FdnReverb.h"

namespace halcyne
{

/** What the space setting makes of the shimmer's tone and of its two rooms: a darker tone and
    bigger, longer, brighter, more modulated rooms as it grows. The air layer's room decays
    twice as long as the main one. */
struct ShimmerSpace
{
    float toneCutoffHz = 0.0f;
    VerrinReverb::Settings room;     // the saturating room of the main network
    FdnReverb::Settings airRoom;     // the air layer's reverb

    /** space 0…1. */
    static ShimmerSpace forSpace (float space) noexcept;
};

} // namespace halcyne
