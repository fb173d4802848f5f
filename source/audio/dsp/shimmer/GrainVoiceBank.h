#pragma once

#include "dsp/shimmer/PitchShifterVoice.h"
#include "dsp/shimmer/StereoSample.h"
#include <array>

namespace halcyne
{

/** The main pitch layers of one side of the shimmer network: eight grain voices (octave up and
    a detuned copy, octave down and a detuned copy, the 3rd, 5th, 7th and 9th harmonics) reading
    one shared history of the diffused feedback.

    A pair whose gain is zero is skipped; switched on again it reads the current history. */
class GrainVoiceBank
{
public:
    enum Voice { octaveUp = 0, octaveUpDetuned, octaveDown, octaveDownDetuned,
                 harmonic3, harmonic5, harmonic7, harmonic9, numVoices };

    static constexpr int numHarmonics = 4;

    /** Transposition of each voice, as a ratio of frequencies. */
    static constexpr std::array<double, numVoices> ratios {
        2.0, 2.0081154, 0.5, 0.4979793491947724, 3.0, 5.0, 7.0, 9.0
    };

    /** The voices' latency: half a mean grain plus 15 %, about 40 ms. */
    static int latencySamples (double sampleRate) noexcept;

    struct Gains
    {
        float octaveUp = 0.0f;     // for both voices of the pair
        float octaveDown = 0.0f;
        std::array<float, numHarmonics> harmonics {};
    };

    struct Output
    {
        float up = 0.0f;     // the octave up and the harmonics
        float down = 0.0f;   // the octave down
    };

    /** Allocates the history and tunes the voices of the given side. */
    void prepare (double sampleRate, ShimmerSide side);

    /** Clears the history and re-phases every voice. */
    void reset() noexcept;

    /** Starts every voice's grains afresh. */
    void rephase() noexcept;

    void setGains (const Gains& newGains) noexcept { gains = newGains; }

    /** Plans the next n samples (n ≤ maxPlannedSamples) of the voices that run (those whose
        gain is above zero). Where restarts[i] is true, every voice starts its grains afresh
        before sample i. */
    void plan (const bool* restarts, int n) noexcept;

    /** Sample i of the plan: writes the input into the history and mixes the running voices. */
    Output process (float input, int sample) noexcept;

    /** One sample, unplanned. */
    Output process (float input) noexcept;

    int getHistoryLengthSamples() const noexcept { return history.getLengthSamples(); }

private:
    GrainHistory history;
    std::array<PitchShifterVoice, numVoices> voices;
    std::array<PitchShifterVoice::Plan, numVoices> plans;
    Gains gains;
    std::array<int, numVoices> running {};   // the voices plan() planned, in order
    int numRunning = 0;
};

} // namespace halcyne
