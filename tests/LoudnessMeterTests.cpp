// The bank's meter against the published reference readings: if it drifts, every loudness
// figure the bank is judged by drifts with it.
#include <gtest/gtest.h>

#include "LoudnessMeter.h"

#include <cmath>
#include <vector>

using namespace halcyne::test;

namespace
{

/** Stereo sine segments one after the other: each (seconds, dBFS on the left, dBFS on the right). */
struct Segment
{
    double seconds, leftDb, rightDb;
};

juce::AudioBuffer<float> sineSegments (double rate, double hz, const std::vector<Segment>& segments)
{
    double total = 0.0;
    for (const auto& s : segments)
        total += s.seconds;

    juce::AudioBuffer<float> b (2, (int) std::lround (total * rate));
    int n = 0;
    for (const auto& s : segments)
    {
        const auto end = n + (int) std::lround (s.seconds * rate);
        const auto left = s.leftDb <= -400.0 ? 0.0 : std::pow (10.0, s.leftDb / 20.0);
        const auto right = s.rightDb <= -400.0 ? 0.0 : std::pow (10.0, s.rightDb / 20.0);
        for (; n < end && n < b.getNumSamples(); ++n)
        {
            const auto v = std::sin (juce::MathConstants<double>::twoPi * hz * n / rate);
            b.setSample (0, n, (float) (left * v));
            b.setSample (1, n, (float) (right * v));
        }
    }
    return b;
}

constexpr double silent = -400.0;

// A full-scale 997 Hz sine in one channel reads -3.01 LKFS at every rate (the recommendation's
// calibration); the K-weighting made for 44.1 and 96 kHz must agree with the published 48 kHz one.
TEST (LoudnessMeter, FullScaleSineInOneChannelReadsItsCalibration)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto b = sineSegments (rate, 997.0, { { 10.0, 0.0, silent } });
        EXPECT_NEAR (integratedLoudness (b, rate), -3.01, 0.02);
    }
}

// The gates, by the broadcast reference cases: quiet passages below the relative gate and
// silence below the absolute gate leave the reading of the programme's loud part unchanged.
TEST (LoudnessMeter, GatesLeaveQuietPassagesOut)
{
    const auto rate = 48000.0;
    const struct { const char* what; std::vector<Segment> segments; double expected; } cases[] = {
        { "steady at -23 dBFS", { { 20.0, -23.0, -23.0 } }, -23.0 },
        { "-36 around -23", { { 10.0, -36.0, -36.0 }, { 60.0, -23.0, -23.0 }, { 10.0, -36.0, -36.0 } }, -23.0 },
        { "-72 and -36 around -23", { { 10.0, -72.0, -72.0 }, { 10.0, -36.0, -36.0 }, { 60.0, -23.0, -23.0 },
                                      { 10.0, -36.0, -36.0 }, { 10.0, -72.0, -72.0 } }, -23.0 },
        { "silence only", { { 5.0, silent, silent } }, -400.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (integratedLoudness (sineSegments (rate, 1000.0, c.segments), rate), c.expected, 0.1);
    }
}

// A sine at a quarter of the rate sampled 45 degrees off its crests: every sample sits 3 dB below
// the waveform's peak, which only the oversampled reading sees. The interpolator may read a
// little high there (the safe side for a ceiling), never low.
TEST (LoudnessMeter, TruePeakFindsTheCrestBetweenSamples)
{
    juce::AudioBuffer<float> b (2, 4800);
    for (int n = 0; n < b.getNumSamples(); ++n)
        for (int c = 0; c < 2; ++c)
            b.setSample (c, n, (float) std::sin (juce::MathConstants<double>::halfPi * n + juce::MathConstants<double>::pi / 4.0));

    EXPECT_NEAR (juce::Decibels::gainToDecibels (b.getMagnitude (0, b.getNumSamples())), -3.01, 0.01);
    EXPECT_GE (truePeakDb (b), -0.05);
    EXPECT_LE (truePeakDb (b), 0.2);
}

} // namespace
