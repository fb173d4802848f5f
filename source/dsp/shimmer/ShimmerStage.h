#pragma once

#include "DspPrimitives.h"
#include "ModulatedAllpass.h"
#include "PitchShifterVoice.h"
#include "ShimmerSettings.h"
#include "SilenceWatch.h"
#include "StageShape.h"
#include "VerrinReverb.h"
#include "reverb/FdnReverb.h"
#include <array>

namespace halcyne
{

/** The shimmer layer of the space stage.

    A stereo feedback network: the previous wet sample is diffused, pitch-shifted by granular
    voices (octave up, octave down, the 3rd/5th/7th/9th harmonics and a cascade that climbs an
    octave per stage), mixed with the ducked input, spread by a modulated cross-tap delay,
    coloured, reverberated by the Verrin reverb, limited against low build-up and fed back.
    The optional air layer adds a brighter, reverberated octave cascade on top.

    The block driver writes the user fields through setFromParameters(), calls updateBlock()
    once per block and processSample() once per sample, both only while the layer is enabled;
    nothing advances while it is off, so switching it on again resumes the old tail.
*/
class ShimmerStage
{
public:
    //==============================================================================
    // User fields, written once per block.
    bool enabled = false;
    float amount = 0.5f;
    float levelSensitivity = 0.5f;
    bool adaptiveSustain = true;
    float harmonicWeights[4] { 0.0f, 0.0f, 0.0f, 0.0f };
    float toneCutoffHz = 3500.0f;
    float spaceSize = 0.7f;
    float spaceDecaySeconds = 6.0f;
    float spaceDamping = 0.4f;
    float spaceModulation = 0.55f;
    float wetLowCutHz = 80.0f;
    float wetHighCutHz = 12000.0f;
    float air = 0.5f;

    double sampleRate = 44100.0;
    float grainBase = 0.0f;        // 70 ms in samples
    int shimmerLatencySamples = 0;

    using Settings = ShimmerSettings;

    /** Derives the user fields from the settings. */
    void applySettings (const Settings& settings) noexcept;

    /** Allocates every line, sets every filter and voice, computes the latency and resets. */
    void prepare (double newSampleRate, int maxBlockSize);

    /** Runs one block in place: the block's input becomes the wet signal. A mono block gives
        the left network's output. */
    void process (const AudioBlock& block, const BlockContext& context) noexcept;

    bool isSilent() const noexcept { return silence.holdsNoSound(); }

    /** The latency of the grain voices, in samples; the rest of the chain waits for it. */
    int getLatencySamples() const noexcept { return shimmerLatencySamples; }

    /** Clears all audio state without allocating. */
    void reset() noexcept;

    /** Per-block gains, filter coefficients and reverb settings. */
    void updateBlock() noexcept;

    /** One sample. For a mono buffer pass inR = inL and stereo = false; wet0 is then the left
        network's output and wet1 is left untouched. */
    void processSample (float inL, float inR, bool stereo, float& wet0, float& wet1) noexcept;

    /** Smoothed loudness of the wet, 0…1. */
    float getActivity() const noexcept { return activity; }

    /** The input level follower's value. */
    float getLevel() const noexcept { return level; }

    //==============================================================================
    static constexpr int numMainVoices = 8;
    static constexpr int numDiffusers = 8;
    static constexpr int numSpaceAllpasses = 4;
    static constexpr int numChimes = 4;

    // Main voice roles.
    enum MainVoice { octaveUp = 0, octaveUpDetuned, octaveDown, octaveDownDetuned,
                     harmonic3, harmonic5, harmonic7, harmonic9 };

