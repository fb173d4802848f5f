#include "ShimmerStage.h"

#include <algorithm>
#include <cmath>

namespace halcyne
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // Main voices, i = 0…7: grain length multipliers, speed wobble and the diffusers beside them.
    constexpr float grainMulL[8]       { 0.97f, 1.03f, 1.05f, 0.95f, 1.09f, 0.91f, 1.15f, 0.87f };
    constexpr float grainMulR[8]       { 1.03f, 0.97f, 0.95f, 1.05f, 0.93f, 1.11f, 0.89f, 1.13f };
    constexpr float wobbleDepth[8]     { 0.0016f, 0.0016f, 0.0017f, 0.0017f, 0.0019f, 0.0019f, 0.0022f, 0.0022f };
    constexpr float wobbleHzL[8]       { 0.19f, 0.23f, 0.15f, 0.27f, 0.13f, 0.29f, 0.11f, 0.31f };
    constexpr float wobbleHzR[8]       { 0.21f, 0.25f, 0.17f, 0.29f, 0.15f, 0.31f, 0.13f, 0.33f };
    constexpr double wobblePhL[8]      { 0.3, 1.7, 2.1, 4.3, 2.6, 3.9, 4.7, 5.5 };
    constexpr double wobblePhR[8]      { 1.1, 2.4, 3.5, 0.9, 3.3, 4.5, 5.3, 0.6 };
    constexpr float diffusionMs[8]     { 1.9f, 2.7f, 3.4f, 4.1f, 4.8f, 5.5f, 6.2f, 6.9f };
    constexpr float diffuserLfoHzL[8]  { 0.17f, 0.23f, 0.29f, 0.37f, 0.14f, 0.21f, 0.26f, 0.33f };
    constexpr float diffuserLfoHzR[8]  { 0.19f, 0.26f, 0.33f, 0.41f, 0.16f, 0.24f, 0.31f, 0.36f };

    constexpr double mainRatios[8] { 2.0, 2.0081154, 0.5, 0.4979793491947724, 3.0, 5.0, 7.0, 9.0 };

    // Each cascade pair straddles an octave, one voice slightly flat and one slightly sharp.
    constexpr double cascadeRatios[2] { 1.9919173967790895, 2.0081154 };

    constexpr float octave2GrainL[2] { 0.84f, 1.16f };
    constexpr float octave2GrainR[2] { 1.12f, 0.88f };
    constexpr float octave3GrainL[2] { 0.77f, 1.23f };
    constexpr float octave3GrainR[2] { 1.2f, 0.8f };
    constexpr float octave4GrainL[2] { 0.68f, 1.31f };
    constexpr float octave4GrainR[2] { 1.27f, 0.73f };

    constexpr float spreadTapGains[4] { 0.34f, 0.27f, 0.22f, 0.17f };

    // Air layer.
    constexpr double spaceAllpassDelayL[4] { 0.0031, 0.0057, 0.0089, 0.0127 };
    constexpr double spaceAllpassDelayR[4] { 0.0043, 0.0069, 0.0103, 0.0141 };
    constexpr float spaceAllpassLfoHz[4]   { 0.061f, 0.083f, 0.047f, 0.097f };
    constexpr float airChimeFreqsHz[4]     { 880.0f, 1450.0f, 2200.0f, 3300.0f };

    inline void advancePhase (double& phase, double inc) noexcept
    {
        phase += inc;
        if (phase >= twoPi)
            phase -= twoPi;
    }

    inline float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }

    /** Gain reduction of the low build-up limiters: up to 48 dB once the low envelope passes 0.02. */
    inline float buildupGain (float envelope) noexcept
    {
        const auto reductionDb = std::min (std::max (envelope - 0.02f, 0.0f) * 200.0f, 48.0f);
        return std::pow (10.0f, -0.05f * reductionDb);
    }

    /** Audio-EQ-cookbook peak, Q = 6. Left as it is when the rate is unknown. */
    void setChimePeak (Biquad& peak, float frequencyHz, float gainDb) noexcept
    {
        if (peak.sampleRate <= 0.0)
            return;

        const auto w = 2.0f * juce::MathConstants<float>::pi * frequencyHz / (float) peak.sampleRate;
        const auto alpha = std::sin (w) / 12.0f;
        const auto A = std::pow (10.0f, gainDb / 40.0f);
        const auto a0 = 1.0f + alpha / A;

        peak.b0 = (1.0f + alpha * A) / a0;
        peak.b1 = -2.0f * std::cos (w) / a0;
        peak.a1 = peak.b1;
        peak.b2 = (1.0f - alpha * A) / a0;
        peak.a2 = (1.0f - alpha / A) / a0;
    }

    template <typename Filter>
    void setFilter (Filter& f, double fs, float cutoffHz) noexcept
    {
        f.sampleRate = fs;
        f.setCutoff (cutoffHz);
    }

    void setFollower (EnvelopeFollower& f, double fs, float attackSeconds, float releaseSeconds) noexcept
    {
        f.sampleRate = fs;
        f.setTimes (attackSeconds, releaseSeconds);
    }
} // namespace

