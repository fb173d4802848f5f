/*
 * Runs the audio path and keeps parameters, saved state and stage order in step with it. For a
 * block that is not bypassed, processBlock copies the parameter values into the stages, applies
 * the input gain, sets aside a dry copy, runs the three stages in the published order, then blends
 * in the dry copy and applies the output gain. The space stage and the dry copy are both delayed
 * by the shimmer's latency, which is also what the host is told. prepareToPlay must come first, as
 * it sizes the delay lines. parameterChanged keeps reverb and shimmer from staying on together.
 */
#include "PluginProcessor.h"
#include "StateXml.h"
#include "dsp/NoteDivision.h"
#include "ui/PluginEditor.h"

namespace halcyne
{

namespace
{
    // The order is a property of the state tree itself, not a parameter, so it is saved with the
    // state but hosts cannot automate it.
    const juce::Identifier stageOrderProperty ("stageOrder");

    // 0 dB gives 1.0 and -6 dB about 0.501; JUCE treats -100 dB and below as silence, a gain of
    // exactly 0.
    float decibelsToGain (float dB) noexcept { return juce::Decibels::decibelsToGain (dB); }
}

// Cached pointers to the parameters' atomic raw values: one lookup at construction
// instead of one string lookup per parameter per block.
struct HalcyneAudioProcessor::RawParameters
{
    explicit RawParameters (juce::AudioProcessorValueTreeState& s)
    {
        auto get = [&s] (const char* id) -> std::atomic<float>*
        {
            auto* p = s.getRawParameterValue (id);
            // The audio code dereferences these pointers without a check, so an ID that is absent
            // from the layout has to show up here, in a debug build.
            jassert (p != nullptr);
            return p;
        };

        namespace P = ParamIDs;
        bypass = get (P::bypass);
        inputGain = get (P::inputGain);
        outputGain = get (P::outputGain);
        masterMix = get (P::masterMix);
        gateEnabled = get (P::gateEnabled);
        gateSync = get (P::gateSync);
        gateRateHz = get (P::gateRateHz);
        gateDivision = get (P::gateDivision);
        gateDepth = get (P::gateDepth);
        gateSmooth = get (P::gateSmooth);
        gatePulseWidth = get (P::gatePulseWidth);
        gateAutoPan = get (P::gateAutoPan);
        gateAutoPanAmount = get (P::gateAutoPanAmount);
        gateSineShape = get (P::gateSineShape);
        gateGatedEnabled = get (P::gateGatedEnabled);
        delayEnabled = get (P::delayEnabled);
        delaySync = get (P::delaySync);
        delayDivision = get (P::delayDivision);
        delayTimeMs = get (P::delayTimeMs);
        delayFeedback = get (P::delayFeedback);
        delayMix = get (P::delayMix);
        delayPingPong = get (P::delayPingPong);
        delayTapeMode = get (P::delayTapeMode);
        delayTapeWowFlutter = get (P::delayTapeWowFlutter);
        delayTapeSaturation = get (P::delayTapeSaturation);
        delayHighCutHz = get (P::delayHighCutHz);
        delayLowCutHz = get (P::delayLowCutHz);
        reverbEnabled = get (P::reverbEnabled);
        reverbSize = get (P::reverbSize);
        reverbDecay = get (P::reverbDecay);
        reverbDamping = get (P::reverbDamping);
        reverbPreDelayMs = get (P::reverbPreDelayMs);
        reverbModulation = get (P::reverbModulation);
        reverbMix = get (P::reverbMix);
        shimmerEnabled = get (P::shimmerEnabled);
        shimmerAmount = get (P::shimmerAmount);
        shimmerCharacter = get (P::shimmerCharacter);
        shimmerSpace = get (P::shimmerSpace);
        shimmerMix = get (P::shimmerMix);
        shimmerAirAmount = get (P::shimmerAirAmount);
    }

