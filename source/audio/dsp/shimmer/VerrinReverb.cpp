#include "dsp/shimmer/VerrinReverb.h"
#include "dsp/primitives/ExpAndLog.h"
#include "dsp/simd/Kernels.h"

#include <algorithm>

namespace halcyne
{

namespace
{
    constexpr float lineSeconds = 0.5f;
    constexpr float dcBlockHz = 90.0f;
    constexpr double lfoHz = 0.3;
    constexpr float msToSeconds = 0.001f;
    constexpr double preDelayMsToSeconds = 0.001;

    /** The sides' LFOs run in opposite phase. */
    constexpr double lfoStartRadians[numShimmerSides] { 0.0, juce::MathConstants<double>::pi };

    /** The loops are 0.55 (size 0) to 1.9 (size 1) times their nominal lengths. */
    constexpr float lengthScalePerSize = 1.35f;
    constexpr float smallestLengthScale = 0.55f;

    constexpr float shortestDecaySeconds = 0.05f;

    /** A loop of length t at decay T has the gain 10^(−3·t/T): −60 dB after T. */
    constexpr float decayExponentPerPass = -3.0f;
    constexpr float largestLoopGain = 0.98f;

    /** The coupling keeps the loudest loop plus three couplings below this… */
    constexpr float largestLoopSumGain = 0.92f;
    /** …and never outweighs the loops: at most this much of their mean gain. */
    constexpr float couplingOfMeanGain = 2.0f / 3.0f;

    constexpr float maxModDepthSeconds = 0.0016f;

    constexpr float dampingCutoffAtZeroHz = 13500.0f;
    constexpr float dampingCutoffRangeHz = 11000.0f;

    /** The line that swings with the LFO, and the shortest distance it may swing to. */
    constexpr size_t modulatedLoop = 1;
    constexpr float shortestModulatedSamples = 1.0f;

    /** The pre-delay is read after this sample's write, one sample further back. */
    constexpr float readAfterWriteSamples = 1.0f;

    /** The pre-delayed input enters the two longer loops at this gain; the shortest loop is fed
        only through the coupling. */
    constexpr float inputGain = 0.5f;
    constexpr std::array<float, VerrinReverb::numLoops> outputGains { 0.5f, 0.5f, 1.0f };

    float clampToLine (float d, const InterpolatedDelayLine& line) noexcept
    {
        return juce::jlimit (0.0f, line.maxReadDistance(), d);
    }
} // namespace

//==============================================================================
void VerrinReverb::Channel::prepare (double newSampleRate)
{
    for (auto& line : lines)
        line.prepare (newSampleRate, lineSeconds);

    preDelayLine.prepare (newSampleRate, longestPreDelaySeconds);

    for (auto& f : damp)
        f.sampleRate = newSampleRate;

    for (auto& f : dcBlock)
    {
        f.sampleRate = newSampleRate;
        f.setCutoff (dcBlockHz);
    }

    reset();
}

void VerrinReverb::Channel::reset() noexcept
{
    for (auto& line : lines)
        line.clear();

    preDelayLine.clear();

    for (auto& f : damp)
        f.reset();

    for (auto& f : dcBlock)
        f.reset();
}

//==============================================================================
void VerrinReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (int c = 0; c < numShimmerSides; ++c)
    {
        auto& channel = channels[(size_t) c];
        channel.prepare (sampleRate);
        channel.offsetMs = c == rightSide ? rightLoopOffsetsMs : std::array<float, numLoops> {};
        channel.lfoPhase = lfoStartRadians[c];
    }

    updateDerivedParameters();
}

void VerrinReverb::reset() noexcept
{
    for (auto& channel : channels)
        channel.reset();

    cursor.drop();   // placed for the old write positions
}

void VerrinReverb::setSettings (const Settings& newSettings) noexcept
{
    settings = newSettings;
    updateDerivedParameters();
    glideWanted = false;
}

void VerrinReverb::glideTo (const Settings& newSettings) noexcept
{
    const auto fromPreDelay = preDelaySamples, fromModDepth = modDepthSamples;
    std::array<std::array<float, numLoops>, numShimmerSides> fromLoops;

    for (size_t c = 0; c < channels.size(); ++c)
        fromLoops[c] = channels[c].loopSamples;

    setSettings (newSettings);

    glideFromPreDelaySamples = fromPreDelay;
    glideFromModDepthSamples = fromModDepth;

    for (size_t c = 0; c < channels.size(); ++c)
        channels[c].glideFromLoopSamples = fromLoops[c];

    glideWanted = true;
}

