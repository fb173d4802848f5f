#pragma once

#include "dsp/DspPrimitives.h"
#include "dsp/NoteDivision.h"
#include "dsp/SilenceWatch.h"
#include "dsp/StageShape.h"

namespace halcyne
{

/** Settings of the delay, assigned as one record once per block. */
struct DelaySettings
{
    bool enabled = false;
    bool sync = true;
    int noteValueIndex = NoteDivision::sixteenth;
    int noteModifier = 0;
    float timeMs = 350.0f;
    float feedback = 0.35f;     // 0…1
    float mix = 0.35f;          // 0…1
    bool pingPong = false;
    bool tapeMode = false;
    float wowFlutter = 0.3f;    // 0…1
    float saturation = 0.35f;   // 0…1
    float highCutHz = 9000.0f;
    float lowCutHz = 80.0f;
};

/** Stereo feedback delay of up to 7.95 s: synced or free time with a 50 ms glide, one-pole
    high and low cuts in the feedback path, ping-pong routing and a tape mode with wow,
    flutter and soft saturation. Wet and dry are combined with an equal-power law. */
class DelayStage
{
public:
    using Settings = DelaySettings;

    static constexpr double minTimeSeconds = 0.001;
    static constexpr double maxTimeSeconds = 7.95;

    void prepare (double sampleRate, int maxBlockSize);
    void reset() noexcept;
    void applySettings (const Settings& newSettings) noexcept;
    void process (const AudioBlock& block, const BlockContext& context) noexcept;
    bool isSilent() const noexcept { return silence.holdsNoSound(); }

    /** Target time in seconds for the current settings, limited to [0.001, 7.95]. */
    double targetSeconds (double beatSeconds) const noexcept;

    /** How long the continuous settings take to reach a new value (the time glides on its own). */
    /** Time constant of the glide that follows a new delay time (a tape-like pitch bend). */
    static constexpr double timeGlideSeconds = 0.05;
    static constexpr double mixRampSeconds = 0.02;
    static constexpr double feedbackRampSeconds = 0.02;
    static constexpr double saturationRampSeconds = 0.02;
    static constexpr double wowFlutterRampSeconds = 0.05;
    static constexpr double cutoffRampSeconds = 0.02;

    /** How long the tape and ping-pong switches take to turn over: the tape's saturation and
        the feedback's routing crossfade, the wow and flutter glide in (wowFlutterRampSeconds). */
    static constexpr double switchRampSeconds = 0.02;

private:
    struct ReadTimes
    {
        double left, right;   // seconds behind the write
    };

    /** Moves the time glide and the tape's wow and flutter on by one sample. */
    ReadTimes nextReadTimes (double targetSeconds, double glide, float wowFlutterAmount) noexcept;
    void setCutoffs (float highHz, float lowHz) noexcept;
    bool settingsAreMoving() const noexcept;

    /** The block's samples: with `moving`, the ramps step every sample. */
    template <bool moving>
    void processSamples (const AudioBlock& block, double targetSeconds, double glide, float maxDistance) noexcept;

    Settings settings;
    double sampleRate = 44100.0;

    InterpolatedDelayLine lineL, lineR;
    OnePoleLowpass highCutL, highCutR;
    OnePoleHighpass lowCutL, lowCutR;
    double delaySeconds[2] { 0.35, 0.35 };   // glides towards the target
    bool snapDelayTime = true;               // the first block starts at the target
    bool snapRamps = true;                   // settings before the first block apply at once
    LinearRamp mix, feedback, saturation, wowFlutter, highCutHz, lowCutHz;
    LinearRamp tapeShare, pingPongShare;     // 0 off … 1 on
    double wowPhase = 0.0;                   // cycles
    double flutterPhase = 0.0;               // cycles
    SilenceWatch silence;
};

static_assert (isStageShapedV<DelayStage>);

} // namespace halcyne
