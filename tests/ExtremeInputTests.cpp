// Broken and extreme audio through the whole chain: non-finite samples, full-scale and DC input
// at maximum gain, parameters thrown around at audio rate; and a long soak at the most extreme
// settings that stays out of the default run (scripts/soak.sh runs it).
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

using namespace halcyne;
using namespace halcyne::test;

namespace
{
enum class Space { off, reverb, shimmer };

/** Which stages run, everything at its most extreme setting. */
struct Chain
{
    const char* name;
    bool gate;
    bool delay;
    Space space;
    float air = 100.0f;
    bool tape = false;
};

void setOrder (HalcyneAudioProcessor& p, const char* order)
{
    p.parameters.state.setProperty ("stageOrder", order, nullptr);
}

/** Every stage that runs gets its most extreme values: maximum feedback, decay, amount,
    character, space and air, the widest delay filters, fastest gate. */
void applyChain (HalcyneAudioProcessor& p, const Chain& chain)
{
    setParam (p, "gateEnabled", chain.gate ? 1.0f : 0.0f);
    setParam (p, "gateSync", 0.0f);
    setParam (p, "gateRateHz", 20.0f);
    setParam (p, "gateDepth", 100.0f);
    setParam (p, "gateSmooth", 100.0f);
    setParam (p, "gateAutoPan", 1.0f);
    setParam (p, "gateAutoPanAmount", 100.0f);

    setParam (p, "delayEnabled", chain.delay ? 1.0f : 0.0f);
    setParam (p, "delaySync", 0.0f);
    setParam (p, "delayTimeMs", 1.0f);          // the shortest line recirculates most often
    setParam (p, "delayFeedback", 100.0f);
    setParam (p, "delayMix", 100.0f);
    setParam (p, "delayPingPong", 1.0f);
    setParam (p, "delayTapeMode", chain.tape ? 1.0f : 0.0f);
    setParam (p, "delayTapeWowFlutter", 100.0f);
    setParam (p, "delayTapeSaturation", 100.0f);
    setParam (p, "delayHighCutHz", 20000.0f);
    setParam (p, "delayLowCutHz", 10.0f);

    setParam (p, "reverbSize", 100.0f);
    setParam (p, "reverbDecay", 30.0f);
    setParam (p, "reverbDamping", 0.0f);
    setParam (p, "reverbModulation", 100.0f);
    setParam (p, "reverbMix", 100.0f);

    setParam (p, "shimmerAmount", 100.0f);
    setParam (p, "shimmerCharacter", 100.0f);
    setParam (p, "shimmerSpace", 100.0f);
    setParam (p, "shimmerMix", 100.0f);
    setParam (p, "shimmerAirAmount", chain.air);

    setParam (p, "reverbEnabled", 0.0f);
    setParam (p, "shimmerEnabled", 0.0f);
    if (chain.space == Space::reverb)
        setParam (p, "reverbEnabled", 1.0f);
    if (chain.space == Space::shimmer)
        setParam (p, "shimmerEnabled", 1.0f);

    setParam (p, "masterMix", 100.0f);
}

struct Stats
{
    float peak = 0.0f;
    int firstNonFinite = -1;   // sample index, -1 when all finite
    int lastNonFinite = -1;
    int nonFinite = 0;         // count of non-finite samples (all channels)
};

Stats measure (const juce::AudioBuffer<float>& b, int from = 0, int to = -1)
{
    Stats s;
    if (to < 0)
        to = b.getNumSamples();

    for (int n = from; n < to; ++n)
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            const auto x = b.getSample (c, n);
            if (! std::isfinite (x))
            {
                if (s.firstNonFinite < 0)
                    s.firstNonFinite = n;
                s.lastNonFinite = n;
                ++s.nonFinite;
            }
            else
            {
                s.peak = std::max (s.peak, std::abs (x));
            }
        }
    return s;
}

juce::AudioBuffer<float> makeSquare (int channels, int samples, double freq, double sampleRate, float gain = 1.0f)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int n = 0; n < samples; ++n)
    {
        const auto v = std::fmod (freq * n / sampleRate, 1.0) < 0.5 ? gain : -gain;
        for (int c = 0; c < channels; ++c)
            b.setSample (c, n, v);
    }
    return b;
}

