// The DSP building blocks the stages are made of: each is checked for the property it exists
// for, over a small table of rates and settings, through its public interface only.
#include <gtest/gtest.h>

#include "dsp/DspPrimitives.h"
#include "dsp/PlannedChunk.h"
#include "dsp/primitives/LatencyLine.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace halcyne;

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

std::vector<float> makeNoise (int numSamples, int seed = 1)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) numSamples);

    for (auto& v : x)
        v = random.nextFloat() * 2.0f - 1.0f;

    return x;
}

/** Steady-state gain in dB for a sine at frequencyHz: the RMS ratio of output to input over one
    second, after half a second to settle. */
double measureGainDb (const std::function<float (float)>& process, double sampleRate, double frequencyHz)
{
    const auto settleSamples = (int) (0.5 * sampleRate);
    const auto measureSamples = (int) sampleRate;
    double inputEnergy = 0.0, outputEnergy = 0.0;

    for (int n = 0; n < settleSamples + measureSamples; ++n)
    {
        const auto x = (float) std::sin (twoPi * frequencyHz * (double) n / sampleRate);
        const auto y = process (x);

        if (n >= settleSamples)
        {
            inputEnergy += (double) x * x;
            outputEnergy += (double) y * y;
        }
    }

    return 10.0 * std::log10 (outputEnergy / inputEnergy);
}

/** Output after numSamples of a unit step from rest. */
float settledStepResponse (const std::function<float (float)>& process, int numSamples)
{
    float y = 0.0f;

    for (int n = 0; n < numSamples; ++n)
        y = process (1.0f);

    return y;
}

/** Samples in one time constant fs / (2π·fc) of a one-pole filter. */
double timeConstantSamples (double sampleRate, double cutoffHz)
{
    return sampleRate / (twoPi * cutoffHz);
}

/** Drives a copy of a configured block with noise, resets it, and expects it to answer a new
    signal exactly as an untouched copy does. */
template <typename Primitive>
void expectResetRestoresTheFreshState (const Primitive& configured)
{
    auto used = configured;
    for (auto x : makeNoise (5000, 7))
        used.process (x);

    used.reset();

    auto fresh = configured;
    const auto input = makeNoise (2000, 8);

    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_EQ (used.process (input[n]), fresh.process (input[n])) << "sample " << n;
}
} // namespace

//==============================================================================
TEST (PrimitivesSmoothstep, EndpointsMidpointAndClamping)
{
    struct Case { float x; float expected; };

    const std::vector<Case> cases {
        { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.5f, 0.5f },
        { -0.25f, 0.0f }, { -1000.0f, 0.0f }, { -std::numeric_limits<float>::infinity(), 0.0f },
        { 1.25f, 1.0f }, { 1000.0f, 1.0f }, { std::numeric_limits<float>::infinity(), 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (smoothstep (c.x), c.expected);
    }
}

TEST (PrimitivesSmoothstep, RisesMonotonicallyWithPointSymmetryAndFlatEnds)
{
    auto previous = smoothstep (-0.5f);

    for (int i = -500; i <= 1500; ++i)
    {
        const auto x = (float) i * 0.001f;
        SCOPED_TRACE (x);
        const auto y = smoothstep (x);
        EXPECT_GE (y, previous);
        EXPECT_NEAR (y + smoothstep (1.0f - x), 1.0f, 1.0e-6f);
        previous = y;
    }

    // Zero slope at both ends: a step of 0.001 moves the output by about 3·0.001².
    EXPECT_LT (smoothstep (0.001f), 4.0e-6f);
    EXPECT_GT (smoothstep (0.999f), 1.0f - 4.0e-6f);
}

//==============================================================================
TEST (PrimitivesDelayLine, PrepareAllocatesTheLongestDelayPlusFourSamples)
{
    // ⌈maxSeconds · rate⌉ + 4, with maxSeconds a float widened to double: 0.05f is a little over
    // 0.05, so 0.05 s at 44.1 kHz needs 2206 samples, not 2205.
    struct Case { double sampleRate; float maxSeconds; int expectedLength; };

    const std::vector<Case> cases {
        { 44100.0, 0.05f, 2210 }, { 48000.0, 0.05f, 2405 }, { 48000.0, 1.0f, 48004 },
        { 96000.0, 0.35f, 33604 }, { 1000.0, 0.125f, 129 }, { 8.0, 0.5f, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.maxSeconds) + " s");
        InterpolatedDelayLine line;
        line.prepare (c.sampleRate, c.maxSeconds);

        EXPECT_EQ (line.getLength(), c.expectedLength);
        EXPECT_EQ (line.maxReadDistance(), (float) (c.expectedLength - 2));
        EXPECT_TRUE (line.isClear());

        for (int d = 0; d <= c.expectedLength - 2; ++d)
            ASSERT_EQ (line.read (d), 0.0f) << "distance " << d;
    }
}

