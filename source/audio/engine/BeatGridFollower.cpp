/*
 * Turns each block's host position into beats, then compares it with the previous block's position
 * and with where that block would have rolled on to. Both are kept between calls, so follow() has
 * to run once per block, in playing order.
 */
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
                                                                   int numSamples, int latencySamples) noexcept
{
    // A NaN would fail every comparison below and force a realign in each block, so a non-finite
    // position counts as none.
    const auto musical = transport.beatPosition.has_value() && std::isfinite (*transport.beatPosition)
                             ? transport.beatPosition : std::nullopt;
    const auto counted = transport.samplePosition.has_value()
                             ? std::optional<double> ((double) *transport.samplePosition * beatsPerSample)
                             : std::nullopt;

    double beats;
    bool exact;

    const auto latencyBeats = latencySamples * beatsPerSample;

    // At 120 BPM and 48 kHz a beat is 24000 samples, so this window is 50 samples either way.
    if (musical.has_value() && counted.has_value() && std::abs (*musical - *counted) <= hostRoundingBeats)
    {
        beats = *counted;
        exact = true;
    }
    else if (musical.has_value() && counted.has_value()
             && std::abs (*musical - (*counted - latencyBeats)) <= heldPositionRoundingBeats)
    {
        beats = *counted - latencyBeats;   // the pre-roll's input reaches the held position here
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
        // The next position then realigns, whatever wasPlaying still holds.
        known = false;
        return std::nullopt;
    }

    const auto tolerance = exact ? exactToleranceSamples * beatsPerSample : hostRoundingBeats;
    const bool stoodStill = known && std::abs (beats - lastBeats) <= tolerance;
    const bool rolledOn = known && std::abs (beats - rollingNextBeats) <= tolerance;
    const bool started = transport.isPlaying && ! wasPlaying;
    // Fires once after a coarse alignment, since the realign it causes sets alignedExactly.
    const bool refined = transport.isPlaying && exact && ! alignedExactly;

    const bool realign = ! known || started || refined || ! (stoodStill || rolledOn);

    if (realign)
        alignedExactly = exact;

    // A rounded position that rolls on from one known to the sample tells nothing new: the count
    // goes on from the known one, and the transport does not seem to jump when it is exact again.
    if (! realign && rolledOn && ! exact && alignedExactly)
    {
        beats = rollingNextBeats;
        exact = true;
    }

    known = true;
    wasPlaying = transport.isPlaying;
    lastBeats = beats;
    // Built on the beats chosen above, so a substituted count carries on without picking up the
    // host's rounding.
    rollingNextBeats = beats + numSamples * beatsPerSample;
    return Reading { beats, realign, exact };
}

} // namespace halcyne
