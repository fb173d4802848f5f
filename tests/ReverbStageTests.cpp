#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "dsp/reverb/FdnReverb.h"

#include <cmath>
#include <vector>

using halcyne::HalcyneAudioProcessor;
using halcyne::FdnReverb;
namespace ParamIDs = halcyne::ParamIDs;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Stereo
{
    std::vector<float> left, right;
};

void setParameter (HalcyneAudioProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** A processor with only the main reverb in the chain (gate, delay and shimmer stay off). */
struct ReverbProcessor
{
    HalcyneAudioProcessor p;

    explicit ReverbProcessor (std::initializer_list<std::pair<const char*, float>> settings)
    {
        setParameter (p, ParamIDs::reverbEnabled, 1.0f);

        for (const auto& [id, value] : settings)
            setParameter (p, id, value);

        p.prepareToPlay (rate, blockSize);
    }

    /** Runs the input through in blocks of blockSize; returns the output. */
    Stereo process (const Stereo& in)
    {
        const auto total = (int) in.left.size();
        Stereo out { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += blockSize)
        {
            const auto n = std::min (blockSize, total - start);
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, in.left.data() + start, n);
            buffer.copyFrom (1, 0, in.right.data() + start, n);
            p.processBlock (buffer, midi);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.left.begin() + start);
            std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, out.right.begin() + start);
        }

        return out;
    }

    Stereo silence (int samples) { return process ({ std::vector<float> ((size_t) samples), std::vector<float> ((size_t) samples) }); }
};

Stereo noise (int samples, int seed)
{
    juce::Random random (seed);
    Stereo s { std::vector<float> ((size_t) samples), std::vector<float> ((size_t) samples) };

    for (int n = 0; n < samples; ++n)
    {
        s.left[(size_t) n] = random.nextFloat() * 2.0f - 1.0f;
        s.right[(size_t) n] = random.nextFloat() * 2.0f - 1.0f;
    }

    return s;
}

Stereo impulse (int samples)
{
    Stereo s { std::vector<float> ((size_t) samples), std::vector<float> ((size_t) samples) };
    s.left[0] = s.right[0] = 1.0f;
    return s;
}

/** Prepares a stage at 48 kHz with the given user fields. (Prepared in place: the delay
    lines hold a pointer into their own buffer, so a stage is never copied.) */
FdnReverb::Settings networkSettings (float size, float decay, float damping, float preDelayMs, float modulation)
{
    FdnReverb::Settings s;
    s.size = size;
    s.decaySeconds = decay;
    s.damping = damping;
    s.preDelayMs = preDelayMs;
    s.modulation = modulation;
    return s;
}

void setUpStage (FdnReverb& r, float size, float decay, float damping, float preDelayMs, float modulation)
{
    r.prepare (rate);
    r.setSettings (networkSettings (size, decay, damping, preDelayMs, modulation));
}

/** Runs a mono-or-stereo input through the network. */
Stereo runStage (FdnReverb& r, const Stereo& in)
{
    Stereo out { std::vector<float> (in.left.size()), std::vector<float> (in.left.size()) };

    for (size_t n = 0; n < in.left.size(); ++n)
        r.process (in.left[n], in.right[n], out.left[n], out.right[n]);

    return out;
}

int firstNonZero (const std::vector<float>& x)
{
    for (size_t n = 0; n < x.size(); ++n)
        if (std::fpclassify (x[n]) != FP_ZERO)
            return (int) n;

    return -1;
}

double energy (const Stereo& s, size_t from, size_t to)
{
    double e = 0.0;

    for (auto n = from; n < to; ++n)
        e += (double) s.left[n] * s.left[n] + (double) s.right[n] * s.right[n];

    return e;
}

