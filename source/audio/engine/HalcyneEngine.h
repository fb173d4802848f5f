#pragma once

#include "engine/EngineSettings.h"
#include "engine/BeatGridFollower.h"
#include "engine/HostTransport.h"
#include "engine/InputLevelMeter.h"
#include "dsp/primitives/LatencyLine.h"
#include "dsp/StageRunner.h"
#include "engine/OrderChange.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace halcyne
{

/** The whole signal chain without a host: channel fix-up, input clean-up and metering, bypass,
    input gain, the dry copy aligned with the latency, the three stages in the user's order
    (the space stage runs the reverb in place and blends the shimmer in parallel), and the
    master section (wet/dry mix, output gain).

    Bypass keeps the latency: the bypassed output is the input delayed by the reported latency,
    and engaging or releasing it crossfades over bypassFadeSeconds. The stages stay frozen
    while bypassed. Each stage's switch crossfades (see StageRunner); a new stage order goes
    by way of the aligned dry signal (see OrderChange).

    prepare() allocates; process() never allocates, locks or throws. A block longer than
    announced goes through in pieces of the announced size, the transport moved on for each.
    The plug-in frame, the renderer, tests and benchmarks drive it alike. */
class HalcyneEngine
{
public:
    static constexpr double gainRampSeconds = 0.02;
    static constexpr double bypassFadeSeconds = 0.01;
    static constexpr double tempoWithoutHostBpm = 120.0;

    /** Allocates for blocks of up to maxBlockSize samples and numChannels channels, clears every
        stage and starts at the given settings without ramping. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels, const EngineSettings& initial);

    /** Clears all audio state and jumps to the given settings. */
    void reset (const EngineSettings& settings) noexcept;

    /** Processes one block in place. numInputChannels is how many of the buffer's channels
        carry input (a mono input feeds every output). */
    void process (juce::AudioBuffer<float>& buffer, int numInputChannels, const EngineSettings& settings,
                  const HostTransport& transport) noexcept;

    /** The fixed latency of the chain, in samples (0 until prepared). */
    int getLatencySamples() const noexcept { return latencySamples; }

    /** The delay's time at the settings and tempo of the last block, synced or free. */
    double getDelayTimeSeconds() const noexcept { return delay.targetSeconds (60.0 / lastBpm); }

    InputLevelMeter& getInputMeter() noexcept { return inputMeter; }
    const InputLevelMeter& getInputMeter() const noexcept { return inputMeter; }

private:
    void processPiece (juce::AudioBuffer<float>& buffer, int numInputChannels, const EngineSettings& settings,
                       const HostTransport& transport) noexcept;
    /** Starts the chain afresh at these settings: no ramps, no order change, the beat grid
        followed anew; for after a prepare or a reset. */
    void startFrom (const EngineSettings& settings) noexcept;
    void applySettings (const EngineSettings& settings) noexcept;
    void snapRampsTo (const EngineSettings& settings) noexcept;
    void meterInput (const juce::AudioBuffer<float>& buffer, int numInputChannels) noexcept;
    void followTransport (const EngineSettings& settings, const HostTransport& transport, int numSamples) noexcept;
    int gateLeadSamples (const StageOrder& order) const noexcept;
    void processGate (const AudioBlock& block, const BlockContext& context) noexcept;
    void holdAlignmentWhileBypassed (juce::AudioBuffer<float>& buffer) noexcept;
    void processChain (juce::AudioBuffer<float>& buffer, const EngineSettings& settings,
                       const BlockContext& context) noexcept;
    void alignWithLatency (LatencyLine& line, juce::AudioBuffer<float>& buffer) noexcept;


    static AudioBlock blockOf (juce::AudioBuffer<float>& buffer) noexcept;

    RhythmGate gate;
    DelayStage delay;
    SpaceStage space;
    StageRunner gateRunner { StageRunner::OnSilence::keepTime, StageRunner::OnFault::cannotFail };
    StageRunner delayRunner { StageRunner::OnSilence::sleep, StageRunner::OnFault::giveInput };

    OrderChange orderChange;
    EngineSettings withHeardOrder;   // the block's settings while a new order waits
    int preparedBlockSize = 0;
    bool startsFresh = true;   // no block processed since prepare or reset

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputGain { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterMix { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassFade { 0.0f };   // 1: bypassed

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> bypassBuffer;    // the input, delayed by the latency
    LatencyLine dryAlignment;
    LatencyLine bypassAlignment;
    int latencySamples = 0;

    double sampleRate = 44100.0;
    double lastBpm = tempoWithoutHostBpm;
    BeatGridFollower beatGrid;
    GateSettings lastGateSettings;
    StageOrder lastOrder = defaultStageOrder;

    // Where, in this block, the gate's input reaches the end of the host's loop and goes on from
    // its start (-1: nowhere), and the beat it goes on from.
    int gateLoopWrapSample = -1;
    double gateLoopRestartBeats = 0.0;
    InputLevelMeter inputMeter;
};

} // namespace halcyne
