/*
 * Runs an audio block through input gain, the gate, delay and space stages in the chosen order,
 * then a wet/dry blend with output gain. prepare() must come first: it sizes the buffers and takes
 * the shimmer's latency, which both alignment lines share. The space stage delays its signal by
 * that latency and the dry copy is delayed equally, so the two meet in step at the master blend.
 * Settings arrive with each block and set targets for ramps that advance sample by sample.
 */
#include "HalcyneEngine.h"

namespace halcyne
{

namespace
{
    // 0 dB gives 1 and -6 dB about 0.5; JUCE's default floor turns -100 dB and below into exactly
    // 0.
    float decibelsToGain (float dB) noexcept { return juce::Decibels::decibelsToGain (dB); }
}

//==============================================================================
void HalcyneEngine::prepare (double sampleRate, int maxBlockSize, int numChannels, const EngineSettings& initial)
{
    const auto blockSize = juce::jmax (maxBlockSize, 0);

    gate.prepare (sampleRate, blockSize);
    delay.prepare (sampleRate, blockSize);
    reverb.prepare (sampleRate, blockSize);
    shimmer.prepare (sampleRate, blockSize);

    latencySamples = shimmer.getLatencySamples();

    inputGain.reset (sampleRate, gainRampSeconds);
    outputGain.reset (sampleRate, gainRampSeconds);
    masterMix.reset (sampleRate, gainRampSeconds);
    shimmerMix.reset (sampleRate, shimmerMixRampSeconds);

    for (auto* b : { &dryBuffer, &shimmerBuffer })
        if (b->getNumChannels() != numChannels || b->getNumSamples() != blockSize)
            b->setSize (numChannels, blockSize);

    for (auto* line : { &spaceAlignment, &dryAlignment })
    {
        // With a latency of 0 the line still gets room for one sample. The maximum is set before
        // setDelay(), which is bounded by it.
        line->setMaximumDelayInSamples (juce::jmax (latencySamples, 1));
        line->prepare ({ sampleRate, (juce::uint32) juce::jmax (blockSize, 1), (juce::uint32) juce::jmax (numChannels, 1) });
        line->setDelay ((float) latencySamples);
        line->reset();
    }
    alignmentChannels = juce::jmax (numChannels, 1);

    // applySettings() alone would leave the gains ramping towards their targets; the snap after it
    // makes current and target equal, so the first block starts at its settings.
    applySettings (initial);
    snapRampsTo (initial);
}

void HalcyneEngine::reset (const EngineSettings& settings) noexcept
{
    gate.reset();
    delay.reset();
    reverb.reset();
    shimmer.reset();
    spaceAlignment.reset();
    dryAlignment.reset();

    applySettings (settings);
    snapRampsTo (settings);
}

void HalcyneEngine::applySettings (const EngineSettings& settings) noexcept
{
    gate.applySettings (settings.gate);
    delay.applySettings (settings.delay);
    reverb.applySettings (settings.reverb);
    shimmer.applySettings (settings.shimmer);

    inputGain.setTargetValue (decibelsToGain (settings.inputGainDb));
    outputGain.setTargetValue (decibelsToGain (settings.outputGainDb));
    masterMix.setTargetValue (settings.masterMix);
    shimmerMix.setTargetValue (settings.shimmerMix);
}

void HalcyneEngine::snapRampsTo (const EngineSettings& settings) noexcept
{
    inputGain.setCurrentAndTargetValue (decibelsToGain (settings.inputGainDb));
    outputGain.setCurrentAndTargetValue (decibelsToGain (settings.outputGainDb));
    masterMix.setCurrentAndTargetValue (settings.masterMix);
    shimmerMix.setCurrentAndTargetValue (settings.shimmerMix);
}

//==============================================================================
AudioBlock HalcyneEngine::blockOf (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto channels = buffer.getNumChannels();
    return { channels >= 1 ? buffer.getWritePointer (0) : nullptr,
             channels >= 2 ? buffer.getWritePointer (1) : nullptr,
             buffer.getNumSamples() };
}

void HalcyneEngine::alignWithLatency (AlignmentLine& line, juce::AudioBuffer<float>& buffer) noexcept
{
    // The line was prepared for alignmentChannels channels, so a higher index must not reach it.
    const auto channels = juce::jmin (buffer.getNumChannels(), alignmentChannels);
    const auto numSamples = buffer.getNumSamples();

    for (int c = 0; c < channels; ++c)
    {
        auto* x = buffer.getWritePointer (c);

        for (int n = 0; n < numSamples; ++n)
        {
            // Push comes before pop so that a delay of 0 returns the sample just written; with a
            // delay of 64, x[n] receives the sample pushed 64 steps earlier on this channel. The
            // line carries this over from block to block, so it must serve one signal only.
            line.pushSample (c, x[n]);
            x[n] = line.popSample (c);
        }
    }
}

void HalcyneEngine::meterInput (const juce::AudioBuffer<float>& buffer, int numInputChannels) noexcept
{
    float peak = 0.0f;

    if (! buffer.hasBeenCleared())
        for (int c = 0; c < juce::jmin (buffer.getNumChannels(), numInputChannels); ++c)
            peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

    inputMeter.holdPeak (peak);
}

//==============================================================================
void HalcyneEngine::processSpaceStage (juce::AudioBuffer<float>& buffer, const EngineSettings& settings,
                                       const BlockContext& context) noexcept
{
    const auto C = buffer.getNumChannels();
    const auto N = buffer.getNumSamples();

    // The last argument lets a smaller block reuse the memory allocated in prepare() instead of
    // reallocating on the audio thread.
    if (shimmerBuffer.getNumChannels() != C || shimmerBuffer.getNumSamples() != N)
        shimmerBuffer.setSize (C, N, false, false, true);

    // 1. The shimmer, in parallel: it reads the stage signal and leaves its wet signal in
    //    shimmerBuffer. A mono block gives the left network's output.
    if (settings.shimmer.enabled && C > 0 && N > 0)
    {
        for (int c = 0; c < C; ++c)
        {
            // blockOf() passes on two channels at most, so further ones are silenced here;
            // otherwise the blend below would add old samples to them.
            if (c < 2)
                shimmerBuffer.copyFrom (c, 0, buffer, c, 0, N);
            else
                shimmerBuffer.clear (c, 0, N);
        }

        shimmer.process (blockOf (shimmerBuffer), context);
    }
    else
    {
        shimmerBuffer.clear();
    }

    // 2. The reverb, in place, with its own equal-power mix.
    if (settings.reverb.enabled && C > 0 && N > 0)
        reverb.process (blockOf (buffer), context);

    // 3. The stage signal waits for the shimmer's latency.
    if (C > 0 && N > 0)
        alignWithLatency (spaceAlignment, buffer);

    // 4. Equal-power blend of the shimmer; the gains change only while the mix ramps.
    if (settings.shimmer.enabled)
    {
        // -1 lies below any mix from 0 to 1, so the first sample computes the gains. At a mix of
        // 0.5 theta is π/4 and both gains are about 0.707, whose squares add up to 1.
        float lastMix = -1.0f, cosTheta = 1.0f, sinTheta = 0.0f;

        for (int n = 0; n < N; ++n)
        {
            const auto m = shimmerMix.getNextValue();
            if (m < lastMix || m > lastMix)
            {
                const auto theta = m * juce::MathConstants<float>::halfPi;
                cosTheta = std::cos (theta);
                sinTheta = std::sin (theta);
                lastMix = m;
            }

            for (int c = 0; c < C; ++c)
            {
                auto* y = buffer.getWritePointer (c);
                const auto* s = shimmerBuffer.getReadPointer (c);
                y[n] = y[n] * cosTheta + s[n] * sinTheta;
            }
        }
    }
}

void HalcyneEngine::process (juce::AudioBuffer<float>& buffer, int numInputChannels, const EngineSettings& settings,
                             std::optional<double> hostBpm) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto C = buffer.getNumChannels();
    const auto N = buffer.getNumSamples();
    const auto I = numInputChannels;

