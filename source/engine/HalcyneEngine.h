#pragma once

#include "EngineSettings.h"
#include "InputLevelMeter.h"
#include "dsp/shimmer/ShimmerStage.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <optional>

namespace halcyne
{

/** The whole signal chain without a host: channel fix-up, input metering, bypass, input gain,
    the dry copy aligned with the latency, the three stages in the user's order (the space
    stage runs the reverb in place and blends the shimmer in parallel), and the master
    section (wet/dry mix, output gain).

    prepare() allocates; process() never allocates, locks or throws as long as blocks are no
    longer than announced. The plug-in frame, the renderer, tests and benchmarks drive it alike. */
class HalcyneEngine
{
public:
    static constexpr double gainRampSeconds = 0.02;
    static constexpr double shimmerMixRampSeconds = 0.025;
    static constexpr double tempoWithoutHostBpm = 120.0;

    /** Allocates for blocks of up to maxBlockSize samples and numChannels channels, clears every
        stage and starts at the given settings without ramping. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels, const EngineSettings& initial);

    /** Clears all audio state and jumps to the given settings. */
    void reset (const EngineSettings& settings) noexcept;

    /** Processes one block in place. numInputChannels is how many of the buffer's channels
        carry input (a mono input feeds every output); hostBpm is the host's tempo, if any. */
    void process (juce::AudioBuffer<float>& buffer, int numInputChannels, const EngineSettings& settings,
                  std::optional<double> hostBpm) noexcept;

    /** The fixed latency of the chain, in samples (0 until prepared). */
    int getLatencySamples() const noexcept { return latencySamples; }

    InputLevelMeter& getInputMeter() noexcept { return inputMeter; }
    const InputLevelMeter& getInputMeter() const noexcept { return inputMeter; }

private:
    using AlignmentLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>;

    void applySettings (const EngineSettings& settings) noexcept;
    void snapRampsTo (const EngineSettings& settings) noexcept;
    void meterInput (const juce::AudioBuffer<float>& buffer, int numInputChannels) noexcept;
    void processSpaceStage (juce::AudioBuffer<float>& buffer, const EngineSettings& settings,
                            const BlockContext& context) noexcept;
    void alignWithLatency (AlignmentLine& line, juce::AudioBuffer<float>& buffer) noexcept;

    static AudioBlock blockOf (juce::AudioBuffer<float>& buffer) noexcept;

    RhythmGate gate;
    DelayStage delay;
    ReverbStage reverb;
    ShimmerStage shimmer;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputGain { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterMix { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> shimmerMix { 0.0f };

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> shimmerBuffer;
    AlignmentLine spaceAlignment;
    AlignmentLine dryAlignment;
    int alignmentChannels = 0;
    int latencySamples = 0;

    double lastBpm = tempoWithoutHostBpm;
    InputLevelMeter inputMeter;
};

} // namespace halcyne