//==============================================================================
void ShimmerStage::applySettings (const Settings& settings) noexcept
{
    const auto S = settings.space;
    const auto C = settings.character;

    enabled = settings.enabled;
    amount = settings.amount;
    levelSensitivity = 0.5f;
    adaptiveSustain = true;
    harmonicWeights[0] = C;
    harmonicWeights[1] = 0.7f * C;
    harmonicWeights[2] = 0.5f * C;
    harmonicWeights[3] = 0.35f * C;
    toneCutoffHz = 3500.0f - 3000.0f * S;
    spaceSize = juce::jlimit (0.0f, 1.0f, S + 0.5f);
    spaceDecaySeconds = 24.0f * S + 2.0f;
    spaceDamping = juce::jlimit (0.0f, 1.0f, 0.45f - 0.45f * S);
    spaceModulation = 0.5f * S + 0.3f;
    wetLowCutHz = 80.0f;
    wetHighCutHz = 12000.0f;
    air = settings.air;
}

//==============================================================================
void ShimmerStage::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    grainBase = (float) (0.07 * newSampleRate);

    prepareVoices();
    prepareDiffusers();
    prepareFiltersAndFollowers();
    prepareVerrin();
    prepareAir();

    // Half a mean grain plus 15 %, about 40 ms.
    shimmerLatencySamples = (int) std::nearbyint (grainBase * 1.15f * 0.5f);

    // The longest way back through the network: grain history, spread, room, diffusers and
    // the air layer's reverb.
    silence.prepare (voicesL[0].line.getLength() + spreadLineL.getLength()
                     + verrin.left.lines[0].getLength() + verrin.left.preDelayLine.getLength()
                     + numDiffusers * diffusersL[0].line.getLength() + spaceReverb.longestMemorySamples());

    reset();
}

void ShimmerStage::prepareVoices()
{
    const auto fs = sampleRate;

    for (int i = 0; i < numMainVoices; ++i)
    {
        voicesL[(size_t) i].prepare (fs, grainMulL[i] * grainBase, wobbleDepth[i], wobbleHzL[i], wobblePhL[i],
                                     (float) (0.004 * fs), 4321961 + 7919 * i);
        voicesR[(size_t) i].prepare (fs, grainMulR[i] * grainBase, wobbleDepth[i], wobbleHzR[i], wobblePhR[i],
                                     (float) (0.004 * fs), 7587101 + 104729 * i);
    }

    const auto cascadeJitter = (float) (0.0035 * fs);

    for (int k = 0; k < 2; ++k)
    {
        const auto kf = (float) k;
        const auto kd = (double) k;
        const auto depth = 0.00035f * kf + 0.0024f;
        const auto uk = (size_t) k;

        octave2L[uk].prepare (fs, octave2GrainL[k] * grainBase, depth, 0.103f + 0.074f * kf, 0.8 + 2.1 * kd, cascadeJitter, 1686833 + 65537 * k);
        octave2R[uk].prepare (fs, octave2GrainR[k] * grainBase, depth, 0.127f + 0.068f * kf, 2.0 + 1.7 * kd, cascadeJitter, 5416167 + 99991 * k);
        octave3L[uk].prepare (fs, octave3GrainL[k] * grainBase, depth, 0.071f + 0.083f * kf, 1.4 + 2.3 * kd, cascadeJitter, 2917365 + 131071 * k);
        octave3R[uk].prepare (fs, octave3GrainR[k] * grainBase, depth, 0.091f + 0.079f * kf, 2.7 + 1.9 * kd, cascadeJitter, 6869527 + 524287 * k);
        octave4L[uk].prepare (fs, octave4GrainL[k] * grainBase, depth, 0.059f + 0.091f * kf, 3.6 + 1.3 * kd, cascadeJitter, 5118615 + 262147 * k);
        octave4R[uk].prepare (fs, octave4GrainR[k] * grainBase, depth, 0.083f + 0.067f * kf, 0.5 + 2.8 * kd, cascadeJitter, 8232019 + 393241 * k);
    }

    for (auto& lp : cascadeLowPass)
        setFilter (lp, fs, (float) std::min (0.19 * fs, 9000.0));
}

