#pragma once

#include "dsp/AudioBlock.h"
#include "dsp/NoteDivision.h"
#include "dsp/StageShape.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "dsp/primitives/LinearRamp.h"

namespace halcyne
{

/** Settings of the rhythm gate, assigned as one record once per block. */
struct GateSettings
{
    bool enabled = false;
    bool sync = true;
    float rateHz = 4.0f;
    int noteValueIndex = NoteDivision::sixteenth;
    int noteModifier = 0;
    float depth = 1.0f;          // 0…1
    float smooth = 0.25f;        // 0…1
    float pulseWidth = 0.5f;     // 0…1
    bool autoPan = false;
    float autoPanAmount = 1.0f;  // 0…1
    bool sineShape = false;
    bool gated = true;
};

/** Tempo-synced or free-running amplitude modulator: raised-cosine dip, trapezoid chop,
    loudness compensation and an alternating auto-pan (stereo blocks only). */
class RhythmGate
{
public:
    using Settings = GateSettings;

    /** How long depth takes to reach a new value, how long the chop takes to crossfade to a
        new smooth or pulse width, and how long the sine and chop switches take to turn over. */
    static constexpr double shapeRampSeconds = 0.05;

    /** The auto-pan glides to a new side over 12 % of a cycle, never faster than 5 ms. */
    static constexpr double panGlideCycles = 0.12;
    static constexpr double fastestPanGlideSeconds = 0.005;

    void prepare (double sampleRate, int maxBlockSize) noexcept;
    void reset() noexcept;
    void applySettings (const Settings& newSettings) noexcept;
    void process (const AudioBlock& block, const BlockContext& context) noexcept;

    /** The gate has no memory of the signal: it never holds sound. */
    bool isSilent() const noexcept { return true; }

    /** Puts a synced gate where the host's beat grid says it is: the phase, the auto-pan's
        side and its glide follow from the position in quarter notes (at a beat of beatSeconds).
        A free-running gate keeps its own time. */
    void alignToBeat (double beatPosition, double beatSeconds) noexcept;

    /** At a position the host gives to the sample, while the gate keeps its own time: where a cycle
        starts on the block's first sample, the running sum of the gate's clock may stop a hair short
        of it, and the cycle (with the auto-pan's side) would turn a sample late. The grid then puts
        the gate on the cycle's start; anywhere else the gate's own time stands. */
    void settleOnBeat (double beatPosition, double beatSeconds) noexcept;

private:
    /** The chop's pulse width and edge length, both in cycles. */
    struct ChopShape
    {
        float pw, ramp;
    };

    /** Cycle length in seconds for the current settings. */
    double cycleSeconds (double beatSeconds) const noexcept;

    /** Whole cycles of the synced grid at a position in quarter notes; within rounding of a cycle's
        start, exactly that start. */
    double gridCyclesAt (double beatPosition) const noexcept;

    /** Puts the phase, the cycle's parity and the pan where the grid says for a position in cycles. */
    void placeOnGrid (double cycles, double beatSeconds) noexcept;

    /** Everything about the level's course through a cycle that follows from the settings. */
    struct Shape
    {
        float depth = 1.0f;
        ChopShape chop {};
        float norm = 1.0f;   // loudness compensation
        float sine = 0.0f, gated = 1.0f;   // how far the sine dip and the chop are switched on, 0…1
        float sineDepth = 0.0f, chopDepth = 1.0f;   // the depth each of them works with
    };

    /** The smooth and pulse width a chop is made from. */
    struct ChopSettings
    {
        float smooth, pulseWidth;
        bool operator!= (const ChopSettings& other) const noexcept
        {
            return ! exactlyEqual (smooth, other.smooth) || ! exactlyEqual (pulseWidth, other.pulseWidth);
        }
    };

    Shape shapeFor (float depth, float smooth, float pulseWidth) const noexcept;
    void takeShares (Shape& s) const noexcept
    {
        s.sine = sineShare.getCurrent();
        s.gated = chopShare.getCurrent();
        s.sineDepth = s.sine * s.depth;
        s.chopDepth = s.gated * s.depth;
    }
    static Shape chopFor (float depth, float smooth, float pulseWidth) noexcept;
    float loudnessNormFor (const Shape& s) const noexcept;
    float shapeGain (float phi, const Shape& s) const noexcept;
    bool shapeIsMoving() const noexcept;
    bool chopIsBehind() const noexcept { return ChopSettings { settings.smooth, settings.pulseWidth } != chopTo; }
    void startChopFade() noexcept;
    void snapShape() noexcept;   // the shape of the current settings, at once
    void snapShares() noexcept;

    /** Where the auto-pan heads in the current cycle: one side, the other in the next. */
    float panTarget (bool stereo) const noexcept;

    /** The pan's one-pole coefficient for a cycle of the given length. */
    float panGlideCoefficient (double cycleSeconds) const noexcept;
    void processSamples (const AudioBlock& block, int from, int to, double delta, float panCoeff) noexcept;

    Settings settings;
    Shape shape = chopFor (settings.depth, settings.smooth, settings.pulseWidth);   // prepare() snaps it afresh
    LinearRamp depth;
    LinearRamp sineShare, chopShare;   // the sine and chop switches, turning over in shapeRampSeconds

    // A new smooth or pulse width crossfades the whole chop rather than sliding its edges: a
    // sliding edge that passes the current phase would open or close the gate within a few
    // samples. A change that arrives during a crossfade follows when that one ends.
    ChopSettings chopTo { settings.smooth, settings.pulseWidth }, chopFrom = chopTo;
    LinearRamp chopFade;          // the weight of chopTo, 0…1
    Shape fadingFrom;             // the shape with chopFrom
    float fadingFromWeight = 0.0f;
    bool snapRamps = true;   // settings before the first block apply at once
    int samplesSinceNorm = 0;
    bool normsAreStale = false;   // the depth moved since the loudness compensation was worked out

    double sampleRate = 44100.0;
    double phase = 0.0;      // cycles, [0, 1)
    int cycleCount = 0;      // only the parity is used
    float pan = 0.0f;        // -1 left … +1 right
};

static_assert (isStageShapedV<RhythmGate>);

} // namespace halcyne