    // Not owned: they point into the value tree state and live as long as it does. The values are
    // in the parameter's own units (percent, Hz, ms, choice index), not normalised to 0..1.
    std::atomic<float>* bypass, *inputGain, *outputGain, *masterMix,
        *gateEnabled, *gateSync, *gateRateHz, *gateDivision, *gateDepth, *gateSmooth, *gatePulseWidth,
        *gateAutoPan, *gateAutoPanAmount, *gateSineShape, *gateGatedEnabled,
        *delayEnabled, *delaySync, *delayDivision, *delayTimeMs, *delayFeedback, *delayMix,
        *delayPingPong, *delayTapeMode, *delayTapeWowFlutter, *delayTapeSaturation,
        *delayHighCutHz, *delayLowCutHz,
        *reverbEnabled, *reverbSize, *reverbDecay, *reverbDamping, *reverbPreDelayMs,
        *reverbModulation, *reverbMix,
        *shimmerEnabled, *shimmerAmount, *shimmerCharacter, *shimmerSpace, *shimmerMix, *shimmerAirAmount;
};

//==============================================================================
HalcyneAudioProcessor::HalcyneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout()),
      presetManager (parameters),
      raw (std::make_unique<RawParameters> (parameters))
{
    // Only these two switches may be registered, because parameterChanged takes any ID other than
    // reverbEnabled to be the shimmer's.
    parameters.addParameterListener (ParamIDs::reverbEnabled, this);
    parameters.addParameterListener (ParamIDs::shimmerEnabled, this);

    parameters.state.addListener (this);
    // A listener hears of changes only, so the order present at construction is published by hand.
    publishStageOrder();
}

HalcyneAudioProcessor::~HalcyneAudioProcessor()
{
    // A posted handleAsyncUpdate would use the parameters, so it is withdrawn before anything is
    // taken apart.
    cancelPendingUpdate();
    parameters.state.removeListener (this);
    parameters.removeParameterListener (ParamIDs::shimmerEnabled, this);
    parameters.removeParameterListener (ParamIDs::reverbEnabled, this);
}

//==============================================================================
const juce::String HalcyneAudioProcessor::getName() const { return "Halcyne"; }
double HalcyneAudioProcessor::getTailLengthSeconds() const { return 12.0; }
bool HalcyneAudioProcessor::acceptsMidi() const { return false; }
bool HalcyneAudioProcessor::producesMidi() const { return false; }
bool HalcyneAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* HalcyneAudioProcessor::getBypassParameter() const
{
    // As this returns a parameter, the host's bypass arrives through it and processBlock has to
    // carry the bypass out itself.
    return parameters.getParameter (ParamIDs::bypass);
}

juce::AudioProcessorEditor* HalcyneAudioProcessor::createEditor()
{
    // The caller takes ownership of the editor.
    return new HalcyneAudioProcessorEditor (*this);
}

bool HalcyneAudioProcessor::hasEditor() const { return true; }

int HalcyneAudioProcessor::getNumPrograms() { return 1; }
int HalcyneAudioProcessor::getCurrentProgram() { return 0; }
// Ignored on purpose of the single program: a host that selects program 0 after restoring a
// session leaves the restored parameters alone.
void HalcyneAudioProcessor::setCurrentProgram (int) {}

// VST3 hosts see the one program as a program list, and a list entry without a name
// fails validation, so the program carries the factory preset's name.
const juce::String HalcyneAudioProcessor::getProgramName (int) { return "Default"; }
void HalcyneAudioProcessor::changeProgramName (int, const juce::String&) {}

// Buffers and delay lines are kept, so a later prepareToPlay with the same channels and block size
// need not resize the two audio buffers.
void HalcyneAudioProcessor::releaseResources() {}

//==============================================================================
bool HalcyneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Accepts mono to mono, stereo to stereo and mono to stereo. Stereo to mono is refused, as is
    // a disabled input or output bus.
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    if (in == out)
        return true;

    return in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo();
}

//==============================================================================
void HalcyneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState first writes the current parameter values into the tree and returns a separate
    // copy, so the XML is built from a tree that no other thread is changing. The stage order goes
    // along as a property of that tree.
    auto state = parameters.copyState();

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void HalcyneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A blob that cannot be read gives no XML, and the current state then stays as it is.
    if (auto xml = parseStateBlob (data, sizeInBytes))
        applyStateXml (parameters, *xml);
}

//==============================================================================
void HalcyneAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Switching off needs no answer, so both switches may be off. This test also ends the
    // recursion: switchOffOtherSpaceSwitch sends 0 to the other switch, which calls back into this
    // method and returns here.
    if (newValue <= 0.5f)
        return;

    // The framework calls this while it holds the switched parameter's listener lock, and
    // switching the other parameter off takes that one's lock. Done on two threads at once
    // (host automation and a click in the editor) the two locks would deadlock, so only the
    // message thread does it; any other thread hands it over to the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        switchOffOtherSpaceSwitch (parameterID);
        return;
    }

    // Stored before the update is triggered, so that the callback finds it. One slot is enough
    // because the last switch wins: reverb on, then shimmer on before the callback runs, leaves 2,
    // and the callback switches the reverb off.
    pendingExclusivity.store (parameterID == ParamIDs::reverbEnabled ? 1 : 2);
    triggerAsyncUpdate();
}

