#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace halcyne
{

class HalcyneAudioProcessor;

/** The pure math of the life-cycle animation, kept apart from the painting. */
namespace lifecycle
{
    /** Seconds the animation clock advances per timer tick. */
    inline constexpr float tickSeconds = 0.033333335f;

    /** Nearest integer, an exact half going to the even neighbour. */
    int roundHalfEven (float x) noexcept;

    /** One timer tick of the input-level follower: fast attack, slow release. */
    float levelFollowerStep (float level, float inputLevel) noexcept;

    /** Number of reverb ripples for a decay time in seconds (two to four). */
    int rippleCount (float reverbDecaySeconds) noexcept;

    /** Phase in [0, 1) of ripple i of count at clock t, with modulation 0..1. */
    float ripplePhase (float t, float modulation, int i, int count) noexcept;

    /** Ripple radius for a phase and a size of 0..1. */
    float rippleRadius (float phase, float size) noexcept;

    /** Ripple tilt in radians. */
    float rippleTilt (float t, float modulation, int i) noexcept;

    /** Ripple stroke alpha, clamped to [0, 1]. */
    float rippleAlpha (float phase, float level, float damping) noexcept;

    /** The shimmer-driven stage quantities. */
    struct StageQuantities
    {
        float F = 0.0f;  // figure presence
        float q = 0.0f;  // wing opening
        float V = 1.0f;  // cocoon presence
        float k = 0.0f;  // cocoon split
    };

    /** Stage quantities for an effective shimmer amount a in 0..1 (0 when the shimmer is off). */
    StageQuantities stageQuantities (float a) noexcept;

    /** Echo pulse e; 0 when the delay is off. Feedback and mix in percent, unscaled. */
    float echoPulse (bool delayEnabled, float t, float delayTimeMs,
                     float delayFeedback, float delayMix) noexcept;

    /** Scale of the scene about its centre. */
    float sceneScale (float echo, float level) noexcept;

    /** The wing outline and veins for one side (+1 right, -1 left). */
    struct WingPaths
    {
        juce::Path outline;
        juce::Path veins;
    };

    WingPaths makeWing (juce::Point<float> origin, float side, float scale, float angle);

    /** One cocoon half (side -1 left, +1 right) in local coordinates, before its transform. */
    juce::Path makeCocoonHalf (float side);

    /** The transform of a cocoon half: tilt by 0.1 k side, then move to (cx + 19 k side, cy). */
    juce::AffineTransform cocoonTransform (float side, float split, float cx, float cy) noexcept;

    /** The flattened octagon of one ripple. */
    juce::Path makeRipple (float cx, float cy, float radius, float tilt);
}

/** The audio-reactive life-cycle animation: reverb ripples, echo pulse, signal wave, and the
    shimmer's cocoon opening into a winged figure. */
class LifecycleDisplay : public juce::Component,
                         public juce::Timer
{
public:
    explicit LifecycleDisplay (HalcyneAudioProcessor& processor);
    ~LifecycleDisplay() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    float getLevel() const noexcept { return level; }
    float getTime() const noexcept  { return time; }

private:
    float readParameter (const char* id) const noexcept;

    HalcyneAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    float level = 0.0f;
    float time = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LifecycleDisplay)
};

} // namespace halcyne