void ShimmerStage::prepareDiffusers()
{
    const auto fs = sampleRate;

    // Spread: a modulated cross-tap delay, 29 to 132 ms.
    setFollower (levelFollower, fs, 0.02f, 0.15f);
    spreadLineL.prepare (fs, 0.2f);
    spreadLineR.prepare (fs, 0.2f);

    constexpr double tapsL[4]  { 0.029, 0.0477, 0.0793, 0.1217 };
    constexpr double tapsR[4]  { 0.0341, 0.0539, 0.0869, 0.1321 };
    constexpr double depths[4] { 0.0007, 0.0013, 0.0021, 0.0032 };

    for (int k = 0; k < 4; ++k)
    {
        spreadTapsL[k] = (float) (fs * tapsL[k]);
        spreadTapsR[k] = (float) (fs * tapsR[k]);
        spreadDepth[k] = (float) (fs * depths[k]);
    }

    spreadLfo1Phase = 0.35;
    spreadLfo1Inc = twoPi * 0.071 / fs;
    spreadLfo2Phase = 2.1;
    spreadLfo2Inc = twoPi * 0.113 / fs;

    for (auto& hp : spreadHighPass) setFilter (hp, fs, 180.0f);
    for (auto& lp : spreadLowPass)  setFilter (lp, fs, 5200.0f);

    // The diffusers in front of the voices.
    for (int i = 0; i < numDiffusers; ++i)
    {
        auto& l = diffusersL[(size_t) i];
        auto& r = diffusersR[(size_t) i];
        l.prepare (fs);
        r.prepare (fs);
        l.delaySamples = (float) (diffusionMs[i] * 0.001 * fs);
        r.delaySamples = (float) ((diffusionMs[i] + 1.3) * 0.001 * fs);
        l.gain = r.gain = 0.35f;
        l.depthSamples = r.depthSamples = (float) fs * 0.00015f;
        l.lfoInc = twoPi * diffuserLfoHzL[i] / fs;
        r.lfoInc = twoPi * diffuserLfoHzR[i] / fs;
        l.lfoPhase = 1.3 * i;
        r.lfoPhase = 1.3 * i + 0.7;
    }
}

void ShimmerStage::prepareFiltersAndFollowers()
{
    const auto fs = sampleRate;

    setFollower (dbFollower, fs, 0.008f, 0.18f);
    for (auto& f : inputFollower) setFollower (f, fs, 0.004f, 0.004f);
    for (auto& f : duckFollower)  setFollower (f, fs, 0.04f, 0.006f);
    setFilter (feedbackSmoother, fs, 7.0f);
    feedbackLfoPhase = 0.7;
    feedbackLfoInc = twoPi * 0.089 / fs;
    setFollower (transientFast, fs, 0.0003f, 0.0003f);
    setFollower (transientSlow, fs, 0.003f, 0.08f);
    holdSamples = (int) std::nearbyint (0.03 * fs);
    holdCounter = 0;

    for (auto& f : toneLowPass6k)   setFilter (f, fs, 6000.0f);
    for (auto& f : toneHighPass150) setFilter (f, fs, 150.0f);
    for (auto& f : toneHighPass120) setFilter (f, fs, 120.0f);

    // Coefficients follow per block; the rate is the host's.
    for (auto& f : toneLowPass) f.sampleRate = fs;
    for (auto& f : wetHighPass) f.sampleRate = fs;
    for (auto& f : wetLowPass)  f.sampleRate = fs;
}

void ShimmerStage::prepareVerrin()
{
    verrin.sampleRate = sampleRate;
    verrin.left.prepare (sampleRate);
    verrin.right.prepare (sampleRate);
    verrin.left.offsetMs = { 0.0f, 0.0f, 0.0f };
    verrin.right.offsetMs = { 1.3f, -0.9f, 0.7f };
    verrin.updateDerivedParameters();
    verrin.left.reset();
    verrin.right.reset();
    verrin.left.lfoPhase = 0.0;
    verrin.right.lfoPhase = juce::MathConstants<double>::pi;
}

