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

/** Level in dB of each window of windowSamples. */
std::vector<double> windowLevels (const std::vector<float>& signal, size_t from, size_t windowSamples)
{
    std::vector<double> levels;
    for (auto start = from; start + windowSamples <= signal.size(); start += windowSamples)
    {
        double energy = 0.0;
        for (auto n = start; n < start + windowSamples; ++n)
            energy += (double) signal[n] * signal[n];
        levels.push_back (10.0 * std::log10 (energy / (double) windowSamples + 1.0e-30));
    }
    return levels;
}

constexpr double burstSeconds = 0.5;

/** The left side's answer to half a second of quiet noise (the soft clips stay linear), longer
    than any loop, then silence. */
std::vector<float> burstResponse (const VerrinReverb::Settings& settings, double seconds)
{
    Room room (settings);
    juce::Random random (3);
    const auto out = room.run ((int) ((burstSeconds + seconds) * rate), [&] (int n)
    {
        const auto x = n < (int) (burstSeconds * rate) ? 0.01f * (random.nextFloat() - 0.5f) : 0.0f;
        return StereoSample { x, -x };
    });

    std::vector<float> left;
    for (const auto& y : out)
        left.push_back (y[0]);
    return left;
}

/** The decay time as it is measured in a room: the tail's level in the octave around 1 kHz,
    fitted by a line from where it has fallen 5 dB to where it has fallen 35 dB, that slope
    taken to 60 dB. */
double measuredDecaySeconds (const VerrinReverb::Settings& settings)
{
    auto tail = burstResponse (settings, 0.5 + 0.8 * settings.decaySeconds);   // 35 dB fall within it
    juce::IIRFilter octave;
    octave.setCoefficients (juce::IIRCoefficients::makeBandPass (rate, 1000.0, std::sqrt (2.0)));
    octave.processSamples (tail.data(), (int) tail.size());

    const auto windowSeconds = juce::jlimit (0.005, 0.05, settings.decaySeconds / 40.0);
    const auto levels = windowLevels (tail, (size_t) (burstSeconds * rate), (size_t) (windowSeconds * rate));
    const auto top = levels.front();

    double st = 0.0, sl = 0.0, stt = 0.0, stl = 0.0;
    int count = 0;

    for (size_t w = 0; w < levels.size() && levels[w] >= top - 35.0; ++w)
    {
        if (levels[w] > top - 5.0)
            continue;

        const auto t = (double) w * windowSeconds;
        st += t; sl += levels[w]; stt += t * t; stl += t * levels[w];
        ++count;
    }

    EXPECT_GE (count, 5) << "too few windows to fit";
    const auto slope = (count * stl - st * sl) / (count * stt - st * st);   // dB per second
    return -60.0 / slope;
}

/** The tail's level over each of the ten seconds after a burst. */
std::vector<double> tailLevels (const VerrinReverb::Settings& settings)
{
    return windowLevels (burstResponse (settings, 10.0), (size_t) (burstSeconds * rate), (size_t) rate);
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

TEST (VerrinReverb, LoopsFallSixtyDecibelsInTheDecayTime)
{
    // Where each loop alone passes more than the coupling's ceiling, the loops do not hear
    // each other and carry the whole decay: 60 dB in the decay time. The damping and DC
    // filters take a little more on every pass, a loss in dB per second that depends on the
    // loops' lengths, not on the decay: the tail falls at 60 dB per decay time plus that
    // loss, so it is never longer than asked.
    struct Case { float size, decaySeconds; };
    const Case pairs[][2] { { { 0.0f, 3.0f }, { 0.0f, 6.0f } },
                            { { 0.5f, 6.0f }, { 0.5f, 12.0f } },
                            { { 1.0f, 10.0f }, { 1.0f, 20.0f } } };
    constexpr double largestFilterLoss = 3.0;        // dB per second, at the shortest loops
    constexpr double filterLossTolerance = 0.2;      // dB per second

    for (const auto& pair : pairs)
    {
        double filterLoss[2] {};

        for (size_t i = 0; i < 2; ++i)
        {
            const auto& c = pair[i];
            SCOPED_TRACE (::testing::Message() << "size " << c.size << ", decay " << c.decaySeconds);
            const auto measured = measuredDecaySeconds (settingsWith (c.size, c.decaySeconds, 0.0f, 0.0f, 0.0f));
            filterLoss[i] = 60.0 / measured - 60.0 / c.decaySeconds;
            EXPECT_GE (filterLoss[i], 0.0);
            EXPECT_LE (filterLoss[i], largestFilterLoss);
        }

        EXPECT_NEAR (filterLoss[0], filterLoss[1], filterLossTolerance) << "size " << pair[0].size;
    }
}

TEST (VerrinReverb, LongerDecayRingsLongerAndEveryTailDiesAway)
{
    // Shorter decays let the loops hear each other, which stretches the tail; it still grows
    // with the setting. Past the point where every loop passes 0.98 a turn, longer settings
    // change nothing, and even then the tail keeps falling.
    for (const auto size : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (::testing::Message() << "size " << size);
        double previous = 0.0;

        for (const auto decay : { 1.0f, 3.0f, 10.0f })
        {
            const auto measured = measuredDecaySeconds (settingsWith (size, decay, 0.45f, 15.0f, 0.0f));
            EXPECT_GT (measured, previous) << "decay " << decay;
            previous = measured;
        }

        const auto ceiling = tailLevels (settingsWith (size, 1.0e5f, 0.45f, 15.0f, 0.3f));
        EXPECT_EQ (ceiling, tailLevels (settingsWith (size, 1.0e7f, 0.45f, 15.0f, 0.3f)));

        for (size_t second = 1; second < ceiling.size(); ++second)
            EXPECT_LT (ceiling[second], ceiling[second - 1]) << "second " << second;
    }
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
