/*
 * Maps the one space value onto the tone cutoff and both rooms' settings by straight lines, then
 * derives the air room's decay and damping from the main room's.
 */
#include "dsp/shimmer/ShimmerSpace.h"

#include <algorithm>

namespace halcyne
{

namespace
{
    constexpr float toneCutoffAtZeroHz = 3500.0f;
    constexpr float toneCutoffRangeHz = 3000.0f;

    constexpr float sizeAtZero = 0.5f;

    constexpr float decayAtZeroSeconds = 2.0f;
    constexpr float decayRangeSeconds = 24.0f;
    constexpr float longestRoomDecaySeconds = 26.0f;

    constexpr float dampingAtZero = 0.45f;
    constexpr float dampingRange = 0.45f;

    constexpr float modulationAtZero = 0.3f;
    constexpr float modulationRange = 0.5f;

    constexpr float preDelayMs = 15.0f;

    /** The air room: twice the decay within 1…30 s, and a damping squeezed into 0.3…0.9. */
    constexpr float airDecayGain = 2.0f;
    constexpr float shortestAirDecaySeconds = 1.0f;
    constexpr float longestAirDecaySeconds = 30.0f;
    constexpr float airDampingGain = 0.6f;
    constexpr float airDampingOffset = 0.3f;
} // namespace

ShimmerSpace ShimmerSpace::forSpace (float space) noexcept
{
    const auto S = space;
    // Reaches full size at space 0.5 and stays there above it.
    const auto size = juce::jlimit (0.0f, 1.0f, S + sizeAtZero);
    const auto decaySeconds = decayRangeSeconds * S + decayAtZeroSeconds;
    const auto damping = juce::jlimit (0.0f, 1.0f, dampingAtZero - dampingRange * S);
    const auto modulation = modulationRange * S + modulationAtZero;

    ShimmerSpace s;
    // Falls from 3500 Hz at space 0 to 500 Hz at space 1.
    s.toneCutoffHz = toneCutoffAtZeroHz - toneCutoffRangeHz * S;

    s.room.size = size;
    s.room.decaySeconds = std::min (decaySeconds, longestRoomDecaySeconds);
    s.room.damping = damping;
    s.room.preDelayMs = preDelayMs;
    s.room.modulation = modulation;

    s.airRoom.size = size;
    // Doubles the decay before the main room's cap: space 0.5 gives 2 · 14 = 28 s, and just above
    // 0.54 the 30 s limit takes hold.
    s.airRoom.decaySeconds = juce::jlimit (shortestAirDecaySeconds, longestAirDecaySeconds, airDecayGain * decaySeconds);
    // Space 0 gives 0.6 · 0.45 + 0.3 = 0.57; space 1 leaves the offset alone.
    s.airRoom.damping = juce::jlimit (0.0f, 1.0f, airDampingGain * damping + airDampingOffset);
    s.airRoom.preDelayMs = preDelayMs;
    s.airRoom.modulation = modulation;
    return s;
}

} // namespace halcyne
