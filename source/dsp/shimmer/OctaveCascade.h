#pragma once

#include "DspPrimitives.h"
#include "PitchShifterVoice.h"
#include "StereoSample.h"
#include <array>

namespace halcyne
{

/** The octave cascade of one side: three stages, each low-passing the stage before it and
    lifting it by another octave with a pair of grain voices (one slightly flat, one slightly
    sharp) that share one history. The first stage takes the octave-up layer, so the stages
    sound two, three and four octaves up. */
class OctaveCascade
{
public:
    static constexpr int numStages = 3;
    static constexpr int voicesPerStage = 2;

    /** The pair of each stage straddles an octave. */
    static constexpr std::array<double, voicesPerStage> ratios { 1.9919173967790895, 2.0081154 };

    struct Output
    {
        float octave2 = 0.0f;    // the first stage's pair, averaged
        float octave3 = 0.0f;    // the second stage's pair, averaged
        float octave4a = 0.0f;   // the third stage's voices, apart
        float octave4b = 0.0f;
    };

    /** Allocates the histories, tunes the voices of the given side and sets the low-passes. */
    void prepare (double sampleRate, ShimmerSide side);

    /** Clears the histories and filters and re-phases every voice. */
    void reset() noexcept;

    /** Starts every voice's grains afresh. */
    void rephase() noexcept;

    Output process (float octaveUp) noexcept;

    /** Every voice's wobble phase of both sides' cascades, left side first, stage by stage;
        returns how many (numWobbles). The wobbles do not hear the signal, so their sines can
        all be taken before the first stage runs. */
    static int wobblePhases (const std::array<OctaveCascade, numShimmerSides>& cascades, double* phases) noexcept;

    /** Both sides' cascades for one sample, given the sines of the phases wobblePhases() gave
        (sineToFloat of each); each stage's windows on both sides are taken in one batch. The
        same as each cascade's process(). */
    static std::array<Output, numShimmerSides> process (std::array<OctaveCascade, numShimmerSides>& cascades,
                                                        const StereoSample& octaveUp, const float* wobbleSines) noexcept;

    static constexpr int numVoices = numStages * voicesPerStage;
    static constexpr int numWobbles = numShimmerSides * numVoices;

private:
    static constexpr int headsPerStage = voicesPerStage * PitchShifterVoice::numHeads;

    struct Stage
    {
        OnePoleLowpass lowPass;
        GrainHistory history;
        std::array<PitchShifterVoice, voicesPerStage> voices;

        /** Low-passes the input into the history and moves the voices' heads, given the sines
            of their wobble phases. */
        void start (float input, const float* wobbleSines, double* positions, double* lengths, double* inverseLengths) noexcept;

        /** Each voice's output, its heads mixed with their windows. */
        std::array<float, voicesPerStage> finish (const double* positions, const float* windows) const noexcept;
    };

    /** Every voice's wobble phase, stage by stage. */
    void wobblePhases (double* phases) const noexcept;

    /** Each stage takes the one before it; the first takes the octave-up layer. */
    static float stageInput (int stage, const Output& sofar, float octaveUp) noexcept;

    /** Stores a stage's pair in the output: averaged, or apart for the last stage. */
    static void keepStageOutput (int stage, const std::array<float, voicesPerStage>& pair, Output& out) noexcept;

    std::array<Stage, numStages> stages;
};

} // namespace halcyne
