#include "dsp/reverb/FdnReverb.h"
#include "dsp/primitives/ExpAndLog.h"
#include "dsp/primitives/FastSine.h"
#include "dsp/simd/Kernels.h"

#include <algorithm>
#include <cstring>

namespace halcyne
{

namespace
{
    // Line lengths are mutually prime-ish so the modes spread evenly; each line has its own
    // pair of slow wobbles so no two lines beat together.
    constexpr std::array<float, FdnReverb::numLines> lineLengthsMs {
        29.7f, 31.3f, 34.9f, 37.1f, 39.7f, 41.3f, 44.1f, 47.9f,
        50.1f, 53.3f, 56.3f, 59.9f, 63.7f, 67.1f, 70.3f, 73.7f
    };

    constexpr std::array<float, FdnReverb::numLines> fastRatesHz {
        0.13f, 0.19f, 0.11f, 0.27f, 0.17f, 0.23f, 0.29f, 0.15f,
        0.21f, 0.31f, 0.14f, 0.26f, 0.18f, 0.33f, 0.22f, 0.28f
    };

    constexpr std::array<float, FdnReverb::numLines> slowRatesHz {
        0.031f, 0.047f, 0.026f, 0.059f, 0.038f, 0.052f, 0.029f, 0.044f,
        0.061f, 0.034f, 0.048f, 0.024f, 0.056f, 0.041f, 0.033f, 0.053f
    };

    // Early reflections: time, level and an equal-power pan pair (cos θ, sin θ).
    constexpr std::array<float, FdnReverb::numEarlyTaps> earlyTapMs { 5.3f, 11.7f, 17.9f, 24.1f, 31.3f, 41.7f, 53.9f, 67.3f };
    constexpr std::array<float, FdnReverb::numEarlyTaps> earlyTapGain { 0.62f, 0.55f, 0.50f, 0.44f, 0.38f, 0.30f, 0.24f, 0.18f };

    constexpr std::array<float, FdnReverb::numEarlyTaps> earlyTapPanL {
        0.95105654f, 0.30901697f, 0.87249601f, 0.48862118f, 0.98768836f, 0.15643449f, 0.80901700f, 0.58778518f
    };

    constexpr std::array<float, FdnReverb::numEarlyTaps> earlyTapPanR {
        0.30901697f, 0.95105654f, 0.48862120f, 0.87249607f, 0.15643446f, 0.98768836f, 0.58778524f, 0.80901706f
    };

    // Room for the longest line at the largest size with full modulation, for the longest
    // pre-delay, and for the latest early reflection.
    constexpr float lineCapacitySeconds = 0.416f;
    constexpr float preDelayCapacitySeconds = 0.3f;
    constexpr float earlyCapacitySeconds = 0.12f;

    constexpr float lineScaleAtSizeZero = 0.35f;
    constexpr float lineScalePerSize = 1.15f;
    constexpr float fastDepthSecondsAtFullModulation = 0.0038f;
    constexpr float slowDepthSecondsAtFullModulation = 0.0032f;
    constexpr float dampingCutoffUndampedHz = 18000.0f;
    constexpr float dampingCutoffRangeHz = 16800.0f;

    constexpr float shortestDecaySeconds = 0.05f;
    constexpr float largestLineGain = 0.985f;
    constexpr float householderGain = 2.0f / FdnReverb::numLines;   // 0.125
    constexpr float inputToLinesGain = 0.35f;
    constexpr float lateOutputGain = 0.35f;
    constexpr float earlyOutputGain = 0.5f;

    constexpr double initialFastPhase (int i) noexcept { return i * 0.0625; }
    constexpr double initialSlowPhase (int i) noexcept { return i * 0.0625 * 0.618; }

    float clampToLine (float d, const InterpolatedDelayLine& line) noexcept
    {
        return juce::jlimit (0.0f, line.maxReadDistance(), d);
    }

    // Peaking cut of 6 dB at 295 Hz, Q 2, after the audio-EQ cookbook; takes the boxiness out
    // of the tail.
    void setLowMidCut (Biquad& f) noexcept
    {
        f.b0 = 1.0f;
        f.b1 = f.b2 = f.a1 = f.a2 = 0.0f;

        if (f.sampleRate <= 0.0)
            return;

        const auto w = 1853.5397f / (float) f.sampleRate;
        const auto A = powerOfTenToFloat (-0.15f);
        const auto alpha = sineToFloat (w) * 0.25f;
        const auto a0 = 1.0f + alpha / A;

        f.b0 = (1.0f + alpha * A) / a0;
        f.b1 = -2.0f * cosineToFloat (w) / a0;
        f.b2 = (1.0f - alpha * A) / a0;
        f.a1 = f.b1;
        f.a2 = (1.0f - alpha / A) / a0;
    }
}

//==============================================================================
void FdnReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    lines.prepare (sampleRate, lineCapacitySeconds);
    damping.sampleRate = sampleRate;

