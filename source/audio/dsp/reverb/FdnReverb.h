#pragma once

#include "dsp/DspPrimitives.h"
#include "dsp/PlannedChunk.h"
#include <array>
#include <limits>

namespace halcyne
{

/** Sixteen-line feedback-delay-network reverb with a Householder matrix, per-line damping,
    two-rate delay modulation, pre-delay, eight panned early reflections and a fixed low-mid
    cut on the output. process() returns the wet signal only.

    The reverb stage blends it with the dry signal; the shimmer's air layer runs one of its own. */
class FdnReverb
{
public:
    struct Settings
    {
        float size = 0.65f;          // 0…1
        float decaySeconds = 3.5f;   // RT60
        float damping = 0.45f;       // 0…1
        float preDelayMs = 15.0f;
        float modulation = 0.3f;     // 0…1
    };

    static constexpr int numLines = 16;
    static constexpr int numEarlyTaps = 8;

    /** Allocates every line and clears it. */
    void prepare (double sampleRate);

    /** Clears all audio state and puts the modulation back to its start. */
    void reset() noexcept;

    /** Derives line scale, pre-delay, modulation depths and damping from the settings. */
    void setSettings (const Settings& newSettings) noexcept;

    /** Takes new settings on the way to others: over the next planned chunk every read (the
        lines, their modulation depths, the pre-delay and the early reflections) moves sample by
        sample from where it was to where the new settings put it, so that the room's size and
        pre-delay bend the sound rather than jump. */
    void glideTo (const Settings& newSettings) noexcept;

    /** Places the network's line reads for the next n samples (n ≤ maxPlannedSamples), before
        any of their input comes in. The reads follow the modulation alone, never the signal, so
        a chunk of them is found in long batches; and the early reflections, which reach further
        back than a chunk unless the room is tiny, are found for the whole chunk at once.
        Optional: process() places one sample itself when nothing is planned, and new settings
        drop what was planned (the modulation goes on from the sample it reached). */
    void plan (int n) noexcept;

    /** One stereo sample in, the wet stereo sample out. */
    void process (float inL, float inR, float& outL, float& outR) noexcept;

    /** The longest stretch of the past the network can still sound from, in samples. */
    int longestMemorySamples() const noexcept;

private:
    /** Each line's two wobbles: the fast ones of lines 0…15, then the slow ones. */
    static constexpr int numWobbles = 2 * numLines;
    using WobblePhases = std::array<double, (size_t) numWobbles>;

    /** Moves every wobble phase on by one sample. */
    void advancePhases (WobblePhases& phases) const noexcept;

    /** Moves the wobble phases on past the planned samples process() has taken, and drops the
        plan. The phases stay put while a plan runs: plan() found where it ends. */
    void settlePlan() noexcept;

    /** The line reads of plan(), which process() also places for one sample at a time. */
    void placeLineReads (int n) noexcept;

    /** The early reflections of the next n samples, from what the early line holds before
        their input comes in; for 1 + n up to earlyTapsReachBack. */
    void placeEarlyReflections (int n) noexcept;

    /** The early reflections of one sample, read from the early line as it is now. */
    void earlyReflections (float& left, float& right) const noexcept;

    /** Sample `sample` of a gliding chunk: the pre-delay's output and the early reflections,
        read where the glide has got to. */
    float glidingPreDelay (int sample) const noexcept;
    void glidingEarlyReflections (int sample, float& left, float& right) const noexcept;

    Settings settings;
    double sampleRate = 44100.0;

    float lengthScale = 1.0f;
    float preDelaySamples = 0.0f;
    float modDepthFastSamples = 0.0f;
    float modDepthSlowSamples = 0.0f;

    /** Where a glide starts: the reads of the settings before glideTo(). */
    struct GlideStart
    {
        float lengthScale = 1.0f, preDelaySamples = 0.0f, modDepthFastSamples = 0.0f, modDepthSlowSamples = 0.0f;
        std::array<float, numLines> lineDelaySamples {};
    };
    GlideStart glideStart;
    bool glideWanted = false;    // the next planned chunk glides
    bool chunkGlides = false;    // the planned chunk glides
    int glideSamples = 1;        // its length

    DelayLineBank<numLines> lines;
    OnePoleLowpass damping;                        // the coefficients every line's damper shares
    std::array<float, numLines> dampingState {};   // each line's damper
    WobblePhases wobblePhases {};       // cycles, at the start of the plan
    WobblePhases plannedEndPhases {};   // cycles, once the whole plan is taken
    WobblePhases wobbleIncrements {};   // cycles per sample
    std::array<float, numLines> lineDelaySamples {};      // before modulation
    std::array<float, numLines> lineGains {};             // decay gain per pass
    // The length scale and decay the gains were computed for; NaN until the first settings.
    float lineGainsLengthScale = std::numeric_limits<float>::quiet_NaN();
    float lineGainsDecay = std::numeric_limits<float>::quiet_NaN();
    std::array<InterpolatedDelayLine::FixedTap, numEarlyTaps> earlyTaps {};   // scaled with the room
    InterpolatedDelayLine::FixedTap preDelayTap;
    InterpolatedDelayLine preDelayLine;
    InterpolatedDelayLine earlyLine;
    Biquad lowMidCutL, lowMidCutR;

    /** The line reads plan() placed: lane t · numLines + i is line i at sample t. */
    PlannedReads<(size_t) (maxPlannedSamples * numLines)> planned;
    PlanCursor cursor;

    /** The nearest early tap's reach (InterpolatedDelayLine::reachBack). */
    int earlyTapsReachBack = 0;
    bool earlyPlanned = false;
    std::array<float, (size_t) maxPlannedSamples> plannedEarlyL {}, plannedEarlyR {};

    /** The pre-delay's output over the plan, where the pre-delay is longer than the plan. */
    bool preDelayPlanned = false;
    std::array<float, (size_t) maxPlannedSamples> plannedPreDelayed {};
};

} // namespace halcyne
