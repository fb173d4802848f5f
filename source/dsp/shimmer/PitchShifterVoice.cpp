#include "PitchShifterVoice.h"

namespace halcyne
{

void PitchShifterVoice::planTogether (const Job* jobs, int numVoices, const bool* restarts, int n, int firstWrites) noexcept
{
    using sineBatch::headLaneMultiple;
    constexpr int maxLanes = sineBatch::maxHeadLanes;
    constexpr int voiceStride = (int) Plan::maxLanes;   // a voice's positions: lane t · numHeads + k

    jassert (numVoices > 0 && numVoices <= maxVoicesTogether);
    jassert (n > 0 && n <= maxPlannedSamples);

    const auto lanes = (numVoices * numHeads + headLaneMultiple - 1) / headLaneMultiple * headLaneMultiple;
    const auto& kernels = sineKernels();

    // The wobbles do not hear the signal: every voice's sines for the chunk are one batch.
    double wobblePhases[maxVoicesTogether * maxPlannedSamples];
    float wobbleSines[maxVoicesTogether * maxPlannedSamples];

    // Sample by sample across the voices, so that their phase steps overlap.
    for (int t = 0; t < n; ++t)
    {
        for (int v = 0; v < numVoices; ++v)
        {
            auto& voice = *jobs[v].voice;
            wobblePhases[v * n + t] = voice.wobblePhase;
            shimmer::advancePhase (voice.wobblePhase, voice.wobbleInc);
        }
    }

    sinesToFloat (wobblePhases, wobbleSines, numVoices * n);

    // How far each head moves towards the newest sample at each sample (1 reads twice as fast),
    // lane by lane. The spare lanes stand still in the middle of a grain of 1.
    const auto spareLanes = lanes - numVoices * numHeads;
    double steps[maxPlannedSamples * maxLanes];
    double heads[maxLanes], sizes[maxLanes], lasts[maxLanes];
    std::fill (heads, heads + lanes, 0.5);
    std::fill (sizes, sizes + lanes, 1.0);
    std::fill (lasts, lasts + lanes, 1.0);

    for (int t = 0; t < n; ++t)
        std::fill_n (steps + (t + 1) * lanes - spareLanes, spareLanes, 0.0);

    for (int v = 0; v < numVoices; ++v)
    {
        const auto& voice = *jobs[v].voice;
        const auto ratio = jobs[v].ratio;

        for (int t = 0; t < n; ++t)
        {
            const auto s = wobbleSines[v * n + t];
            const auto step = ((double) s * (double) voice.depth + 1.0) * ratio - 1.0;
            std::fill_n (steps + t * lanes + v * numHeads, numHeads, step);
        }

        std::fill_n (sizes + v * numHeads, numHeads, (double) voice.grainSize);
        std::fill_n (lasts + v * numHeads, numHeads, (double) voice.grainSize - headEndMarginSamples);
    }

    // The spare lanes make up a last voice that is never read.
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
    for (int t = 0; t < n;)
    {
        if (restarts[t])
            for (int v = 0; v < numVoices; ++v)
                jobs[v].voice->rephase();

        auto end = t + 1;
        while (end < n && ! restarts[end])
            ++end;

        headsFromVoices();
        t += kernels.advanceHeads (heads, steps + t * lanes, sizes, lasts, lanes, end - t, positions + t * numHeads,
                                   voiceStride);
        headsToVoices();

        if (t < end)
        {
            for (int v = 0; v < numVoices; ++v)
                jobs[v].voice->moveHeads (steps[t * lanes + v * numHeads], positions + v * voiceStride + t * numHeads);

            ++t;
        }
    }

    // Each voice's windows and its reads of its history.
    const auto headLanes = n * numHeads;
    int writeIndices[voiceStride];

    for (int v = 0; v < numVoices; ++v)
    {
        const auto& voice = *jobs[v].voice;
        const auto& history = *jobs[v].history;
        auto& plan = *jobs[v].plan;
        const auto* voicePositions = positions + v * voiceStride;

        windowsToFloat (voicePositions, (double) voice.grainSize, voice.inverseGrainSize, plan.window.data(), headLanes);

        for (int t = 0; t < n; ++t)
            std::fill_n (writeIndices + t * numHeads, numHeads, history.writeIndexAfter (t + firstWrites));

        plan.reads.place (0, voicePositions, (double) history.maxReadDistance(), writeIndices, history.getLengthSamples(),
                          headLanes);
    }
}

} // namespace halcyne