juce::AudioBuffer<float> makeConstant (int channels, int samples, float value)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, samples);
    return b;
}

constexpr double rate = 48000.0;
constexpr int blockSize = 256;
} // namespace

//==============================================================================
// A single NaN or infinity in the input, through every chain.
TEST (ExtremeInput, NonFiniteSampleInTheMiddleOfNoiseIsSilence)
{
    // One NaN or infinity from the host becomes 0 at the input: nothing non-finite ever comes
    // out, through any chain, and the feedback paths are never poisoned. (They used to be: the
    // delay, the reverb and the shimmer stayed non-finite until the next prepare.)
    const Chain chains[] {
        { "all stages off", false, false, Space::off },
        { "gate", true, false, Space::off },
        { "delay", false, true, Space::off },
        { "reverb", false, false, Space::reverb },
        { "shimmer, no air", false, false, Space::shimmer, 0.0f },
        { "shimmer with air", false, false, Space::shimmer, 100.0f },
        { "everything, shimmer", true, true, Space::shimmer, 100.0f, true },
    };

    const float poisons[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() };
    const int length = (int) (2.0 * rate);
    const int at = (int) (0.5 * rate);

    for (const auto& chain : chains)
    {
        for (const auto poison : poisons)
        {
            SCOPED_TRACE (testing::Message() << chain.name << ", " << poison);

            HalcyneAudioProcessor p;
            applyChain (p, chain);
            prepare (p, rate, blockSize);

            auto input = makeNoise (2, length, 0.25f, 11);
            input.setSample (0, at, poison);

            const auto out = processInBlocks (p, input, blockSize);
            const auto all = measure (out, 0);
            EXPECT_EQ (all.nonFinite, 0);
            EXPECT_GT (all.peak, 0.01f);
        }
    }
}

//==============================================================================
// Finite but brutal input: full-scale squares, DC, full-scale noise and the Nyquist pattern,
// boosted by +24 dB, through every stage at its maximum.
TEST (ExtremeInput, FullScaleInputAtMaximumGainStaysFiniteAndBounded)
{
    struct Signal
    {
        const char* name;
        std::function<juce::AudioBuffer<float> (int)> make;
    };

    const Signal signals[] {
        { "square 50 Hz", [] (int n) { return makeSquare (2, n, 50.0, rate); } },
        { "square 1 kHz", [] (int n) { return makeSquare (2, n, 1000.0, rate); } },
        { "DC +1", [] (int n) { return makeConstant (2, n, 1.0f); } },
        { "noise full scale", [] (int n) { return makeNoise (2, n, 1.0f, 21); } },
        { "Nyquist +-1", [] (int n) { return makeSquare (2, n, rate / 2.0, rate); } },
    };

    struct Case
    {
        Chain chain;
        float bound;   // the measured worst peak (printed below) with a margin
    };

    const Case cases[] {
        { { "all, reverb, tape", true, true, Space::reverb, 100.0f, true }, 80.0f },          // measured 39.6
        { { "all, shimmer, tape", true, true, Space::shimmer, 100.0f, true }, 10.0f },        // measured 3.6
        // Without tape saturation the delay at 100 % feedback is a comb whose loop gain stays
        // just below one: a 1 kHz square lands on its 1 ms teeth and rings up to ~860 times
        // the input (see DelayAtFullFeedbackIsABarelyDampedComb).
        { { "all, reverb, no tape", true, true, Space::reverb, 100.0f, false }, 30000.0f },   // measured 14278
        { { "all, shimmer, no tape", true, true, Space::shimmer, 100.0f, false }, 15.0f },    // measured 5.3
    };

    const int length = (int) (3.0 * rate);

    for (const auto& tc : cases)
        for (const auto& signal : signals)
        {
            const auto& chain = tc.chain;
            SCOPED_TRACE (testing::Message() << chain.name << ", " << signal.name);

            HalcyneAudioProcessor p;
            applyChain (p, chain);
            setParam (p, "inputGain", 24.0f);
            prepare (p, rate, blockSize);

            const auto out = processInBlocks (p, signal.make (length), blockSize);
            const auto s = measure (out);

            std::printf ("[ extreme ] %-22s %-17s peak %10.3f\n", chain.name, signal.name, (double) s.peak);
            EXPECT_EQ (s.nonFinite, 0);
            EXPECT_LT (s.peak, tc.bound);
        }
}

