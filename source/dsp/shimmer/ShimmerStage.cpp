#include "ShimmerStage.h"
#include "ShimmerMath.h"
#include "ShimmerSpace.h"

#include <algorithm>
#include <cmath>

namespace halcyne
{

namespace
{
    /** The main network's level at full norm. */
    constexpr float outputGain = 7.0f;

    /** The stereo output keeps 90 % of the difference between the two networks. */
    constexpr float sideWidthGain = 0.9f;

    /** Mid and side are each half the sum or difference of the two sides. */
    constexpr float halfGain = 0.5f;
} // namespace

//==============================================================================
void ShimmerStage::prepare (double sampleRate, int)
{
    latencySamples = GrainVoiceBank::latencySamples (sampleRate);

    transients.prepare (sampleRate);
    inputLevel.prepare (sampleRate);
    feedbackGain.prepare (sampleRate);

    for (int c = 0; c < numShimmerSides; ++c)
    {
        const auto side = (ShimmerSide) c;
        duckers[(size_t) c].prepare (sampleRate);
        diffusers[(size_t) c].prepare (sampleRate, side);
        voiceBanks[(size_t) c].prepare (sampleRate, side);
        cascades[(size_t) c].prepare (sampleRate, side);
    }

    spread.prepare (sampleRate);
    tone.prepare (sampleRate);
    room.prepare (sampleRate);
    limiter.prepare (sampleRate);
    activity.prepare (sampleRate);
    air.prepare (sampleRate);

    // The longest way back through the network: grain history, spread, room, diffusers and
    // the air layer's reverb.
    silence.prepare (voiceBanks[0].getHistoryLengthSamples() + spread.getLineLengthSamples()
                     + room.longestMemorySamples() + diffusers[0].longestMemorySamples()
                     + air.longestMemorySamples());

    reset();
}

void ShimmerStage::reset() noexcept
{
    transients.reset();
    inputLevel.reset();
    feedbackGain.reset();

    for (int c = 0; c < numShimmerSides; ++c)
    {
        duckers[(size_t) c].reset();
        diffusers[(size_t) c].clear();
        voiceBanks[(size_t) c].reset();
        cascades[(size_t) c].reset();
    }

    spread.reset();
    tone.reset();
    room.reset();
    limiter.reset();
    activity.reset();
    air.reset();
    feedback = { 0.0f, 0.0f };
    level = 0.0f;
    silence.reset();
}

//==============================================================================
void ShimmerStage::updateBlock() noexcept
{
    gains = NetworkGains::forSettings (settings.amount, settings.character);
    const auto space = ShimmerSpace::forSpace (settings.space);

    feedbackGain.setAmount (settings.amount);

    for (int c = 0; c < numShimmerSides; ++c)
    {
        diffusers[(size_t) c].setGain (gains.diffuser);
        voiceBanks[(size_t) c].setGains (gains.voices);
    }

    spread.setShape (gains.spread);
    tone.setToneCutoff (space.toneCutoffHz);
    room.setSettings (space.room);

    // The chimes follow the activity of the previous block.
    air.updateBlock (activity.get(), space.airRoom);
}

void ShimmerStage::planChunk (const StereoSample* inputs, int n) noexcept
{
    // A sudden onset starts every grain afresh, so the attack is not smeared. The detector
    // hears only the input, so the whole chunk's onsets are known before it runs.
    bool onsets[maxPlannedSamples];

    for (int i = 0; i < n; ++i)
        onsets[i] = transients.isOnset (monoLevel (inputs[i]));

    for (size_t c = 0; c < numShimmerSides; ++c)
    {
        diffusers[c].plan (n);
        voiceBanks[c].plan (onsets, n);
        cascades[c].plan (onsets, n);
    }

    spread.plan (n);
    room.plan (n);

    if (airRuns())
        air.plan (n);
}

bool ShimmerStage::airRuns() const noexcept
{
    return settings.air > 0.0f;
}

float ShimmerStage::monoLevel (const StereoSample& input) noexcept
{
    return std::abs (halfGain * (input[leftSide] + input[rightSide]));
}

StereoSample ShimmerStage::processSample (const StereoSample& input, int plannedSample) noexcept
{
    const auto mono = monoLevel (input);
    const auto reading = inputLevel.process (mono);
    level = reading.amplitude;
    const auto fb = feedbackGain.process (mono, reading.factor);

    // The two sides' networks are independent: each part runs both at once.
    StereoSample duck, feedbackIn;

    for (size_t c = 0; c < numShimmerSides; ++c)
    {
        duck[c] = duckers[c].process (input[c]);
        feedbackIn[c] = feedback[c] * fb;
    }

    AirLayer::Input airIn;

    for (size_t c = 0; c < numShimmerSides; ++c)
        airIn.diffused[c] = diffusers[c].process (feedbackIn[c], plannedSample);

    std::array<GrainVoiceBank::Output, numShimmerSides> layers;
    std::array<OctaveCascade::Output, numShimmerSides> octaves;

    for (size_t c = 0; c < numShimmerSides; ++c)
    {
        layers[c] = voiceBanks[c].process (airIn.diffused[c], plannedSample);
        // The cascade runs whatever its gains are: the air layer listens to it too.
        octaves[c] = cascades[c].process (layers[c].up, plannedSample);
    }

    StereoSample toSpread;

    for (size_t c = 0; c < numShimmerSides; ++c)
    {
        airIn.octave2[c] = octaves[c].octave2;
        airIn.octave3[c] = octaves[c].octave3;
        airIn.octave4a[c] = octaves[c].octave4a;
        airIn.octave4b[c] = octaves[c].octave4b;

        // Everything that enters the spread: the pitch layers, the cascade and the ducked input.
        toSpread[c] = layers[c].down + layers[c].up + gains.cascade2 * octaves[c].octave2
                    + gains.cascade3 * octaves[c].octave3 + input[c] * duck[c];
    }

    const auto coloured = tone.colour (spread.process (toSpread, reading.factor, plannedSample));
    const auto wet = limiter.process (tone.limitWetBand (room.process (coloured)));
    const auto busy = activity.process (wet);

    StereoSample out;

    for (size_t c = 0; c < numShimmerSides; ++c)
    {
        feedback[c] = shimmer::saturateFeedback (wet[c]) * gains.norm;
        out[c] = outputGain * gains.norm * wet[c];
    }

    if (airRuns())
    {
        const auto a = air.process (airIn, busy, level, settings.air, gains.norm, plannedSample);

        for (size_t c = 0; c < numShimmerSides; ++c)
            out[c] += a[c];
    }

    return out;
}

void ShimmerStage::process (const AudioBlock& block, const BlockContext&) noexcept
{
    if (block.isEmpty())
        return;

    updateBlock();
    silence.inputBlock (block);

    auto* L = block.left;
    auto* R = block.right;
    const bool stereo = block.isStereo();

    constexpr int chunkSamples = maxPlannedSamples;

    for (int start = 0; start < block.numSamples; start += chunkSamples)
    {
        const auto n = std::min (chunkSamples, block.numSamples - start);
        StereoSample inputs[chunkSamples];

        // A mono block feeds both networks the same sample and keeps the left one's output.
        for (int i = 0; i < n; ++i)
            inputs[i] = { L[start + i], stereo ? R[start + i] : L[start + i] };

        planChunk (inputs, n);

        for (int i = 0; i < n; ++i)
        {
            const auto out = processSample (inputs[i], i);
            float w0 = out[leftSide], w1 = 0.0f;

            if (stereo)
            {
                const auto mid = halfGain * (out[leftSide] + out[rightSide]);
                const auto side = halfGain * (out[leftSide] - out[rightSide]) * sideWidthGain;
                w0 = mid + side;
                w1 = mid - side;
                R[start + i] = w1;
            }

            L[start + i] = w0;
            silence.noteOutput (w0);
            silence.noteOutput (w1);
        }
    }

    silence.endBlock (block.numSamples);
}

} // namespace halcyne
