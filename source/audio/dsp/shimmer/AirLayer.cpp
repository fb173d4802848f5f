#include "dsp/shimmer/AirLayer.h"
#include "dsp/primitives/ExpAndLog.h"
#include "dsp/primitives/FastSine.h"
#include "dsp/shimmer/ShimmerMath.h"
#include "dsp/simd/Kernels.h"

#include <cmath>

namespace halcyne
{

namespace
{
    /** The input mix: the cascade's stages, a little of the diffused feedback and the layer's
        own feedback, which grows with the activity. The higher stages grow with the input level
        (full at 0.3). */
    constexpr float octave2Gain = 0.5f;
    constexpr float diffusedGain = 0.28f;
    constexpr float octave3BaseGain = 0.25f;
    constexpr float octave3PerLevelGain = 0.35f;
    constexpr float octave4BaseGain = 0.06f;
    constexpr float octave4PerLevelGain = 0.18f;
    constexpr float octave4PairAverageGain = 0.5f;
    constexpr float feedbackPerActivityGain = 0.5f;
    constexpr float fullLevelAmplitude = 0.3f;

    /** Tilt: lows down and highs up by up to 2 dB as the shimmer gets busy (10^0.1). */
    constexpr float tiltSplitHz = 1200.0f;
    constexpr float tiltExponentPerActivity = 0.1f;

    /** Smear: four allpasses per side whose gain and swing grow with the activity. */
    constexpr std::array<double, AirLayer::numSmearAllpasses> smearDelaySeconds[numShimmerSides] {
        { 0.0031, 0.0057, 0.0089, 0.0127 },
        { 0.0043, 0.0069, 0.0103, 0.0141 },
    };
    constexpr std::array<float, AirLayer::numSmearAllpasses> smearLfoHz { 0.061f, 0.083f, 0.047f, 0.097f };
    constexpr double smearLfoStartRadians[numShimmerSides] { 0.0, juce::MathConstants<double>::pi };
    constexpr float smearBaseGain = 0.2f;
    constexpr float smearPerActivityGain = 0.45f;
    constexpr float smearDepthSamplesPerGain = 8.0f;

    /** Chimes: peaks (Q 6) on the layer's feedback, up to +4 dB as the shimmer gets busy. */
    constexpr std::array<float, AirLayer::numChimes> chimeHz { 880.0f, 1450.0f, 2200.0f, 3300.0f };
    constexpr float chimeQ = 6.0f;
    constexpr float chimeDbPerActivity = 4.0f;

    /** The layer's level at full activity, air and norm. */
    constexpr float outputGain = 12.0f;