void HalcyneAudioProcessor::handleAsyncUpdate()
{
    // Reading and clearing in one step means a request stored by another thread in between cannot
    // be lost. Several triggers may be merged into one callback.
    const auto pending = pendingExclusivity.exchange (0);
    if (pending == 0)
        return;

    const auto* switchedOn = pending == 1 ? ParamIDs::reverbEnabled : ParamIDs::shimmerEnabled;

    // Only if that switch is still on: a later change may have settled it already.
    if (auto* p = parameters.getRawParameterValue (switchedOn); p != nullptr && p->load() > 0.5f)
        switchOffOtherSpaceSwitch (switchedOn);
}

void HalcyneAudioProcessor::switchOffOtherSpaceSwitch (const juce::String& switchedOnID)
{
    const auto* otherID = switchedOnID == ParamIDs::reverbEnabled ? ParamIDs::shimmerEnabled
                                                                   : ParamIDs::reverbEnabled;

    if (auto* other = parameters.getParameter (otherID))
    {
        // setValue only changes the parameter. The message that follows updates the cached raw
        // value the audio code reads and informs the host and the editor, so both calls are
        // needed.
        other->setValue (0.0f);
        other->sendValueChangedMessageToListeners (0.0f);
    }
}

//==============================================================================
StageOrder HalcyneAudioProcessor::getStageOrder() const noexcept
{
    // Pairs with the release store in publishStageOrder. The whole order sits in one 32-bit word,
    // so a reader sees either the old order or the new one, never a mixture.
    return unpackStageOrder (publishedStageOrder.load (std::memory_order_acquire));
}

void HalcyneAudioProcessor::publishStageOrder()
{
    // A tree without the property gets gate, delay, space. The text is parsed here so that the
    // audio thread never has to touch the tree or a string.
    const auto text = parameters.state.getProperty (stageOrderProperty, "GDR").toString();
    publishedStageOrder.store (packStageOrder (parseStageOrder (text)), std::memory_order_release);
}

void HalcyneAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The listener also hears property changes in child trees, where the parameter values are
    // kept; comparing the tree as well leaves those out.
    if (property == stageOrderProperty && tree == parameters.state)
        publishStageOrder();
}

void HalcyneAudioProcessor::valueTreeRedirected (juce::ValueTree&)
{
    // Pointing parameters.state at another tree, as replaceState does, sends no property change,
    // so the order has to be read again from the new tree.
    publishStageOrder();
}

