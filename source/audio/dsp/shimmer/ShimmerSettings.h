#pragma once

namespace halcyne
{

/** The shimmer's user settings, each 0…1 (the parameters' percentages divided by 100). */
struct ShimmerSettings
{
    bool enabled = false;
    float amount = 0.5f;      // feedback, pitch layers and the octave cascade
    float character = 0.0f;   // weight of the 3rd/5th/7th/9th harmonics
    float space = 0.5f;       // tone, size, decay, damping and modulation of the rooms
    float air = 0.5f;         // level of the air layer
};

} // namespace halcyne
