#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "dsp/NoteDivision.h"
#include "dsp/gate/RhythmGate.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

/** A gate with its settings at hand: change `settings`, then run. */
struct GateUnderTest
{
    explicit GateUnderTest (double rate)
    {
        gate.prepare (rate, blockSize);
        settings.enabled = true;
    }

    /** Runs the buffer through in blocks, as a host would. */
    void run (juce::AudioBuffer<float>& buffer, double beatSeconds)
    {
        gate.applySettings (settings);

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, buffer.getNumSamples() - start);
            AudioBlock block { buffer.getWritePointer (0) + start,
                               buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) + start : nullptr, n };
            gate.process (block, { beatSeconds });
        }
    }

    /** The gain the gate puts on a steady signal, sample by sample (the left side of a stereo
        run without auto-pan). */
    std::vector<float> gains (int numSamples, double beatSeconds)
    {
        auto buffer = ones (2, numSamples);
        run (buffer, beatSeconds);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples };
    }

    static constexpr int blockSize = 512;
    GateSettings settings;
    RhythmGate gate;
};

GateUnderTest makeGate (double rate) { return GateUnderTest (rate); }

/** A synced gate at a quarter note: one cycle is a beat. */
GateUnderTest makeQuarterNoteGate (double rate)
{
    auto gate = makeGate (rate);
    gate.settings.noteValueIndex = 2;   // 1/4, straight
    return gate;
}

/** RMS of gains[from, from + length). */
double rmsOf (const std::vector<float>& gains, int from, int length)
{
    double sum = 0.0;
    for (int n = from; n < from + length; ++n)
        sum += (double) gains[(size_t) n] * gains[(size_t) n];
    return std::sqrt (sum / length);
}

/** The first sample at or after `from` that is exactly silent. */
int firstSilence (const std::vector<float>& gains, int from)
{
    for (auto n = (size_t) from; n < gains.size(); ++n)
        if (isExactZero (gains[n]))
            return (int) n;
    return -1;
}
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

}

TEST (Gate, FreeRateBelowTheFloorRunsAtTheFloor)
{
    // Free-running at 0.01 Hz: a 100 s cycle whose chop closes halfway, at 50 s. Rates below
    // that (or none) run at the same 0.01 Hz.
    constexpr double rate = 1000.0;
    auto gains = [&] (float rateHz)
    {
        auto gate = makeGate (rate);
        gate.settings.sync = false;
        gate.settings.rateHz = rateHz;
        return gate.gains (60000, 0.5);
    };

    const auto floor = gains (0.01f);
    EXPECT_NEAR (firstSilence (floor, 1), 50000, 1);

    for (const auto below : { 0.001f, 0.0f, -1.0f })
        EXPECT_EQ (gains (below), floor) << below;
}

TEST (Gate, ChopOpensOverItsRampHoldsAndIsSilentFromPulseWidthToCycleEnd)
{
    // The chop rises from silence
    // over its ramp, holds a flat level, falls over the same ramp and is silent from the pulse
    // width on. The width is kept within 0.02…0.98 and the ramp within 0.0005 cycles and half
    // the shorter of the open and closed parts; the smoothing sets it (0.15 cycles at full).
    constexpr int cycle = 24000;   // a quarter note at 120 BPM, 48 kHz
    struct Case { float width, smooth, closesAt, ramp; };
    const Case cases[] {
        { 0.5f,  0.25f, 0.5f,  0.038f },
        { 0.3f,  1.0f,  0.3f,  0.15f },
        { 0.99f, 1.0f,  0.98f, 0.01f },    // the closed part is 0.02: ramps of 0.01
        { 0.01f, 0.0f,  0.02f, 0.0005f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "width " << c.width << ", smooth " << c.smooth);
        auto gate = makeQuarterNoteGate (48000.0);
        gate.settings.pulseWidth = c.width;
        gate.settings.smooth = c.smooth;
        const auto gains = gate.gains (cycle, 0.5);

        EXPECT_EQ (gains[0], 0.0f);   // opens from the closed level
        const auto closesAt = firstSilence (gains, 1);
        EXPECT_NEAR (closesAt, c.closesAt * cycle, 1.0);
        for (auto n = closesAt; n < cycle; ++n)
            ASSERT_EQ (gains[(size_t) n], 0.0f) << n;

        const auto top = *std::max_element (gains.begin(), gains.end());
        const auto openAt = (int) (std::find (gains.begin(), gains.end(), top) - gains.begin());
        EXPECT_NEAR (openAt, c.ramp * cycle, 1.0);

        // Linear ramps on both sides of a flat top.
        const auto rampSamples = c.ramp * cycle;
        for (int n = 0; n < openAt; ++n)
            ASSERT_NEAR (gains[(size_t) n], top * (float) n / rampSamples, top * 2.0e-3f) << n;
        for (auto n = openAt; n < closesAt - (int) std::ceil (rampSamples); ++n)
            ASSERT_EQ (gains[(size_t) n], top) << n;
        for (auto n = closesAt - (int) rampSamples; n < closesAt; ++n)
            ASSERT_NEAR (gains[(size_t) n], top * (float) (closesAt - n) / rampSamples, top * 2.0e-3f) << n;
    }
}