//==============================================================================
// The worst case of the delay at 100 % feedback without tape saturation: nothing in its loop
// limits the level; only the high cut (20 kHz) and low cut (10 Hz) keep the loop gain below
// one (about 0.9986 near 1 kHz at 48 kHz, where the two filters' phase shifts cancel). A 1 ms
// delay puts its comb teeth on every harmonic of a 1 kHz square, so a full-scale square at
// +24 dB input rings up to about 860 times its level within a second and settles there:
// finite and bounded, 13738 or +82.8 dBFS. This is the sound as designed; the numbers are
// recorded so that a change in them is noticed.
TEST (ExtremeInput, DelayAtFullFeedbackIsABarelyDampedComb)
{
    HalcyneAudioProcessor p;
    applyChain (p, { "delay", false, true, Space::off, 0.0f, false });
    setParam (p, "delayPingPong", 0.0f);
    setParam (p, "inputGain", 24.0f);
    prepare (p, rate, blockSize);

    const int seconds = 12;
    const auto out = processInBlocks (p, makeSquare (2, seconds * (int) rate, 1000.0, rate), blockSize);

    float peaks[4] {};
    for (int q = 0; q < 4; ++q)
        peaks[q] = measure (out, q * seconds / 4 * (int) rate, (q + 1) * seconds / 4 * (int) rate).peak;

    std::printf ("[ comb ] 1 kHz square at +24 dB into a 1 ms delay at 100 %% feedback: peak per 3 s %.0f, %.0f, %.0f, %.0f\n",
                 (double) peaks[0], (double) peaks[1], (double) peaks[2], (double) peaks[3]);

    EXPECT_TRUE (allFinite (out));
    EXPECT_LT (peaks[3], 30000.0f);                     // measured 13738
    EXPECT_LT (peaks[3], peaks[2] * 1.01f) << "the ring-up must have settled";
}

//==============================================================================
// Parameters thrown around every block of 1 to 16 samples, switches and order included.
TEST (ExtremeInput, ParameterSweepsAtAudioRate)
{
    HalcyneAudioProcessor p;
    applyChain (p, { "everything", true, true, Space::shimmer, 100.0f, true });
    prepare (p, rate, 16);

    const char* orders[] { "GDR", "GRD", "DGR", "DRG", "RGD", "RDG" };
    auto& params = p.getParameters();
    const auto* bypass = p.getBypassParameter();

    juce::Random random (99);
    const auto input = makeNoise (2, (int) (4.0 * rate), 0.5f, 31);
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    int blocks = 0;

    for (int start = 0; start < out.getNumSamples(); ++blocks)
    {
        const auto n = std::min (1 + random.nextInt (16), out.getNumSamples() - start);

        for (int k = 0; k < 4; ++k)
        {
            auto* param = params[random.nextInt (params.size())];
            if (param != bypass)
                param->setValueNotifyingHost (random.nextFloat());
        }
        // Keep the space stage, and sometimes everything, switched on.
        if (blocks % 64 == 0)
            setParam (p, random.nextBool() ? "reverbEnabled" : "shimmerEnabled", 1.0f);
        if (blocks % 97 == 0)
            setOrder (p, orders[random.nextInt (6)]);

        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, n);
        p.processBlock (block, midi);
        start += n;
    }

    const auto s = measure (out);
    peak = s.peak;
    std::printf ("[ sweeps ] %d blocks of 1..16 samples: peak %.3f, %d non-finite\n", blocks, (double) peak, s.nonFinite);
    EXPECT_EQ (s.nonFinite, 0);
    EXPECT_LT (peak, 1000.0f);
}

