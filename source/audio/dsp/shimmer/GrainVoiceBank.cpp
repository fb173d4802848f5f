/*
 * Runs eight pitch-shifting grain voices over one shared history and sums them into an upward and
 * a downward layer. Work goes in chunks: plan() picks the voices whose gain is above zero and has
 * their grain movement worked out ahead, then process() is called once for each planned sample, in
 * order, to write the input and mix those voices. The read points are placed from the write
 * position at plan time, so a skipped or extra write would shift what the rest of the plan reads.
 */
#include "dsp/shimmer/GrainVoiceBank.h"
#include <algorithm>

namespace halcyne
{

namespace
{
    /** The two sides are tuned apart so that their grains never line up. */
    struct SideTuning
    {
        std::array<float, GrainVoiceBank::numVoices> grainLengthGains;   // × the mean grain
        std::array<float, GrainVoiceBank::numVoices> wobbleHz;
        std::array<double, GrainVoiceBank::numVoices> wobblePhasesRadians;
        juce::int64 firstSeed;
        juce::int64 seedStride;                                          // between voices
    };

    // The entries of each row follow the order of the Voice enum, as do wobbleDepths and the
    // ratios, so these must change together.
    constexpr SideTuning sideTunings[numShimmerSides] {
        { { 0.97f, 1.03f, 1.05f, 0.95f, 1.09f, 0.91f, 1.15f, 0.87f },
          { 0.19f, 0.23f, 0.15f, 0.27f, 0.13f, 0.29f, 0.11f, 0.31f },
          { 0.3, 1.7, 2.1, 4.3, 2.6, 3.9, 4.7, 5.5 },
          4321961, 7919 },
        { { 1.03f, 0.97f, 0.95f, 1.05f, 0.93f, 1.11f, 0.89f, 1.13f },
          { 0.21f, 0.25f, 0.17f, 0.29f, 0.15f, 0.31f, 0.13f, 0.33f },
          { 1.1, 2.4, 3.5, 0.9, 3.3, 4.5, 5.3, 0.6 },
          7587101, 104729 },
    };

    /** Relative speed wobble of each voice, the same on both sides. */
    constexpr std::array<float, GrainVoiceBank::numVoices> wobbleDepths {
        0.0016f, 0.0016f, 0.0017f, 0.0017f, 0.0019f, 0.0019f, 0.0022f, 0.0022f
    };

    constexpr double jitterSeconds = 0.004;

    /** The latency is this much of a mean grain, then halved: the middle of a grain a little
        longer than the mean. */
    constexpr float latencyGrainStretchGain = 1.15f;
    constexpr float latencyGrainHalfGain = 0.5f;

    /** A pair runs only while its gain is above zero. */
    bool isOn (float gain) noexcept { return gain > 0.0f; }
} // namespace

int GrainVoiceBank::latencySamples (double sampleRate) noexcept
{
    // The two gains make 0.575 of a mean grain: 3000 samples would give 1725.
    return (int) std::nearbyint (PitchShifterVoice::meanGrainSamples (sampleRate) * latencyGrainStretchGain * latencyGrainHalfGain);
}

void GrainVoiceBank::prepare (double sampleRate, ShimmerSide side)
{
    history.prepare (sampleRate);

    const auto& tuning = sideTunings[side];
    const auto grainBase = PitchShifterVoice::meanGrainSamples (sampleRate);

    for (int i = 0; i < numVoices; ++i)
    {
        const auto v = (size_t) i;
        // The jitter goes from seconds to samples here: 0.004 s at 48 kHz is 192. Seeds differ by
        // voice: voice 2 on the left gets 4321961 + 2 · 7919 = 4337799.
        voices[v].prepare (sampleRate, { tuning.grainLengthGains[v] * grainBase, wobbleDepths[v], tuning.wobbleHz[v],
                                         tuning.wobblePhasesRadians[v], (float) (jitterSeconds * sampleRate),
                                         tuning.firstSeed + tuning.seedStride * i });
    }
}

void GrainVoiceBank::reset() noexcept
{
    // This also rewinds the write position, so a plan made before it no longer fits the history.
    // The gains stay as they were.
    history.clear();
    rephase();
}

void GrainVoiceBank::rephase() noexcept
{
    for (auto& v : voices)
        v.rephase();
}

void GrainVoiceBank::plan (const bool* restarts, int n) noexcept
{
    numRunning = 0;

    // Packs the chosen voices without gaps. With only the octave up and harmonics[1] on, running
    // starts 0, 1, 5: three jobs, whose plans still sit at the voices' own indices.
    auto choose = [&] (int voice) noexcept { running[(size_t) numRunning++] = voice; };

    if (isOn (gains.octaveUp))
    {
        choose (octaveUp);
        choose (octaveUpDetuned);
    }

    if (isOn (gains.octaveDown))
    {
        choose (octaveDown);
        choose (octaveDownDetuned);
    }

    for (int j = 0; j < numHarmonics; ++j)
        if (isOn (gains.harmonics[(size_t) j]))
            choose (harmonic3 + j);

    std::array<bool, numVoices> planned {};
    std::array<PitchShifterVoice::Job, numVoices> jobs;

    for (int i = 0; i < numRunning; ++i)
    {
        const auto voice = (size_t) running[(size_t) i];
        jobs[(size_t) i] = { &voices[voice], &history, ratios[voice], &plans[voice] };
        planned[voice] = true;
    }

    // planTogether() needs at least one voice; with all gains at zero there is nothing to plan.
    if (numRunning > 0)
        PitchShifterVoice::planTogether (jobs.data(), numRunning, restarts, n);

    // A voice that does not run keeps its place, but a restart still starts its grains afresh.
    if (std::any_of (restarts, restarts + n, [] (bool restart) { return restart; }))
        for (size_t voice = 0; voice < (size_t) numVoices; ++voice)
            if (! planned[voice])
                voices[voice].rephase();
}

GrainVoiceBank::Output GrainVoiceBank::process (float input, int sample) noexcept
{
    // Written even when no voice runs, so that a pair switched on later finds recent input.
    history.write (input);
    // Voices outside the plan stay at 0, so a gain raised from zero after plan() is heard only
    // from the next plan on.
    float out[numVoices] {};

    for (int i = 0; i < numRunning; ++i)
    {
        const auto voice = (size_t) running[(size_t) i];
        out[voice] = PitchShifterVoice::mix (history, plans[voice], sample);
    }

    const auto& h = gains.harmonics;
    return { gains.octaveUp * (out[octaveUp] + out[octaveUpDetuned])
                 + h[0] * out[harmonic3] + h[1] * out[harmonic5] + h[2] * out[harmonic7] + h[3] * out[harmonic9],
             gains.octaveDown * (out[octaveDown] + out[octaveDownDetuned]) };
}

GrainVoiceBank::Output GrainVoiceBank::process (float input) noexcept
{
    // This replaces the current plan with one of a single sample, so it does not belong between
    // the samples of a longer plan.
    constexpr bool noRestart = false;
    plan (&noRestart, 1);
    return process (input, 0);
}

} // namespace halcyne