    for (int i = 0; i < numLines; ++i)
    {
        wobbleIncrements[(size_t) i] = fastRatesHz[(size_t) i] / sampleRate;
        wobbleIncrements[(size_t) (numLines + i)] = slowRatesHz[(size_t) i] / sampleRate;
    }

    preDelayLine.prepare (sampleRate, preDelayCapacitySeconds);
    earlyLine.prepare (sampleRate, earlyCapacitySeconds);

    for (auto* f : { &lowMidCutL, &lowMidCutR })
    {
        f->sampleRate = sampleRate;
        f->reset();
        setLowMidCut (*f);
    }

    setSettings (settings);
    reset();
}

void FdnReverb::setSettings (const Settings& newSettings) noexcept
{
    settings = newSettings;
    lengthScale = settings.size * lineScalePerSize + lineScaleAtSizeZero;
    preDelaySamples = (float) ((double) settings.preDelayMs * 0.001 * sampleRate);
    modDepthFastSamples = (float) sampleRate * (settings.modulation * fastDepthSecondsAtFullModulation);
    modDepthSlowSamples = (float) sampleRate * (settings.modulation * slowDepthSecondsAtFullModulation);

    const auto cutoffHz = dampingCutoffUndampedHz - dampingCutoffRangeHz * settings.damping;

    damping.setCutoff (cutoffHz);

    // Per-line delay and decay gain for the wanted RT60; they change only with the settings.
    const auto fs = (float) sampleRate;
    const auto decay = std::max (settings.decaySeconds, shortestDecaySeconds);

    // Settings arrive every block; the sixteen powers are taken again only when they move.
    const auto gainsAreCurrent = std::memcmp (&lineGainsLengthScale, &lengthScale, sizeof (float)) == 0
                                 && std::memcmp (&lineGainsDecay, &decay, sizeof (float)) == 0;
    lineGainsLengthScale = lengthScale;
    lineGainsDecay = decay;

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        lineDelaySamples[i] = lineLengthsMs[i] * 0.001f * fs * lengthScale;
        const auto t = lineLengthsMs[i] * 0.001f * lengthScale;
        if (! gainsAreCurrent)
            lineGains[i] = std::min (powerOfTenToFloat (-3.0f * t / decay), largestLineGain);
    }

    earlyTapsReachBack = earlyLine.getLength();

    for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
    {
        earlyTaps[k] = earlyLine.fixedTap (clampToLine (earlyTapMs[k] * 0.001f * fs * lengthScale + 1.0f, earlyLine));
        earlyTapsReachBack = std::min (earlyTapsReachBack, earlyLine.reachBack (earlyTaps[k]));
    }

    // The read follows the write, so 0 ms passes the current sample.
    preDelayTap = preDelayLine.fixedTap (clampToLine (preDelaySamples + 1.0f, preDelayLine));

    settlePlan();   // placed for the old lengths and depths
    glideWanted = false;
}

void FdnReverb::glideTo (const Settings& newSettings) noexcept
{
    GlideStart from { lengthScale, preDelaySamples, modDepthFastSamples, modDepthSlowSamples, lineDelaySamples };
    setSettings (newSettings);
    glideStart = from;
    glideWanted = true;
}

void FdnReverb::reset() noexcept
{
    lines.clear();
    dampingState.fill (0.0f);

    for (int i = 0; i < numLines; ++i)
    {
        wobblePhases[(size_t) i] = initialFastPhase (i);
        wobblePhases[(size_t) (numLines + i)] = initialSlowPhase (i);
    }

    preDelayLine.clear();
    earlyLine.clear();
    lowMidCutL.reset();
    lowMidCutR.reset();
    cursor.drop();
    earlyPlanned = preDelayPlanned = false;
}

//==============================================================================
int FdnReverb::longestMemorySamples() const noexcept
{
    return lines.getLength() + preDelayLine.getLength() + earlyLine.getLength();
}