//==============================================================================
// The soak: minutes of varied audio at the most extreme settings, every stage order, reverb and
// shimmer, tape on and off, at 44.1, 48 and 96 kHz. Disabled in the default run; scripts/soak.sh
// runs it. HALCYNE_SOAK_SECONDS sets the audio length per sample rate (default 600),
// HALCYNE_SOAK_RATES the rates (default 44100,48000,96000).
namespace
{
/** Varied programme material: each 2-second section is one kind of signal. */
struct SoakSource
{
    double sampleRate;
    juce::Random random { 1234 };
    long long position = 0;
    double phase = 0.0;

    float next()
    {
        const auto section = (int) ((position / (long long) (2.0 * sampleRate)) % 9);
        const auto t = (double) (position % (long long) (2.0 * sampleRate)) / sampleRate;
        ++position;

        switch (section)
        {
            case 0: return (random.nextFloat() * 2.0f - 1.0f) * 0.5f;                        // noise
            case 1: return t < 0.05 ? random.nextFloat() * 2.0f - 1.0f : 0.0f;             // burst, then silence
            case 2: phase += juce::MathConstants<double>::twoPi * (40.0 + 8000.0 * t / 2.0) / sampleRate;
                    return 0.9f * (float) std::sin (phase);                                  // sweep
            case 3: return std::fmod (110.0 * t, 1.0) < 0.5 ? 1.0f : -1.0f;                  // full-scale square
            case 4: return 1.0f;                                                              // DC
            case 5: return (position % (long long) (sampleRate / 4.0)) == 0 ? 1.0f : 0.0f;   // clicks
            case 6: return 0.0f;                                                              // silence
            case 7: return (random.nextFloat() * 2.0f - 1.0f) * (float) (t / 2.0);           // swell
            default: return 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                          + 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 331.0 * t);
        }
    }
};

std::vector<double> soakRates()
{
    std::vector<double> rates;
    const char* env = std::getenv ("HALCYNE_SOAK_RATES");
    for (const auto& token : juce::StringArray::fromTokens (env != nullptr ? env : "44100,48000,96000", ",", ""))
        if (token.getDoubleValue() > 0.0)
            rates.push_back (token.getDoubleValue());
    return rates;
}

double soakSeconds()
{
    const char* env = std::getenv ("HALCYNE_SOAK_SECONDS");
    const auto seconds = env != nullptr ? std::atof (env) : 600.0;
    return seconds > 0.0 ? seconds : 600.0;
}
} // namespace

