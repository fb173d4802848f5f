#include <gtest/gtest.h>

#include "dsp/shimmer/VerrinReverb.h"

#include <cmath>
#include <vector>

using halcyne::VerrinReverb;

namespace
{
constexpr double rate = 48000.0;

/** Prepared the way the shimmer prepares it: right side offset and in opposite LFO phase. */
void setUpVerrin (VerrinReverb& v)
{
    v.sampleRate = rate;
    v.left.prepare (rate);
    v.right.prepare (rate);
    v.right.offsetMs = { 1.3f, -0.9f, 0.7f };
    v.left.lfoPhase = 0.0;
    v.right.lfoPhase = juce::MathConstants<double>::pi;
    v.updateDerivedParameters();
    v.left.reset();
    v.right.reset();
}
} // namespace

TEST (VerrinReverb, SilenceInGivesExactSilenceOut)
{
    VerrinReverb v;
    setUpVerrin (v);

    for (int n = 0; n < 48000; ++n)
    {
        ASSERT_EQ (v.stepChannel (v.left, 0.0f, v.preDelaySamples), 0.0f) << n;
        ASSERT_EQ (v.stepChannel (v.right, 0.0f, v.preDelaySamples), 0.0f) << n;
    }
}

TEST (VerrinReverb, CouplingGainFollowsTheLoopGains)
{
    // With three equal line lengths every loop gets the same gain, set here through the decay
    // time: g = 10^(−3·t/T), so T = −3·t / log10 g.
    struct Case { float gain; float expectedCross; };

    for (const auto c : { Case { 0.6f, (0.92f - 0.6f) / 3.0f }, Case { 0.15f, 0.1f } })
    {
        VerrinReverb v;
        v.lineMs = { 50.0f, 50.0f, 50.0f };
        v.size = 0.5f;
        setUpVerrin (v);
        const auto seconds = 50.0f * 0.001f * v.lengthScale;
        v.decaySeconds = -3.0f * seconds / std::log10 (c.gain);
        v.updateDerivedParameters();

        for (const auto g : v.lineGain)
            ASSERT_NEAR (g, c.gain, 1.0e-5f);

        EXPECT_NEAR (v.crossGain, c.expectedCross, 1.0e-5f) << c.gain;
    }

    // A very long decay pins every loop at the 0.98 ceiling, which leaves no room for coupling.
    VerrinReverb v;
    v.decaySeconds = 1.0e5f;
    setUpVerrin (v);

    for (const auto g : v.lineGain)
        EXPECT_EQ (g, 0.98f);

    EXPECT_EQ (v.crossGain, 0.0f);
}

TEST (VerrinReverb, DecayBelowFiftyMillisecondsActsAsFifty)
{
    VerrinReverb a, b, c;
    a.decaySeconds = 0.05f;
    b.decaySeconds = 0.001f;
    c.decaySeconds = 0.2f;
    setUpVerrin (a);
    setUpVerrin (b);
    setUpVerrin (c);

    EXPECT_EQ (a.lineGain, b.lineGain);
    EXPECT_EQ (a.crossGain, b.crossGain);
    EXPECT_NE (a.lineGain, c.lineGain);
}

TEST (VerrinReverb, RightLinesAreOffsetFromTheLeftAtEverySize)
{
    // Probe each line's read distance: fill the line with its own sample indices (so a read
    // returns the position it read from) and the other two with zeros, then take one step.
    // The output weights are 0.5, 0.5 and 1 for lines 0, 1 and 2.
    const float weights[] { 0.5f, 0.5f, 1.0f };
    const float offsetsMs[] { 1.3f, -0.9f, 0.7f };

    auto readDistance = [&] (VerrinReverb& v, VerrinReverb::Channel& ch, size_t line)
    {
        const auto length = ch.lines[line].getLength();

        for (int k = 0; k < length; ++k)
            ch.lines[line].write ((float) k);        // wraps: the write index ends at 0 again

        const auto y = v.stepChannel (ch, 0.0f, v.preDelaySamples) / weights[line];
        return (double) length - (double) y;
    };

    for (const auto size : { 0.0f, 0.5f, 1.0f })
    {
        for (size_t line = 0; line < 3; ++line)
        {
            VerrinReverb v;
            v.size = size;
            v.modulation = 0.0f;
            setUpVerrin (v);

            const auto left = readDistance (v, v.left, line);
            const auto right = readDistance (v, v.right, line);

            EXPECT_NEAR (left, v.lineMs[line] * v.lengthScale * 0.001 * rate, 0.01) << size << ", line " << line;
            EXPECT_NEAR (right - left, offsetsMs[line] * 0.001 * rate, 0.01) << size << ", line " << line;
        }
    }
}

TEST (VerrinReverb, LoudInputStaysBounded)
{
    // tanh limits every loop to ±1 before the filters; the low-pass keeps it there and the
    // DC blocker's output is its input minus a low-passed copy, so each line holds at most ±2
    // and the output (0.5, 0.5, 1 of the three lines) at most ±4.
    VerrinReverb v;
    v.decaySeconds = 30.0f;
    v.size = 1.0f;
    v.damping = 0.0f;
    v.modulation = 1.0f;
    setUpVerrin (v);

    juce::Random random (11);
    float peak = 0.0f;

    for (int n = 0; n < (int) rate * 5; ++n)
    {
        // Full-scale noise at +40 dB, then a slow square wave that hits the DC blocker hardest.
        const auto x = n < (int) rate * 3 ? (random.nextFloat() * 2.0f - 1.0f) * 100.0f
                                          : ((n / 2400) % 2 == 0 ? 100.0f : -100.0f);
        const auto l = v.stepChannel (v.left, x, v.preDelaySamples);
        const auto r = v.stepChannel (v.right, -x, v.preDelaySamples);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << n;
        peak = std::max ({ peak, std::abs (l), std::abs (r) });
    }

    EXPECT_LE (peak, 4.0f);
    EXPECT_GT (peak, 0.5f);
}
