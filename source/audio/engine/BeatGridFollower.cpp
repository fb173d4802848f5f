#include "engine/BeatGridFollower.h"

#include <cmath>

namespace halcyne
{

void BeatGridFollower::reset() noexcept
{
    known = false;
    wasPlaying = false;
    alignedExactly = false;
}

std::optional<BeatGridFollower::Reading> BeatGridFollower::follow (const HostTransport& transport, double beatsPerSample,
                                                                   int numSamples) noexcept
{
    const auto musical = transport.beatPosition.has_value() && std::isfinite (*transport.beatPosition)
                             ? transport.beatPosition : std::nullopt;
    const auto counted = transport.samplePosition.has_value()
                             ? std::optional<double> ((double) *transport.samplePosition * beatsPerSample)
                             : std::nullopt;

    double beats;
    bool exact;

    if (musical.has_value() && counted.has_value() && std::abs (*musical - *counted) <= hostRoundingBeats)
    {
        beats = *counted;
        exact = true;
    }
    else if (musical.has_value())
    {
        beats = *musical;
        exact = false;
    }
    else if (counted.has_value())
    {
        beats = *counted;
        exact = true;
    }
    else
    {
        known = false;
        return std::nullopt;
    }

    const auto tolerance = exact ? exactToleranceSamples * beatsPerSample : hostRoundingBeats;
    const bool stoodStill = known && std::abs (beats - lastBeats) <= tolerance;
    const bool rolledOn = known && std::abs (beats - rollingNextBeats) <= tolerance;
    const bool started = transport.isPlaying && ! wasPlaying;
    const bool refined = transport.isPlaying && exact && ! alignedExactly;

    const bool realign = ! known || started || refined || ! (stoodStill || rolledOn);

    if (realign)
        alignedExactly = exact;

    known = true;
    wasPlaying = transport.isPlaying;
    lastBeats = beats;
    rollingNextBeats = beats + numSamples * beatsPerSample;
    return Reading { beats, realign };
}

} // namespace halcyne