/** Octave-wide band-pass (audio-EQ cookbook, 0 dB peak) around centreHz, run in double. */
std::vector<double> octaveBand (const std::vector<float>& x, double centreHz)
{
    const auto w = juce::MathConstants<double>::twoPi * centreHz / rate;
    const auto alpha = std::sin (w) / (2.0 * std::sqrt (2.0));
    const auto a0 = 1.0 + alpha;
    const auto b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;

    std::vector<double> y (x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    for (size_t n = 0; n < x.size(); ++n)
    {
        y[n] = b0 * x[n] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x[n]; y2 = y1; y1 = y[n];
    }

    return y;
}

/** Schroeder backward integration of the summed left and right energy, in dB relative to
    the total; centreHz > 0 measures one octave band. */
std::vector<double> schroederCurveDb (const Stereo& ir, double centreHz)
{
    const auto n = ir.left.size();
    std::vector<double> l (ir.left.begin(), ir.left.end()), r (ir.right.begin(), ir.right.end());

    if (centreHz > 0.0)
    {
        l = octaveBand (ir.left, centreHz);
        r = octaveBand (ir.right, centreHz);
    }

    std::vector<double> curve (n);
    double acc = 0.0;

    for (auto i = n; i-- > 0;)
    {
        acc += l[i] * l[i] + r[i] * r[i];
        curve[i] = acc;
    }

    for (auto& c : curve)
        c = 10.0 * std::log10 (c / acc);

    return curve;
}

/** Seconds the decay curve takes to fall from fromDb to toDb. */
double fallTime (const std::vector<double>& curve, double fromDb, double toDb)
{
    size_t a = 0;
    while (a < curve.size() && curve[a] > fromDb) ++a;
    auto b = a;
    while (b < curve.size() && curve[b] > toDb) ++b;
    return (double) (b - a) / rate;
}

/** T30: a least-squares line through the decay curve from −5 to −35 dB, extrapolated to −60 dB. */
double t30 (const std::vector<double>& curve)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    double count = 0;

    for (size_t i = 0; i < curve.size() && curve[i] >= -35.0; ++i)
    {
        if (curve[i] > -5.0)
            continue;

        const auto t = (double) i / rate;
        sx += t; sy += curve[i]; sxx += t * t; sxy += t * curve[i];
        ++count;
    }

    const auto slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);   // dB per second
    return -60.0 / slope;
}
} // namespace

//==============================================================================
TEST (ReverbStage, MixZeroPassesTheInputWhileTheNetworkRuns)
{
    ReverbProcessor rp ({ { ParamIDs::reverbMix, 0.0f }, { ParamIDs::masterMix, 100.0f } });
    const auto latency = rp.p.getLatencySamples();
    ASSERT_EQ (latency, 1932);

    const auto in = noise (48000, 1);
    const auto out = rp.process (in);

    for (int n = 0; n < (int) in.left.size(); ++n)
    {
        const auto expectedL = n >= latency ? in.left[(size_t) (n - latency)] : 0.0f;
        const auto expectedR = n >= latency ? in.right[(size_t) (n - latency)] : 0.0f;
        ASSERT_EQ (out.left[(size_t) n], expectedL) << n;
        ASSERT_EQ (out.right[(size_t) n], expectedR) << n;
    }

    // The network kept running under the dry signal: turning the mix up reveals its tail.
    setParameter (rp.p, ParamIDs::reverbMix, 100.0f);
    const auto tail = rp.silence (48000);
    EXPECT_GT (energy (tail, (size_t) latency, tail.left.size()), 1.0);
}