void FdnReverb::settlePlan() noexcept
{
    const auto taken = cursor.numTaken();

    if (taken == cursor.numPlanned())
    {
        if (taken > 0)
            wobblePhases = plannedEndPhases;
    }
    else
    {
        for (int t = 0; t < taken; ++t)
            advancePhases (wobblePhases);
    }

    cursor.drop();
    earlyPlanned = preDelayPlanned = false;
}

void FdnReverb::plan (int n) noexcept
{
    placeLineReads (n);

    if (chunkGlides)
        return;   // the pre-delay and the early reflections move with every sample

    // Sample t reads the pre-delay and the early line once each holds t + 1 more samples; taps
    // that reach back further than that read only what the lines hold now.
    if (1 + n <= preDelayLine.reachBack (preDelayTap))
    {
        preDelayLine.readAhead (preDelayTap, 1, n, plannedPreDelayed.data());
        preDelayPlanned = true;
    }

    if (1 + n <= earlyTapsReachBack)
        placeEarlyReflections (n);
}

void FdnReverb::placeEarlyReflections (int n) noexcept
{
    plannedEarlyL.fill (0.0f);
    plannedEarlyR.fill (0.0f);

    for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
    {
        float reads[maxPlannedSamples];
        earlyLine.readAhead (earlyTaps[k], 1, n, reads);

        const auto gain = earlyTapGain[k];
        const auto panL = earlyTapPanL[k];
        const auto panR = earlyTapPanR[k];

        for (int t = 0; t < n; ++t)
        {
            const auto e = reads[t] * gain;
            plannedEarlyL[(size_t) t] += e * panL;
            plannedEarlyR[(size_t) t] += e * panR;
        }
    }

    earlyPlanned = true;
}

float FdnReverb::glidingPreDelay (int sample) const noexcept
{
    const auto x = (float) (sample + 1) / (float) glideSamples;
    const auto delay = glideStart.preDelaySamples + (preDelaySamples - glideStart.preDelaySamples) * x;
    return preDelayLine.read ((double) clampToLine (delay + 1.0f, preDelayLine));
}

void FdnReverb::glidingEarlyReflections (int sample, float& left, float& right) const noexcept
{
    const auto x = (float) (sample + 1) / (float) glideSamples;
    const auto scale = glideStart.lengthScale + (lengthScale - glideStart.lengthScale) * x;
    const auto fs = (float) sampleRate;
    left = 0.0f;
    right = 0.0f;

    for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
    {
        const auto d = clampToLine (earlyTapMs[k] * 0.001f * fs * scale + 1.0f, earlyLine);
        const auto e = earlyLine.read ((double) d) * earlyTapGain[k];
        left += e * earlyTapPanL[k];
        right += e * earlyTapPanR[k];
    }
}

void FdnReverb::earlyReflections (float& left, float& right) const noexcept
{
    left = 0.0f;
    right = 0.0f;

    for (size_t k = 0; k < (size_t) numEarlyTaps; ++k)
    {
        const auto e = earlyLine.read (earlyTaps[k]) * earlyTapGain[k];
        left += e * earlyTapPanL[k];
        right += e * earlyTapPanR[k];
    }
}