    // Channel fix-up: a mono input feeds every output; no input means silence.
    if (I > 0 && I < C && N > 0 && ! buffer.hasBeenCleared())
    {
        // The last input channel is the source: with one input and two outputs, channel 0 goes to
        // channel 1; with two inputs and four outputs, channel 1 goes to 2 and 3.
        for (int c = I; c < C; ++c)
            buffer.copyFrom (c, 0, buffer, I - 1, 0, N);
    }
    else if (I == 0)
    {
        buffer.clear();
    }

    meterInput (buffer, I);

    // The meter is fed before this return, so it follows the input during bypass as well.
    if (settings.bypass)
        return;

    applySettings (settings);

    // Without a usable tempo the last one stays in force. The test also turns away 0 and NaN,
    // which would spoil the division below; 120 bpm gives 0.5 seconds per beat.
    if (hostBpm.has_value() && *hostBpm > 1.0)
        lastBpm = *hostBpm;

    const BlockContext context { 60.0 / lastBpm };

    // Input gain.
    for (int n = 0; n < N; ++n)
    {
        // Taken once per sample and shared by the channels; a call inside the channel loop would
        // run the ramp C times too fast.
        const auto g = inputGain.getNextValue();
        for (int c = 0; c < C; ++c)
            buffer.getWritePointer (c)[n] *= g;
    }

    // The dry copy, aligned with the latency.
    if (dryBuffer.getNumChannels() != C || dryBuffer.getNumSamples() != N)
        dryBuffer.setSize (C, N, false, false, true);

    if (buffer.hasBeenCleared())
        dryBuffer.clear();
    else
        for (int c = 0; c < C; ++c)
            dryBuffer.copyFrom (c, 0, buffer, c, 0, N);

    alignWithLatency (dryAlignment, dryBuffer);

    // The three stages in the user's order.
    for (const auto stage : settings.order)
    {
        switch (stage)
        {
            case StageId::gate:
                if (settings.gate.enabled)
                    gate.process (blockOf (buffer), context);
                break;

            case StageId::delay:
                if (settings.delay.enabled && C > 0 && N > 0)
                    delay.process (blockOf (buffer), context);
                break;

            case StageId::space:
                // Called without an enabled test because its alignment delay has to run even with
                // reverb and shimmer off; skipped, the wet signal would lead dryBuffer by
                // latencySamples.
                processSpaceStage (buffer, settings, context);
                break;

            default:
                break;
        }
    }

    // Master section: linear wet/dry crossfade, then the output gain on both.
    for (int n = 0; n < N; ++n)
    {
        const auto g = outputGain.getNextValue();
        const auto m = masterMix.getNextValue();

        for (int c = 0; c < C; ++c)
        {
            auto* y = buffer.getWritePointer (c);
            const auto d = dryBuffer.getReadPointer (c)[n];
            // With y 0.8, d 0.4, a mix of 0.25 and a gain of 0.5 this gives (0.2 + 0.3) · 0.5 =
            // 0.25. A mix of 0 leaves the dry copy, which already holds the input gain.
            y[n] = (y[n] * m + d * (1.0f - m)) * g;
        }
    }
}

} // namespace halcyne
