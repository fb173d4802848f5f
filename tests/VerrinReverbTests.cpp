// The shimmer's saturating room, through its public interface.
#include <gtest/gtest.h>

#include "dsp/shimmer/VerrinReverb.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using halcyne::StereoSample;
using halcyne::VerrinReverb;

namespace
{
constexpr double rate = 48000.0;

VerrinReverb::Settings settingsWith (float size, float decaySeconds, float damping, float preDelayMs, float modulation)
{
    return { size, decaySeconds, damping, preDelayMs, modulation };
}

/** A room prepared the way the shimmer prepares it, then set. */
struct Room
{
    VerrinReverb reverb;

    explicit Room (const VerrinReverb::Settings& settings, double sampleRate = rate)
    {
        reverb.prepare (sampleRate);
        reverb.setSettings (settings);
    }

    /** Both sides' outputs for an input generator, numSamples long. */
    template <typename Input>
    std::vector<StereoSample> run (int numSamples, Input&& input)
    {
        std::vector<StereoSample> out;
        out.reserve ((size_t) numSamples);
        for (int n = 0; n < numSamples; ++n)
            out.push_back (reverb.process (input (n)));
        return out;
    }
};

StereoSample impulseAtZero (int n) { return n == 0 ? StereoSample { 1.0f, 1.0f } : StereoSample { 0.0f, 0.0f }; }

/** Index of the largest magnitude of one side within [from, to). */
int peakIndex (const std::vector<StereoSample>& out, size_t side, int from, int to)
{
    int best = from;
    for (int n = from; n < to; ++n)
        if (std::abs (out[(size_t) n][side]) > std::abs (out[(size_t) best][side]))
            best = n;
    return best;
}
} // namespace

TEST (VerrinReverb, SilenceInGivesExactSilenceOut)
{
    Room room (settingsWith (1.0f, 26.0f, 0.0f, 15.0f, 1.0f));

    for (const auto& y : room.run (48000, [] (int) { return StereoSample { 0.0f, 0.0f }; }))
    {
        ASSERT_EQ (y[0], 0.0f);
        ASSERT_EQ (y[1], 0.0f);
    }
}

TEST (VerrinReverb, ResetClearsTheTail)
{
    Room room (settingsWith (0.5f, 10.0f, 0.3f, 15.0f, 0.5f));
    juce::Random random (4);
    room.run (10000, [&] (int) { return StereoSample { random.nextFloat() - 0.5f, random.nextFloat() - 0.5f }; });
    room.reverb.reset();

    for (const auto& y : room.run (48000, [] (int) { return StereoSample { 0.0f, 0.0f }; }))
        ASSERT_EQ (std::max (std::abs (y[0]), std::abs (y[1])), 0.0f);
}

TEST (VerrinReverb, CouplingKeepsTheLoudestLoopBelowTheCeilingAndNeverOutweighsTheLoops)
{
    // The coupling is the largest gain that keeps the loudest loop plus three couplings at
    // 0.92 and stays within two thirds of the loops' mean gain; a loop that alone passes 0.92
    // leaves no room for coupling. Each loop's gain is 10^(−3·t/T) for its length t at decay T.
    for (const auto size : { 0.0f, 1.0f })
    {
        for (const auto decay : { 0.05f, 0.3f, 1.0f, 3.0f, 10.0f, 30.0f, 1.0e5f })
        {
            SCOPED_TRACE (::testing::Message() << "size " << size << ", decay " << decay);
            VerrinReverb v;
            v.prepare (rate);
            v.setSettings (settingsWith (size, decay, 0.45f, 15.0f, 0.3f));
            const auto& gains = v.getLoopGains();

            for (size_t i = 0; i < gains.size(); ++i)
            {
                const auto seconds = VerrinReverb::loopLengthsMs[i] * v.getLengthScale() * 0.001f;
                EXPECT_NEAR (gains[i], std::min (0.98f, std::pow (10.0f, -3.0f * seconds / decay)), 1.0e-6f) << i;
            }

            const auto largest = *std::max_element (gains.begin(), gains.end());
            const auto mean = (gains[0] + gains[1] + gains[2]) / 3.0f;
            const auto coupling = v.getCouplingGain();

            EXPECT_GE (coupling, 0.0f);
            EXPECT_LE (largest + 3.0f * coupling, std::max (0.92f, largest) + 1.0e-6f);
            EXPECT_LE (coupling, 2.0f / 3.0f * mean + 1.0e-6f);
            EXPECT_NEAR (coupling, std::min (std::max ((0.92f - largest) / 3.0f, 0.0f), 2.0f / 3.0f * mean), 1.0e-6f);
        }
    }

    // A very long decay pins every loop at the 0.98 ceiling, which leaves no room for coupling.
    VerrinReverb v;
    v.prepare (rate);
    v.setSettings (settingsWith (0.5f, 1.0e5f, 0.45f, 15.0f, 0.3f));
    for (const auto g : v.getLoopGains())
        EXPECT_EQ (g, 0.98f);
    EXPECT_EQ (v.getCouplingGain(), 0.0f);
}