void ShimmerStage::prepareAir()
{
    const auto fs = sampleRate;

    spaceReverb.prepare (fs);

    for (auto& lp : airLowPass) setFilter (lp, fs, 1200.0f);

    for (int k = 0; k < numSpaceAllpasses; ++k)
    {
        auto& l = spaceAllpassL[(size_t) k];
        auto& r = spaceAllpassR[(size_t) k];
        l.prepare (fs);
        r.prepare (fs);
        l.delaySamples = (float) (spaceAllpassDelayL[k] * fs);
        r.delaySamples = (float) (spaceAllpassDelayR[k] * fs);
        l.gain = r.gain = 0.3f;
        l.lfoInc = r.lfoInc = twoPi * spaceAllpassLfoHz[k] / fs;
        l.lfoPhase = 0.0;
        r.lfoPhase = juce::MathConstants<double>::pi;
    }

    for (auto& lp : airBuildupLowPass) setFilter (lp, fs, 200.0f);
    setFollower (airBuildupFollower, fs, 3.0f, 6.0f);

    for (auto* bank : { &chimePeaksL, &chimePeaksR })
    {
        for (int k = 0; k < numChimes; ++k)
        {
            auto& peak = (*bank)[(size_t) k];
            peak.sampleRate = fs;
            peak.reset();
            setChimePeak (peak, airChimeFreqsHz[k], 0.0f);
        }
    }

    setFollower (sustainFast, fs, 0.015f, 0.015f);
    setFollower (sustainSlow, fs, 0.35f, 0.25f);
    setFilter (sustainSmoother, fs, 5.0f);
    for (auto& lp : buildupLowPass) setFilter (lp, fs, 200.0f);
    setFollower (buildupFollower, fs, 3.0f, 6.0f);
    setFollower (activityFast, fs, 0.015f, 0.06f);
    setFollower (activitySlow, fs, 0.9f, 4.5f);
}

//==============================================================================
void ShimmerStage::reset() noexcept
{
    for (auto* bank : { &voicesL, &voicesR })
        for (auto& v : *bank)
            v.reset();

    for (auto* bank : { &octave2L, &octave2R, &octave3L, &octave3R, &octave4L, &octave4R })
        for (auto& v : *bank)
            v.reset();

    for (auto* bank : { &diffusersL, &diffusersR })
        for (auto& d : *bank)
            d.clear();

    for (auto& f : cascadeLowPass) f.reset();
    levelFollower.reset();
    spreadLineL.clear();
    spreadLineR.clear();
    for (auto& f : spreadHighPass) f.reset();
    for (auto& f : spreadLowPass) f.reset();
    dbFollower.reset();
    feedbackSmoother.reset();
    transientFast.reset();
    transientSlow.reset();
    holdCounter = 0;
    for (auto& f : toneLowPass6k) f.reset();
    for (auto& f : toneHighPass150) f.reset();
    for (auto& f : toneLowPass) f.reset();
    for (auto& f : toneHighPass120) f.reset();
    sustainFast.reset();
    sustainSlow.reset();
    sustainSmoother.reset();
    for (auto& f : wetHighPass) f.reset();
    for (auto& f : wetLowPass) f.reset();
    for (auto& f : inputFollower) f.reset();
    for (auto& f : duckFollower) f.reset();
    feedback[0] = feedback[1] = 0.0f;
    for (auto& f : buildupLowPass) f.reset();
    buildupFollower.reset();
    activityFast.reset();
    activitySlow.reset();
    activity = 0.0f;
    level = 0.0f;

    // Air layer.
    for (auto& f : airLowPass) f.reset();
    for (auto* bank : { &spaceAllpassL, &spaceAllpassR })
        for (auto& a : *bank)
            a.clear();
    for (auto& f : airBuildupLowPass) f.reset();
    airBuildupFollower.reset();
    for (auto* bank : { &chimePeaksL, &chimePeaksR })
        for (auto& peak : *bank)
            peak.reset();
    airFeedback[0] = airFeedback[1] = 0.0f;

    verrin.left.reset();
    verrin.right.reset();
    spaceReverb.reset();
    silence.reset();
}