int VerrinReverb::longestMemorySamples() const noexcept
{
    return channels[0].lines[0].getLength() + channels[0].preDelayLine.getLength();
}

void VerrinReverb::updateDerivedParameters() noexcept
{
    cursor.drop();   // placed for the old lengths and depth
    const auto lengthScale = lengthScalePerSize * settings.size + smallestLengthScale;
    preDelaySamples = (float) ((double) settings.preDelayMs * preDelayMsToSeconds * sampleRate);

    const auto decay = std::max (settings.decaySeconds, shortestDecaySeconds);

    for (size_t i = 0; i < loopGains.size(); ++i)
        loopGains[i] = juce::jlimit (0.0f, largestLoopGain,
                                     powerOfTenToFloat (decayExponentPerPass * loopLengthsMs[i] * lengthScale * msToSeconds / decay));

    const auto largest = std::max ({ loopGains[0], loopGains[1], loopGains[2] });
    const auto mean = (loopGains[0] + loopGains[1] + loopGains[2]) / (float) numLoops;
    couplingGain = std::min (std::max ((largestLoopSumGain - largest) / (float) numLoops, 0.0f), couplingOfMeanGain * mean);

    modDepthSamples = (float) sampleRate * (settings.modulation * maxModDepthSeconds);

    // Every read but the modulated loop's stays put until the settings change.
    const auto fs = (float) sampleRate;

    for (auto& channel : channels)
    {
        for (size_t i = 0; i < numLoops; ++i)
        {
            channel.loopSamples[i] = (loopLengthsMs[i] * lengthScale + channel.offsetMs[i]) * msToSeconds * fs;
            channel.loopTaps[i] = channel.lines[i].fixedTap (clampToLine (channel.loopSamples[i], channel.lines[i]));
        }

        channel.preDelayTap = channel.preDelayLine.fixedTap (clampToLine (preDelaySamples + readAfterWriteSamples,
                                                                          channel.preDelayLine));
    }

    const auto dampingCutoffHz = dampingCutoffAtZeroHz - dampingCutoffRangeHz * settings.damping;

    // setCutoff turns a filter into pass-through for a cutoff ≤ 0, a rate ≤ 0 or a cutoff at Nyquist.
    for (auto& channel : channels)
        for (auto& f : channel.damp)
            f.setCutoff (dampingCutoffHz);
}

void VerrinReverb::plan (int n) noexcept
{
    jassert (n > 0 && n <= maxPlannedSamples);
    chunkGlides = glideWanted;
    glideWanted = false;
    glideSamples = n;

    for (auto& channel : channels)
    {
        // The LFO's float sines of the chunk in one batch, from a copy of its phase: the phase
        // itself moves on in readLoops(), sample by sample.
        float radians[maxPlannedSamples], sines[maxPlannedSamples];
        auto phase = channel.lfoPhase;

        for (int t = 0; t < n; ++t)
        {
            radians[t] = (float) phase;
            phase = nextLfoPhase (phase);
        }

        sinesOfFloats (radians, sines, n);

        auto& line = channel.lines[modulatedLoop];
        double distances[maxPlannedSamples];

        for (int t = 0; t < n; ++t)
        {
            auto length = channel.loopSamples[modulatedLoop];
            auto depth = modDepthSamples;

            if (chunkGlides)
            {
                const auto x = glideProgress (t);
                const auto from = channel.glideFromLoopSamples[modulatedLoop];
                length = from + (length - from) * x;
                depth = glideFromModDepthSamples + (depth - glideFromModDepthSamples) * x;
            }

            const auto d = std::max (length + sines[t] * depth, shortestModulatedSamples);
            distances[t] = (double) clampToLine (d, line);
        }

        // The loops are read before they are written: sample t reads after t more writes.
        constexpr int oneReadPerSample = 1;
        channel.swingReads.placeBySample (0, distances, (double) line.maxReadDistance(), line.writeIndexAfter (0),
                                          line.getLength(), oneReadPerSample, n);

        // The loops are read before this sample's write, the pre-delay after it. A gliding
        // chunk reads both where the glide has got to, sample by sample.
        channel.loopReadsPlanned = ! chunkGlides;

        for (size_t i = 0; i < numLoops; ++i)
            if (i != modulatedLoop)
                channel.loopReadsPlanned = channel.loopReadsPlanned && n <= channel.lines[i].reachBack (channel.loopTaps[i]);

        if (channel.loopReadsPlanned)
            for (size_t i = 0; i < numLoops; ++i)
                if (i != modulatedLoop)
                    channel.lines[i].readAhead (channel.loopTaps[i], 0, n, channel.plannedLoopReads[i].data());

        channel.preDelayPlanned = ! chunkGlides && 1 + n <= channel.preDelayLine.reachBack (channel.preDelayTap);

        if (channel.preDelayPlanned)
            channel.preDelayLine.readAhead (channel.preDelayTap, 1, n, channel.plannedPreDelayed.data());
    }

    cursor.begin (n);
}

