#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/Parameters.h"
#include "state/PresetManager.h"
#include "engine/StageOrder.h"
#include "edit/CompareSlots.h"
#include "edit/EditHistory.h"
#include "engine/HalcyneEngine.h"
#include "params/ParameterTable.h"

#include <array>
#include <atomic>

namespace halcyne
{

/** The plug-in frame: the parameter tree, state, presets, the answers to the host and the
    editor. The sound is the engine's; once per block the frame hands it the parameters'
    values as EngineSettings. */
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
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;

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

    /** The parameters' current values as engine settings. Lock-free; safe from any thread. */
    EngineSettings readSettings() const noexcept;

    /** The editor's size in percent (a zoom::steps value). Kept with the state, not with
        presets: it belongs to the instance, not to the sound. A new instance starts at the
        user's last choice. */
    int getEditorZoom() const noexcept { return editorZoomPercent.load(); }
    void setEditorZoom (int percent);

    /** Tells an open editor that a restored state brought another zoom. */
    juce::ChangeBroadcaster editorZoomRestored;

    /** The input level the editor's animation follows. */
    InputLevelMeter& getInputMeter() noexcept { return engine.getInputMeter(); }

    /** The time the delay's echoes come at, in ms, as the last block played it: the synced time
        at the host's tempo when Sync is on. Negative before the first block. */
    float getHeardDelayTimeMs() const noexcept { return heardDelayTimeMs.load (std::memory_order_relaxed); }

    juce::AudioProcessorValueTreeState parameters;
    PresetManager presetManager;
    CompareSlots compareSlots;
    EditHistory editHistory;   // what the user did in the editor, to undo and redo

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void publishStageOrder();
    void announceParameterValuesToHost();
    void processWithEngine (juce::AudioBuffer<float>& buffer, bool bypassedByHost);
    void handleAsyncUpdate() override;
    void switchOffOtherSpaceSwitch (const juce::String& switchedOnID);

    HalcyneEngine engine;
    std::array<std::atomic<float>*, numParameters> parameterValues {};
    EngineSettings blockSettings;   // the audio thread's copy, refilled every block

    std::atomic<uint32_t> publishedStageOrder { packStageOrder (defaultStageOrder) };
    std::atomic<int> pendingExclusivity { 0 };   // 1: reverb was switched on, 2: shimmer
    std::atomic<float> heardDelayTimeMs { -1.0f };

    std::atomic<int> editorZoomPercent;   // hosts may save or restore the state off the message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyneAudioProcessor)
};

} // namespace halcyne