//==============================================================================
void ShimmerStage::updateBlock() noexcept
{
    const auto A = amount;

    upGain = 0.3f * A + 0.25f;
    const auto S3 = smoothstep (2.0f * (A - 0.35f));
    downGain = 0.4f * S3;
    harmonicGain[0] = 0.6f * harmonicWeights[0] * (1.0f + 0.1f * S3);
    harmonicGain[1] = 0.6f * harmonicWeights[1] * (1.0f + 0.2f * S3);
    harmonicGain[2] = 0.6f * harmonicWeights[2] * (1.0f + 0.3f * S3);
    harmonicGain[3] = 0.6f * harmonicWeights[3] * (1.0f + 0.4f * S3);
    cascade2Gain = 0.18f * smoothstep ((A - 0.28f) / 0.62f);
    cascade3Gain = 0.085f * smoothstep ((A - 0.58f) / 0.42f);

    const auto W = smoothstep ((A - 0.08f) / 0.92f);
    spreadAngle = 0.155f * W + 0.035f;
    crossBlend = 0.14f * W + 0.08f;

    const auto h3 = harmonicGain[0], h5 = harmonicGain[1], h7 = harmonicGain[2], h9 = harmonicGain[3];
    const auto energy = 2.0f * upGain * upGain + 2.0f * downGain * downGain
                      + h3 * h3 + h5 * h5 + h7 * h7 + h9 * h9
                      + cascade2Gain * cascade2Gain + cascade3Gain * cascade3Gain;
    norm = std::sqrt (0.65f / std::max (0.65f, energy));

    // Voice pairs whose gain is zero are skipped entirely.
    runUp = upGain > 0.0f;
    runDown = downGain > 0.0f;
    for (int j = 0; j < 4; ++j)
        runHarmonic[j] = harmonicGain[j] > 0.0f;

    const auto diffuserGain = 0.22f + 0.46f * A;
    for (auto* bank : { &diffusersL, &diffusersR })
        for (auto& d : *bank)
            d.gain = diffuserGain;

    for (auto& f : toneLowPass) f.setCutoff (toneCutoffHz);
    for (auto& f : wetHighPass) f.setCutoff (wetLowCutHz);
    for (auto& f : wetLowPass)  f.setCutoff (wetHighCutHz);

    verrin.size = spaceSize;
    verrin.decaySeconds = std::min (spaceDecaySeconds, 26.0f);
    verrin.damping = spaceDamping;
    verrin.preDelayMs = 15.0f;
    verrin.modulation = spaceModulation;
    verrin.updateDerivedParameters();

    updateAirBlock();
}

void ShimmerStage::updateChimes() noexcept
{
    // The peaks grow to +4 dB as the shimmer gets busy (activity of the previous block).
    const auto gainDb = 4.0f * activity;

    for (int k = 0; k < numChimes; ++k)
    {
        setChimePeak (chimePeaksL[(size_t) k], airChimeFreqsHz[k], gainDb);
        setChimePeak (chimePeaksR[(size_t) k], airChimeFreqsHz[k], gainDb);
    }
}

void ShimmerStage::updateAirBlock() noexcept
{
    updateChimes();

    FdnReverb::Settings room;
    room.size = spaceSize;
    room.decaySeconds = juce::jlimit (1.0f, 30.0f, 2.0f * spaceDecaySeconds);
    room.damping = juce::jlimit (0.0f, 1.0f, 0.6f * spaceDamping + 0.3f);
    room.preDelayMs = 15.0f;
    room.modulation = spaceModulation;
    spaceReverb.setSettings (room);
}

//==============================================================================
void ShimmerStage::rephaseAllVoices() noexcept
{
    for (auto* bank : { &voicesL, &voicesR })
        for (auto& v : *bank)
            v.rephase();

    for (auto* bank : { &octave2L, &octave2R, &octave3L, &octave3R, &octave4L, &octave4R })
        for (auto& v : *bank)
            v.rephase();
}

void ShimmerStage::detectTransient (float mono) noexcept
{
    const auto fast = transientFast.process (mono);
    const auto slow = transientSlow.process (mono);

    if (holdCounter > 0)
    {
        --holdCounter;
    }
    else if (fast > 1.8f * slow + 0.02f)
    {
        // A sudden onset: start every grain afresh so the attack is not smeared, then hold off.
        rephaseAllVoices();
        holdCounter = holdSamples;
    }
}

float ShimmerStage::measureLevel (float mono) noexcept
{
    level = levelFollower.process (mono);
    const auto e = dbFollower.process (mono);
    const auto dB = e > 0.0f ? std::max (20.0f * std::log10 (e), -60.0f) : -60.0f;
    return clamp01 ((dB + 40.0f) / 40.0f);
}

float ShimmerStage::feedbackGain (float mono, float lf) noexcept
{
    auto g = juce::jlimit (0.0f, 0.82f,
                           std::pow (amount, 0.88f) * 0.72f * (1.0f + levelSensitivity * 0.35f * lf));

    if (adaptiveSustain)
    {
        // A steady, moderate input earns extra sustain; onsets and loud or silent inputs do not.
        const auto vf = sustainFast.process (mono);
        const auto vs = sustainSlow.process (mono);
        const auto r = std::min (vf, vs) / std::max (1.0e-6f, std::max (vf, vs));
        const auto t = clamp01 ((lf - 0.04f) / 0.1f)
                     * clamp01 ((r - 0.7f) / 0.3f)
                     * clamp01 ((0.55f - lf) / 0.55f);
        const auto boost = sustainSmoother.process (t);
        g = juce::jlimit (0.0f, 0.82f, g + 0.28f * boost);
    }

    const auto gs = feedbackSmoother.process (g);
    const auto q = (float) std::sin (feedbackLfoPhase);
    advancePhase (feedbackLfoPhase, feedbackLfoInc);
    return juce::jlimit (0.0f, 0.82f, gs * (1.0f + 0.18f * q));
}