double VerrinReverb::nextLfoPhase (double phase) const noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    phase += twoPi * lfoHz / sampleRate;

    if (phase > twoPi)
        phase -= twoPi;

    return phase;
}

StereoSample VerrinReverb::process (const StereoSample& input) noexcept
{
    if (cursor.isSpent())
        plan (1);

    const auto sample = cursor.take();

    // Both sides' loops are read, then soft-clipped, then written. The clips are independent
    // of each other, but a batched call for six lanes a sample cost more than it saved (its
    // lanes are stored just before it loads them): each takes the inline tanh.
    std::array<float, numShimmerSides * numLoops> loopInputs, clipped;
    StereoSample out;

    for (size_t c = 0; c < channels.size(); ++c)
        out[c] = readLoops (channels[c], input[c], sample, loopInputs.data() + c * numLoops);

    for (size_t i = 0; i < clipped.size(); ++i)
        clipped[i] = correctlyRoundedTanh (loopInputs[i]);

    for (size_t c = 0; c < channels.size(); ++c)
        writeLoops (channels[c], clipped.data() + c * numLoops);

    return out;
}

float VerrinReverb::readLoops (Channel& channel, float input, int plannedSample, float* loopInputs) noexcept
{
    const auto t = (size_t) plannedSample;
    channel.preDelayLine.write (input);
    const auto glide = chunkGlides ? glideProgress (plannedSample) : 0.0f;
    const auto p = channel.preDelayPlanned ? channel.plannedPreDelayed[t]
                 : chunkGlides ? channel.preDelayLine.read ((double) clampToLine (
                                     glideFromPreDelaySamples + (preDelaySamples - glideFromPreDelaySamples) * glide
                                         + readAfterWriteSamples, channel.preDelayLine))
                               : channel.preDelayLine.read (channel.preDelayTap);
    channel.lfoPhase = nextLfoPhase (channel.lfoPhase);

    std::array<float, numLoops> y;

    for (size_t i = 0; i < numLoops; ++i)
    {
        if (i == modulatedLoop)
            y[i] = channel.lines[i].valueAt (channel.swingReads[t]);
        else if (channel.loopReadsPlanned)
            y[i] = channel.plannedLoopReads[i][t];
        else if (chunkGlides)
            y[i] = channel.lines[i].read ((double) clampToLine (
                channel.glideFromLoopSamples[i] + (channel.loopSamples[i] - channel.glideFromLoopSamples[i]) * glide,
                channel.lines[i]));
        else
            y[i] = channel.lines[i].read (channel.loopTaps[i]);
    }

    const auto c = couplingGain * (y[0] + y[1] + y[2]);

    loopInputs[0] = loopGains[0] * y[0] + inputGain * p + c;
    loopInputs[1] = loopGains[1] * y[1] + inputGain * p + c;
    loopInputs[2] = loopGains[2] * y[2] + c;

    return outputGains[0] * y[0] + outputGains[1] * y[1] + outputGains[2] * y[2];
}

void VerrinReverb::writeLoops (Channel& channel, const float* clipped) noexcept
{
    for (size_t i = 0; i < numLoops; ++i)
        channel.lines[i].write (channel.dcBlock[i].process (channel.damp[i].process (clipped[i])));
}

} // namespace halcyne