TEST (PrimitivesDelayLine, ReadsTheValueTheRightDistanceBack)
{
    // A line of 129 samples (1 kHz, 0.125 s): reads reach back up to 127. Read before write(), a
    // distance d delays by d samples, read after it by d − 1. Positions that are not in the
    // range, or not a number, read at 0: the oldest sample, the whole line back.
    constexpr int lineLength = 129;

    struct Case { const char* name; double position; bool readBeforeWrite; double expectedDelay; };

    const std::vector<Case> cases {
        { "one sample",                 1.0,           true,  1.0 },
        { "whole samples",              17.0,          true,  17.0 },
        { "the longest read",           127.0,         true,  127.0 },
        { "the newest, after write",    1.0,           false, 0.0 },
        { "whole samples, after write", 17.0,          false, 16.0 },
        { "longest, after write",       127.0,         false, 126.0 },
        { "half way",                   17.5,          true,  17.5 },
        { "a quarter",                  40.25,         true,  40.25 },
        { "a fraction, after write",    2.75,          false, 1.75 },
        { "just under the longest",     126.5,         true,  126.5 },
        { "zero is the oldest",         0.0,           true,  lineLength },
        { "zero, after write",          0.0,           false, lineLength - 1 },
        { "NaN",                        notANumber,    true,  lineLength },
        { "NaN, after write",           notANumber,    false, lineLength - 1 },
        { "minus infinity",             -infinity,     true,  lineLength },
        { "negative",                   -3.5,          true,  lineLength },
    };

    const auto input = makeNoise (4 * lineLength);
    auto inputAt = [&] (int n) { return n < 0 ? 0.0f : input[(size_t) n]; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InterpolatedDelayLine line;
        line.prepare (1000.0, 0.125f);
        ASSERT_EQ (line.getLength(), lineLength);

        const auto whole = (int) std::floor (c.expectedDelay);
        const auto fraction = (float) (c.expectedDelay - whole);
        const auto tolerance = std::fpclassify (fraction) == FP_ZERO ? 0.0f : 1.0e-6f;

        for (int n = 0; n < (int) input.size(); ++n)
        {
            float y = 0.0f;

            if (c.readBeforeWrite)
            {
                y = line.read (c.position);
                line.write (input[(size_t) n]);
            }
            else
            {
                line.write (input[(size_t) n]);
                y = line.read (c.position);
            }

            const auto expected = (1.0f - fraction) * inputAt (n - whole) + fraction * inputAt (n - whole - 1);
            ASSERT_NEAR (y, expected, tolerance) << "sample " << n;
        }
    }
}

// +∞ and huge distances read at 0 instead of spinning in the wrap loop.
TEST (PrimitivesDelayLine, InfiniteAndHugePositionsReadAtZero)
{
    for (const auto position : { infinity, 1.0e300 })
    {
        SCOPED_TRACE (position);
        InterpolatedDelayLine line;
        line.prepare (1000.0, 0.125f);

        for (auto x : makeNoise (300))
        {
            line.write (x);
            ASSERT_EQ (line.read (position), line.read (0.0));
        }
    }
}

TEST (PrimitivesDelayLine, AFixedTapReadsAsItsDistanceDoes)
{
    // Whole, fractional, tiny and largest distances, and distances the line maps to 0, over
    // several wraps of the write position.
    for (const auto d : { 0.0f, 1.0f, 1.5f, 7.25f, 0.001f, 63.999f, 125.0f, 126.0f, 127.3f, -2.0f, 1.0e9f })
    {
        SCOPED_TRACE (d);
        InterpolatedDelayLine line;
        line.prepare (1000.0, 0.125f);
        const auto tap = line.fixedTap (d);

        for (auto x : makeNoise (400))
        {
            line.write (x);
            ASSERT_EQ (line.read (tap), line.read ((double) d));
        }
    }

    juce::Random random (9);
    InterpolatedDelayLine line;
    line.prepare (48000.0, 0.3f);

    for (int round = 0; round < 200; ++round)
    {
        const auto d = random.nextFloat() * line.maxReadDistance();
        const auto tap = line.fixedTap (d);

        for (auto x : makeNoise (97, round))
        {
            line.write (x);
            ASSERT_EQ (line.read (tap), line.read ((double) d)) << d;
        }
    }
}

