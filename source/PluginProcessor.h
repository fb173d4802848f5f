/*
 * Declares the processor that links the host, the parameters, the presets and the audio stages.
 * Parameter values reach the audio thread through cached atomic pointers, and the stage order
 * through a packed atomic word. Its listener bases keep that word current and let only one of the
 * reverb and shimmer switches stay on, with the async updater moving that work to the message
 * thread. The stages, smoothers and buffers belong to the audio path, and prepareToPlay sets them
 * up before the first block.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "Parameters.h"
#include "PresetManager.h"
#include "StageOrder.h"
#include "dsp/DelayStage.h"
#include "dsp/ReverbStage.h"
#include "dsp/RhythmGate.h"
#include "dsp/ShimmerStage.h"

#include <atomic>

namespace halcyne
{

class HalcyneAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener,
                              private juce::ValueTree::Listener,
                              private juce::AsyncUpdater
{
public:
    HalcyneAudioProcessor();
    ~HalcyneAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The current processing order, first stage first. Lock-free; safe from any thread. */
    StageOrder getStageOrder() const noexcept;

    /** Latency of the shimmer layer and of the whole plug-in, in samples (0 until prepared). */
    int getShimmerLatencySamples() const noexcept { return shimmer.shimmerLatencySamples; }

    // Declared before presetManager and raw, which are built from it: members are constructed in
    // this order and destroyed in reverse.
    juce::AudioProcessorValueTreeState parameters;
    PresetManager presetManager;

    // --- Block-driver state ---------------------------------------------------------------
    RhythmGate gate;
    DelayStage delay;
    ReverbStage reverb;
    ShimmerStage shimmer;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputGainSmoothed { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoothed { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterMixSmoothed { 0.0f };
    // Moves only while the shimmer switch is on, one step per sample.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> shimmerMixSmoothed { 0.0f };

    // Holds the signal after the input gain, for the master mix.
    juce::AudioBuffer<float> dryBuffer;
    // Holds the shimmer's output until the reverb has run and the two can be blended.
    juce::AudioBuffer<float> shimmerBuffer;

    // This line and dryAlignDelay must have the same delay, or the master mix would add two copies
    // shifted in time and colour the sound.
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> spaceAlignDelay;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> dryAlignDelay;

    // The last tempo above 1 bpm that the host gave; 120 until there is one.
    double lastBpm = 120.0;
    // Peak before the input gain, as a linear level; atomic so that another thread can read it
    // while audio runs.
    std::atomic<float> inputLevel { 0.0f };

    /** Copies every parameter (except bypass) into the stage settings and smoother targets. */
    void updateStageParameters();

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void publishStageOrder();
    void handleAsyncUpdate() override;
    void switchOffOtherSpaceSwitch (const juce::String& switchedOnID);

    // Works in place on the buffer and always adds the shimmer's latency.
    void processSpaceStage (juce::AudioBuffer<float>& buffer);
    void processDelayLine (juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>& line,
                           juce::AudioBuffer<float>& buffer);

    struct RawParameters;
    // Defined in the source file; the out-of-line destructor lets unique_ptr delete the type
    // there, where it is complete.
    std::unique_ptr<RawParameters> raw;

    // Written by publishStageOrder, read by getStageOrder.
    std::atomic<uint32_t> publishedStageOrder { packStageOrder (defaultStageOrder) };
    std::atomic<int> pendingExclusivity { 0 };   // 1: reverb was switched on, 2: shimmer
    // Channels the two delay lines were prepared for; 0 until prepareToPlay, which makes
    // processDelayLine do nothing.
    int alignChannels = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyneAudioProcessor)
};

} // namespace halcyne
