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

private:
    struct Stage
    {
        OnePoleLowpass lowPass;
        GrainHistory history;
        std::array<PitchShifterVoice, voicesPerStage> voices;

        /** Low-passes the input into the history; returns each voice's output. */
        std::array<float, voicesPerStage> process (float input) noexcept;
    };

    std::array<Stage, numStages> stages;
};

} // namespace halcyne
