#pragma once

#include "PitchShifterVoice.h"
#include "StereoSample.h"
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

    Output process (float input) noexcept;

    /** Picks the voices of both sides' banks that run this sample (those whose gain is above
        zero) and gives their wobble phases, left side first; returns how many. */
    static int chooseRunning (std::array<GrainVoiceBank, numShimmerSides>& banks, double* wobblePhases) noexcept;

    /** Both sides' banks for one sample, given the sines of the phases chooseRunning() gave
        (sineToFloat of each); their windows are taken in one batch. The same as each bank's
        process(). */
    static std::array<Output, numShimmerSides> process (std::array<GrainVoiceBank, numShimmerSides>& banks,
                                                        const StereoSample& inputs, const float* wobbleSines) noexcept;

    /** Most voices chooseRunning() gives. */
    static constexpr int maxRunning = numShimmerSides * numVoices;

    int getHistoryLengthSamples() const noexcept { return history.getLengthSamples(); }

private:
    static constexpr int maxHeads = numVoices * PitchShifterVoice::numHeads;

    /** Picks the voices that run this sample (those whose gain is above zero), in order, and
        gives their wobble phases; returns how many run. */
    int chooseRunning (double* wobblePhases) noexcept;

    /** Writes the input and moves the heads of every running voice, given the sines of their
        wobble phases; returns how many heads' positions and grain lengths (and their inverses)
        it gave. */
    int startSample (float input, const float* wobbleSines, double* positions, double* lengths, double* inverseLengths) noexcept;

    /** Each running voice mixes its heads with their windows. */
    Output finishSample (const double* positions, const float* windows) const noexcept;

    GrainHistory history;
    std::array<PitchShifterVoice, numVoices> voices;
    Gains gains;
    std::array<int, numVoices> running {};   // the voices chooseRunning() picked, in order
    int numRunning = 0;
};

} // namespace halcyne
