#pragma once

#include "dsp/DspPrimitives.h"
#include "dsp/PlannedChunk.h"
#include "dsp/shimmer/StereoSample.h"
#include <array>

namespace halcyne
{

/** The saturating room of the shimmer: a compact three-loop feedback reverb per side, each loop
    soft-clipped, damped and DC-blocked, the loops coupled by a common gain. The right side's
    loops are a little longer or shorter than the left's and its modulation runs in opposite
    phase, so the sides stay apart. */
class VerrinReverb
{
public:
    struct Settings
    {
        float size = 0.5f;           // 0…1
        float decaySeconds = 3.5f;   // to −60 dB, at least 50 ms
        float damping = 0.45f;       // 0…1
        float preDelayMs = 15.0f;
        float modulation = 0.3f;     // 0…1
    };

    static constexpr int numLoops = 3;

    /** Each loop's nominal length; the size scales it by 0.55 (size 0) to 1.9 (size 1). */
    static constexpr std::array<float, numLoops> loopLengthsMs { 87.5f, 66.7f, 50.0f };

    /** How much longer each of the right side's loops is than the left's. */
    static constexpr std::array<float, numLoops> rightLoopOffsetsMs { 1.3f, -0.9f, 0.7f };

    static constexpr float longestPreDelaySeconds = 0.1f;

    /** Allocates the loops and the pre-delay, wires the two sides, applies the settings and
        clears. The modulation starts from its beginning. */
    void prepare (double sampleRate);

    /** Clears the loops, the pre-delay and the filters; the modulation runs on. */
    void reset() noexcept;

    /** Derives the loop lengths, loop gains, coupling, pre-delay, modulation and damping. */
    void setSettings (const Settings& newSettings) noexcept;

    /** Takes new settings on the way to others: over the next planned chunk the loops' and the
        pre-delay's reads move sample by sample from where they were to where the new settings
        put them, so that a growing room bends the sound rather than jumps. */
    void glideTo (const Settings& newSettings) noexcept;

    /** Places the swinging loop's reads for the next n samples (n ≤ maxPlannedSamples): they
        follow the LFO alone. Optional: process() places one sample itself when nothing is
        planned, and new settings or a reset drop what was planned. */
    void plan (int n) noexcept;

    /** One sample of both sides. */
    StereoSample process (const StereoSample& input) noexcept;

    /** A loop plus the pre-delay, in samples. */
    int longestMemorySamples() const noexcept;

private:
    struct Channel
    {
        std::array<InterpolatedDelayLine, numLoops> lines;
        std::array<OnePoleLowpass, numLoops> damp;
        std::array<OnePoleHighpass, numLoops> dcBlock;
        InterpolatedDelayLine preDelayLine;
        double lfoPhase = 0.0;                      // radians
        std::array<float, numLoops> offsetMs {};
        std::array<float, numLoops> loopSamples {};   // each loop's length at the current size
        std::array<InterpolatedDelayLine::FixedTap, numLoops> loopTaps {};
        InterpolatedDelayLine::FixedTap preDelayTap;
        PlannedReads<(size_t) maxPlannedSamples> swingReads;   // the modulated loop's, sample by sample

        // The fixed loops' reads and the pre-delay's output over the plan, found when it was
        // placed where they reach back further than the plan runs (as they do unless the rate
        // is very low).
        std::array<std::array<float, (size_t) maxPlannedSamples>, numLoops> plannedLoopReads {};
        std::array<float, (size_t) maxPlannedSamples> plannedPreDelayed {};
        bool loopReadsPlanned = false;
        bool preDelayPlanned = false;
        std::array<float, numLoops> glideFromLoopSamples {};   // where a glide starts

        void prepare (double sampleRate);
        void reset() noexcept;
    };

    void updateDerivedParameters() noexcept;

    /** The LFO phase one sample on. */
    double nextLfoPhase (double phase) const noexcept;

    /** The first half of one side's sample (plannedSample is its place in the plan): takes the
        input into the pre-delay, reads the loops and gives each loop's input before its soft
        clip in loopInputs (numLoops of them). Returns the side's output. */
    float readLoops (Channel& channel, float input, int plannedSample, float* loopInputs) noexcept;

    /** The second half: each loop's soft-clipped input, damped and DC-blocked, into its line. */
    void writeLoops (Channel& channel, const float* clipped) noexcept;

    Settings settings;
    double sampleRate = 44100.0;
    std::array<Channel, numShimmerSides> channels;

    float preDelaySamples = 0.0f;
    std::array<float, numLoops> loopGains { 0.0f, 0.0f, 0.0f };   // each loop's gain per pass
    float couplingGain = 0.0f;   // with which each loop hears the sum of all three
    float modDepthSamples = 0.0f;
    PlanCursor cursor;

    float glideFromPreDelaySamples = 0.0f, glideFromModDepthSamples = 0.0f;
    bool glideWanted = false;   // the next planned chunk glides
    bool chunkGlides = false;   // the planned chunk glides
    int glideSamples = 1;       // its length

    /** How far into a gliding chunk a sample is, 0…1. */
    float glideProgress (int plannedSample) const noexcept { return (float) (plannedSample + 1) / (float) glideSamples; }
};

} // namespace halcyne