//==============================================================================
void HalcyneAudioProcessor::updateStageParameters()
{
    // Called from processBlock, and once from prepareToPlay. A parameter that changes during a
    // block is therefore picked up by the stages at the next one.
    auto& r = *raw;
    auto on = [] (const std::atomic<float>* p) { return p->load() > 0.5f; };
    auto value = [] (const std::atomic<float>* p) { return p->load(); };

    {
        GateSettings s;
        s.enabled = on (r.gateEnabled);
        s.sync = on (r.gateSync);
        s.rateHz = value (r.gateRateHz);
        const auto division = NoteDivision::fromChoice (value (r.gateDivision));
        s.noteValueIndex = division.noteValueIndex;
        s.noteModifier = division.noteModifier;
        // Percent parameters become fractions, so 50 becomes 0.5; rates, times and frequencies
        // keep their units.
        s.depth = value (r.gateDepth) * 0.01f;
        s.smooth = value (r.gateSmooth) * 0.01f;
        s.pulseWidth = value (r.gatePulseWidth) * 0.01f;
        s.autoPan = on (r.gateAutoPan);
        s.autoPanAmount = value (r.gateAutoPanAmount) * 0.01f;
        s.sineShape = on (r.gateSineShape);
        s.gated = on (r.gateGatedEnabled);
        gate.settings = s;
    }

    {
        delay.enabled = on (r.delayEnabled);
        delay.sync = on (r.delaySync);
        const auto division = NoteDivision::fromChoice (value (r.delayDivision));
        delay.noteValueIndex = division.noteValueIndex;
        delay.noteModifier = division.noteModifier;
        delay.timeMs = value (r.delayTimeMs);
        delay.feedback = value (r.delayFeedback) * 0.01f;
        delay.mix = value (r.delayMix) * 0.01f;
        delay.pingPong = on (r.delayPingPong);
        delay.tapeMode = on (r.delayTapeMode);
        delay.wowFlutter = value (r.delayTapeWowFlutter) * 0.01f;
        delay.saturation = value (r.delayTapeSaturation) * 0.01f;
        delay.highCutHz = value (r.delayHighCutHz);
        delay.lowCutHz = value (r.delayLowCutHz);
    }

    {
        reverb.enabled = on (r.reverbEnabled);
        reverb.size = value (r.reverbSize) * 0.01f;
        reverb.decaySeconds = value (r.reverbDecay);
        reverb.damping = value (r.reverbDamping) * 0.01f;
        reverb.preDelayMs = value (r.reverbPreDelayMs);
        reverb.modulation = value (r.reverbModulation) * 0.01f;
        reverb.mix = value (r.reverbMix) * 0.01f;
        // Comes after the assignments above, since it works from these fields and would otherwise
        // use the last block's values.
        reverb.updateDerivedParameters();
    }

    // These go over unscaled, unlike the percentages above. The shimmer mix is not among them: it
    // feeds a smoother below and is applied in processSpaceStage.
    shimmer.setFromParameters (on (r.shimmerEnabled), value (r.shimmerAmount), value (r.shimmerCharacter),
                               value (r.shimmerSpace), value (r.shimmerAirAmount));

    inputGainSmoothed.setTargetValue (decibelsToGain (value (r.inputGain)));
    outputGainSmoothed.setTargetValue (decibelsToGain (value (r.outputGain)));
    masterMixSmoothed.setTargetValue (value (r.masterMix) * 0.01f);
    shimmerMixSmoothed.setTargetValue (value (r.shimmerMix) * 0.01f);
}

//==============================================================================
void HalcyneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    gate.prepare (sampleRate);
    delay.prepare (sampleRate);
    reverb.prepare (sampleRate);
    shimmer.prepare (sampleRate);

    // Read only after shimmer.prepare, because the latency is 0 until then. Everything below that
    // aligns signals depends on this value.
    const auto latency = shimmer.shimmerLatencySamples;

    inputGainSmoothed.reset (sampleRate, 0.02);
    outputGainSmoothed.reset (sampleRate, 0.02);
    masterMixSmoothed.reset (sampleRate, 0.02);
    shimmerMixSmoothed.reset (sampleRate, 0.025);

    const auto outputChannels = getTotalNumOutputChannels();
    const auto blockSize = juce::jmax (samplesPerBlock, 0);

    for (auto* b : { &dryBuffer, &shimmerBuffer })
        if (b->getNumChannels() != outputChannels || b->getNumSamples() != blockSize)
            b->setSize (outputChannels, blockSize);

    for (auto* line : { &spaceAlignDelay, &dryAlignDelay })
    {
        // The maximum goes first because setDelay limits its argument to it. A latency of 0 still
        // asks for a line of at least one sample.
        line->setMaximumDelayInSamples (juce::jmax (latency, 1));
        line->prepare ({ sampleRate, (juce::uint32) juce::jmax (blockSize, 1), (juce::uint32) juce::jmax (outputChannels, 1) });
        line->setDelay ((float) latency);
        // Drops samples left from earlier playback, which would otherwise come out at the start of
        // the next one.
        line->reset();
    }
    alignChannels = juce::jmax (outputChannels, 1);

    // Holds whichever stages are on, because the space stage delays its signal even with reverb
    // and shimmer off.
    setLatencySamples (latency);

    updateStageParameters();

    // updateStageParameters has only set targets. Jumping to them here lets playback start at the
    // set levels instead of ramping from old ones; at 48 kHz the 20 ms ramp would last 960
    // samples.
    inputGainSmoothed.setCurrentAndTargetValue (decibelsToGain (raw->inputGain->load()));
    outputGainSmoothed.setCurrentAndTargetValue (decibelsToGain (raw->outputGain->load()));
    masterMixSmoothed.setCurrentAndTargetValue (raw->masterMix->load() * 0.01f);
    shimmerMixSmoothed.setCurrentAndTargetValue (raw->shimmerMix->load() * 0.01f);
}