void FdnReverb::placeLineReads (int n) noexcept
{
    jassert (n > 0 && n <= maxPlannedSamples);
    settlePlan();

    constexpr int wobbles = numWobbles;   // per sample: the fast ones, then the slow ones
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    // Every wobble sine of the chunk in one run of batches; the phases themselves move on
    // to the end of the plan once it is taken. They step side by side, as advancePhases()
    // steps each.
    std::array<float, (size_t) (maxPlannedSamples * wobbles)> wobbleRadians, wobbleSines;
    static_assert (wobbles <= kernelLanes::maxPhaseLanes);
    plannedEndPhases = wobblePhases;
    cyclesToAngles (plannedEndPhases.data(), wobbleIncrements.data(), wobbles, n, twoPi, wobbleRadians.data());

    sinesOfFloats (wobbleRadians.data(), wobbleSines.data(), n * wobbles);

    const auto maxRead = lines.maxReadDistance();
    std::array<double, (size_t) (maxPlannedSamples * numLines)> distances;

    chunkGlides = glideWanted;
    glideWanted = false;
    glideSamples = n;

    if (! chunkGlides)
    {
        const auto depthFast = modDepthFastSamples;
        const auto depthSlow = modDepthSlowSamples;

        for (int t = 0; t < n; ++t)
        {
            const auto* sines = wobbleSines.data() + t * wobbles;

            for (size_t i = 0; i < (size_t) numLines; ++i)
            {
                auto d = lineDelaySamples[i] + sines[i] * depthFast + sines[numLines + i] * depthSlow;
                d = std::min (std::max (d, 1.0f), maxRead);
                distances[(size_t) t * numLines + i] = (double) d;
            }
        }
    }
    else
    {
        // Every read moves in a straight line from the old settings' place to the new one's.
        const auto& from = glideStart;

        for (int t = 0; t < n; ++t)
        {
            const auto* sines = wobbleSines.data() + t * wobbles;
            const auto x = (float) (t + 1) / (float) n;
            const auto depthFast = from.modDepthFastSamples + (modDepthFastSamples - from.modDepthFastSamples) * x;
            const auto depthSlow = from.modDepthSlowSamples + (modDepthSlowSamples - from.modDepthSlowSamples) * x;

            for (size_t i = 0; i < (size_t) numLines; ++i)
            {
                const auto length = from.lineDelaySamples[i] + (lineDelaySamples[i] - from.lineDelaySamples[i]) * x;
                auto d = length + sines[i] * depthFast + sines[numLines + i] * depthSlow;
                d = std::min (std::max (d, 1.0f), maxRead);
                distances[(size_t) t * numLines + i] = (double) d;
            }
        }
    }

    // Sample t reads after t more writes.
    planned.placeBySample (0, distances.data(), (double) maxRead, lines.writeIndexAfter (0), lines.getLength(), numLines,
                           n * numLines);
    cursor.begin (n);
}

void FdnReverb::advancePhases (WobblePhases& phases) const noexcept
{
    for (size_t i = 0; i < phases.size(); ++i)
    {
        phases[i] += wobbleIncrements[i];

        if (phases[i] >= 1.0) phases[i] -= 1.0;
    }
}

void FdnReverb::process (float inL, float inR, float& outL, float& outR) noexcept
{
    if (cursor.isSpent())
        placeLineReads (1);

    const auto sample = cursor.take();

    // Mono sum through the pre-delay.
    const auto mono = (inL + inR) * 0.5f;
    preDelayLine.write (mono);
    const auto p = chunkGlides ? glidingPreDelay (sample)
                 : preDelayPlanned ? plannedPreDelayed[(size_t) sample] : preDelayLine.read (preDelayTap);

    earlyLine.write (p);

    // Read every line before anything is written back this sample. The steps below each run
    // over all sixteen lines, so that all but the reads themselves vectorise; each line does the
    // arithmetic it always did.
    const auto lane = (size_t) (sample * numLines);
    DelayLineBank<numLines>::Frame y;

    for (size_t i = 0; i < (size_t) numLines; ++i)
        y[i] = lines.valueAt ((int) i, planned[lane + i]);

    // Each line damped and scaled by its decay gain, then the Householder feedback.
    DelayLineBank<numLines>::Frame v;

    for (size_t i = 0; i < (size_t) numLines; ++i)
        v[i] = damping.processWith (y[i], dampingState[i]) * lineGains[i];

    float sum = 0.0f;

    for (const auto x : v)
        sum += x;

    DelayLineBank<numLines>::Frame feedback;

    for (size_t i = 0; i < (size_t) numLines; ++i)
        feedback[i] = v[i] - householderGain * sum + inputToLinesGain * p;

    lines.write (feedback);

    // Late tail: even lines to the left, odd lines to the right.
    float lateL = 0.0f, lateR = 0.0f;

    for (size_t i = 0; i < (size_t) numLines; i += 2)
    {
        lateL += y[i];
        lateR += y[i + 1];
    }

    outL = lateOutputGain * lateL;
    outR = lateOutputGain * lateR;

    // Early reflections, scaled with the room like the network lines.
    float earlyL = 0.0f, earlyR = 0.0f;

    if (chunkGlides)
    {
        glidingEarlyReflections (sample, earlyL, earlyR);
    }
    else if (earlyPlanned)
    {
        earlyL = plannedEarlyL[(size_t) sample];
        earlyR = plannedEarlyR[(size_t) sample];
    }
    else
    {
        earlyReflections (earlyL, earlyR);
    }

    outL += earlyOutputGain * earlyL;
    outR += earlyOutputGain * earlyR;

    outL = lowMidCutL.process (outL);
    outR = lowMidCutR.process (outR);
}

} // namespace halcyne