    // Per-sample state. Public for inspection; only the stage writes it.
    std::array<PitchShifterVoice, numMainVoices> voicesL, voicesR;
    std::array<PitchShifterVoice, 2> octave2L, octave2R, octave3L, octave3R, octave4L, octave4R;
    std::array<ModulatedAllpass, numDiffusers> diffusersL, diffusersR;
    std::array<OnePoleLowpass, 6> cascadeLowPass;   // stage 1 L/R, stage 2 L/R, stage 3 L/R
    EnvelopeFollower levelFollower;
    InterpolatedDelayLine spreadLineL, spreadLineR;
    float spreadTapsL[4] {}, spreadTapsR[4] {}, spreadDepth[4] {};
    double spreadLfo1Phase = 0.0, spreadLfo1Inc = 0.0;
    double spreadLfo2Phase = 0.0, spreadLfo2Inc = 0.0;
    std::array<OnePoleHighpass, 2> spreadHighPass;
    std::array<OnePoleLowpass, 2> spreadLowPass;
    EnvelopeFollower dbFollower;
    OnePoleLowpass feedbackSmoother;
    double feedbackLfoPhase = 0.0, feedbackLfoInc = 0.0;
    EnvelopeFollower transientFast, transientSlow;
    int holdSamples = 0, holdCounter = 0;
    std::array<OnePoleLowpass, 2> toneLowPass6k;
    std::array<OnePoleHighpass, 2> toneHighPass150;
    std::array<OnePoleLowpass, 2> toneLowPass;
    std::array<OnePoleHighpass, 2> toneHighPass120;
    VerrinReverb verrin;
    EnvelopeFollower sustainFast, sustainSlow;
    OnePoleLowpass sustainSmoother;
    std::array<OnePoleHighpass, 2> wetHighPass;
    std::array<OnePoleLowpass, 2> wetLowPass;
    std::array<EnvelopeFollower, 2> inputFollower, duckFollower;
    float feedback[2] { 0.0f, 0.0f };
    std::array<OnePoleLowpass, 2> buildupLowPass;
    EnvelopeFollower buildupFollower;
    EnvelopeFollower activityFast, activitySlow;
    float activity = 0.0f;
    float level = 0.0f;

    // Air layer.
    std::array<OnePoleLowpass, 2> airLowPass;
    std::array<ModulatedAllpass, numSpaceAllpasses> spaceAllpassL, spaceAllpassR;
    FdnReverb spaceReverb;
    std::array<OnePoleLowpass, 2> airBuildupLowPass;
    EnvelopeFollower airBuildupFollower;
    std::array<Biquad, numChimes> chimePeaksL, chimePeaksR;
    float airFeedback[2] { 0.0f, 0.0f };

    // Per-block values (updateBlock).
    float upGain = 0.0f, downGain = 0.0f;
    float harmonicGain[4] { 0.0f, 0.0f, 0.0f, 0.0f };
    float cascade2Gain = 0.0f, cascade3Gain = 0.0f;
    float spreadAngle = 0.0f, crossBlend = 0.0f;
    float norm = 1.0f;
    bool runUp = false, runDown = false;
    bool runHarmonic[4] { false, false, false, false };

private:
    SilenceWatch silence;

    //==============================================================================
    /** Both sides' signal at one point of the network. */
    struct Pair { float l = 0.0f, r = 0.0f; };

    /** Everything the air layer takes from the main network for one sample. */
    struct AirInput
    {
        Pair diffused, octave2, octave3, octave4a, octave4b;
    };

    void prepareVoices();
    void prepareDiffusers();
    void prepareFiltersAndFollowers();
    void prepareVerrin();
    void prepareAir();

    void updateChimes() noexcept;
    void updateAirBlock() noexcept;

    void rephaseAllVoices() noexcept;

    // Per-sample steps, in the order they run.
    void detectTransient (float mono) noexcept;
    float measureLevel (float mono) noexcept;                       // returns lf, 0…1
    float feedbackGain (float mono, float lf) noexcept;              // returns fb
    Pair duckGains (float inL, float inR) noexcept;
    Pair diffuse (float fb) noexcept;
    void pitchLayers (const Pair& d, Pair& up, Pair& down) noexcept;
    void cascade (const Pair& up, AirInput& airIn) noexcept;
    Pair spread (const Pair& s, float lf) noexcept;                  // returns (ML, MR)
    Pair tone (const Pair& m) noexcept;
    Pair room (const Pair& m) noexcept;
    Pair wetFilters (const Pair& v) noexcept;
    Pair buildupLimiter (const Pair& y) noexcept;
    void updateActivity (const Pair& w) noexcept;
    Pair airLayer (const AirInput& in) noexcept;
};

static_assert (isStageShapedV<ShimmerStage>);

} // namespace halcyne
