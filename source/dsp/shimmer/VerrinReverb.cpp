/*
 * Turns each input sample into one reverberated sample by running three cross-coupled delay loops
 * behind a pre-delay. updateDerivedParameters() converts the settings into a length scale, loop
 * gains, coupling and damping coefficients, which stepChannel() then reads for every sample.
 * Channel::prepare() has to come first, since it sets up the lines and gives the filters their
 * rate; the damping cutoff is set only by the parameter update after it.
 */
#include "VerrinReverb.h"

#include <algorithm>

namespace halcyne
{

namespace
{
    constexpr float lineSeconds = 0.5f;
    constexpr float preDelaySeconds = 0.1f;
    constexpr float dcBlockHz = 90.0f;
    constexpr double lfoHz = 0.3;

    float clampToLine (float d, const InterpolatedDelayLine& line) noexcept
    {
        return juce::jlimit (0.0f, line.maxReadDistance(), d);
    }
}

//==============================================================================
void VerrinReverb::Channel::prepare (double sampleRate)
{
    for (auto& line : lines)
        line.prepare (sampleRate, lineSeconds);

    preDelayLine.prepare (sampleRate, preDelaySeconds);

    for (auto& f : damp)
    {
        f.sampleRate = sampleRate;
        f.reset();
    }

    for (auto& f : dcBlock)
    {
        // The rate goes in before setCutoff(), which depends on it.
        f.sampleRate = sampleRate;
        f.reset();
        f.setCutoff (dcBlockHz);
    }

    reset();
}

// Leaves lfoPhase and offsetMs as they are, so the modulation carries on from where it stood.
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
void VerrinReverb::updateDerivedParameters() noexcept
{
    lengthScale = 1.35f * size + 0.55f;
    preDelaySamples = (float) ((double) preDelayMs * 0.001 * sampleRate);

    // The floor keeps the division below finite when the decay is zero.
    const auto decay = std::max (decaySeconds, 0.05f);

    // Each loop gets the gain that loses 60 dB over the decay time: size 0.5 stretches 87.5 ms to
    // about 107.2 ms, which at 3.5 s gives 10^-0.092, about 0.81.
    for (size_t i = 0; i < lineGain.size(); ++i)
        lineGain[i] = juce::jlimit (0.0f, 0.98f, std::pow (10.0f, -3.0f * lineMs[i] * lengthScale * 0.001f / decay));

    // The coupling keeps the loudest loop below 0.92 in total and never outweighs the loops.
    const auto largest = std::max ({ lineGain[0], lineGain[1], lineGain[2] });
    const auto mean = (lineGain[0] + lineGain[1] + lineGain[2]) / 3.0f;
    crossGain = std::min (std::max ((0.92f - largest) / 3.0f, 0.0f), 2.0f / 3.0f * mean);

    modDepthSamples = (float) sampleRate * (modulation * 0.0016f);
    dampingCutoffHz = 13500.0f - 11000.0f * damping;

    // setCutoff turns a filter into pass-through for a cutoff ≤ 0, a rate ≤ 0 or a cutoff at Nyquist.
    for (auto* channel : { &left, &right })
        for (auto& f : channel->damp)
            f.setCutoff (dampingCutoffHz);
}

float VerrinReverb::stepChannel (Channel& channel, float input, float preDelaySamplesArg) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    const auto fs = (float) sampleRate;

    channel.preDelayLine.write (input);
    const auto p = channel.preDelayLine.read (clampToLine (preDelaySamplesArg + 1.0f, channel.preDelayLine));

    const auto s = std::sin ((float) channel.lfoPhase);
    channel.lfoPhase += twoPi * lfoHz / sampleRate;

    if (channel.lfoPhase > twoPi)
        channel.lfoPhase -= twoPi;

    std::array<float, 3> y;

    for (size_t i = 0; i < 3; ++i)
    {
        auto d = (lineMs[i] * lengthScale + channel.offsetMs[i]) * 0.001f * fs;

        // Only the middle line is modulated; the floor holds when the sine swings a short delay
        // downwards.
        if (i == 1)
            d = std::max (d + s * modDepthSamples, 1.0f);

        y[i] = channel.lines[i].read (clampToLine (d, channel.lines[i]));
    }

    const auto c = crossGain * (y[0] + y[1] + y[2]);

    const std::array<float, 3> m {
        lineGain[0] * y[0] + 0.5f * p + c,
        lineGain[1] * y[1] + 0.5f * p + c,
        lineGain[2] * y[2] + c           // the shortest loop is fed only through the coupling
    };

    // All three reads are done before the first write, so every mix uses the same instant. tanh
    // bounds what enters the filters to ±1, whatever the gains and coupling add up to.
    for (size_t i = 0; i < 3; ++i)
        channel.lines[i].write (channel.dcBlock[i].process (channel.damp[i].process (std::tanh (m[i]))));

    return 0.5f * y[0] + 0.5f * y[1] + y[2];
}

} // namespace halcyne
