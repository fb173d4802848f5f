#include "engine/HalcyneEngine.h"

#include "dsp/primitives/ExpAndLog.h"

#include <cmath>
#include <limits>

namespace halcyne
{

namespace
{
    constexpr float largestFinite = std::numeric_limits<float>::max();

    /** The gains' decibels (±24 dB) as factors, through our own power of ten rather than the C
        library's powf, whose last bit differs between platforms. */
    constexpr float powersOfTenPerDecibel = 0.05f;   // a gain of g dB is 10^(g / 20)

    float decibelsToGain (float dB) noexcept { return powerOfTenToFloat (dB * powersOfTenPerDecibel); }

    bool isFiniteSample (float x) noexcept { return std::abs (x) <= largestFinite; }   // false for NaN and ±inf

    /** Replaces every NaN and infinity by 0. */
    void zeroNonFinite (float* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            x[i] = isFiniteSample (x[i]) ? x[i] : 0.0f;
    }

    bool gateGridChanged (const GateSettings& before, const GateSettings& now) noexcept
    {
        return now.enabled != before.enabled || now.sync != before.sync
            || now.noteValueIndex != before.noteValueIndex || now.noteModifier != before.noteModifier;
    }
}

//==============================================================================
void HalcyneEngine::prepare (double newSampleRate, int maxBlockSize, int numChannels, const EngineSettings& initial)
{
    sampleRate = newSampleRate;
    const auto blockSize = juce::jmax (maxBlockSize, 0);

    preparedBlockSize = blockSize;
    gate.prepare (sampleRate, blockSize);
    delay.prepare (sampleRate, blockSize);
    space.prepare (sampleRate, blockSize);
    gateRunner.prepare (sampleRate, blockSize, initial.gate.enabled);
    delayRunner.prepare (sampleRate, blockSize, initial.delay.enabled);

    latencySamples = space.getLatencySamples();
    orderChange.prepare (sampleRate, latencySamples);

    inputGain.reset (sampleRate, gainRampSeconds);
    outputGain.reset (sampleRate, gainRampSeconds);
    masterMix.reset (sampleRate, gainRampSeconds);
    bypassFade.reset (sampleRate, bypassFadeSeconds);

    for (auto* b : { &dryBuffer, &bypassBuffer })
        if (b->getNumChannels() != numChannels || b->getNumSamples() != blockSize)
            b->setSize (numChannels, blockSize);

    for (auto* line : { &dryAlignment, &bypassAlignment })
        line->prepare (numChannels, latencySamples);

    startFrom (initial);
}

void HalcyneEngine::reset (const EngineSettings& settings) noexcept
{
    gate.reset();
    delay.reset();
    space.reset();
    gateRunner.reset (settings.gate.enabled);
    delayRunner.reset (settings.delay.enabled);

    for (auto* line : { &dryAlignment, &bypassAlignment })
        line->reset();

    startFrom (settings);
}

void HalcyneEngine::startFrom (const EngineSettings& settings) noexcept
{
    beatGrid.reset();
    lastGateSettings = settings.gate;
    lastOrder = settings.order;
    orderChange.snap (settings.order);
    startsFresh = true;
    applySettings (settings);
    snapRampsTo (settings);
}

void HalcyneEngine::applySettings (const EngineSettings& settings) noexcept
{
    gate.applySettings (settings.gate);
    delay.applySettings (settings.delay);
    space.applySettings (settings.space);
    gateRunner.setEnabled (settings.gate.enabled);
    delayRunner.setEnabled (settings.delay.enabled);

    inputGain.setTargetValue (decibelsToGain (settings.inputGainDb));
    outputGain.setTargetValue (decibelsToGain (settings.outputGainDb));
    masterMix.setTargetValue (settings.masterMix);
}

void HalcyneEngine::snapRampsTo (const EngineSettings& settings) noexcept
{
    inputGain.setCurrentAndTargetValue (decibelsToGain (settings.inputGainDb));
    outputGain.setCurrentAndTargetValue (decibelsToGain (settings.outputGainDb));
    masterMix.setCurrentAndTargetValue (settings.masterMix);
    bypassFade.setCurrentAndTargetValue (settings.bypass ? 1.0f : 0.0f);
}

//==============================================================================
AudioBlock HalcyneEngine::blockOf (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto channels = buffer.getNumChannels();
    return { channels >= 1 ? buffer.getWritePointer (0) : nullptr,
             channels >= 2 ? buffer.getWritePointer (1) : nullptr,
             buffer.getNumSamples() };
}

void HalcyneEngine::alignWithLatency (LatencyLine& line, juce::AudioBuffer<float>& buffer) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        line.process (c, buffer.getWritePointer (c), buffer.getNumSamples());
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
void HalcyneEngine::followTransport (const EngineSettings& settings, const HostTransport& transport,
                                     int numSamples) noexcept
{
    if (transport.bpm.has_value() && *transport.bpm > 1.0)
        lastBpm = *transport.bpm;

    const auto beatsPerSample = lastBpm / (60.0 * sampleRate);
    const bool gridChanged = settings.order != lastOrder || gateGridChanged (lastGateSettings, settings.gate);

    // A synced gate follows the host's beat grid: at the first position, at transport start,
    // after a jump (loop, relocation, pre-roll) and when its grid or its place in the chain
    // changes. In between it advances on its own.
    gateLoopWrapSample = -1;

    if (const auto reading = beatGrid.follow (transport, beatsPerSample, numSamples, latencySamples))
    {
        auto gateBeats = reading->heardBeats + gateLeadSamples (settings.order) * beatsPerSample;

        // In a loop, input from past the loop's end is input from its start: the gate goes on
        // from there, before the position jumps back.
        const auto loop = transport.isPlaying ? transport.loop : std::nullopt;
        const bool beforeLoopEnd = loop.has_value() && reading->heardBeats < loop->endBeats;

        if (beforeLoopEnd && gateBeats >= loop->endBeats)
            gateBeats = loop->startBeats + std::fmod (gateBeats - loop->endBeats, loop->endBeats - loop->startBeats);

        if (reading->realign || gridChanged)
            gate.alignToBeat (gateBeats, 60.0 / lastBpm);
        else if (reading->exact)
            gate.settleOnBeat (gateBeats, 60.0 / lastBpm);

        if (beforeLoopEnd)
        {
            // Within a fraction of a sample of a whole one, the loop's end lies on that sample.
            constexpr double samePlaceSamples = 1.0e-3;
            const auto samplesToEnd = (loop->endBeats - gateBeats) / beatsPerSample;

            if (samplesToEnd < numSamples)
            {
                gateLoopWrapSample = std::max (0, (int) std::ceil (samplesToEnd - samePlaceSamples));
                gateLoopRestartBeats = loop->startBeats;
            }
        }
    }

    lastGateSettings = settings.gate;
    lastOrder = settings.order;
}

int HalcyneEngine::gateLeadSamples (const StageOrder& order) const noexcept
{
    // The host's position is where the output is heard. Ahead of the space stage, which holds
    // the whole latency, the gate works on input that is heard one latency later.
    for (const auto stage : order)
    {
        if (stage == StageId::gate)
            return latencySamples;

        if (stage == StageId::space)
            return 0;
    }

    return latencySamples;
}

void HalcyneEngine::processGate (const AudioBlock& block, const BlockContext& context) noexcept
{
    if (gateLoopWrapSample < 0 || gateLoopWrapSample >= block.numSamples)
    {
        gate.process (block, context);
        return;
    }

    // The block holds the loop's end: the gate goes on from the loop's start there.
    const auto k = gateLoopWrapSample;
    gate.process ({ block.left, block.right, k }, context);
    gate.alignToBeat (gateLoopRestartBeats, context.beatSeconds);
    gate.process ({ block.left + k, block.right != nullptr ? block.right + k : nullptr, block.numSamples - k }, context);
}

void HalcyneEngine::holdAlignmentWhileBypassed (juce::AudioBuffer<float>& buffer) noexcept
{
    // Both aligned paths keep up with the input, as if the stages let it through, so that
    // releasing bypass plays the present instead of audio from before bypass or a gap.
    const auto N = buffer.getNumSamples();
    const auto g = inputGain.getCurrentValue();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (dryBuffer.getWritePointer (c), buffer.getReadPointer (c), g, N);

    space.followWhileBypassed (blockOf (dryBuffer));
    alignWithLatency (dryAlignment, dryBuffer);
}

void HalcyneEngine::processChain (juce::AudioBuffer<float>& buffer, const EngineSettings& settings,
                                  const BlockContext& context) noexcept
{
    const auto C = buffer.getNumChannels();
    const auto N = buffer.getNumSamples();

    // Input gain. The channels are looked up once: the samples cannot alias them then.
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int n = 0; n < N; ++n)
    {
        const auto g = inputGain.getNextValue();
        for (int c = 0; c < C; ++c)
            channels[c][n] *= g;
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

    // While the order changes, what the stages hear fades too, so that no memory (the delay's
    // line, the space stage's latency) holds a jump from one order to the other.
    if (orderChange.fadesInput())
        orderChange.fadeInput (buffer.getArrayOfWritePointers(), C, N);

    // The three stages in the user's order.
    for (const auto stage : settings.order)
    {
        switch (stage)
        {
            case StageId::gate:
                gateRunner.process (gate, blockOf (buffer),
                                    [this, &context] (const AudioBlock& b) noexcept { processGate (b, context); });
                break;

            case StageId::delay:
                delayRunner.process (delay, blockOf (buffer), context);
                break;

            case StageId::space:
                space.process (blockOf (buffer), context);
                break;

            default:
                break;
        }
    }

    if (orderChange.fadesOutput())
        orderChange.blendOutput (buffer.getArrayOfWritePointers(), dryBuffer.getArrayOfReadPointers(), C, N);

    // Master section: linear wet/dry crossfade, then the output gain on both.
    const auto* const* dry = dryBuffer.getArrayOfReadPointers();

    for (int n = 0; n < N; ++n)
    {
        const auto g = outputGain.getNextValue();
        const auto m = masterMix.getNextValue();

        for (int c = 0; c < C; ++c)
            channels[c][n] = (channels[c][n] * m + dry[c][n] * (1.0f - m)) * g;
    }
}

void HalcyneEngine::process (juce::AudioBuffer<float>& buffer, int numInputChannels, const EngineSettings& settings,
                             const HostTransport& transport) noexcept
{
    const auto N = buffer.getNumSamples();

    if (N <= preparedBlockSize || preparedBlockSize < 1)
    {
        processPiece (buffer, numInputChannels, settings, transport);
        return;
    }

    // A host that sends more than it announced gets its block in announced-size pieces, each
    // with the transport where that piece starts, as if it had kept its word.
    const auto bpm = transport.bpm.has_value() && *transport.bpm > 1.0 ? *transport.bpm : lastBpm;

    for (int start = 0; start < N; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (preparedBlockSize, N - start));
        auto pieceTransport = transport;

        if (transport.isPlaying && start > 0)
        {
            if (pieceTransport.samplePosition.has_value())
                *pieceTransport.samplePosition += start;
            if (pieceTransport.beatPosition.has_value())
                *pieceTransport.beatPosition += start * bpm / (60.0 * sampleRate);
        }

        processPiece (piece, numInputChannels, settings, pieceTransport);
    }
}

