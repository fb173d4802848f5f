#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "dsp/NoteDivision.h"
#include "dsp/gate/RhythmGate.h"

#include <cmath>

using namespace halcyne;

namespace
{
/** True for an exactly silent sample, +0 or -0. */
bool isExactZero (float sample)
{
    return std::fpclassify (sample) == FP_ZERO;
}

juce::AudioBuffer<float> ones (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, samples);
    return b;
}

/** A gate with its settings at hand: change `settings`, then run or query. */
struct GateUnderTest
{
    explicit GateUnderTest (double rate)
    {
        gate.prepare (rate, 512);
        settings.enabled = true;
    }

    void run (juce::AudioBuffer<float>& buffer, double beatSeconds)
    {
        gate.applySettings (settings);
        gate.process (halcyne::test::blockOf (buffer), { beatSeconds });
    }

    RhythmGate::ChopShape chopShape()          { gate.applySettings (settings); return gate.chopShape(); }
    float loudnessNorm()                        { gate.applySettings (settings); return gate.loudnessNorm(); }
    double cycleSeconds (double beatSeconds)    { gate.applySettings (settings); return gate.cycleSeconds (beatSeconds); }

    GateSettings settings;
    RhythmGate gate;
};

GateUnderTest makeGate (double rate) { return GateUnderTest (rate); }
} // namespace

TEST (NoteDivisions, BeatsAndDecodingForAllEighteen)
{
    const double beats[18] { 4, 6, 8.0 / 3, 2, 3, 4.0 / 3, 1, 1.5, 2.0 / 3, 0.5, 0.75, 1.0 / 3,
                             0.25, 0.375, 1.0 / 6, 0.125, 3.0 / 16, 1.0 / 12 };

    for (int k = 0; k < 18; ++k)
    {
        const auto d = NoteDivision::fromChoice ((float) k);
        EXPECT_EQ (d.noteValueIndex, k / 3);
        EXPECT_EQ (d.noteModifier, k % 3);
        EXPECT_NEAR (NoteDivision::beats (d.noteValueIndex, d.noteModifier), beats[k], 1e-12) << k;
    }

    EXPECT_DOUBLE_EQ (NoteDivision::seconds (4, 0, 0.5), 0.125);     // 1/16 at 120 BPM
    EXPECT_DOUBLE_EQ (NoteDivision::seconds (0, 1, 1.5), 9.0);       // 1/1. at 40 BPM
}

TEST (Gate, SyncedCycleLengthFollowsTheDivision)
{
    // 1/16 at 120 BPM: 0.125 s, so the chop closes every 6000 samples at 48 kHz.
    auto gate = makeGate (48000.0);
    auto buffer = ones (2, 24500);
    gate.run (buffer, 0.5);

    std::vector<int> closings;
    for (int n = 1; n < buffer.getNumSamples(); ++n)
        if (isExactZero (buffer.getSample (0, n)) && ! isExactZero (buffer.getSample (0, n - 1)))
            closings.push_back (n);

    ASSERT_EQ (closings.size(), 4u);
    for (size_t i = 0; i < closings.size(); ++i)
        EXPECT_NEAR (closings[i], 3000 + 6000 * (int) i, 1) << i;   // phase sums may round by a sample

    gate.settings.sync = false;
    gate.settings.rateHz = 0.001f;   // below the floor: treated as 0.01 Hz
    EXPECT_DOUBLE_EQ (gate.cycleSeconds (0.5), 100.0);
}

TEST (Gate, ChopIsSilentFromPulseWidthToCycleEnd)
{
    auto gate = makeGate (48000.0);   // depth 1, width 0.5, smooth 0.25: ramp 0.038 cycles
    auto buffer = ones (2, 6000);
    const auto chop = gate.chopShape();
    EXPECT_FLOAT_EQ (chop.pw, 0.5f);
    EXPECT_NEAR (chop.ramp, 0.038f, 1e-6f);

    gate.run (buffer, 0.5);

    const auto norm = gate.loudnessNorm();
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);                      // opens from the closed level
    EXPECT_NEAR (buffer.getSample (0, 1500), norm, 1e-6f);          // fully open, compensated
    for (int n = 3000; n < 6000; ++n)
        ASSERT_EQ (buffer.getSample (1, n), 0.0f) << n;
    EXPECT_GT (buffer.getSample (0, 2999), 0.0f);
}

TEST (Gate, LoudnessCompensation)
{
    auto gate = makeGate (48000.0);

    // Sine only at full depth: rms √0.375, so the norm restores the average loudness.
    gate.settings.gated = false;
    gate.settings.sineShape = true;
    EXPECT_NEAR (gate.loudnessNorm(), 1.0f / std::sqrt (0.375f), 1e-4f);

    // Neither shape: no compensation; depth 0: nothing to compensate.
    gate.settings.sineShape = false;
    EXPECT_EQ (gate.loudnessNorm(), 1.0f);
    gate.settings.gated = true;
    gate.settings.depth = 0.0f;
    EXPECT_EQ (gate.loudnessNorm(), 1.0f);

    // A deep, narrow pulse inside the sine's dip is compensated by at most ×10.
    gate.settings.sineShape = true;
    gate.settings.depth = 1.0f;
    gate.settings.pulseWidth = 0.0f;
    gate.settings.smooth = 0.0f;
    EXPECT_FLOAT_EQ (gate.loudnessNorm(), 10.0f);

    // Width limits: 0.01 acts as 0.02, 0.99 as 0.98 with ramps of at most 0.01 cycles.
    gate.settings.sineShape = false;
    gate.settings.pulseWidth = 0.99f;
    gate.settings.smooth = 1.0f;
    EXPECT_FLOAT_EQ (gate.chopShape().pw, 0.98f);
    EXPECT_NEAR (gate.chopShape().ramp, 0.01f, 1e-6f);
}

TEST (Gate, DepthZeroChangesNothing)
{
    auto gate = makeGate (44100.0);
    gate.settings.depth = 0.0f;
    gate.settings.sineShape = true;
    auto buffer = halcyne::test::makeNoise (2, 5000);
    const auto original = buffer;
    gate.run (buffer, 0.5);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 5000; ++n)
            ASSERT_EQ (buffer.getSample (c, n), original.getSample (c, n));
}

TEST (Gate, AutoPanAlternatesAndLeavesMonoAlone)
{
    auto gate = makeGate (48000.0);
    gate.settings.gated = false;
    gate.settings.autoPan = true;
    gate.settings.sync = false;
    gate.settings.rateHz = 2.0f;     // 24000 samples per cycle

    auto buffer = ones (2, 96000);
    gate.run (buffer, 0.5);

    // End of each cycle: the pan has settled (time constant 12 % of a cycle).
    const auto full = 1.41421354f;
    EXPECT_NEAR (buffer.getSample (0, 23999), full, 0.01f);    // first cycle: left
    EXPECT_NEAR (buffer.getSample (1, 23999), 0.0f, 0.01f);
    EXPECT_NEAR (buffer.getSample (0, 47999), 0.0f, 0.01f);    // second: right
    EXPECT_NEAR (buffer.getSample (1, 47999), full, 0.01f);
    EXPECT_NEAR (buffer.getSample (0, 71999), full, 0.01f);

    auto mono = makeGate (48000.0);
    mono.settings = gate.settings;
    auto monoBuffer = ones (1, 48000);
    mono.run (monoBuffer, 0.5);
    for (int n = 0; n < 48000; ++n)
        ASSERT_EQ (monoBuffer.getSample (0, n), 1.0f);          // a mono buffer is never panned
}
