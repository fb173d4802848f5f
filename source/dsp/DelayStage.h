#pragma once

#include "DspPrimitives.h"

namespace halcyne
{

/** Stereo feedback delay of up to 7.95 s: synced or free time with a 50 ms glide, one-pole
    high and low cuts in the feedback path, ping-pong routing and a tape mode with wow,
    flutter and soft saturation. Wet and dry are combined with an equal-power law. */
class DelayStage
{
public:
    // Settings, assigned once per block from the parameters.
    bool enabled = false;
    bool sync = true;
    int noteValueIndex = 4;
    int noteModifier = 0;
    float timeMs = 350.0f;
    float feedback = 0.35f;
    float mix = 0.35f;
    bool pingPong = false;
    bool tapeMode = false;
    float wowFlutter = 0.3f;
    float saturation = 0.35f;
    float highCutHz = 9000.0f;
    float lowCutHz = 80.0f;
    double sampleRate = 44100.0;

    InterpolatedDelayLine lineL, lineR;

    // Feedback-path filters, smoothed time and tape oscillators.
    OnePoleLowpass highCutL, highCutR;
    OnePoleHighpass lowCutL { 44100.0, 0.0f, 0.0f, 0.0f }, lowCutR { 44100.0, 0.0f, 0.0f, 0.0f };
    double delaySeconds[2] { 0.35, 0.35 };
    bool snapDelayTime = true;
    double wowPhase = 0.0;
    double flutterPhase = 0.0;

    static constexpr double minTimeSeconds = 0.001;
    static constexpr double maxTimeSeconds = 7.95;

    void prepare (double newSampleRate);

    /** Target time in seconds for the current settings, limited to [0.001, 7.95]. */
    double targetSeconds (double beatSeconds) const noexcept;

    /** Processes channel 0 and (when present) channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer, double beatSeconds) noexcept;
};

} // namespace halcyne
