#pragma once

#include "dsp/shimmer/GrainVoiceBank.h"
#include "dsp/shimmer/SpreadDelay.h"

namespace halcyne
{

/** Everything in the network that follows the amount and the character, derived once per
    block: the layer gains, the spread, the diffusion and the loudness normalisation. */
struct NetworkGains
{
    GrainVoiceBank::Gains voices;
    float cascade2 = 0.0f;        // the cascade's stages two and three into the spread
    float cascade3 = 0.0f;
    SpreadDelay::Shape spread;
    float diffuser = 0.0f;        // allpass gain of the feedback diffusers
    float norm = 1.0f;            // keeps the summed layers' energy at most at 0.65

    /** amount and character 0…1. */
    static NetworkGains forSettings (float amount, float character) noexcept;
};

} // namespace halcyne