ShimmerStage::Pair ShimmerStage::duckGains (float inL, float inR) noexcept
{
    auto duck = [] (EnvelopeFollower& input, EnvelopeFollower& ducker, float x) noexcept
    {
        const auto inputEnv = input.process (std::abs (x));
        const auto duckEnv = ducker.process (inputEnv);

        if (inputEnv > 1.0e-8f)
        {
            const auto ratio = duckEnv / inputEnv;
            if (ratio < 1.0f)
                return ratio;
        }

        return 1.0f;
    };

    Pair g;
    g.l = duck (inputFollower[0], duckFollower[0], inL);
    g.r = duck (inputFollower[1], duckFollower[1], inR);
    return g;
}

ShimmerStage::Pair ShimmerStage::diffuse (float fb) noexcept
{
    Pair d { feedback[0] * fb, feedback[1] * fb };

    for (auto& a : diffusersL) d.l = a.process (d.l);
    for (auto& a : diffusersR) d.r = a.process (d.r);

    return d;
}

void ShimmerStage::pitchLayers (const Pair& d, Pair& up, Pair& down) noexcept
{
    auto side = [this] (std::array<PitchShifterVoice, numMainVoices>& v, float x, float& P, float& D) noexcept
    {
        float out[numMainVoices] {};

        auto runPair = [&] (int a, int b) noexcept
        {
            out[a] = v[(size_t) a].process (x, mainRatios[a]);
            out[b] = v[(size_t) b].process (x, mainRatios[b]);
        };

        if (runUp)   runPair (octaveUp, octaveUpDetuned);
        if (runDown) runPair (octaveDown, octaveDownDetuned);

        for (int j = 0; j < 4; ++j)
            if (runHarmonic[j])
                out[harmonic3 + j] = v[(size_t) (harmonic3 + j)].process (x, mainRatios[harmonic3 + j]);

        P = upGain * (out[octaveUp] + out[octaveUpDetuned])
          + harmonicGain[0] * out[harmonic3] + harmonicGain[1] * out[harmonic5]
          + harmonicGain[2] * out[harmonic7] + harmonicGain[3] * out[harmonic9];
        D = downGain * (out[octaveDown] + out[octaveDownDetuned]);
    };

    side (voicesL, d.l, up.l, down.l);
    side (voicesR, d.r, up.r, down.r);
}

void ShimmerStage::cascade (const Pair& up, AirInput& airIn) noexcept
{
    // Each stage low-passes the previous one and lifts it by another octave. The voices run
    // whatever the cascade gains are: the air layer listens to them too.
    auto octavePair = [] (std::array<PitchShifterVoice, 2>& v, float x) noexcept
    {
        return 0.5f * (v[0].process (x, cascadeRatios[0]) + v[1].process (x, cascadeRatios[1]));
    };

    const auto c1L = cascadeLowPass[0].process (up.l);
    const auto c1R = cascadeLowPass[1].process (up.r);
    airIn.octave2 = { octavePair (octave2L, c1L), octavePair (octave2R, c1R) };

    const auto c2L = cascadeLowPass[2].process (airIn.octave2.l);
    const auto c2R = cascadeLowPass[3].process (airIn.octave2.r);
    airIn.octave3 = { octavePair (octave3L, c2L), octavePair (octave3R, c2R) };

    const auto c3L = cascadeLowPass[4].process (airIn.octave3.l);
    const auto c3R = cascadeLowPass[5].process (airIn.octave3.r);
    airIn.octave4a = { octave4L[0].process (c3L, cascadeRatios[0]), octave4R[0].process (c3R, cascadeRatios[0]) };
    airIn.octave4b = { octave4L[1].process (c3L, cascadeRatios[1]), octave4R[1].process (c3R, cascadeRatios[1]) };
}