TEST (ReverbStage, MixHundredIsTheWetSignalOnly)
{
    ReverbProcessor rp ({ { ParamIDs::reverbMix, 100.0f }, { ParamIDs::masterMix, 100.0f },
                          { ParamIDs::reverbSize, 80.0f }, { ParamIDs::reverbDecay, 2.0f },
                          { ParamIDs::reverbDamping, 30.0f }, { ParamIDs::reverbPreDelayMs, 20.0f },
                          { ParamIDs::reverbModulation, 60.0f } });
    const auto latency = rp.p.getLatencySamples();

    const auto in = noise (24000, 2);
    const auto out = rp.process (in);

    // A stand-alone stage with the settings the processor derived from its parameters.
    const auto main = rp.p.readSettings().space.reverb.network;
    ASSERT_NEAR (main.size, 0.8f, 1.0e-6f);
    FdnReverb reference;
    setUpStage (reference, main.size, main.decaySeconds, main.damping, main.preDelayMs, main.modulation);
    const auto wet = runStage (reference, in);

    for (size_t n = 0; n < in.left.size(); ++n)
    {
        const auto expectedL = n >= (size_t) latency ? wet.left[n - (size_t) latency] : 0.0f;
        const auto expectedR = n >= (size_t) latency ? wet.right[n - (size_t) latency] : 0.0f;
        ASSERT_EQ (out.left[n], expectedL) << n;
        ASSERT_EQ (out.right[n], expectedR) << n;
    }
}

TEST (ReverbStage, MonoImpulseGivesDecorrelatedStereoTail)
{
    FdnReverb r;
    setUpStage (r, 0.65f, 3.5f, 0.45f, 15.0f, 0.3f);
    const auto out = runStage (r, impulse (96000));

    double ll = 0, rr = 0, lr = 0;

    for (size_t n = 0; n < out.left.size(); ++n)
    {
        ll += (double) out.left[n] * out.left[n];
        rr += (double) out.right[n] * out.right[n];
        lr += (double) out.left[n] * out.right[n];
    }

    ASSERT_GT (ll, 0.0);
    ASSERT_GT (rr, 0.0);
    EXPECT_LT (std::abs (lr) / std::sqrt (ll * rr), 0.5);   // clearly two different tails
}

TEST (ReverbStage, DecayTimeFollowsTheDecayParameter)
{
    // The line gains set exactly 60 dB of loss per decay time at DC. In the 250 Hz octave the
    // damper (undamped setting) and the interpolated reads add well under 0.02 dB per pass,
    // shortening the decay by at most ~3 % at 10 s; 5 % also leaves room for the fit's
    // sensitivity to the few modes in one octave. Higher up the damper's extra loss is
    // deliberate, so the broadband figure comes out 5 to 15 % short of the setting.
    for (const auto decay : { 1.0f, 3.5f, 10.0f })
    {
        ReverbProcessor rp ({ { ParamIDs::reverbMix, 100.0f }, { ParamIDs::masterMix, 100.0f },
                              { ParamIDs::reverbDecay, decay }, { ParamIDs::reverbDamping, 0.0f },
                              { ParamIDs::reverbPreDelayMs, 0.0f } });

        const auto ir = rp.process (impulse ((int) (rate * (2.0 * decay + 1.0))));
        const auto low = schroederCurveDb (ir, 250.0);
        const auto broad = schroederCurveDb (ir, 0.0);

        EXPECT_NEAR (t30 (low), decay, 0.05 * decay);
        EXPECT_NEAR (fallTime (low, -5.0, -65.0), decay, 0.05 * decay);

        const auto broadFall = fallTime (broad, -5.0, -65.0);
        EXPECT_GT (broadFall, 0.8 * decay);
        EXPECT_LT (broadFall, 1.0 * decay);
    }
}

TEST (ReverbStage, DecayBelowFiftyMillisecondsActsAsFifty)
{
    FdnReverb shortest;
    setUpStage (shortest, 0.65f, 0.05f, 0.45f, 0.0f, 0.3f);
    FdnReverb below;
    setUpStage (below, 0.65f, 0.001f, 0.45f, 0.0f, 0.3f);
    FdnReverb longer;
    setUpStage (longer, 0.65f, 0.2f, 0.45f, 0.0f, 0.3f);

    const auto in = noise (9600, 3);
    const auto a = runStage (shortest, in);
    const auto b = runStage (below, in);
    const auto c = runStage (longer, in);

    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_NE (a.left, c.left);
}