TEST (Soak, DISABLED_MinutesOfAudioAtExtremeSettings)
{
    const char* orders[] { "GDR", "GRD", "DGR", "DRG", "RGD", "RDG" };
    const auto seconds = soakSeconds();
    constexpr int segments = 12;   // six orders × (reverb, shimmer); tape on for the shimmer half
    // Finite and far from blowing up: the tape-less delay at full feedback alone rings up to
    // ~1.4e4 at +24 dB input (DelayAtFullFeedbackIsABarelyDampedComb); a loop that turned
    // unstable would pass any bound within seconds.
    constexpr float bound = 1.0e5f;
    constexpr double tailSeconds = 30.0;

    for (const auto sampleRate : soakRates())
    {
        const auto started = std::chrono::steady_clock::now();
        const auto startedCpu = std::clock();
        const int block = 512;

        HalcyneAudioProcessor p;
        applyChain (p, { "everything", true, true, Space::reverb });
        setParam (p, "inputGain", 24.0f);
        prepare (p, sampleRate, block);

        SoakSource source { sampleRate };
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto total = (long long) (seconds * sampleRate);
        const auto perSegment = total / segments;
        float peak = 0.0f;
        long long nonFinite = 0, done = 0;
        int segment = -1;
        double sumSquares = 0.0;

        while (done < total)
        {
            const auto s = (int) std::min<long long> (segments - 1, done / perSegment);
            if (s != segment)
            {
                segment = s;
                const bool shimmer = (segment % 2) == 1;
                applyChain (p, { "everything", true, true, shimmer ? Space::shimmer : Space::reverb, 100.0f, shimmer });
                setParam (p, "inputGain", 24.0f);
                setOrder (p, orders[segment / 2]);
            }

            const auto n = (int) std::min<long long> (block, total - done);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, n);
            // The right channel carries the same programme with every other sample flipped and
            // halved: a copy moved up to the top of the band.
            for (int i = 0; i < n; ++i)
            {
                const auto x = source.next();
                view.setSample (0, i, x);
                view.setSample (1, i, (i & 1) ? x : -x * 0.5f);
            }

            p.processBlock (view, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const auto y = view.getSample (c, i);
                    if (! std::isfinite (y))
                        ++nonFinite;
                    else
                    {
                        peak = std::max (peak, std::abs (y));
                        sumSquares += (double) y * y;
                    }
                }
            done += n;
        }

        // The tails, once with the reverb and once with the shimmer (order GDR): five seconds of
        // the programme, then silence; each must die away (or at least stay bounded).
        struct Tail { const char* name; float peak = 0.0f; double firstDb = 0.0, lastDb = 0.0; };
        Tail tails[] { { "reverb" }, { "shimmer" } };
        const auto toDb = [] (double energy, double count)
        {
            const auto r = std::sqrt (energy / count);
            return r > 0.0 ? 20.0 * std::log10 (r) : -999.0;
        };

        for (int k = 0; k < 2; ++k)
        {
            auto& tail = tails[k];
            const bool shimmer = k == 1;
            applyChain (p, { "everything", true, true, shimmer ? Space::shimmer : Space::reverb, 100.0f, shimmer });
            setParam (p, "inputGain", 24.0f);
            setOrder (p, "GDR");

            const auto lead = (long long) (5.0 * sampleRate);
            const auto length = lead + (long long) (tailSeconds * sampleRate);
            const auto second = (long long) sampleRate;
            double firstSecond = 0.0, lastSecond = 0.0;

            for (long long t = 0; t < length; t += block)
            {
                const auto n = (int) std::min<long long> (block, length - t);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, n);
                for (int i = 0; i < n; ++i)
                {
                    const auto x = t + i < lead ? source.next() : 0.0f;
                    view.setSample (0, i, x);
                    view.setSample (1, i, x);
                }

                p.processBlock (view, midi);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                    {
                        const auto y = view.getSample (c, i);
                        const auto at = t + i;
                        if (! std::isfinite (y))
                            ++nonFinite;
                        if (at >= lead)
                            tail.peak = std::max (tail.peak, std::abs (y));
                        if (at >= lead && at < lead + second)
                            firstSecond += (double) y * y;
                        if (at >= length - second)
                            lastSecond += (double) y * y;
                    }
            }

            tail.firstDb = toDb (firstSecond, 2.0 * (double) second);
            tail.lastDb = toDb (lastSecond, 2.0 * (double) second);
        }

        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        const auto cpu = (double) (std::clock() - startedCpu) / CLOCKS_PER_SEC;
        const auto rms = std::sqrt (sumSquares / (2.0 * (double) total));

        std::printf ("[ soak ] %6.0f Hz: %.0f s of audio + 2 x 35 s of tails in %.1f s (CPU %.1f s, %.1fx real time); "
                     "peak %.3f, rms %.3f, %lld non-finite\n",
                     sampleRate, seconds, elapsed, cpu, (seconds + 70.0) / cpu, (double) peak, rms, nonFinite);
        for (const auto& tail : tails)
            std::printf ("[ soak ] %6.0f Hz: %-7s tail: peak %.3f, first second %.1f dBFS, second %.0f %.1f dBFS\n",
                         sampleRate, tail.name, (double) tail.peak, tail.firstDb, tailSeconds, tail.lastDb);
        std::fflush (stdout);

        EXPECT_EQ (nonFinite, 0) << sampleRate;
        EXPECT_LT (peak, bound) << sampleRate;
        for (const auto& tail : tails)
        {
            EXPECT_LT (tail.peak, bound) << tail.name << " " << sampleRate;
            EXPECT_TRUE (tail.lastDb < tail.firstDb || tail.lastDb < -200.0)
                << "the " << tail.name << " tail must not grow: " << sampleRate;
        }
    }
}