TEST (Gate, ANewWidthOrSmoothingNeverClicksWhereverTheCycleStands)
{
    // An automated width or smoothing crossfades the chop. Sliding its edges instead opens or
    // closes the gate within a sample or two wherever an edge sweeps past the cycle's current
    // point, however slowly the width glides. A whole note at 30 BPM (8 s) keeps the chop's own
    // hardest edges (0.0005 cycles) to steps of 0.5 %, so anything over 1 % is the change.
    constexpr double rate = 48000.0, beatSeconds = 2.0;
    struct Case { float widthFrom, smoothFrom, widthTo, smoothTo; };
    const Case cases[] {
        { 0.0f, 0.0f, 1.0f, 0.0f },   // the narrowest pulse to the widest, hard edges
        { 1.0f, 0.0f, 0.0f, 0.0f },
        { 0.2f, 1.0f, 0.9f, 1.0f },   // soft edges
        { 0.5f, 0.0f, 0.5f, 1.0f },   // the smoothing alone
        { 0.5f, 1.0f, 0.3f, 0.0f },
    };

    for (const auto& c : cases)
    {
        for (const double phase : { 0.01, 0.1, 0.25, 0.45, 0.5, 0.75, 0.9, 0.97 })
        {
            SCOPED_TRACE (::testing::Message() << "width " << c.widthFrom << " -> " << c.widthTo << ", smooth "
                                               << c.smoothFrom << " -> " << c.smoothTo << ", phase " << phase);
            auto gate = makeGate (rate);
            gate.settings.noteValueIndex = 0;   // 1/1
            gate.settings.depth = 1.0f;
            gate.settings.pulseWidth = c.widthFrom;
            gate.settings.smooth = c.smoothFrom;
            gate.gate.applySettings (gate.settings);
            gate.gate.alignToBeat (phase * 4.0, beatSeconds);
            auto gains = gate.gains (GateUnderTest::blockSize, beatSeconds);

            gate.settings.pulseWidth = c.widthTo;
            gate.settings.smooth = c.smoothTo;
            const auto after = gate.gains ((int) (0.2 * rate), beatSeconds);
            gains.insert (gains.end(), after.begin(), after.end());

            const auto top = *std::max_element (gains.begin(), gains.end());
            float largestStep = 0.0f;
            for (size_t n = 1; n < gains.size(); ++n)
                largestStep = std::max (largestStep, std::abs (gains[n] - gains[n - 1]));
            EXPECT_LE (largestStep, 0.01f * top);
        }
    }
}