TEST (PrimitivesDelayLine, TapReadsFoundAheadAreTheReadsTheTapGivesLater)
{
    // readAhead() finds what read (tap) will give after each of the next writes, from the line
    // as it stands: across the wrap of the line, with the wrap at every place in the run, for
    // taps near and far.
    juce::Random random (31);
    InterpolatedDelayLine line;
    line.prepare (1000.0, 0.05f);

    for (auto x : makeNoise (line.getLength()))
        line.write (x);

    for (int round = 0; round < 400; ++round)
    {
        const auto tap = line.fixedTap (round % 7 == 0 ? 1.0f : 1.0f + random.nextFloat() * (line.maxReadDistance() - 1.0f));
        const auto reach = line.reachBack (tap);

        if (reach < 1)
            continue;

        const auto firstWrites = random.nextInt (reach);
        const auto n = 1 + random.nextInt (std::min (reach - firstWrites, 32));
        std::vector<float> ahead ((size_t) n);
        line.readAhead (tap, firstWrites, n, ahead.data());

        for (int w = 0; w < firstWrites; ++w)
            line.write (random.nextFloat() - 0.5f);

        for (int t = 0; t < n; ++t)
        {
            ASSERT_EQ (ahead[(size_t) t], line.read (tap)) << "round " << round << ", read " << t << " of " << n;
            line.write (random.nextFloat() - 0.5f);
        }
    }
}

TEST (PrimitivesDelayLine, ReadsPlacedAheadReadWhatTheDistanceReadsThen)
{
    // A read placed before some writes, for the write position after them, reads exactly what
    // read (d) reads once those writes are done: in a single line and in every line of a bank
    // prepared alike, across wraps and at distances the line maps to 0.
    constexpr int numLines = 3;
    juce::Random random (12);
    InterpolatedDelayLine line;
    std::array<InterpolatedDelayLine, numLines> singles;
    DelayLineBank<numLines> bank;
    line.prepare (1000.0, 0.05f);
    bank.prepare (1000.0, 0.05f);

    for (auto& single : singles)
        single.prepare (1000.0, 0.05f);

    for (int round = 0; round < 300; ++round)
    {
        const auto writes = random.nextInt (line.getLength() + 1);
        const auto d = round % 9 == 0 ? (double) (round - 150) : random.nextDouble() * line.maxReadDistance();
        const auto point = InterpolatedDelayLine::readPoint (line.writeIndexAfter (writes), line.getLength(), d);
        const auto bankPoint = InterpolatedDelayLine::readPoint (bank.writeIndexAfter (writes), bank.getLength(), d);

        for (int n = 0; n < writes; ++n)
        {
            line.write (random.nextFloat() - 0.5f);
            DelayLineBank<numLines>::Frame frame;

            for (size_t i = 0; i < frame.size(); ++i)
            {
                frame[i] = random.nextFloat() - 0.5f;
                singles[i].write (frame[i]);
            }

            bank.write (frame);
        }

        ASSERT_EQ (line.valueAt (point), line.read (d)) << "distance " << d << " after " << writes;

        for (size_t i = 0; i < singles.size(); ++i)
            ASSERT_EQ (bank.valueAt ((int) i, bankPoint), singles[i].read (d)) << "line " << i << ", distance " << d;
    }
}