ShimmerStage::Pair ShimmerStage::spread (const Pair& s, float lf) noexcept
{
    spreadLineL.write (s.l);
    spreadLineR.write (s.r);

    const auto s1 = (float) std::sin (spreadLfo1Phase);
    const auto s2 = (float) std::sin (spreadLfo2Phase);
    advancePhase (spreadLfo1Phase, spreadLfo1Inc);
    advancePhase (spreadLfo2Phase, spreadLfo2Inc);

    const auto maxL = spreadLineL.maxReadDistance();
    const auto maxR = spreadLineR.maxReadDistance();
    auto readAt = [] (const InterpolatedDelayLine& line, float d, float maxD) noexcept
    {
        return line.read ((double) juce::jlimit (0.0f, maxD, d));
    };

    float TL = 0.0f, TR = 0.0f;

    for (int k = 0; k < 4; ++k)
    {
        const auto sigma = (k & 1) == 0 ? 1.0f : -1.0f;
        const auto m1 = 0.72f * s1 + 0.28f * sigma * s2;
        const auto m2 = 0.67f * s2 - 0.33f * sigma * s1;

        const auto a = readAt (spreadLineL, spreadTapsL[k] + spreadDepth[k] * m1, maxL);
        const auto b = readAt (spreadLineR, spreadTapsR[k] + spreadDepth[k] * m2, maxR);
        const auto c = readAt (spreadLineR, spreadTapsR[k] - spreadDepth[k] * m2, maxR);
        const auto d = readAt (spreadLineL, spreadTapsL[k] - spreadDepth[k] * m1, maxL);

        TL += spreadTapGains[k] * (a + crossBlend * (c - a));
        TR += spreadTapGains[k] * (b + crossBlend * (d - b));
    }

    TL = spreadLowPass[0].process (spreadHighPass[0].process (TL));
    TR = spreadLowPass[1].process (spreadHighPass[1].process (TR));

    // Louder inputs keep more of the direct signal.
    const auto theta = (1.0f - 0.3f * levelSensitivity * lf) * spreadAngle * juce::MathConstants<float>::pi / 2.0f;
    const auto sinT = std::sin (theta);
    const auto cosT = std::cos (theta);
    return { TL * sinT + s.l * cosT, TR * sinT + s.r * cosT };
}

ShimmerStage::Pair ShimmerStage::tone (const Pair& m) noexcept
{
    auto chain = [this] (int c, float x) noexcept
    {
        x = toneLowPass6k[(size_t) c].process (x);
        x = toneHighPass150[(size_t) c].process (x);
        x = toneLowPass[(size_t) c].process (x);
        return toneHighPass120[(size_t) c].process (x);
    };

    return { chain (0, m.l), chain (1, m.r) };
}

ShimmerStage::Pair ShimmerStage::room (const Pair& m) noexcept
{
    const auto l = verrin.stepChannel (verrin.left, m.l, verrin.preDelaySamples);
    const auto r = verrin.stepChannel (verrin.right, m.r, verrin.preDelaySamples);
    return { l, r };
}

ShimmerStage::Pair ShimmerStage::wetFilters (const Pair& v) noexcept
{
    return { wetLowPass[0].process (wetHighPass[0].process (v.l)),
             wetLowPass[1].process (wetHighPass[1].process (v.r)) };
}

ShimmerStage::Pair ShimmerStage::buildupLimiter (const Pair& y) noexcept
{
    // The low-passed copies only drive the detector.
    const auto lowL = buildupLowPass[0].process (y.l);
    const auto lowR = buildupLowPass[1].process (y.r);
    const auto e = buildupFollower.process (0.5f * (std::abs (lowL) + std::abs (lowR)));
    const auto G = buildupGain (e);
    return { G * y.l, G * y.r };
}

void ShimmerStage::updateActivity (const Pair& w) noexcept
{
    const auto rms = std::sqrt (0.5f * (w.l * w.l + w.r * w.r));
    const auto fast = activityFast.process (rms);
    const auto a = clamp01 ((fast - 0.001f) / 0.007f);
    const auto v = activitySlow.process (a);
    activity = v * v * (3.0f - 2.0f * v);
}