TEST (Gate, SettingsThatChangeBeforeTheFirstBlockLandAtOnce)
{
    // A gate that is switched off is handed the settings every block without running. Whatever
    // moved meanwhile, the first block it runs sounds as if it had been set up that way.
    constexpr double rate = 48000.0, beatSeconds = 0.5;
    struct Case { const char* name; void (*change) (GateSettings&); };
    const Case cases[] {
        { "depth",        [] (GateSettings& s) { s.depth = 0.4f; } },
        { "width",        [] (GateSettings& s) { s.pulseWidth = 0.8f; } },
        { "smooth",       [] (GateSettings& s) { s.smooth = 1.0f; } },
        { "sine shape",   [] (GateSettings& s) { s.sineShape = true; } },
        { "all of them",  [] (GateSettings& s) { s.depth = 0.7f; s.pulseWidth = 0.3f; s.smooth = 0.0f; s.sineShape = true; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto wasOff = makeQuarterNoteGate (rate);
        wasOff.gate.applySettings (wasOff.settings);
        wasOff.gate.applySettings (wasOff.settings);   // the same settings again, as while off
        c.change (wasOff.settings);
        wasOff.gate.applySettings (wasOff.settings);
        const auto heard = wasOff.gains ((int) (2.0 * beatSeconds * rate), beatSeconds);

        auto setUpSo = makeQuarterNoteGate (rate);
        c.change (setUpSo.settings);
        setUpSo.gate.applySettings (setUpSo.settings);
        setUpSo.gate.prepare (rate, GateUnderTest::blockSize);   // works the shape out afresh
        const auto expected = setUpSo.gains ((int) (2.0 * beatSeconds * rate), beatSeconds);

        ASSERT_EQ (heard.size(), expected.size());
        const auto firstDifference = (size_t) (std::mismatch (heard.begin(), heard.end(), expected.begin()).first - heard.begin());
        EXPECT_EQ (firstDifference, heard.size());
    }
}

TEST (Gate, CompensationKeepsEachCycleAsLoudAsTheInput)
{
    // Over every whole cycle the gated signal is as loud (RMS) as what went in, whatever the
    // shape, up to a lift of 20 dB.
    constexpr int cycle = 24000;   // a quarter note at 120 BPM, 48 kHz
    struct Case { bool gated, sine; float depth, width, smooth; };
    const Case cases[] {
        { true,  false, 1.0f,  0.5f,  0.25f },
        { true,  false, 0.5f,  0.2f,  0.0f },
        { true,  false, 1.0f,  0.9f,  1.0f },
        { false, true,  1.0f,  0.5f,  0.25f },   // the dip alone: RMS √0.375 before the lift
        { false, true,  0.3f,  0.5f,  0.25f },
        { true,  true,  0.7f,  0.6f,  0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "gated " << c.gated << ", sine " << c.sine << ", depth " << c.depth
                                           << ", width " << c.width << ", smooth " << c.smooth);
        auto gate = makeQuarterNoteGate (48000.0);
        gate.settings.gated = c.gated;
        gate.settings.sineShape = c.sine;
        gate.settings.depth = c.depth;
        gate.settings.pulseWidth = c.width;
        gate.settings.smooth = c.smooth;
        const auto gains = gate.gains (3 * cycle, 0.5);

        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (rmsOf (gains, k * cycle, cycle), 1.0, 0.01) << "cycle " << k;
    }
}

TEST (Gate, CompensationStopsAtTwentyDecibels)
{
    // The narrowest pulse at full depth inside the sine's dip would need far more than 20 dB:
    // what little it lets through is lifted by exactly 20 dB, and the cycle stays quieter than
    // the input.
    constexpr int cycle = 24000;   // a quarter note at 120 BPM, 48 kHz
    auto gate = makeQuarterNoteGate (48000.0);
    gate.settings.sineShape = true;
    gate.settings.pulseWidth = 0.0f;   // acts as 0.02
    gate.settings.smooth = 0.0f;       // ramps of 0.0005 cycles
    const auto gains = gate.gains (cycle, 0.5);

    for (int n = 24; n < 456; ++n)   // the open part, between the ramps
    {
        const auto dip = (1.0 - std::cos (juce::MathConstants<double>::twoPi * n / cycle)) / 2.0;
        ASSERT_NEAR (gains[(size_t) n], 10.0 * dip, 1.0e-2 * 10.0 * dip + 1.0e-6) << n;
    }

    EXPECT_LT (rmsOf (gains, 0, cycle), 0.1);
}

TEST (Gate, NoShapeOrNoDepthLeavesTheSignalAlone)
{
    struct Case { bool gated, sine; float depth; };
    const Case cases[] { { false, false, 1.0f }, { true, false, 0.0f }, { false, true, 0.0f }, { true, true, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "gated " << c.gated << ", sine " << c.sine << ", depth " << c.depth);
        auto gate = makeGate (44100.0);
        gate.settings.gated = c.gated;
        gate.settings.sineShape = c.sine;
        gate.settings.depth = c.depth;
        auto buffer = halcyne::test::makeNoise (2, 5000);
        const auto original = buffer;
        gate.run (buffer, 0.5);

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 5000; ++n)
                ASSERT_EQ (buffer.getSample (ch, n), original.getSample (ch, n));
    }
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