TEST (ReverbStage, PreDelayShiftsTheOnsetBySamples)
{
    // At size 0 the first early reflection sits 5.3 ms × 0.35 = 89.04 samples behind the input,
    // so the first non-zero output sample is 89 when the pre-delay adds nothing. Without
    // modulation the whole stage is time-invariant, so a pre-delay shifts the entire response.
    const auto in = impulse (20000);
    FdnReverb reference;
    setUpStage (reference, 0.0f, 3.5f, 0.45f, 0.0f, 0.0f);
    const auto base = runStage (reference, in);
    ASSERT_EQ (firstNonZero (base.left), 89);
    ASSERT_EQ (firstNonZero (base.right), 89);

    struct Case { float ms; int samples; };

    for (const auto c : { Case { 10.0f, 480 }, Case { 100.0f, 4800 }, Case { 250.0f, 12000 } })
    {
        FdnReverb r;
        setUpStage (r, 0.0f, 3.5f, 0.45f, c.ms, 0.0f);
        const auto out = runStage (r, in);

        EXPECT_EQ (firstNonZero (out.left), 89 + c.samples) << c.ms;

        for (size_t n = 0; n + (size_t) c.samples < in.left.size(); ++n)
        {
            ASSERT_EQ (out.left[n + (size_t) c.samples], base.left[n]) << c.ms << " ms, n " << n;
            ASSERT_EQ (out.right[n + (size_t) c.samples], base.right[n]) << c.ms << " ms, n " << n;
        }
    }
}

TEST (ReverbStage, LineGainsAreCappedSoTheNetworkAlwaysDecays)
{
    // Beyond about 20 s (at full size) every line gain sits at the cap, so any longer decay
    // setting gives the same sound...
    FdnReverb a, b;
    setUpStage (a, 1.0f, 1.0e4f, 0.0f, 0.0f, 0.3f);
    setUpStage (b, 1.0f, 1.0e7f, 0.0f, 0.0f, 0.3f);
    const auto burst = noise (9600, 4);
    const auto burstA = runStage (a, burst);
    const auto burstB = runStage (b, burst);
    ASSERT_EQ (burstA.left, burstB.left);
    ASSERT_EQ (burstA.right, burstB.right);

    // ...and that sound still dies away. With 0.985 on every line the Householder network
    // loses 16 × 20·log10(0.985) dB per 1.5 × 800.4 ms of line, an RT60 of about 34 s
    // (a cap of 0.98 would give 26 s, 0.99 52 s).
    const auto perPassDb = 20.0 * std::log10 (0.985);
    const auto expected = -60.0 / (16.0 * perPassDb / (1.5 * 0.8004));
    FdnReverb capped;
    setUpStage (capped, 1.0f, 1.0e7f, 0.0f, 0.0f, 0.3f);
    const auto ir = runStage (capped, impulse ((int) rate * 28));
    EXPECT_NEAR (t30 (schroederCurveDb (ir, 250.0)), expected, 0.05 * expected);
}

TEST (ReverbStage, LoudRunAtTheLongestDecayStaysBounded)
{
    // With every gain ≤ 0.985 and an orthogonal feedback matrix the line state can never exceed
    // 0.35·4/(1 − 0.985) ≈ 93 for a full-scale input; the output sums eight lines at 0.35.
    FdnReverb r;
    setUpStage (r, 1.0f, 30.0f, 0.0f, 0.0f, 1.0f);
    const auto loud = runStage (r, noise ((int) rate * 10, 5));
    float peak = 0.0f;

    for (size_t n = 0; n < loud.left.size(); ++n)
    {
        ASSERT_TRUE (std::isfinite (loud.left[n]) && std::isfinite (loud.right[n])) << n;
        peak = std::max ({ peak, std::abs (loud.left[n]), std::abs (loud.right[n]) });
    }

    EXPECT_LT (peak, 100.0f);

    // Steady state, not growth, after the tail has built up.
    const auto second = (size_t) rate;
    EXPECT_LT (energy (loud, 9 * second, 10 * second), 1.5 * energy (loud, 4 * second, 5 * second));
}