TEST (PrimitivesDelayLine, ClearZeroesTheMemoryAndRewinds)
{
    struct Case { const char* name; int samplesWritten; };

    const std::vector<Case> cases { { "nothing written", 0 }, { "part of the line", 50 }, { "wrapped twice", 300 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InterpolatedDelayLine line;
        line.prepare (1000.0, 0.125f);

        for (auto x : makeNoise (c.samplesWritten))
            line.write (x);

        EXPECT_EQ (line.isClear(), c.samplesWritten == 0);
        line.clear();

        EXPECT_TRUE (line.isClear());
        EXPECT_EQ (line.writeIndex, 0);

        for (double d = 0.0; d <= line.maxReadDistance(); d += 0.5)
            ASSERT_EQ (line.read (d), 0.0f) << "distance " << d;

        // Preparing again at the same size clears as well.
        line.write (1.0f);
        line.prepare (1000.0, 0.125f);
        EXPECT_TRUE (line.isClear());
        EXPECT_EQ (line.read (1.0), 0.0f);
    }
}

TEST (PrimitivesDelayLine, ACopyOwnsItsMemory)
{
    InterpolatedDelayLine original;
    original.prepare (1000.0, 0.125f);

    for (auto x : makeNoise (100))
        original.write (x);

    std::vector<float> before;
    for (int d = 1; d <= 127; ++d)
        before.push_back (original.read (d));

    auto copy = original;
    for (int d = 1; d <= 127; ++d)
        ASSERT_EQ (copy.read (d), before[(size_t) d - 1]);

    for (auto x : makeNoise (100, 2))
        copy.write (x);
    copy.clear();

    for (int d = 1; d <= 127; ++d)
        ASSERT_EQ (original.read (d), before[(size_t) d - 1]) << "distance " << d;
}

//==============================================================================
TEST (PrimitivesLatencyLine, EveryChannelComesOutItsDelayLateWhateverTheBlocks)
{
    // Blocks shorter than the delay, as long, and several times longer: each sample comes out
    // exactly delaySamples later, silence before it, each channel on its own course.
    struct Case { int delay; std::vector<int> blocks; };
    const Case cases[] {
        { 1,  { 1, 1, 3, 64 } },
        { 7,  { 3, 7, 1, 20, 6, 50 } },
        { 64, { 64, 63, 1, 200, 17 } },
        { 0,  { 5, 9 } },   // no delay passes the signal on untouched
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "delay " << c.delay);
        halcyne::LatencyLine line;
        line.prepare (2, c.delay);
        int sent = 0;

        for (const auto n : c.blocks)
        {
            std::vector<float> left ((size_t) n), right ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = (float) (sent + i + 1);
                right[(size_t) i] = -(float) (sent + i + 1) * 0.5f;
            }

            line.process (0, left.data(), n);
            line.process (1, right.data(), n);

            for (int i = 0; i < n; ++i)
            {
                const auto source = sent + i - c.delay;   // which input sample is heard now
                EXPECT_EQ (left[(size_t) i], source >= 0 ? (float) (source + 1) : 0.0f) << "sample " << sent + i;
                EXPECT_EQ (right[(size_t) i], source >= 0 ? -(float) (source + 1) * 0.5f : 0.0f) << "sample " << sent + i;
            }

            sent += n;
        }
    }
}

TEST (PrimitivesOnePoleLowpass, UnityAtDcAndMinusThreeDecibelsAtTheCutoff)
{
    // The −3 dB point follows the cutoff to within 0.15 dB up to about a tenth of the rate
    // (analytically −3.01 dB at fs/441, −2.89 dB at fs/11). Without overshoot, the step
    // response settles to 1 within 1e-4 after twenty time constants.
    struct Case { double sampleRate; float cutoffHz; };

    const std::vector<Case> cases {
        { 44100.0, 100.0f }, { 44100.0, 1000.0f }, { 48000.0, 2000.0f }, { 96000.0, 5000.0f },
        { 22050.0, 1000.0f }, { 44100.0, 4000.0f }, { 96000.0, 20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.cutoffHz) + " Hz at " + juce::String (c.sampleRate) + " Hz");
        OnePoleLowpass configured;
        configured.sampleRate = c.sampleRate;
        configured.setCutoff (c.cutoffHz);

        auto forGain = configured;
        EXPECT_NEAR (measureGainDb ([&] (float x) { return forGain.process (x); }, c.sampleRate, c.cutoffHz),
                     -3.0103, 0.15);

        auto forStep = configured;
        const auto settleSamples = (int) std::ceil (20.0 * timeConstantSamples (c.sampleRate, c.cutoffHz));
        float peak = 0.0f;
        const auto settled = settledStepResponse ([&] (float x)
                                                  {
                                                      const auto y = forStep.process (x);
                                                      peak = std::max (peak, y);
                                                      return y;
                                                  },
                                                  settleSamples);
        EXPECT_NEAR (settled, 1.0f, 1.0e-4f);
        EXPECT_LE (peak, 1.0f);
    }
}

TEST (PrimitivesOnePoleLowpass, PassesThroughWhenTheCutoffCannotBeMet)
{
    struct Case { const char* name; double sampleRate; float cutoffHz; };

    const std::vector<Case> cases {
        { "cutoff 0", 44100.0, 0.0f },           { "negative cutoff", 44100.0, -100.0f },
        { "cutoff at fs/2", 44100.0, 22050.0f }, { "cutoff above fs/2", 48000.0, 30000.0f },
        { "rate 0", 0.0, 1000.0f },              { "negative rate", -44100.0, 1000.0f },
    };

    const auto input = makeNoise (2000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OnePoleLowpass f;
        f.sampleRate = 44100.0;
        f.setCutoff (1000.0f);   // a working setting first: the pass-through must replace it
        f.sampleRate = c.sampleRate;
        f.setCutoff (c.cutoffHz);

        for (size_t n = 0; n < input.size(); ++n)
            ASSERT_EQ (f.process (input[n]), input[n]) << "sample " << n;
    }

    OnePoleLowpass untouched;
    for (auto x : input)
        ASSERT_EQ (untouched.process (x), x);
}

