#include "dsp/shimmer/ShimmerStage.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "dsp/shimmer/ShimmerMath.h"
#include "dsp/shimmer/ShimmerSpace.h"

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

    for (auto* ramp : { &amount, &character, &space, &airLevel })
        ramp->prepare (sampleRate, settingsRampSeconds);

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
    silence.reset();
    snapRamps = true;
    outputNorm = NetworkGains::forSettings (settings.amount, settings.character).norm;
    applySettings (settings);
}

void ShimmerStage::applySettings (const Settings& newSettings) noexcept
{
    settings = newSettings;

    for (auto [ramp, value] : { std::pair { &amount, settings.amount }, std::pair { &character, settings.character },
                                std::pair { &space, settings.space }, std::pair { &airLevel, settings.air } })
    {
        if (snapRamps)
            ramp->snapTo (value);
        else
            ramp->setTarget (value);
    }

    stepSettings (0);
}

void ShimmerStage::stepSettings (int n) noexcept
{
    current = settings;
    current.amount = amount.skip (n);
    current.character = character.skip (n);
    current.space = space.skip (n);
    current.air = airLevel.skip (n);
}

bool ShimmerStage::settingsAreMoving() const noexcept
{
    return amount.isRamping() || character.isRamping() || space.isRamping() || airLevel.isRamping();
}

//==============================================================================
void ShimmerStage::updateNetwork (bool glide) noexcept
{
    gains = NetworkGains::forSettings (current.amount, current.character);
    const auto rooms = ShimmerSpace::forSpace (current.space);

    feedbackGain.setAmount (current.amount);

    for (int c = 0; c < numShimmerSides; ++c)
    {
        diffusers[(size_t) c].setGain (gains.diffuser);
        voiceBanks[(size_t) c].setGains (gains.voices);
    }

    spread.setShape (gains.spread);
    tone.setToneCutoff (rooms.toneCutoffHz);
    if (glide)
        room.glideTo (rooms.room);
    else
        room.setSettings (rooms.room);

    // The chimes follow the activity of the previous block (of the previous chunk while the
    // settings move).
    air.updateBlock (activity.get(), rooms.airRoom, glide);
}

void ShimmerStage::planChunk (const StereoSample* inputs, InputReading* readings, int n) noexcept
{
    // A sudden onset starts every grain afresh, so the attack is not smeared. The detector
    // hears only the input, so the whole chunk's onsets are known before it runs; so are the
    // input's level, the feedback gain it sets and the ducking.
    bool onsets[maxPlannedSamples];

    for (int i = 0; i < n; ++i)
    {
        const auto mono = monoLevel (inputs[i]);
        onsets[i] = transients.isOnset (mono);

        auto& reading = readings[i];
        const auto heard = inputLevel.process (mono);
        reading.level = heard.amplitude;
        reading.levelFactor = heard.factor;
        reading.feedbackGain = feedbackGain.process (mono, heard.factor);

        for (size_t c = 0; c < numShimmerSides; ++c)
            reading.duck[c] = duckers[c].process (inputs[i][c]);
    }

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
    return current.air > 0.0f;
}

float ShimmerStage::monoLevel (const StereoSample& input) noexcept
{
    return std::abs (halfGain * (input[leftSide] + input[rightSide]));
}

StereoSample ShimmerStage::processSample (const StereoSample& input, const InputReading& reading, int plannedSample,
                                          AirLayer::Input& toAir) noexcept
{
    // The two sides' networks are independent: each part runs both at once.
    StereoSample feedbackIn;

    for (size_t c = 0; c < numShimmerSides; ++c)
        feedbackIn[c] = feedback[c] * reading.feedbackGain;

    for (size_t c = 0; c < numShimmerSides; ++c)
        toAir.diffused[c] = diffusers[c].process (feedbackIn[c], plannedSample);

    std::array<GrainVoiceBank::Output, numShimmerSides> layers;
    std::array<OctaveCascade::Output, numShimmerSides> octaves;

    for (size_t c = 0; c < numShimmerSides; ++c)
    {
        layers[c] = voiceBanks[c].process (toAir.diffused[c], plannedSample);
        // The cascade runs whatever its gains are: the air layer listens to it too.
        octaves[c] = cascades[c].process (layers[c].up, plannedSample);
    }

    StereoSample toSpread;

    for (size_t c = 0; c < numShimmerSides; ++c)
    {
        toAir.octave2[c] = octaves[c].octave2;
        toAir.octave3[c] = octaves[c].octave3;
        toAir.octave4a[c] = octaves[c].octave4a;
        toAir.octave4b[c] = octaves[c].octave4b;

        // Everything that enters the spread: the pitch layers, the cascade and the ducked input.
        toSpread[c] = layers[c].down + layers[c].up + gains.cascade2 * octaves[c].octave2
                    + gains.cascade3 * octaves[c].octave3 + input[c] * reading.duck[c];
    }

    const auto coloured = tone.colour (spread.process (toSpread, reading.levelFactor, plannedSample));
    const auto wet = limiter.process (tone.limitWetBand (room.process (coloured)));

    for (size_t c = 0; c < numShimmerSides; ++c)
        feedback[c] = shimmer::saturateFeedback (wet[c]) * gains.norm;

    return wet;
}

void ShimmerStage::finishChunk (const StereoSample* wets, const AirLayer::Input* toAir, const InputReading* readings,
                                StereoSample* outputs, int n) noexcept
{
    float busy[maxPlannedSamples];

    // While the settings move, the output's level slides across the chunk from the last
    // chunk's norm to this one's instead of stepping at its start.
    const auto norm = gains.norm, fromNorm = outputNorm;
    outputNorm = norm;

    for (int i = 0; i < n; ++i)
    {
        busy[i] = activity.process (wets[i]);
        const auto level = exactlyEqual (fromNorm, norm) ? norm : fromNorm + (norm - fromNorm) * (float) (i + 1) / (float) n;

        for (size_t c = 0; c < numShimmerSides; ++c)
            outputs[i][c] = outputGain * level * wets[i][c];
    }

    if (! airRuns())
        return;

    float levels[maxPlannedSamples];

    for (int i = 0; i < n; ++i)
        levels[i] = readings[i].level;

    air.addTo (outputs, toAir, busy, levels, current.air, gains.norm, n);
}

void ShimmerStage::process (const AudioBlock& block, const BlockContext&) noexcept
{
    snapRamps = false;

    if (block.isEmpty())
        return;

    updateNetwork (false);
    silence.inputBlock (block);

    auto* L = block.left;
    auto* R = block.right;
    const bool stereo = block.isStereo();

    constexpr int chunkSamples = maxPlannedSamples;

    for (int start = 0; start < block.numSamples; start += chunkSamples)
    {
        const auto n = std::min (chunkSamples, block.numSamples - start);
        StereoSample inputs[chunkSamples];

        if (settingsAreMoving())
        {
            stepSettings (n);
            updateNetwork (true);
        }

        // A mono block feeds both networks the same sample and keeps the left one's output.
        for (int i = 0; i < n; ++i)
            inputs[i] = { L[start + i], stereo ? R[start + i] : L[start + i] };

        InputReading readings[chunkSamples];
        planChunk (inputs, readings, n);

        StereoSample wets[chunkSamples], outputs[chunkSamples];
        AirLayer::Input toAir[chunkSamples];

        for (int i = 0; i < n; ++i)
            wets[i] = processSample (inputs[i], readings[i], i, toAir[i]);

        finishChunk (wets, toAir, readings, outputs, n);

        for (int i = 0; i < n; ++i)
        {
            const auto& out = outputs[i];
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
