/*
 * Lifts the octave-up layer through three chained stages, each a low-pass, a history and a pair of
 * grain voices reading at about twice the speed. plan() works out the grain movement of all six
 * voices for a chunk, which needs no audio, and process() then runs the stages in order for each
 * planned sample, so that a stage hears what the one before it made of that same sample. Every
 * planned sample must be processed once and in order, as the read points count on one write per
 * sample.
 */
#include "dsp/shimmer/OctaveCascade.h"
#include "dsp/shimmer/ShimmerMath.h"

#include <algorithm>

namespace halcyne
{

namespace
{
    /** One stage's pair on one side. Each voice k of the pair gets the base value plus k steps. */
    struct PairTuning
    {
        std::array<float, OctaveCascade::voicesPerStage> grainLengthGains;   // × the mean grain
        float wobbleHzBase, wobbleHzStep;
        double wobblePhaseBaseRadians, wobblePhaseStepRadians;
        juce::int64 firstSeed, seedStride;
    };

    // Indexed by side, then stage. The second voice of the left side's first stage wobbles at
    // 0.103 + 0.074 = 0.177 Hz, from phase 0.8 + 2.1 = 2.9, with seed 1686833 + 65537 = 1752370.
    constexpr PairTuning pairTunings[numShimmerSides][OctaveCascade::numStages] {
        {   // left
            { { 0.84f, 1.16f }, 0.103f, 0.074f, 0.8, 2.1, 1686833, 65537 },
            { { 0.77f, 1.23f }, 0.071f, 0.083f, 1.4, 2.3, 2917365, 131071 },
            { { 0.68f, 1.31f }, 0.059f, 0.091f, 3.6, 1.3, 5118615, 262147 },
        },
        {   // right
            { { 1.12f, 0.88f }, 0.127f, 0.068f, 2.0, 1.7, 5416167, 99991 },
            { { 1.2f, 0.8f },   0.091f, 0.079f, 2.7, 1.9, 6869527, 524287 },
            { { 1.27f, 0.73f }, 0.083f, 0.067f, 0.5, 2.8, 8232019, 393241 },
        },
    };

    /** Relative speed wobble of the first voice of a pair, and how much more the second has. */
    constexpr float wobbleDepthBase = 0.0024f;
    constexpr float wobbleDepthStep = 0.00035f;

    constexpr double jitterSeconds = 0.0035;

    /** Each stage's low-pass sits at 19 % of the rate, at most at 9 kHz. */
    constexpr double lowPassCutoffPerRate = 0.19;
    constexpr double lowPassMaxCutoffHz = 9000.0;

    /** A stage's pair is averaged: the sum of two voices, halved. */
    constexpr float pairAverageGain = 0.5f;
} // namespace

void OctaveCascade::prepare (double sampleRate, ShimmerSide side)
{
    const auto grainBase = PitchShifterVoice::meanGrainSamples (sampleRate);
    const auto jitter = (float) (jitterSeconds * sampleRate);
    // Reading at twice the speed doubles frequencies, and twice 0.19 of the rate is 0.38, still
    // under the half where they fold back. At 44.1 kHz the cutoff is 8379 Hz; at 48 kHz 9120 Hz is
    // held to 9000.
    const auto cutoffHz = (float) std::min (lowPassCutoffPerRate * sampleRate, lowPassMaxCutoffHz);

    for (int s = 0; s < numStages; ++s)
    {
        auto& stage = stages[(size_t) s];
        const auto& tuning = pairTunings[side][s];

        shimmer::setUpFilter (stage.lowPass, sampleRate, cutoffHz);
        stage.history.prepare (sampleRate);

        for (int k = 0; k < voicesPerStage; ++k)
        {
            const auto kf = (float) k;
            const auto kd = (double) k;

            stage.voices[(size_t) k].prepare (sampleRate, { tuning.grainLengthGains[(size_t) k] * grainBase,
                                                            wobbleDepthStep * kf + wobbleDepthBase,
                                                            tuning.wobbleHzBase + tuning.wobbleHzStep * kf,
                                                            tuning.wobblePhaseBaseRadians + tuning.wobblePhaseStepRadians * kd,
                                                            jitter,
                                                            tuning.firstSeed + tuning.seedStride * k });
        }
    }
}

void OctaveCascade::reset() noexcept
{
    for (auto& stage : stages)
    {
        stage.lowPass.reset();
        // The histories rewind as well, so plan again before processing further samples.
        stage.history.clear();
    }

    rephase();
}

void OctaveCascade::rephase() noexcept
{
    for (auto& stage : stages)
        for (auto& v : stage.voices)
            v.rephase();
}

void OctaveCascade::plan (const bool* restarts, int n) noexcept
{
    std::array<PitchShifterVoice::Job, numVoices> jobs;
    size_t j = 0;

    // Jobs run stage by stage, both voices of a stage pointing at its one history. Unlike the
    // bank's voices, these have no gain to switch them off, so all six are planned each time.
    for (auto& stage : stages)
        for (size_t k = 0; k < (size_t) voicesPerStage; ++k)
            jobs[j++] = { &stage.voices[k], &stage.history, ratios[k], &stage.plans[k] };

    PitchShifterVoice::planTogether (jobs.data(), numVoices, restarts, n);
}

float OctaveCascade::stageInput (int stage, const Output& sofar, float octaveUp) noexcept
{
    // Relies on keepStageOutput() having stored the previous stage already: stage 1 reads octave2,
    // stage 2 reads octave3.
    return stage == 0 ? octaveUp : stage == 1 ? sofar.octave2 : sofar.octave3;
}

void OctaveCascade::keepStageOutput (int stage, const std::array<float, voicesPerStage>& pair, Output& out) noexcept
{
    // Averaging keeps a stage's level from doubling on its way into the next: 0.4 and 0.2 pass on
    // 0.3. The last stage feeds no other, and its two voices leave at full level.
    if (stage == 0)
        out.octave2 = pairAverageGain * (pair[0] + pair[1]);
    else if (stage == 1)
        out.octave3 = pairAverageGain * (pair[0] + pair[1]);
    else
    {
        out.octave4a = pair[0];
        out.octave4b = pair[1];
    }
}

OctaveCascade::Output OctaveCascade::process (float octaveUp, int sample) noexcept
{
    Output out;

    for (int s = 0; s < numStages; ++s)
    {
        auto& stage = stages[(size_t) s];
        // The write comes before the mixes because the plan counts this sample as already in the
        // history. A 440 Hz input leaves the first stage near 876 and 884 Hz.
        stage.history.write (stage.lowPass.process (stageInput (s, out, octaveUp)));
        keepStageOutput (s, { PitchShifterVoice::mix (stage.history, stage.plans[0], sample),
                              PitchShifterVoice::mix (stage.history, stage.plans[1], sample) },
                         out);
    }

    return out;
}

OctaveCascade::Output OctaveCascade::process (float octaveUp) noexcept
{
    constexpr bool noRestart = false;
    // Replaces any plan under way, so keep this call out of a planned chunk.
    plan (&noRestart, 1);
    return process (octaveUp, 0);
}

} // namespace halcyne