//==============================================================================
TEST (PrimitivesOnePoleHighpass, RemovesDcAndPassesHighFrequencies)
{
    // For the low cutoffs it is used at (up to fs/294), the gain is within 0.15 dB of −3 dB at
    // the cutoff and within 0.1 dB of unity from fs/4 up. A step passes its edge, then decays
    // to below −80 dB within twenty time constants; it does not reach 0, because y1 + x − x1
    // rounds y1 to the step's ulp, which leaves about 2⁻²⁴/(1 − c) of a held DC level (−94 dB
    // at 20 Hz and 44.1 kHz, −81 dB at 10 Hz and 96 kHz). When the input falls back to 0 the
    // state drains completely.
    struct Case { double sampleRate; float cutoffHz; };

    const std::vector<Case> cases {
        { 44100.0, 20.0f }, { 44100.0, 150.0f }, { 48000.0, 120.0f }, { 96000.0, 10.0f }, { 22050.0, 30.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.cutoffHz) + " Hz at " + juce::String (c.sampleRate) + " Hz");
        OnePoleHighpass configured;
        configured.sampleRate = c.sampleRate;
        configured.setCutoff (c.cutoffHz);

        // -3 dB at the cutoff, flat well above it.
        struct Probe { double frequencyHz, expectedGainDb, toleranceDb; };

        for (const auto& probe : { Probe { (double) c.cutoffHz, -3.0103, 0.15 },
                                   Probe { 0.25 * c.sampleRate, 0.0, 0.1 },
                                   Probe { 0.45 * c.sampleRate, 0.0, 0.1 } })
        {
            SCOPED_TRACE (juce::String (probe.frequencyHz) + " Hz sine");
            auto f = configured;
            const auto gainDb = measureGainDb ([&] (float x) { return f.process (x); }, c.sampleRate, probe.frequencyHz);
            EXPECT_NEAR (gainDb, probe.expectedGainDb, probe.toleranceDb);
        }

        auto f = configured;
        const auto first = f.process (1.0f);
        EXPECT_GT (first, 0.97f);

        auto previous = first;
        const auto settleSamples = (int) std::ceil (20.0 * timeConstantSamples (c.sampleRate, c.cutoffHz));

        for (int n = 1; n < settleSamples; ++n)
        {
            const auto y = f.process (1.0f);
            ASSERT_LE (y, previous);
            ASSERT_GE (y, 0.0f);
            previous = y;
        }

        EXPECT_LT (previous, 1.0e-4f);

        // The falling edge: about −c, then back to 0.
        auto y = f.process (0.0f);
        EXPECT_LT (y, -0.97f);

        for (int n = 1; n < settleSamples; ++n)
            y = f.process (0.0f);

        EXPECT_LT (std::abs (y), 1.0e-8f);
    }
}

TEST (PrimitivesOnePoleHighpass, CutoffAtOrBelowZeroOrUnknownRatePassesThrough)
{
    // c = 1: y = y1 + x − x1 telescopes to x − (the input before the reset, 0). In float the sum
    // is rounded each sample, so the output follows the input within a few ulps, not exactly.
    struct Case { const char* name; double sampleRate; float cutoffHz; };

    const std::vector<Case> cases {
        { "cutoff 0", 44100.0, 0.0f }, { "negative cutoff", 48000.0, -20.0f },
        { "rate 0", 0.0, 100.0f },     { "negative rate", -44100.0, 100.0f },
    };

    const auto input = makeNoise (20000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OnePoleHighpass f;
        f.sampleRate = c.sampleRate;
        f.setCutoff (c.cutoffHz);

        float largestError = 0.0f;
        for (auto x : input)
            largestError = std::max (largestError, std::abs (f.process (x) - x));

        EXPECT_LT (largestError, 1.0e-5f);
    }
}