ShimmerStage::Pair ShimmerStage::airLayer (const AirInput& in) noexcept
{
    const auto act = activity;
    const auto lr = clamp01 (level / 0.3f);
    const auto w3 = 0.25f + 0.35f * lr;
    const auto w4 = 0.06f + 0.18f * lr;

    // Input: the octave cascade over a little of the diffused signal, plus the chimed feedback.
    const Pair a {
        0.5f * in.octave2.l + 0.28f * in.diffused.l + w3 * in.octave3.l
            + w4 * 0.5f * (in.octave4a.l + in.octave4b.l) + 0.5f * act * airFeedback[0],
        0.5f * in.octave2.r + 0.28f * in.diffused.r + w3 * in.octave3.r
            + w4 * 0.5f * (in.octave4a.r + in.octave4b.r) + 0.5f * act * airFeedback[1]
    };

    // Tilt: lows down and highs up by up to 2 dB as the shimmer gets busy.
    const auto lowGain = std::pow (10.0f, -0.1f * act);
    const auto highGain = std::pow (10.0f, 0.1f * act);
    const auto lowL = airLowPass[0].process (a.l);
    const auto lowR = airLowPass[1].process (a.r);
    Pair t { lowGain * lowL + highGain * (a.l - lowL),
             lowGain * lowR + highGain * (a.r - lowR) };

    // Smear.
    const auto apGain = 0.2f + 0.45f * act;
    for (auto* bank : { &spaceAllpassL, &spaceAllpassR })
    {
        for (auto& ap : *bank)
        {
            ap.gain = apGain;
            ap.depthSamples = 8.0f * apGain;
        }
    }

    for (auto& ap : spaceAllpassL) t.l = ap.process (t.l);
    for (auto& ap : spaceAllpassR) t.r = ap.process (t.r);

    Pair f;
    spaceReverb.process (t.l, t.r, f.l, f.r);

    const auto bl = airBuildupLowPass[0].process (f.l);
    const auto br = airBuildupLowPass[1].process (f.r);
    const auto e = airBuildupFollower.process (0.5f * (std::abs (bl) + std::abs (br)));
    const auto G = buildupGain (e);
    const Pair out { G * f.l, G * f.r };

    // The chime peaks colour only what the layer feeds back to itself.
    auto chimeL = out.l, chimeR = out.r;
    for (auto& peak : chimePeaksL) chimeL = peak.process (chimeL);
    for (auto& peak : chimePeaksR) chimeR = peak.process (chimeR);
    airFeedback[0] = 1.3f * std::tanh (0.7f * chimeL);
    airFeedback[1] = 1.3f * std::tanh (0.7f * chimeR);

    return { 12.0f * act * out.l * air * norm, 12.0f * act * out.r * air * norm };
}

//==============================================================================
void ShimmerStage::processSample (float inL, float inR, bool stereo, float& wet0, float& wet1) noexcept
{
    const auto mono = std::abs (0.5f * (inL + inR));

    detectTransient (mono);
    const auto lf = measureLevel (mono);
    const auto fb = feedbackGain (mono, lf);
    const auto duck = duckGains (inL, inR);

    AirInput airIn;
    airIn.diffused = diffuse (fb);

    Pair up, down;
    pitchLayers (airIn.diffused, up, down);
    cascade (up, airIn);

    // Everything that enters the spread: the pitch layers, the cascade and the ducked input.
    const Pair s {
        down.l + up.l + cascade2Gain * airIn.octave2.l + cascade3Gain * airIn.octave3.l + inL * duck.l,
        down.r + up.r + cascade2Gain * airIn.octave2.r + cascade3Gain * airIn.octave3.r + inR * duck.r
    };

    const auto m = tone (spread (s, lf));
    const auto w = buildupLimiter (wetFilters (room (m)));

    updateActivity (w);

    feedback[0] = 1.3f * std::tanh (0.7f * w.l) * norm;
    feedback[1] = 1.3f * std::tanh (0.7f * w.r) * norm;

    auto outL = 7.0f * norm * w.l;
    auto outR = 7.0f * norm * w.r;

    if (air > 0.0f)
    {
        const auto a = airLayer (airIn);
        outL += a.l;
        outR += a.r;
    }

    if (stereo)
    {
        const auto mid = 0.5f * (outL + outR);
        const auto side = 0.5f * (outL - outR) * 0.9f;
        wet0 = mid + side;
        wet1 = mid - side;
    }
    else
    {
        wet0 = outL;
    }
}

void ShimmerStage::process (const AudioBlock& block, const BlockContext&) noexcept
{
    if (block.isEmpty())
        return;

    updateBlock();
    silence.inputBlock (block);

    auto* L = block.left;
    auto* R = block.right;
    const bool stereo = R != nullptr;

    for (int n = 0; n < block.numSamples; ++n)
    {
        float w0 = 0.0f, w1 = 0.0f;
        processSample (L[n], stereo ? R[n] : L[n], stereo, w0, w1);
        L[n] = w0;
        if (stereo)
            R[n] = w1;

        silence.noteOutput (w0);
        silence.noteOutput (w1);
    }

    silence.endBlock (block.numSamples);
}

} // namespace halcyne