    /** Audio-EQ-cookbook peak. Left as it is when the rate is unknown. */
    void setChimePeak (Biquad& peak, float frequencyHz, float gainDb) noexcept
    {
        constexpr float dbPerAmplitudeSquared = 40.0f;   // A = 10^(dB/40)

        if (peak.sampleRate <= 0.0)
            return;

        const auto w = 2.0f * juce::MathConstants<float>::pi * frequencyHz / (float) peak.sampleRate;
        const auto alpha = sineToFloat (w) / (2.0f * chimeQ);
        const auto A = powerOfTenToFloat (gainDb / dbPerAmplitudeSquared);
        const auto a0 = 1.0f + alpha / A;

        peak.b0 = (1.0f + alpha * A) / a0;
        peak.b1 = -2.0f * cosineToFloat (w) / a0;
        peak.a1 = peak.b1;
        peak.b2 = (1.0f - alpha * A) / a0;
        peak.a2 = (1.0f - alpha / A) / a0;
    }
} // namespace

void AirLayer::prepare (double sampleRate)
{
    reverb.prepare (sampleRate);
    limiter.prepare (sampleRate);

    for (int c = 0; c < numShimmerSides; ++c)
    {
        auto& side = sides[(size_t) c];
        shimmer::setUpFilter (side.tiltLowPass, sampleRate, tiltSplitHz);

        for (int k = 0; k < numSmearAllpasses; ++k)
        {
            auto& a = side.smear[(size_t) k];
            a.prepare (sampleRate);
            a.delaySamples = (float) (smearDelaySeconds[c][(size_t) k] * sampleRate);
            a.lfoInc = shimmer::lfoIncrement (smearLfoHz[(size_t) k], sampleRate);
            a.lfoPhase = smearLfoStartRadians[c];
        }

        for (auto& peak : side.chimes)
            peak.sampleRate = sampleRate;
    }

    reset();
}

void AirLayer::reset() noexcept
{
    for (auto& side : sides)
    {
        side.tiltLowPass.reset();

        for (auto& a : side.smear)
            a.clear();

        for (auto& peak : side.chimes)
            peak.reset();

        side.feedback = 0.0f;
    }

    limiter.reset();
    reverb.reset();
}

void AirLayer::updateBlock (float activity, const FdnReverb::Settings& room, bool glide) noexcept
{
    const auto gainDb = chimeDbPerActivity * activity;

    for (auto& side : sides)
        for (size_t k = 0; k < side.chimes.size(); ++k)
            setChimePeak (side.chimes[k], chimeHz[k], gainDb);

    if (glide)
        reverb.glideTo (room);
    else
        reverb.setSettings (room);
}

void AirLayer::plan (int n) noexcept
{
    jassert (n > 0 && n <= maxPlannedSamples);
    double phases[numSmearLfos], increments[numSmearLfos];

    for (size_t c = 0; c < sides.size(); ++c)
        for (size_t k = 0; k < (size_t) numSmearAllpasses; ++k)
        {
            phases[c * numSmearAllpasses + k] = sides[c].smear[k].lfoPhase;
            increments[c * numSmearAllpasses + k] = sides[c].smear[k].lfoInc;
        }

    lfoSines (phases, increments, numSmearLfos, n, plannedSmearSines.data());

    for (size_t c = 0; c < sides.size(); ++c)
        for (size_t k = 0; k < (size_t) numSmearAllpasses; ++k)
            sides[c].smear[k].lfoPhase = phases[c * numSmearAllpasses + k];

    reverb.plan (n);
}

void AirLayer::addTo (StereoSample* outputs, const Input* inputs, const float* activities, const float* inputLevels,
                      float air, float norm, int n) noexcept
{
    jassert (n > 0 && n <= maxPlannedSamples);
    float smearGains[maxPlannedSamples] {};

    for (int i = 0; i < n; ++i)
        smearGains[i] = smearBaseGain + smearPerActivityGain * activities[i];

    placeSmearReads (smearGains, n);

    for (int i = 0; i < n; ++i)
    {
        const auto a = process (inputs[i], activities[i], inputLevels[i], smearGains[i], air, norm, i);

        for (size_t c = 0; c < sides.size(); ++c)
            outputs[i][c] += a[c];
    }
}

void AirLayer::placeSmearReads (const float* smearGains, int n) noexcept
{
    // The swing is the LFO's sine times the depth; read at a depth of one, it gives the read
    // distance the allpass would take from the sine and the depth itself.
    constexpr float unitDepth = 1.0f;
    float depths[maxPlannedSamples], swings[maxPlannedSamples];

    for (int t = 0; t < n; ++t)
        depths[t] = smearDepthSamplesPerGain * smearGains[t];

    for (size_t c = 0; c < sides.size(); ++c)
        for (size_t k = 0; k < (size_t) numSmearAllpasses; ++k)
        {
            const auto lfo = c * numSmearAllpasses + k;

            for (int t = 0; t < n; ++t)
                swings[t] = plannedSmearSines[(size_t) t * numSmearLfos + lfo] * depths[t];

            plannedSmearReads.placeAllpass (lfo * maxPlannedSamples, sides[c].smear[k], swings, unitDepth, n);
        }
}

StereoSample AirLayer::process (const Input& in, float activity, float inputLevel, float smearGain, float air,
                                float norm, int sample) noexcept
{
    const auto act = activity;
    const auto lr = shimmer::clamp01 (inputLevel / fullLevelAmplitude);
    const auto w3 = octave3BaseGain + octave3PerLevelGain * lr;
    const auto w4 = octave4BaseGain + octave4PerLevelGain * lr;
    // The activity moves slowly and often holds; the tilt gains are taken again only when it moves.
    if (act < tiltActivity || act > tiltActivity || std::isnan (act))
    {
        tiltActivity = act;
        const auto gains = powersOfTen (tiltExponentPerActivity * act);
        tiltLowGain = gains.down;
        tiltHighGain = gains.up;
    }

    const auto lowGain = tiltLowGain;
    const auto highGain = tiltHighGain;

    StereoSample t;

    for (size_t c = 0; c < sides.size(); ++c)
    {
        auto& side = sides[c];
        const auto a = octave2Gain * in.octave2[c] + diffusedGain * in.diffused[c] + w3 * in.octave3[c]
                     + w4 * octave4PairAverageGain * (in.octave4a[c] + in.octave4b[c])
                     + feedbackPerActivityGain * act * side.feedback;

        const auto low = side.tiltLowPass.process (a);
        t[c] = lowGain * low + highGain * (a - low);

        for (size_t k = 0; k < (size_t) numSmearAllpasses; ++k)
        {
            auto& ap = side.smear[k];
            ap.gain = smearGain;
            t[c] = ap.processAt (t[c], plannedSmearReads[(c * numSmearAllpasses + k) * maxPlannedSamples + (size_t) sample]);
        }
    }

    // The room's two outputs come back as two floats, each loaded on its own: loaded as one
    // pair, they could not be forwarded from the room's two separate stores.
    float roomL = 0.0f, roomR = 0.0f;
    reverb.process (t[leftSide], t[rightSide], roomL, roomR);
    const auto out = limiter.process ({ roomL, roomR });

    // The chime peaks colour only what the layer feeds back to itself.
    for (size_t c = 0; c < sides.size(); ++c)
    {
        auto chime = out[c];
        for (auto& peak : sides[c].chimes)
            chime = peak.process (chime);

        sides[c].feedback = shimmer::saturateFeedback (chime);
    }

    return { outputGain * act * out[leftSide] * air * norm, outputGain * act * out[rightSide] * air * norm };
}

} // namespace halcyne