//==============================================================================
TEST (PrimitivesEnvelopeFollower, RiseAndFallTakeTheirTimeConstants)
{
    // A time t gives exp(−1/(t·fs)) per sample: after a step, 1 − 1/e of the way in t·fs samples,
    // give or take 1.5 samples, plus 0.1 % for long times: the coefficient is a float, and its
    // rounding alone can move a 0.5 s time constant at 48 kHz by up to 17 samples.
    struct Case { double sampleRate; float attackSeconds; float releaseSeconds; };

    const std::vector<Case> cases {
        { 44100.0, 0.01f, 0.1f }, { 48000.0, 0.001f, 0.5f }, { 96000.0, 0.005f, 0.05f },
        { 22050.0, 0.0002f, 0.002f }, { 44100.0, 0.1f, 0.01f },
    };

    const auto oneOverE = (float) std::exp (-1.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attackSeconds) + " s / " + juce::String (c.releaseSeconds) + " s at "
                      + juce::String (c.sampleRate) + " Hz");
        EnvelopeFollower f;
        f.sampleRate = c.sampleRate;
        f.setTimes (c.attackSeconds, c.releaseSeconds);

        int riseSamples = 0;
        while (f.process (1.0f) < 1.0f - oneOverE && riseSamples < 1000000)
            ++riseSamples;

        ++riseSamples;   // the sample that crossed

        for (int n = 0; n < (int) (30.0 * c.attackSeconds * c.sampleRate); ++n)
            f.process (1.0f);

        const auto top = f.e;
        EXPECT_NEAR (top, 1.0f, 1.0e-3f);

        int fallSamples = 0;
        while (f.process (0.0f) > top * oneOverE && fallSamples < 1000000)
            ++fallSamples;

        ++fallSamples;

        const auto attackSamples = c.attackSeconds * c.sampleRate;
        const auto releaseSamples = c.releaseSeconds * c.sampleRate;
        EXPECT_NEAR (riseSamples, attackSamples, 1.5 + 0.001 * attackSamples);
        EXPECT_NEAR (fallSamples, releaseSamples, 1.5 + 0.001 * releaseSamples);
        EXPECT_EQ (riseSamples < fallSamples, c.attackSeconds < c.releaseSeconds);
    }
}

