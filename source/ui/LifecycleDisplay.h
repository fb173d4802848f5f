#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace halcyne
{

class HalcyneAudioProcessor;

/** The pure math of the life-cycle animation, kept apart from the painting. */
namespace lifecycle
{
    /** Seconds the animation clock advances per tick. */
    inline constexpr float tickSeconds = 0.033333335f;

    /** Paces the animation's ticks from the display's refresh: 30 ticks a second on average at
        any refresh rate of 30 Hz or more, at most one tick per refresh. A window that falls
        far behind (hidden, or a busy machine) starts afresh rather than catching up. */
    class TickPacer
    {
    public:
        /** True when a tick is due at this time, in milliseconds of a monotonic clock. */
        bool tickDue (double nowMs) noexcept;

        static constexpr double tickMs = 1000.0 / 30.0;

    private:
        double nextTickMs = -1.0;
    };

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

    /** Echo pulse e; 0 when the delay is off. Feedback and mix as fractions, 0…1. */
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
    shimmer's cocoon opening into a winged figure.

    The animation ticks 30 times a second, paced by the refresh of the display the window is on
    (no timer of its own, and no ticks while the window is not shown). Each tick reads the
    parameters and the input level once, builds the frame's shapes, and asks to repaint only
    the parts of the picture that moved since the last frame; paint() draws the shapes of the
    last tick. */
class LifecycleDisplay : public juce::Component
{
public:
    explicit LifecycleDisplay (HalcyneAudioProcessor& processor);
    ~LifecycleDisplay() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One tick: advance() and a repaint of what it reports, then onFrame. */
    void tick();

    /** Follows the input level, advances the clock, builds the new frame and returns the areas
        (in this component's coordinates) whose pixels may differ from the previous frame's. */
    juce::RectangleList<int> advance();

    /** Called after each tick, for other parts of the window that follow the same clock. */
    std::function<void()> onFrame;

    float getLevel() const noexcept { return level; }
    float getTime() const noexcept  { return time; }

private:
    /** What a frame depends on, read once per tick. */
    struct Inputs
    {
        float level = 0.0f;
        float time = 0.0f;
        bool reverbEnabled = false;
        float reverbSize = 0.0f, reverbModulation = 0.0f, reverbDamping = 0.0f;   // 0…1
        float reverbDecay = 0.0f;                                                   // seconds
        float shimmerAmount = 0.0f;   // effective, 0..1; 0 when the shimmer is off
        bool delayEnabled = false;
        float delayTimeMs = 0.0f, delayFeedback = 0.0f, delayMix = 0.0f;   // feedback and mix 0…1
    };

    /** The shapes and colours of one frame, and the areas each part covers. */
    struct Frame
    {
        struct Ripple
        {
            juce::Path outline;
            juce::Colour colour;
        };

        std::vector<Ripple> ripples;
        juce::Rectangle<float> ripplesArea;

        juce::Path wave;
        float waveStart = 0.0f, waveEnd = 0.0f, waveBaseline = 0.0f, waveAlpha = 0.0f;
        juce::Rectangle<float> waveArea;

        lifecycle::StageQuantities stage;
        float echo = 0.0f;
        float scale = 1.0f;
        lifecycle::WingPaths leftWing, rightWing;
        juce::Path body, collar;
        juce::Point<float> figureBase;
        juce::Path cocoonHalves[2];
        juce::AffineTransform cocoonTransforms[2];
        juce::Rectangle<float> sceneArea;   // after the scene's scaling

        float meterWidth = 0.0f;
    };

    Inputs readInputs() const noexcept;
    static Frame buildFrame (const Inputs&, float width, float height);
    static bool sceneMatches (const Frame&, const Frame&) noexcept;

    HalcyneAudioProcessor& processor;

    float level = 0.0f;
    float time = 0.0f;
    Inputs inputs;
    Frame frame;

    lifecycle::TickPacer pacer;
    juce::VBlankAttachment refresh;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LifecycleDisplay)
};

} // namespace halcyne