TEST (ReverbStage, SkippedStepsFreezeTheTail)
{
    // The driver keeps updating the settings while the stage is switched off; that must not
    // touch the audio state.
    FdnReverb frozen;
    setUpStage (frozen, 0.65f, 3.5f, 0.45f, 15.0f, 0.3f);
    FdnReverb running;
    setUpStage (running, 0.65f, 3.5f, 0.45f, 15.0f, 0.3f);
    const auto in = noise (4800, 6);
    runStage (frozen, in);
    runStage (running, in);

    for (int block = 0; block < 100; ++block)
        frozen.setSettings (networkSettings (0.65f, 3.5f, 0.45f, 15.0f, 0.3f));

    const Stereo silence { std::vector<float> (9600), std::vector<float> (9600) };
    const auto a = runStage (frozen, silence);
    const auto b = runStage (running, silence);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_GT (energy (a, 0, a.left.size()), 0.0);
}

TEST (ReverbStage, PlannedReadsSoundAsSampleBySample)
{
    // Planning the line reads ahead is only a way of batching them: chunks of any length, cut
    // short by new settings or by a reset, sound exactly as the network run one sample at a
    // time with the same changes at the same samples. In the small, fully modulated room at a
    // low rate, some lines are shorter than a chunk: their reads reach samples the chunk writes.
    struct Room
    {
        double sampleRate;
        FdnReverb::Settings first, then;
    };

    const Room rooms[] {
        { rate, networkSettings (0.65f, 3.5f, 0.45f, 15.0f, 0.3f), networkSettings (0.9f, 6.0f, 0.2f, 30.0f, 0.8f) },
        { 2000.0, networkSettings (0.0f, 2.0f, 0.45f, 0.0f, 1.0f), networkSettings (0.1f, 6.0f, 0.2f, 5.3f, 0.9f) },
    };

    for (const auto& room : rooms)
    {
        SCOPED_TRACE (room.sampleRate);
        FdnReverb planned, plain;

        for (auto* r : { &planned, &plain })
        {
            r->prepare (room.sampleRate);
            r->setSettings (room.first);
        }

        const auto in = noise (12000, 8);
        const int chunks[] { 1, 7, 32, 4, 13, 32, 2, 5, 31, 3, 11, 10 };
        constexpr size_t changeAt = 3000, resetAt = 7777;

        size_t n = 0;

        for (int c = 0; n < in.left.size(); ++c)
        {
            const auto length = std::min ((size_t) chunks[(size_t) c % std::size (chunks)], in.left.size() - n);
            planned.plan ((int) length);

            for (const auto end = n + length; n < end; ++n)
            {
                for (auto* r : { &planned, &plain })
                {
                    if (n == changeAt)
                        r->setSettings (room.then);

                    if (n == resetAt)
                        r->reset();
                }

                float aL = 0.0f, aR = 0.0f, bL = 0.0f, bR = 0.0f;
                planned.process (in.left[n], in.right[n], aL, aR);
                plain.process (in.left[n], in.right[n], bL, bR);
                ASSERT_EQ (aL, bL) << n;
                ASSERT_EQ (aR, bR) << n;
            }
        }
    }
}

TEST (ReverbStage, PrepareAtANewRateClearsEverything)
{
    FdnReverb r;
    setUpStage (r, 0.65f, 3.5f, 0.45f, 15.0f, 0.3f);
    runStage (r, noise (4800, 7));

    r.prepare (44100.0);

    // From here on it sounds exactly like a network that never ran.
    FdnReverb fresh;
    fresh.prepare (44100.0);
    fresh.setSettings (networkSettings (0.65f, 3.5f, 0.45f, 15.0f, 0.3f));
    const auto in = noise (4410, 8);
    const auto a = runStage (r, in);
    const auto b = runStage (fresh, in);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}