void HalcyneEngine::processPiece (juce::AudioBuffer<float>& buffer, int numInputChannels,
                                  const EngineSettings& settings, const HostTransport& transport) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto C = buffer.getNumChannels();
    const auto N = buffer.getNumSamples();
    const auto I = numInputChannels;

    // Channel fix-up: a mono input feeds every output; no input means silence.
    if (I > 0 && I < C && N > 0 && ! buffer.hasBeenCleared())
    {
        for (int c = I; c < C; ++c)
            buffer.copyFrom (c, 0, buffer, I - 1, 0, N);
    }
    else if (I == 0)
    {
        buffer.clear();
    }

    // A NaN or an infinity from the host never reaches anything that remembers it.
    if (! buffer.hasBeenCleared())
        for (int c = 0; c < C; ++c)
            zeroNonFinite (buffer.getWritePointer (c), N);

    meterInput (buffer, I);

    // The bypass path: the input, delayed by the latency. It always runs, so that bypass can
    // fade in and out without a jump in time.
    if (bypassBuffer.getNumChannels() != C || bypassBuffer.getNumSamples() != N)
        bypassBuffer.setSize (C, N, false, false, true);

    for (int c = 0; c < C; ++c)
        bypassBuffer.copyFrom (c, 0, buffer, c, 0, N);

    alignWithLatency (bypassAlignment, bypassBuffer);
    bypassFade.setTargetValue (settings.bypass ? 1.0f : 0.0f);

    if (settings.bypass && ! bypassFade.isSmoothing())
    {
        if (dryBuffer.getNumChannels() != C || dryBuffer.getNumSamples() != N)
            dryBuffer.setSize (C, N, false, false, true);

        holdAlignmentWhileBypassed (buffer);

        for (int c = 0; c < C; ++c)
            buffer.copyFrom (c, 0, bypassBuffer, c, 0, N);

        beatGrid.reset();   // the gate re-aligns when processing resumes
        orderChange.snap (settings.order);   // nothing to fade while nothing is heard
        return;
    }

    // Settings that arrive before the first block (a host that sends its values with it) apply
    // at once, as each stage's own do.
    if (startsFresh)
    {
        gateRunner.reset (settings.gate.enabled);
        delayRunner.reset (settings.delay.enabled);
        orderChange.snap (settings.order);
        startsFresh = false;
    }

    // A new order is heard once the stages have faded to the dry signal.
    if (orderChange.beginBlock (settings.order))
    {
        delay.reset();
        delayRunner.reset (settings.delay.enabled);
        space.reset();
    }

    const auto* heard = &settings;

    if (settings.order != orderChange.heardOrder())
    {
        withHeardOrder = settings;
        withHeardOrder.order = orderChange.heardOrder();
        heard = &withHeardOrder;
    }

    applySettings (*heard);
    followTransport (*heard, transport, N);
    processChain (buffer, *heard, { 60.0 / lastBpm });

    // Engaging or releasing bypass: a linear crossfade between two signals in time with each other.
    if (bypassFade.isSmoothing())
    {
        for (int n = 0; n < N; ++n)
        {
            const auto b = bypassFade.getNextValue();

            for (int c = 0; c < C; ++c)
            {
                auto* y = buffer.getWritePointer (c);
                y[n] = y[n] * (1.0f - b) + bypassBuffer.getReadPointer (c)[n] * b;
            }
        }
    }
}

} // namespace halcyne