//==============================================================================
void HalcyneAudioProcessor::processDelayLine (juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>& line,
                                              juce::AudioBuffer<float>& buffer)
{
    // The line keeps state for the prepared channels only, so a buffer with more must not index
    // past them. Before prepareToPlay the limit is 0 and nothing is touched.
    const auto channels = juce::jmin (buffer.getNumChannels(), alignChannels);
    const auto numSamples = buffer.getNumSamples();

    for (int c = 0; c < channels; ++c)
    {
        auto* x = buffer.getWritePointer (c);

        for (int n = 0; n < numSamples; ++n)
        {
            // Push comes before pop, so a delay of 0 returns the sample just written. Each push
            // needs its own pop, or the read and write positions drift apart and the delay
            // changes.
            line.pushSample (c, x[n]);
            x[n] = line.popSample (c);
        }
    }
}

void HalcyneAudioProcessor::processSpaceStage (juce::AudioBuffer<float>& buffer)
{
    const auto C = buffer.getNumChannels();
    const auto N = buffer.getNumSamples();

    // Keeps the memory when the block shrinks, so varying block sizes within the prepared one do
    // not allocate on the audio thread.
    if (shimmerBuffer.getNumChannels() != C || shimmerBuffer.getNumSamples() != N)
        shimmerBuffer.setSize (C, N, false, false, true);

    // 1. Shimmer, in parallel: reads the stage buffer, writes shimmerBuffer.
    if (shimmer.enabled && C > 0 && N > 0)
    {
        // The shimmer must run before the reverb, which overwrites the buffer in place; the other
        // way round it would be fed the reverb's output.
        shimmer.updateBlock();

        const bool stereo = C >= 2;
        const auto* inL = buffer.getReadPointer (0);
        const auto* inR = stereo ? buffer.getReadPointer (1) : inL;
        auto* wet0 = shimmerBuffer.getWritePointer (0);
        auto* wet1 = stereo ? shimmerBuffer.getWritePointer (1) : nullptr;

        for (int n = 0; n < N; ++n)
        {
            float w0 = 0.0f, w1 = 0.0f;
            shimmer.processSample (inL[n], inR[n], stereo, w0, w1);
            wet0[n] = w0;
            if (wet1 != nullptr)
                wet1[n] = w1;
        }

        // The blend below reads as many channels as the buffer has, so those the shimmer does not
        // write must hold silence.
        for (int c = 2; c < C; ++c)
            shimmerBuffer.clear (c, 0, N);
    }
    else
    {
        // The blend tests the live parameter, which may have been switched on since
        // updateStageParameters ran. It then finds silence here, not samples from an earlier
        // block.
        shimmerBuffer.clear();
    }

    // 2. Main reverb, in place, with its equal-power mix.
    if (reverb.enabled && C > 0 && N > 0)
    {
        const auto m = juce::jlimit (0.0f, 1.0f, reverb.mix);
        const auto wet = m > 0.0f ? std::sin (m * juce::MathConstants<float>::halfPi) : 0.0f;
        // At a mix of 0.5 both gains are about 0.707. The cosine of a float half pi is a tiny
        // non-zero number, so a full mix is set to exactly 0 dry.
        const auto dry = m < 1.0f ? std::cos (m * juce::MathConstants<float>::halfPi) : 0.0f;

        auto* L = buffer.getWritePointer (0);
        auto* R = C >= 2 ? buffer.getWritePointer (1) : nullptr;

        for (int n = 0; n < N; ++n)
        {
            float outL = 0.0f, outR = 0.0f;

            if (R != nullptr)
            {
                reverb.stepFDN (L[n], R[n], reverb.lengthScale, reverb.preDelaySamples,
                                reverb.modDepthFast, reverb.modDepthSlow, outL, outR);
                L[n] = L[n] * dry + outL * wet;
                R[n] = R[n] * dry + outR * wet;
            }
            else
            {
                // With one channel the sample feeds both reverb inputs and the right output is
                // dropped.
                reverb.stepFDN (L[n], L[n], reverb.lengthScale, reverb.preDelaySamples,
                                reverb.modDepthFast, reverb.modDepthSlow, outL, outR);
                L[n] = L[n] * dry + outL * wet;
            }
        }
    }

    // 3. Align the stage signal with the shimmer's latency.
    if (C > 0 && N > 0)
        processDelayLine (spaceAlignDelay, buffer);

    // 4. Equal-power blend of the shimmer.
    if (raw->shimmerEnabled->load() > 0.5f)
    {
        // The blend only needs new gains while the mix ramps.
        float lastMix = -1.0f, cosTheta = 1.0f, sinTheta = 0.0f;

        for (int n = 0; n < N; ++n)
        {
            // Taken once per sample and shared by all channels; taking it per channel would speed
            // up the ramp and give the channels different gains.
            const auto m = shimmerMixSmoothed.getNextValue();
            if (m != lastMix)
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

void HalcyneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto C = buffer.getNumChannels();
    const auto N = buffer.getNumSamples();
    const auto I = getTotalNumInputChannels();

    // Channel fix-up: a mono input feeds both outputs; no input means silence.
    if (I > 0 && I < C && N > 0 && ! buffer.hasBeenCleared())
    {
        for (int c = I; c < C; ++c)
            buffer.copyFrom (c, 0, buffer, I - 1, 0, N);
    }
    else if (I == 0)
    {
        buffer.clear();
    }

    // Input metering (peak hold with a 0.86 decay per block).
    {
        // Measured before the bypass test and the input gain, so the meter shows the incoming
        // level and keeps moving in bypass. From 1.0, silent blocks give 0.86, then about 0.74.
        float peak = 0.0f;

        if (! buffer.hasBeenCleared())
            for (int c = 0; c < juce::jmin (C, I); ++c)
                peak = juce::jmax (peak, buffer.getMagnitude (c, 0, N));

        const auto held = inputLevel.load();
        inputLevel.store (held < peak ? peak : held * 0.86f);
    }

    if (raw->bypass->load() > 0.5f)
        return;

    updateStageParameters();

    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                if (*bpm > 1.0)
                    lastBpm = *bpm;

    // Seconds per quarter note, 0.5 at 120 bpm. Without a usable tempo from the host the last one
    // stays, and since only values above 1 are accepted the division cannot blow up.
    const auto beatSeconds = 60.0 / lastBpm;

    // Input gain.
    for (int n = 0; n < N; ++n)
    {
        const auto g = inputGainSmoothed.getNextValue();
        for (int c = 0; c < C; ++c)
            buffer.getWritePointer (c)[n] *= g;
    }

    // Dry copy, aligned with the latency.
    if (dryBuffer.getNumChannels() != C || dryBuffer.getNumSamples() != N)
        dryBuffer.setSize (C, N, false, false, true);

    if (buffer.hasBeenCleared())
        dryBuffer.clear();
    else
        for (int c = 0; c < C; ++c)
            dryBuffer.copyFrom (c, 0, buffer, c, 0, N);

    // Runs even when the mix is fully wet, so the line already holds recent audio when the mix is
    // turned down. The copy was taken after the input gain, which therefore acts on dry and wet
    // alike.
    processDelayLine (dryAlignDelay, dryBuffer);

    // The three slots in the user's order.
    for (auto stage : getStageOrder())
    {
        // The order was read once when the loop began, so a reorder during the block takes effect
        // at the next one and no stage is run twice or left out because of it.
        switch (stage)
        {
            case StageId::gate:
                if (gate.settings.enabled)
                    gate.process (buffer, beatSeconds);
                break;

            case StageId::delay:
                if (delay.enabled && C > 0 && N > 0)
                    delay.process (buffer, beatSeconds);
                break;

            case StageId::space:
                // Called without an enabled test, since its alignment delay has to run in every
                // case.
                processSpaceStage (buffer);
                break;

            default:
                break;
        }
    }

    // Master section: linear wet/dry crossfade, then output gain on both.
    if (N > 0)
    {
        for (int n = 0; n < N; ++n)
        {
            const auto g = outputGainSmoothed.getNextValue();
            const auto m = masterMixSmoothed.getNextValue();

            for (int c = 0; c < C; ++c)
            {
                auto* y = buffer.getWritePointer (c);
                const auto d = dryBuffer.getReadPointer (c)[n];
                // At a mix of 0.25 this is a quarter processed and three quarters dry. The two are
                // aligned in time, so an unprocessed signal keeps its level at any mix.
                y[n] = (y[n] * m + d * (1.0f - m)) * g;
            }
        }
    }
}

} // namespace halcyne

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The JUCE plug-in wrapper calls this for each instance and owns the result.
    return new halcyne::HalcyneAudioProcessor();
}