TEST (VerrinReverb, DecayBelowFiftyMillisecondsActsAsFifty)
{
    juce::Random random (8);
    std::vector<StereoSample> input;
    for (int n = 0; n < 20000; ++n)
        input.push_back ({ random.nextFloat() - 0.5f, random.nextFloat() - 0.5f });

    auto render = [&] (float decay)
    {
        Room room (settingsWith (0.5f, decay, 0.45f, 15.0f, 0.3f));
        return room.run ((int) input.size(), [&] (int n) { return input[(size_t) n]; });
    };

    const auto fifty = render (0.05f);
    EXPECT_EQ (fifty, render (0.001f));
    EXPECT_EQ (fifty, render (-1.0f));
    EXPECT_NE (fifty, render (0.2f));
}

TEST (VerrinReverb, EchoesArriveAfterEachLoopAndTheRightLoopsAreOffset)
{
    // An impulse with no pre-delay and no modulation: the first echo comes through the middle
    // loop, the second through the longest, the third through the middle loop into the
    // shortest. Each arrives one loop length after the impulse; the right side's loops are
    // 1.3 ms longer, 0.9 ms shorter and 0.7 ms longer than the left's.
    struct Case { float size, lengthScale; };
    const Case cases[] { { 0.0f, 0.55f }, { 0.5f, 1.225f }, { 1.0f, 1.9f } };
    const auto& ms = VerrinReverb::loopLengthsMs;
    const auto& offsets = VerrinReverb::rightLoopOffsetsMs;
    auto samplesOf = [] (double milliseconds) { return milliseconds * 0.001 * rate; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        Room room (settingsWith (c.size, 0.5f, 0.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ (room.reverb.getLengthScale(), c.lengthScale);
        const auto out = room.run ((int) samplesOf (500.0), impulseAtZero);

        struct Arrival { double leftMs, rightMs; };
        const Arrival arrivals[] {
            { ms[1] * c.lengthScale, ms[1] * c.lengthScale + offsets[1] },
            { ms[0] * c.lengthScale, ms[0] * c.lengthScale + offsets[0] },
            { (ms[1] + ms[2]) * c.lengthScale, (ms[1] + ms[2]) * c.lengthScale + offsets[1] + offsets[2] },
        };

        for (size_t a = 0; a < std::size (arrivals); ++a)
        {
            for (size_t side = 0; side < 2; ++side)
            {
                const auto expected = samplesOf (side == 0 ? arrivals[a].leftMs : arrivals[a].rightMs);
                const auto window = (int) samplesOf (1.0);
                const auto found = peakIndex (out, side, (int) expected - window, (int) expected + window);
                EXPECT_NEAR (found, expected, 1.5) << "arrival " << a << ", side " << side;
            }
        }

        // Nothing comes out before the first echo.
        const auto first = (int) samplesOf (std::min (arrivals[0].leftMs, arrivals[0].rightMs)) - 2;
        for (int n = 0; n < first; ++n)
            ASSERT_EQ (out[(size_t) n][0] + out[(size_t) n][1], 0.0f) << n;
    }
}

TEST (VerrinReverb, PreDelayShiftsTheFirstEcho)
{
    Room direct (settingsWith (0.5f, 3.0f, 0.0f, 0.0f, 0.0f));
    Room delayed (settingsWith (0.5f, 3.0f, 0.0f, 20.0f, 0.0f));
    const auto a = direct.run (20000, impulseAtZero);
    const auto b = delayed.run (20000, impulseAtZero);
    const auto shift = (int) (0.02 * rate);

    // 20 ms is 960 samples give or take a rounding of the pre-delay's read position.
    for (int n = 0; n + shift < 20000; ++n)
        for (size_t side = 0; side < 2; ++side)
            ASSERT_NEAR (a[(size_t) n][side], b[(size_t) (n + shift)][side], 1.0e-6f) << n;

    auto firstSound = [] (const std::vector<StereoSample>& out)
    {
        const auto it = std::find_if (out.begin(), out.end(), [] (const StereoSample& y) { return std::abs (y[0]) > 0.0f; });
        return (int) (it - out.begin());
    };
    EXPECT_LT (firstSound (a), 20000 - shift);
    EXPECT_EQ (firstSound (b), firstSound (a) + shift);
}

TEST (VerrinReverb, LongerDecayRingsLonger)
{
    // The same 50 ms burst at a short and a long decay: from 0.8 to 1 s the long room is over
    // 20 dB louder. (The coupling stretches a short decay: at 0.5 s the room falls about 30 dB
    // in its first half second, not 60.)
    double energy[2] {};
    const float decays[] { 0.5f, 10.0f };

    for (size_t i = 0; i < 2; ++i)
    {
        Room room (settingsWith (0.5f, decays[i], 0.3f, 15.0f, 0.3f));
        juce::Random random (2);
        const auto out = room.run ((int) rate, [&] (int n)
        {
            const auto x = n < 2400 ? random.nextFloat() - 0.5f : 0.0f;
            return StereoSample { x, x };
        });

        for (auto n = (size_t) (0.8 * rate); n < out.size(); ++n)
            energy[i] += (double) out[n][0] * out[n][0];
    }

    EXPECT_GT (energy[1], 100.0 * energy[0]);
}

TEST (VerrinReverb, LoudInputStaysBounded)
{
    // tanh limits every loop to ±1 before the filters; the low-pass keeps it there and the
    // DC blocker's output is its input minus a low-passed copy, so each line holds at most ±2
    // and the output (0.5, 0.5, 1 of the three lines) at most ±4.
    Room room (settingsWith (1.0f, 30.0f, 0.0f, 15.0f, 1.0f));
    juce::Random random (11);
    float peak = 0.0f;

    const auto out = room.run ((int) rate * 5, [&] (int n)
    {
        // Full-scale noise at +40 dB, then a slow square wave that hits the DC blocker hardest.
        const auto x = n < (int) rate * 3 ? (random.nextFloat() * 2.0f - 1.0f) * 100.0f
                                          : ((n / 2400) % 2 == 0 ? 100.0f : -100.0f);
        return StereoSample { x, -x };
    });

    for (const auto& y : out)
    {
        ASSERT_TRUE (std::isfinite (y[0]) && std::isfinite (y[1]));
        peak = std::max ({ peak, std::abs (y[0]), std::abs (y[1]) });
    }

    EXPECT_LE (peak, 4.0f);
    EXPECT_GT (peak, 0.5f);
}

TEST (VerrinReverb, PlannedReadsSoundAsSampleBySample)
{
    // Planning the reads ahead only batches them: chunks of any length, cut short by new
    // settings (a bigger, more modulated room) or by a reset, sound exactly as the room run one
    // sample at a time with the same changes at the same samples. At a very low rate the small
    // room's loops and pre-delay are shorter than some chunks, whose reads then wait for them.
    struct Case
    {
        double sampleRate;
        VerrinReverb::Settings first, then;
    };

    const Case cases[] {
        { rate, settingsWith (0.5f, 4.0f, 0.4f, 15.0f, 0.3f), settingsWith (1.0f, 20.0f, 0.1f, 40.0f, 0.8f) },
        { 1000.0, settingsWith (0.0f, 2.0f, 0.4f, 5.3f, 1.0f), settingsWith (0.05f, 4.0f, 0.1f, 9.7f, 0.8f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        Room planned (c.first, c.sampleRate);
        Room plain (c.first, c.sampleRate);
        juce::Random random (9);
        const int chunks[] { 1, 7, 32, 13, 32, 2, 31, 4, 5, 6, 27, 28, 9, 10 };
        constexpr int total = 24000, changeAt = 9000, resetAt = 16000;
        int n = 0;

        for (int k = 0; n < total; ++k)
        {
            const auto length = std::min (chunks[(size_t) k % std::size (chunks)], total - n);
            planned.reverb.plan (length);

            for (const auto end = n + length; n < end; ++n)
            {
                for (auto* room : { &planned, &plain })
                {
                    if (n == changeAt)
                        room->reverb.setSettings (c.then);

                    if (n == resetAt)
                        room->reverb.reset();
                }

                const StereoSample x { random.nextFloat() - 0.5f, random.nextFloat() - 0.5f };
                const auto a = planned.reverb.process (x);
                const auto b = plain.reverb.process (x);
                ASSERT_EQ (a[0], b[0]) << n;
                ASSERT_EQ (a[1], b[1]) << n;
            }
        }
    }
}
