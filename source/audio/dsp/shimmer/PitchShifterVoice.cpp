#include "dsp/shimmer/PitchShifterVoice.h"

namespace halcyne
{

namespace
{
    /** A voice's positions in planTogether()'s scratch: lane t · numHeads + k. */
    constexpr int voiceStride = (int) PitchShifterVoice::Plan::maxLanes;

    /** steps[t · voices + v] = (wobbleSines[t · voices + v] · depths[v] + 1) · ratios[v] − 1, for
        a number of voices known when compiled, so that a sample's voices go side by side. */
    template <int voices>
    void wobbleSteps (const float* wobbleSines, const double* depths, const double* ratios, int n, double* steps) noexcept
    {
        for (int t = 0; t < n; ++t)
            for (int v = 0; v < voices; ++v)
                steps[t * voices + v] = ((double) wobbleSines[t * voices + v] * depths[v] + 1.0) * ratios[v] - 1.0;
    }
}

void PitchShifterVoice::stepsAhead (const Job* jobs, int numVoices, int n, int voicesInLanes, double* steps) noexcept
{
    // The wobbles do not hear the signal: every voice's sines for the chunk are one batch. The
    // spare voices' wobbles stand still at 0 with no depth, so that they step by 0.
    float wobbleSines[maxVoicesTogether * maxPlannedSamples];   // sample by sample
    double phases[maxVoicesTogether], increments[maxVoicesTogether], depths[maxVoicesTogether], ratios[maxVoicesTogether];

    for (int v = 0; v < voicesInLanes; ++v)
    {
        const auto spare = v >= numVoices;
        phases[v] = spare ? 0.0 : jobs[v].voice->wobblePhase;
        increments[v] = spare ? 0.0 : jobs[v].voice->wobbleInc;
        depths[v] = spare ? 0.0 : (double) jobs[v].voice->depth;
        ratios[v] = spare ? 1.0 : jobs[v].ratio;
    }

    lfoSines (phases, increments, voicesInLanes, n, wobbleSines);

    for (int v = 0; v < numVoices; ++v)
        jobs[v].voice->wobblePhase = phases[v];

    // How far each voice's heads move towards the newest sample at each sample: 1 reads twice
    // as fast. The voices come in pairs, as the head lanes come in eights.
    static_assert (kernelLanes::headLaneMultiple == 2 * numHeads && maxVoicesTogether == 8);
    jassert (voicesInLanes % 2 == 0 && voicesInLanes <= maxVoicesTogether);

    switch (voicesInLanes)
    {
        case 2:  wobbleSteps<2> (wobbleSines, depths, ratios, n, steps); break;
        case 4:  wobbleSteps<4> (wobbleSines, depths, ratios, n, steps); break;
        case 6:  wobbleSteps<6> (wobbleSines, depths, ratios, n, steps); break;
        default: wobbleSteps<8> (wobbleSines, depths, ratios, n, steps); break;
    }
}

void PitchShifterVoice::planTogether (const Job* jobs, int numVoices, const bool* restarts, int n, int firstWrites) noexcept
{
    using kernelLanes::headLaneMultiple;
    constexpr int maxLanes = kernelLanes::maxHeadLanes;

    jassert (numVoices > 0 && numVoices <= maxVoicesTogether);
    jassert (n > 0 && n <= maxPlannedSamples);

    const auto lanes = (numVoices * numHeads + headLaneMultiple - 1) / headLaneMultiple * headLaneMultiple;
    const auto voicesInLanes = lanes / numHeads;
    double steps[maxPlannedSamples * maxLanes / numHeads];
    stepsAhead (jobs, numVoices, n, voicesInLanes, steps);

    // The heads side by side. The spare lanes sit in the middle of a grain of 1 and make up a
    // last voice whose positions are never read.
    double heads[maxLanes], sizes[maxLanes], lasts[maxLanes];
    std::fill (heads, heads + lanes, 0.5);
    std::fill (sizes, sizes + lanes, 1.0);
    std::fill (lasts, lasts + lanes, 1.0);

    for (int v = 0; v < numVoices; ++v)
    {
        const auto size = (double) jobs[v].voice->grainSize;
        std::fill_n (sizes + v * numHeads, numHeads, size);
        std::fill_n (lasts + v * numHeads, numHeads, size - headEndMarginSamples);
    }

    alignas (64) double positions[(maxVoicesTogether + 1) * voiceStride];

    auto headsFromVoices = [&]
    {
        for (int v = 0; v < numVoices; ++v)
            std::copy_n (jobs[v].voice->grainPos, numHeads, heads + v * numHeads);
    };

    auto headsToVoices = [&]
    {
        for (int v = 0; v < numVoices; ++v)
            std::copy_n (heads + v * numHeads, numHeads, jobs[v].voice->grainPos);
    };

    // The heads move side by side until one reaches the end of its grain; that sample goes
    // voice by voice, and the run goes on.
    const auto& kernels = chosenKernels();

    for (int t = 0; t < n;)
    {
        if (restarts[t])
            for (int v = 0; v < numVoices; ++v)
                jobs[v].voice->rephase();

        auto end = t + 1;
        while (end < n && ! restarts[end])
            ++end;

        headsFromVoices();
        t += kernels.advanceHeads (heads, steps + t * voicesInLanes, sizes, lasts, lanes, end - t,
                                   positions + t * numHeads, voiceStride);
        headsToVoices();

        if (t < end)
        {
            for (int v = 0; v < numVoices; ++v)
                jobs[v].voice->moveHeads (steps[t * voicesInLanes + v], positions + v * voiceStride + t * numHeads);

            ++t;
        }
    }

    for (int v = 0; v < numVoices; ++v)
        placeWindowsAndReads (jobs[v], positions + v * voiceStride, n, firstWrites);
}

void PitchShifterVoice::placeWindowsAndReads (const Job& job, const double* positions, int n, int firstWrites) noexcept
{
    const auto& voice = *job.voice;
    const auto& history = *job.history;
    auto& plan = *job.plan;
    const auto lanes = n * numHeads;

    windowsToFloat (positions, voice.inverseGrainSize, plan.window.data(), lanes);

    headReadPoints (positions, (double) history.maxReadDistance(), history.writeIndexAfter (firstWrites),
                    history.getLengthSamples(), n, plan.reads.first.data(), plan.reads.second.data(),
                    plan.reads.fraction.data());

    // Before the chunk's first write, what the history holds now is what each sample that
    // reads only older samples will read.
    if (firstWrites == 1)
        plan.waiting = grainMixes (history.samples(), history.getLengthSamples(), history.writeIndexAfter (0),
                                   plan.reads.first.data(), plan.reads.fraction.data(), plan.window.data(), headSumGain,
                                   n, plan.mixes.data());
    else
        plan.waiting = ~0u;
}

} // namespace halcyne