TEST (PrimitivesEnvelopeFollower, ZeroTimesOrUnknownRateFollowAtOnce)
{
    struct Case { const char* name; double sampleRate; float attackSeconds; float releaseSeconds; };

    const std::vector<Case> cases {
        { "zero times", 44100.0, 0.0f, 0.0f }, { "rate 0", 0.0, 0.01f, 0.1f }, { "negative rate", -48000.0, 0.01f, 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EnvelopeFollower f;
        f.sampleRate = c.sampleRate;
        f.setTimes (c.attackSeconds, c.releaseSeconds);

        for (auto x : makeNoise (1000))
            ASSERT_EQ (f.process (x), x);
    }
}

//==============================================================================
namespace
{
/** Audio-EQ-cookbook designs, computed in double and normalised by a0. */
Biquad cookbookLowpass (double sampleRate, double frequencyHz, double q)
{
    const auto w = twoPi * frequencyHz / sampleRate;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto a0 = 1.0 + alpha;

    Biquad f;
    f.sampleRate = sampleRate;
    f.b0 = (float) ((1.0 - std::cos (w)) / 2.0 / a0);
    f.b1 = (float) ((1.0 - std::cos (w)) / a0);
    f.b2 = f.b0;
    f.a1 = (float) (-2.0 * std::cos (w) / a0);
    f.a2 = (float) ((1.0 - alpha) / a0);
    return f;
}

Biquad cookbookPeak (double sampleRate, double frequencyHz, double q, double gainDb)
{
    const auto w = twoPi * frequencyHz / sampleRate;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto A = std::pow (10.0, gainDb / 40.0);
    const auto a0 = 1.0 + alpha / A;

    Biquad f;
    f.sampleRate = sampleRate;
    f.b0 = (float) ((1.0 + alpha * A) / a0);
    f.b1 = (float) (-2.0 * std::cos (w) / a0);
    f.b2 = (float) ((1.0 - alpha * A) / a0);
    f.a1 = f.b1;
    f.a2 = (float) ((1.0 - alpha / A) / a0);
    return f;
}
} // namespace

TEST (PrimitivesBiquad, DefaultCoefficientsPassThrough)
{
    Biquad f;

    for (auto x : makeNoise (2000))
        ASSERT_EQ (f.process (x), x);
}

TEST (PrimitivesBiquad, KnownDesignsHaveTheirGainAtDcAndAtTheirFrequency)
{
    // A low-pass has gain Q at its frequency (−3.01 dB for Q = 1/√2); a peak has its gain there.
    // Both are 0 dB at DC. Tolerance 0.1 dB for the float coefficients.
    struct Case { const char* name; Biquad filter; double frequencyHz; double expectedDb; };

    const std::vector<Case> cases {
        { "low-pass 1 kHz, Q 0.707",        cookbookLowpass (44100.0, 1000.0, std::sqrt (0.5)), 1000.0, -3.0103 },
        { "low-pass 5 kHz, Q 2 at 96 kHz",  cookbookLowpass (96000.0, 5000.0, 2.0), 5000.0, 6.0206 },
        { "peak −6 dB at 295 Hz, Q 2",      cookbookPeak (44100.0, 295.0, 2.0, -6.0), 295.0, -6.0 },
        { "peak +9 dB at 880 Hz, Q 6",      cookbookPeak (48000.0, 880.0, 6.0, 9.0), 880.0, 9.0 },
        { "peak −12 dB at 3.3 kHz, Q 6",    cookbookPeak (96000.0, 3300.0, 6.0, -12.0), 3300.0, -12.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto forGain = c.filter;
        EXPECT_NEAR (measureGainDb ([&] (float x) { return forGain.process (x); }, c.filter.sampleRate, c.frequencyHz),
                     c.expectedDb, 0.1);

        auto forStep = c.filter;
        EXPECT_NEAR (settledStepResponse ([&] (float x) { return forStep.process (x); }, (int) c.filter.sampleRate),
                     1.0f, 1.0e-3f);
    }
}

//==============================================================================
TEST (PrimitivesReset, ReturnsEveryFilterToItsFreshState)
{
    struct Case { const char* name; std::function<void()> check; };

    const std::vector<Case> cases {
        { "one-pole low-pass", []
          {
              OnePoleLowpass f;
              f.sampleRate = 48000.0;
              f.setCutoff (800.0f);
              expectResetRestoresTheFreshState (f);
          } },
        { "one-pole high-pass", []
          {
              OnePoleHighpass f;
              f.sampleRate = 48000.0;
              f.setCutoff (120.0f);
              expectResetRestoresTheFreshState (f);
          } },
        { "envelope follower", []
          {
              EnvelopeFollower f;
              f.sampleRate = 44100.0;
              f.setTimes (0.002f, 0.05f);
              expectResetRestoresTheFreshState (f);
          } },
        { "biquad", [] { expectResetRestoresTheFreshState (cookbookPeak (44100.0, 1450.0, 6.0, 6.0)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.check();
    }
}

//==============================================================================
namespace
{
ModulatedAllpass makeAllpass (double sampleRate, float delaySamples, float gain, float depthSamples = 0.0f, double lfoHz = 0.0)
{
    ModulatedAllpass a;
    a.prepare (sampleRate);
    a.delaySamples = delaySamples;
    a.gain = gain;
    a.depthSamples = depthSamples;
    a.lfoInc = twoPi * lfoHz / sampleRate;
    return a;
}

// One sample the way the diffusers run a cell: the LFO's sine places the read, the LFO moves
// on, and the cell takes the sample at the placed read.
float processAllpass (ModulatedAllpass& a, float x)
{
    PlannedReads<1> read;
    const auto lfoSine = sineToFloat (a.lfoPhase);
    read.placeAllpass (0, a, &lfoSine, a.depthSamples, 1);

    a.lfoPhase += a.lfoInc;
    if (a.lfoPhase >= twoPi)
        a.lfoPhase -= twoPi;

    return a.processAt (x, read[0]);
}

std::vector<float> impulseResponse (ModulatedAllpass& a, int numSamples)
{
    std::vector<float> h ((size_t) numSamples);

    for (int n = 0; n < numSamples; ++n)
        h[(size_t) n] = processAllpass (a, n == 0 ? 1.0f : 0.0f);

    return h;
}
} // namespace

TEST (PrimitivesModulatedAllpass, FixedDelayHasAFlatMagnitudeResponse)
{
    // |H| = 1 at every frequency is the same as an impulse response of unit energy whose
    // autocorrelation vanishes at every other lag. Checked over the response until it has
    // decayed below 1e-9.
    struct Case { double sampleRate; float delaySamples; float gain; };

    const std::vector<Case> cases {
        { 44100.0, 1.0f, 0.5f }, { 44100.0, 37.0f, 0.7f }, { 48000.0, 113.0f, -0.6f },
        { 96000.0, 1000.0f, 0.75f }, { 44100.0, 2208.0f, 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.delaySamples) + " samples, gain " + juce::String (c.gain));
        auto a = makeAllpass (c.sampleRate, c.delaySamples, c.gain);

        const auto echoes = (int) std::ceil (std::log (1.0e-9) / std::log (std::abs ((double) c.gain)));
        const auto h = impulseResponse (a, (int) c.delaySamples * (echoes + 1));

        double energy = 0.0;
        for (auto v : h)
            energy += (double) v * v;

        EXPECT_NEAR (energy, 1.0, 1.0e-5);

        double largestCorrelation = 0.0;
        for (size_t lag = 1; lag <= (size_t) (3.0f * c.delaySamples) + 2; ++lag)
        {
            double r = 0.0;
            for (size_t n = lag; n < h.size(); ++n)
                r += (double) h[n] * h[n - lag];

            largestCorrelation = std::max (largestCorrelation, std::abs (r));
        }

        EXPECT_LT (largestCorrelation, 1.0e-5);
    }
}

TEST (PrimitivesModulatedAllpass, DelayStaysBetweenOneSampleAndTheEndOfTheLine)
{
    // The line holds 50 ms: at 44.1 kHz, 2210 samples, so reads reach 2208 back. The first echo
    // of an impulse comes out at the delay, held to [1, 2208].
    struct Case { float delaySamples; int expectedEchoAt; };

    const std::vector<Case> cases { { 37.0f, 37 }, { 2208.0f, 2208 }, { 3000.0f, 2208 }, { 0.25f, 1 }, { -40.0f, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delaySamples);
        auto a = makeAllpass (44100.0, c.delaySamples, 0.5f);
        const auto h = impulseResponse (a, 2300);

        int firstEcho = 0;
        for (int n = 1; n < (int) h.size() && firstEcho == 0; ++n)
            if (std::fpclassify (h[(size_t) n]) != FP_ZERO)
                firstEcho = n;

        EXPECT_EQ (firstEcho, c.expectedEchoAt);
        EXPECT_FLOAT_EQ (h[(size_t) firstEcho], 1.0f - 0.5f * 0.5f);
    }
}

TEST (PrimitivesModulatedAllpass, ModulatedOutputStaysFiniteAndBounded)
{
    // For |g| < 1 the line holds at most peak·1/(1 − |g|) and the output at most
    // peak·(1 + |g|)/(1 − |g|), whatever the delay does. Cases sweep below the shortest read,
    // past the longest, and with a depth that is not a number.
    struct Case { const char* name; double sampleRate; float delaySamples; float depthSamples; double lfoHz; float gain; };

    const std::vector<Case> cases {
        { "gentle sweep",            44100.0, 441.0f,  20.0f,   0.5,  0.7f },
        { "depth beyond the delay",  48000.0, 100.0f,  150.0f,  3.0,  0.75f },
        { "past the longest read",   44100.0, 3000.0f, 500.0f,  1.0,  0.6f },
        { "fast and negative gain",  96000.0, 2000.0f, 1000.0f, 40.0, -0.7f },
        { "depth not a number",      44100.0, 441.0f,  std::numeric_limits<float>::quiet_NaN(), 0.5, 0.7f },
    };

    const auto input = makeNoise (2 * 44100, 3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto a = makeAllpass (c.sampleRate, c.delaySamples, c.gain, c.depthSamples, c.lfoHz);
        const auto g = std::abs (c.gain);
        const auto bound = (1.0f + g) / (1.0f - g);

        for (size_t n = 0; n < input.size(); ++n)
        {
            const auto y = processAllpass (a, input[n]);
            ASSERT_TRUE (std::isfinite (y)) << "sample " << n;
            ASSERT_LE (std::abs (y), bound) << "sample " << n;
        }
    }
}

TEST (PrimitivesModulatedAllpass, ClearEmptiesTheLine)
{
    struct Case { const char* name; float depthSamples; double lfoHz; };

    const std::vector<Case> cases { { "fixed delay", 0.0f, 0.0 }, { "swept delay", 30.0f, 2.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto used = makeAllpass (44100.0, 300.0f, 0.6f, c.depthSamples, c.lfoHz);

        for (auto x : makeNoise (5000))
            processAllpass (used, x);

        used.clear();
        EXPECT_TRUE (used.line.isClear());

        // The sweep runs on through a clear; start the fresh cell at the same phase.
        auto fresh = makeAllpass (44100.0, 300.0f, 0.6f, c.depthSamples, c.lfoHz);
        fresh.lfoPhase = used.lfoPhase;

        const auto h = impulseResponse (used, 3000);
        const auto expected = impulseResponse (fresh, 3000);

        for (size_t n = 0; n < h.size(); ++n)
            ASSERT_EQ (h[n], expected[n]) << "sample " << n;
    }
}
