// The shimmer: the stage through its shape (and through the processor), and each of its components
// through its own public interface.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "dsp/shimmer/BuildupLimiter.h"
#include "dsp/shimmer/GrainVoiceBank.h"
#include "dsp/shimmer/NetworkGains.h"
#include "dsp/shimmer/OctaveCascade.h"
#include "dsp/shimmer/PitchShifterVoice.h"
#include "dsp/shimmer/ShimmerSpace.h"
#include "dsp/shimmer/ShimmerStage.h"
#include "dsp/shimmer/TransientDetector.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <memory>
#include <vector>

using namespace halcyne;
using namespace halcyne::test;

namespace
{
constexpr ShimmerSettings defaultSettings { true, 0.5f, 0.0f, 0.5f, 0.5f };
constexpr ShimmerSettings fullSettings { true, 1.0f, 1.0f, 1.0f, 1.0f };

std::unique_ptr<ShimmerStage> makeStage (double fs, const ShimmerSettings& settings)
{
    auto stage = std::make_unique<ShimmerStage>();
    stage->applySettings (settings);
    stage->prepare (fs, 512);
    return stage;
}

/** Stereo test signals, sample by sample. */
using Source = std::function<void (int n, float& l, float& r)>;

Source noise (float amplitude, juce::int64 seed = 1234)
{
    auto random = std::make_shared<juce::Random> (seed);
    return [random, amplitude] (int, float& l, float& r)
    {
        l = amplitude * (2.0f * random->nextFloat() - 1.0f);
        r = amplitude * (2.0f * random->nextFloat() - 1.0f);
    };
}

Source chord (double fs, float amplitude)
{
    return [fs, amplitude] (int n, float& l, float& r)
    {
        static constexpr double freqs[] { 220.0, 277.18, 329.63, 440.0 };
        double sum = 0.0;
        for (auto f : freqs)
            sum += std::sin (juce::MathConstants<double>::twoPi * f * n / fs);
        l = r = amplitude * (float) sum;
    };
}

const Source silence = [] (int, float& l, float& r) { l = r = 0.0f; };

/** Both sides of a run, interleaved. */
using Interleaved = std::vector<float>;

/** Runs the stage as the engine does, one block at a time through process(); calls observe
    with every output pair (the right one is 0 for a mono block) and the block's silence. */
template <typename Observe>
void run (ShimmerStage& stage, int numSamples, const Source& source, Observe&& observe,
          bool stereo = true, int blockSize = 256)
{
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = std::min (blockSize, numSamples - start);

        for (int i = 0; i < n; ++i)
            source (start + i, left[(size_t) i], right[(size_t) i]);

        stage.process ({ left.data(), stereo ? right.data() : nullptr, n }, {});

        for (int i = 0; i < n; ++i)
            observe (start + i, left[(size_t) i], stereo ? right[(size_t) i] : 0.0f);
    }
}

void run (ShimmerStage& stage, int numSamples, const Source& source)
{
    run (stage, numSamples, source, [] (int, float, float) {});
}

Interleaved record (ShimmerStage& stage, int numSamples, const Source& source)
{
    Interleaved out;
    run (stage, numSamples, source, [&] (int, float l, float r) { out.push_back (l); out.push_back (r); });
    return out;
}

/** Peak and finiteness of everything a stage puts out. */
struct Meter
{
    float peak = 0.0f;
    bool finite = true;

    void operator() (int, float a, float b)
    {
        finite = finite && std::isfinite (a) && std::isfinite (b);
        peak = std::max (peak, std::max (std::abs (a), std::abs (b)));
    }
};

double rmsOf (const Interleaved& x, size_t from, size_t to)
{
    double e = 0.0;
    for (auto i = from; i < to; ++i)
        e += (double) x[i] * x[i];
    return std::sqrt (e / (double) std::max<size_t> (1, to - from));
}

double toDb (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-30)); }

//==============================================================================
/** Magnitude spectrum of a Hann-windowed stretch of 2^order samples. */
struct Spectrum
{
    static constexpr int order = 15;
    static constexpr int size = 1 << order;
    std::vector<float> magnitudes;

    explicit Spectrum (std::vector<float> data)
        : magnitudes (std::move (data))
    {
        magnitudes.resize (2 * size, 0.0f);
        juce::dsp::WindowingFunction<float> hann ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false);
        hann.multiplyWithWindowingTable (magnitudes.data(), (size_t) size);
        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (magnitudes.data());
    }

    int peakBin() const
    {
        int peak = 1;
        for (int b = 1; b < size / 2; ++b)
            if (magnitudes[(size_t) b] > magnitudes[(size_t) peak])
                peak = b;
        return peak;
    }

    double bandEnergy (int centre, int halfWidth = 20) const
    {
        double e = 0.0;
        for (int b = std::max (1, centre - halfWidth); b <= std::min (size / 2 - 1, centre + halfWidth); ++b)
            e += (double) magnitudes[(size_t) b] * magnitudes[(size_t) b];
        return e;
    }
};

constexpr double fftRate = 48000.0;
constexpr double binHz = fftRate / Spectrum::size;

/** Feeds a sine exactly on inputBin through f for a second, then records one FFT's length. */
Spectrum spectrumOf (int inputBin, const std::function<float (float)>& f)
{
    std::vector<float> data ((size_t) Spectrum::size);
    const auto warmUp = (int) fftRate;

    for (int n = 0; n < warmUp + Spectrum::size; ++n)
    {
        const auto x = (float) std::sin (juce::MathConstants<double>::twoPi * inputBin * binHz * n / fftRate);
        const auto y = f (x);
        if (n >= warmUp)
            data[(size_t) (n - warmUp)] = y;
    }

    return Spectrum (std::move (data));
}

/** Most of the output's energy lies in a band around ratio × the input's frequency (6 % either
    way, which holds the voices' wobble, detuning and grain sidebands), the strongest bin lies
    in that band, and the band carries far more energy than the input's own. */
void expectMovedBy (const Spectrum& s, int inputBin, double ratio)
{
    const auto targetBin = (int) std::lround (inputBin * ratio);
    const auto halfWidth = std::max (20, (int) std::lround (0.06 * targetBin));
    const auto total = s.bandEnergy (Spectrum::size / 4, Spectrum::size / 4);

    EXPECT_NEAR (s.peakBin(), targetBin, halfWidth) << "ratio " << ratio;
    EXPECT_GT (s.bandEnergy (targetBin, halfWidth), 0.5 * total) << "ratio " << ratio;
    EXPECT_GT (s.bandEnergy (targetBin, halfWidth), 30.0 * s.bandEnergy (inputBin)) << "ratio " << ratio;
}

GrainVoiceBank::Gains onlyVoice (int voice)
{
    GrainVoiceBank::Gains g;
    if (voice == GrainVoiceBank::octaveUp) g.octaveUp = 1.0f;
    else if (voice == GrainVoiceBank::octaveDown) g.octaveDown = 1.0f;
    else g.harmonics[(size_t) (voice - GrainVoiceBank::harmonic3)] = 1.0f;
    return g;
}

/** The sum of a bank's two outputs. */
float bankOutput (GrainVoiceBank& bank, float x)
{
    const auto out = bank.process (x);
    return out.up + out.down;
}
} // namespace

//==============================================================================
TEST (ShimmerPitchVoice, MovesASineToTheRatioTimesItsFrequency)
{
    constexpr int inputBin = 256;   // 375 Hz, exactly on a bin

    for (const auto ratio : { 0.5, 2.0, 3.0, 9.0 })
    {
        SCOPED_TRACE (ratio);
        GrainHistory history;
        history.prepare (fftRate);
        PitchShifterVoice voice;
        voice.prepare (fftRate, { PitchShifterVoice::meanGrainSamples (fftRate), 0.0016f, 0.19f, 0.3,
                                  (float) (0.004 * fftRate), 4321961 });

        expectMovedBy (spectrumOf (inputBin, [&] (float x)
                                   {
                                       history.write (x);
                                       return voice.process (history, ratio);
                                   }),
                       inputBin, ratio);
    }
}

TEST (ShimmerPitchVoice, RephaseStartsTheGrainsAtTheirRestingPlaces)
{
    // Without wobble and jitter the heads' positions are the only state of a voice. One that has
    // run for a while and is then re-phased reads exactly what a freshly prepared one reads.
    const PitchShifterVoice::Tuning tuning { 3000.0f, 0.0f, 0.2f, 0.0, 0.0f, 1 };
    GrainHistory history;
    history.prepare (fftRate);
    PitchShifterVoice used, fresh;
    used.prepare (fftRate, tuning);
    juce::Random random (5);

    for (int n = 0; n < 1234; ++n)
    {
        history.write (random.nextFloat() - 0.5f);
        used.process (history, 2.0);
    }

    fresh.prepare (fftRate, tuning);
    auto notRephased = used;
    used.rephase();
    bool differsWithoutRephase = false;

    for (int n = 0; n < 5000; ++n)
    {
        history.write (random.nextFloat() - 0.5f);
        const auto expected = fresh.process (history, 2.0);
        ASSERT_EQ (used.process (history, 2.0), expected) << n;
        differsWithoutRephase = differsWithoutRephase || ! sameBits (notRephased.process (history, 2.0), expected);
    }

    EXPECT_TRUE (differsWithoutRephase);
}

TEST (ShimmerPitchVoice, VoicesPlannedTogetherPlanAsEachAlone)
{
    // Groups of voices with their own grains, wobbles, jitter and ratios, on two histories, are
    // planned together in chunks of every length, with onsets now and then; a twin of each voice
    // is planned alone. Over many grains (so every head wraps, jitter and all) the plans agree
    // bit for bit.
    constexpr double ratios[] { 2.0, 0.5, 3.0, 9.0, 2.0081154, 0.4979793491947724, 7.0, 5.0 };
    constexpr int maxVoices = PitchShifterVoice::maxVoicesTogether;
    constexpr int lanes = maxPlannedSamples * PitchShifterVoice::numHeads;

    for (const auto numVoices : { 1, 3, 6, maxVoices })
    {
        SCOPED_TRACE (numVoices);
        GrainHistory histories[2];
        std::array<PitchShifterVoice, maxVoices> together, alone;
        std::array<PitchShifterVoice::Plan, maxVoices> togetherPlans, alonePlans;
        std::array<PitchShifterVoice::Job, maxVoices> jobs;

        for (auto& h : histories)
            h.prepare (fftRate);

        for (int v = 0; v < numVoices; ++v)
        {
            const auto i = (size_t) v;
            const PitchShifterVoice::Tuning tuning { PitchShifterVoice::meanGrainSamples (fftRate) * (0.6f + 0.1f * (float) v),
                                                     0.002f, 0.1f + 0.05f * (float) v, 0.7 * v, (float) (0.004 * fftRate),
                                                     1000 + v };
            together[i].prepare (fftRate, tuning);
            alone[i].prepare (fftRate, tuning);
            jobs[i] = { &together[i], &histories[v % 2], ratios[i], &togetherPlans[i] };
        }

        juce::Random random (3);
        int chunkLength = 1;

        for (int done = 0; done < (int) (2.0 * fftRate); done += chunkLength)
        {
            chunkLength = chunkLength % maxPlannedSamples + 1;
            bool restarts[maxPlannedSamples] {};
            restarts[random.nextInt (maxPlannedSamples)] = random.nextInt (50) == 0;

            PitchShifterVoice::planTogether (jobs.data(), numVoices, restarts, chunkLength);

            for (int v = 0; v < numVoices; ++v)
            {
                const auto i = (size_t) v;
                alone[i].plan (histories[v % 2], ratios[i], restarts, chunkLength, alonePlans[i]);
                const auto& a = togetherPlans[i];
                const auto& b = alonePlans[i];

                for (size_t lane = 0; lane < (size_t) (chunkLength * PitchShifterVoice::numHeads) && lane < (size_t) lanes; ++lane)
                    ASSERT_TRUE (a.reads.first[lane] == b.reads.first[lane] && a.reads.second[lane] == b.reads.second[lane]
                                 && sameBits (a.reads.fraction[lane], b.reads.fraction[lane]) && sameBits (a.window[lane], b.window[lane]))
                        << "voice " << v << ", sample " << done << ", lane " << lane;
            }

            for (int i = 0; i < chunkLength; ++i)
                for (auto& h : histories)
                    h.write (random.nextFloat() - 0.5f);
        }
    }
}

TEST (ShimmerPitchVoice, PlannedChunksMixWhatSampleBySampleMixes)
{
    // A plan finds most samples' mixes before the chunk's input is written, and leaves those
    // whose heads reach into the chunk for later. A voice planned in chunks of every length,
    // restarting now and then, must still give bit for bit what its twin gives unplanned, one
    // sample at a time, through every grain wrap and for each speed (heads that close in on
    // the newest sample fast, slowly, or drift away from it).
    for (const auto ratio : { 2.0, 0.5, 9.0, 1.0 })
    {
        SCOPED_TRACE (ratio);
        const PitchShifterVoice::Tuning tuning { PitchShifterVoice::meanGrainSamples (fftRate), 0.002f, 0.3f, 0.4,
                                                 (float) (0.004 * fftRate), 77 };
        GrainHistory plannedHistory, unplannedHistory;
        plannedHistory.prepare (fftRate);
        unplannedHistory.prepare (fftRate);
        PitchShifterVoice planned, unplanned;
        planned.prepare (fftRate, tuning);
        unplanned.prepare (fftRate, tuning);
        PitchShifterVoice::Plan plan;

        juce::Random random (11);
        int chunkLength = 0;

        for (int done = 0; done < (int) (1.5 * fftRate); done += chunkLength)
        {
            chunkLength = chunkLength % maxPlannedSamples + 1;
            bool restarts[maxPlannedSamples] {};
            const auto restartAt = random.nextInt (chunkLength);
            restarts[restartAt] = random.nextInt (40) == 0;
            planned.plan (plannedHistory, ratio, restarts, chunkLength, plan);

            for (int i = 0; i < chunkLength; ++i)
            {
                const auto x = random.nextFloat() - 0.5f;
                plannedHistory.write (x);
                unplannedHistory.write (x);

                if (restarts[i])
                    unplanned.rephase();

                const auto expected = unplanned.process (unplannedHistory, ratio);
                ASSERT_TRUE (sameBits (PitchShifterVoice::mix (plannedHistory, plan, i), expected))
                    << "sample " << done + i << " of a chunk of " << chunkLength;
            }
        }
    }
}

TEST (ShimmerVoiceBank, EachVoiceSoundsAtItsRatio)
{
    constexpr int inputBin = 256;
    const std::pair<int, double> voices[] {
        { GrainVoiceBank::octaveUp, 2.0 }, { GrainVoiceBank::octaveDown, 0.5 },
        { GrainVoiceBank::harmonic3, 3.0 }, { GrainVoiceBank::harmonic5, 5.0 },
        { GrainVoiceBank::harmonic7, 7.0 }, { GrainVoiceBank::harmonic9, 9.0 },
    };

    for (const auto side : { leftSide, rightSide })
    {
        for (const auto& [voice, ratio] : voices)
        {
            SCOPED_TRACE (::testing::Message() << "side " << side << ", voice " << voice);
            GrainVoiceBank bank;
            bank.prepare (fftRate, side);
            bank.setGains (onlyVoice (voice));
            expectMovedBy (spectrumOf (inputBin, [&] (float x) { return bankOutput (bank, x); }), inputBin, ratio);
        }
    }
}

TEST (ShimmerVoiceBank, PairsWithoutGainAreSkippedAndReadTheSharedHistoryWhenSwitchedOn)
{
    // Three banks hear the same noise. The first runs its 3rd-harmonic voice all along; the
    // second keeps it at zero gain for 0.3 s; the third is prepared only then, after its
    // history was filled with every voice off. A skipped voice does not move on (its grains,
    // wobble and jitter wait), so the second matches the third exactly once the voice is on:
    // it reads the same shared history from the same place. The first has moved on.
    const auto onDelay = (int) (0.3 * fftRate);
    const auto harmonic = onlyVoice (GrainVoiceBank::harmonic3);
    GrainVoiceBank running, skipped, fresh;

    for (auto* bank : { &running, &skipped, &fresh })
        bank->prepare (fftRate, rightSide);

    running.setGains (harmonic);
    skipped.setGains ({});
    fresh.setGains ({});
    juce::Random random (3);

    for (int n = 0; n < onDelay; ++n)
    {
        const auto x = random.nextFloat() - 0.5f;
        bankOutput (running, x);
        EXPECT_EQ (bankOutput (skipped, x), 0.0f);
        bankOutput (fresh, x);
    }

    skipped.setGains (harmonic);
    fresh.setGains (harmonic);
    bool runningDiffers = false;
    double energy = 0.0;

    for (int n = 0; n < onDelay; ++n)
    {
        const auto x = random.nextFloat() - 0.5f;
        const auto expected = bankOutput (fresh, x);
        ASSERT_EQ (bankOutput (skipped, x), expected) << n;
        runningDiffers = runningDiffers || ! sameBits (bankOutput (running, x), expected);
        energy += (double) expected * expected;
    }

    EXPECT_TRUE (runningDiffers);
    EXPECT_GT (energy, 1.0);
}

TEST (ShimmerOctaveCascade, EachStageClimbsAnOctave)
{
    // A low tone into the cascade: its stages sound 2, 4 and 8 times as high (two, three and
    // four octaves above the layer that feeds it, which is itself an octave up).
    constexpr int inputBin = 64;   // 93.75 Hz
    const std::pair<int, double> stages[] { { 0, 2.0 }, { 1, 4.0 }, { 2, 8.0 } };

    for (const auto side : { leftSide, rightSide })
    {
        for (const auto& [stage, ratio] : stages)
        {
            SCOPED_TRACE (::testing::Message() << "side " << side << ", stage " << stage);
            OctaveCascade cascade;
            cascade.prepare (fftRate, side);
            expectMovedBy (spectrumOf (inputBin, [&, s = stage] (float x)
                                       {
                                           const auto out = cascade.process (x);
                                           return s == 0 ? out.octave2 : s == 1 ? out.octave3 : out.octave4a + out.octave4b;
                                       }),
                           inputBin, ratio);
        }
    }
}

//==============================================================================
TEST (ShimmerNetworkGains, AmountAndCharacterSwitchTheLayers)
{
    struct Case { float amount, character; bool down, harmonics, cascade2, cascade3; };
    const Case cases[] {
        { 0.0f, 0.0f, false, false, false, false },    // amount 0: octave up only; the cascade adds nothing
        { 0.0f, 0.01f, false, true, false, false },    // any character switches all four harmonics on
        { 0.28f, 1.0f, false, true, false, false },
        { 0.35f, 0.0f, false, false, true, false },
        { 0.5f, 0.0f, true, false, true, false },
        { 0.58f, 0.5f, true, true, true, false },
        { 1.0f, 1.0f, true, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "amount " << c.amount << ", character " << c.character);
        const auto g = NetworkGains::forSettings (c.amount, c.character);

        EXPECT_GT (g.voices.octaveUp, 0.0f);
        EXPECT_EQ (g.voices.octaveDown > 0.0f, c.down);
        for (const auto h : g.voices.harmonics)
            EXPECT_EQ (h > 0.0f, c.harmonics);
        EXPECT_EQ (g.cascade2 > 0.0f, c.cascade2);
        EXPECT_EQ (g.cascade3 > 0.0f, c.cascade3);

        // The normalisation holds the summed energy of the layers at 0.65 at most.
        const auto& v = g.voices;
        auto energy = 2.0f * v.octaveUp * v.octaveUp + 2.0f * v.octaveDown * v.octaveDown
                    + g.cascade2 * g.cascade2 + g.cascade3 * g.cascade3;
        for (const auto h : v.harmonics)
            energy += h * h;
        EXPECT_LE (energy * g.norm * g.norm, 0.65f * 1.0001f);
        EXPECT_LE (g.norm, 1.0f);
    }
}

TEST (ShimmerStage, CharacterZeroAndAboveSoundDifferent)
{
    // At character 0 the harmonic pairs are off; the smallest character switches them on and
    // changes the wet.
    constexpr double fs = 48000.0;
    auto off = makeStage (fs, { true, 1.0f, 0.0f, 0.5f, 0.5f });
    auto on = makeStage (fs, { true, 1.0f, 0.01f, 0.5f, 0.5f });
    const auto numSamples = (int) (0.3 * fs);

    EXPECT_NE (record (*off, numSamples, noise (0.5f)), record (*on, numSamples, noise (0.5f)));
}

//==============================================================================
TEST (ShimmerBuildupLimiter, PullsDownLowBuildUpByUpTo48Db)
{
    struct Case { float envelope; float gainDb; };
    const Case cases[] { { 0.0f, 0.0f }, { 0.02f, 0.0f }, { 0.05f, -6.0f }, { 0.2f, -36.0f }, { 0.26f, -48.0f }, { 5.0f, -48.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (20.0f * std::log10 (BuildupLimiter::gainFor (c.envelope)), c.gainDb, 1.0e-3f) << c.envelope;

    // Seconds of a loud 50 Hz tone build up and are pulled down; the same level at 5 kHz is
    // not low and passes.
    for (const auto& [hz, lowestGainDb, highestGainDb] : { std::tuple { 50.0, -48.5f, -20.0f }, std::tuple { 5000.0, -0.5f, 0.0f } })
    {
        SCOPED_TRACE (hz);
        BuildupLimiter limiter;
        limiter.prepare (fftRate);
        float in = 0.0f, out = 0.0f;

        for (int n = 0; n < (int) (4.0 * fftRate); ++n)
        {
            const auto x = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * n / fftRate);
            const auto y = limiter.process ({ x, -x });
            if (n >= (int) (3.0 * fftRate))
            {
                in = std::max (in, std::abs (x));
                out = std::max (out, std::abs (y[leftSide]));
            }
        }

        EXPECT_GE (toDb (out / in), lowestGainDb);
        EXPECT_LE (toDb (out / in), highestGainDb + 1.0e-3);
    }
}

//==============================================================================
TEST (ShimmerTransients, AnOnsetLocksOutFurtherOnsetsFor30ms)
{
    const std::pair<double, int> rates[] { { 44100.0, 1323 }, { 48000.0, 1440 }, { 96000.0, 2880 } };

    for (const auto& [fs, lockOut] : rates)
    {
        SCOPED_TRACE (fs);
        TransientDetector detector;
        detector.prepare (fs);

        // A steady quiet tone is no onset.
        for (int n = 0; n < (int) fs; ++n)
            ASSERT_FALSE (detector.isOnset (std::abs (0.01f * (float) std::sin (0.03 * n)))) << n;

        // A sudden full-scale input is, within half a millisecond.
        const auto reactionSamples = (int) (0.0005 * fs);
        int reaction = 0;
        while (reaction < reactionSamples && ! detector.isOnset (1.0f))
            ++reaction;
        ASSERT_LT (reaction, reactionSamples);

        // Loud clicks every 5 ms within the lock-out, and one on its last sample, are ignored…
        for (int n = 1; n <= lockOut; ++n)
            ASSERT_FALSE (detector.isOnset ((n % (int) (0.005 * fs) == 0 || n == lockOut) ? 4.0f : 0.0f)) << n;

        // …and one on the first sample after it counts again.
        EXPECT_TRUE (detector.isOnset (8.0f));

        // A reset ends the lock-out.
        detector.reset();
        EXPECT_TRUE (detector.isOnset (8.0f));
    }
}

//==============================================================================
TEST (ShimmerStage, LatencyIsHalfAMeanGrainPlusFifteenPercent)
{
    const std::pair<double, int> cases[] { { 44100.0, 1775 }, { 48000.0, 1932 }, { 96000.0, 3864 } };

    for (auto [fs, expected] : cases)
    {
        ShimmerStage stage;
        stage.prepare (fs, 512);
        EXPECT_EQ (stage.getLatencySamples(), expected) << fs;
    }
}

TEST (ShimmerStage, MonoWetIsTheLeftNetworkOutput)
{
    // Same input on both sides: the stereo stage's left network output can be rebuilt from its
    // width-processed pair, and the mono stage must give exactly that.
    constexpr double fs = 44100.0;
    auto stereoStage = makeStage (fs, fullSettings);
    auto monoStage = makeStage (fs, fullSettings);
    auto monoNoise = []
    {
        return Source ([stereoNoise = noise (0.3f)] (int n, float& l, float& r) { stereoNoise (n, l, r); r = l; });
    };

    std::vector<float> left, right, mono;
    run (*stereoStage, (int) fs, monoNoise(), [&] (int, float w0, float w1)
    {
        const auto mid = 0.5f * (w0 + w1);
        const auto side = 0.5f * (w0 - w1) / 0.9f;
        left.push_back (mid + side);
        right.push_back (mid - side);
    });
    run (*monoStage, (int) fs, monoNoise(), [&] (int, float w0, float) { mono.push_back (w0); }, false);

    double diffToLeft = 0.0, diffToRight = 0.0, peak = 0.0;
    for (size_t i = 0; i < mono.size(); ++i)
    {
        diffToLeft = std::max (diffToLeft, (double) std::abs (mono[i] - left[i]));
        diffToRight = std::max (diffToRight, (double) std::abs (mono[i] - right[i]));
        peak = std::max (peak, (double) std::abs (mono[i]));
    }

    EXPECT_GT (peak, 1.0e-3);
    EXPECT_LT (diffToLeft, 1.0e-5 * std::max (1.0, peak));
    EXPECT_GT (diffToRight, 1.0e-2 * peak);      // the two networks differ
}

TEST (ShimmerStage, ResetGivesBackTheSilentStartingState)
{
    // After a reset the network holds nothing: silence in gives exact silence out. Nor does the
    // activity meter hold what it heard: the air layer, which follows it, adds nothing to a quiet
    // signal after the reset, so the stage sounds as one without air does.
    constexpr double fs = 48000.0;
    auto stage = makeStage (fs, fullSettings);
    auto withoutAir = makeStage (fs, { true, 1.0f, 1.0f, 1.0f, 0.0f });

    for (auto* s : { stage.get(), withoutAir.get() })
    {
        run (*s, (int) (0.5 * fs), noise (0.8f));
        s->reset();
    }

    Meter meter;
    run (*stage, (int) (0.5 * fs), silence, meter);
    run (*withoutAir, (int) (0.5 * fs), silence);   // its LFOs move on alike
    EXPECT_EQ (meter.peak, 0.0f);

    for (auto* s : { stage.get(), withoutAir.get() })
    {
        run (*s, (int) (0.5 * fs), noise (0.8f));
        s->reset();
    }

    EXPECT_EQ (record (*stage, (int) (0.25 * fs), noise (1.0e-5f)), record (*withoutAir, (int) (0.25 * fs), noise (1.0e-5f)));
}

//==============================================================================
TEST (ShimmerStageSilence, SilentWhenResetLoudAfterABurstSilentAgainOnceTheTailHasDied)
{
    constexpr double fs = 48000.0;
    constexpr float thresholdDbfs = -120.0f;
    const auto threshold = std::pow (10.0f, thresholdDbfs / 20.0f);
    auto stage = makeStage (fs, { true, 0.3f, 0.0f, 0.0f, 0.3f });
    EXPECT_TRUE (stage->isSilent());

    // Silence into a reset shimmer keeps it silent.
    run (*stage, (int) (0.2 * fs), silence);
    EXPECT_TRUE (stage->isSilent());

    run (*stage, (int) (0.2 * fs), noise (0.8f));
    EXPECT_FALSE (stage->isSilent());

    // Through the tail: not silent while anything above −120 dBFS came out within the last
    // memory's length, silent once the tail has stayed below it that long.
    constexpr int blockSize = 256;
    const auto maxTailSamples = (int) (40.0 * fs);
    int lastLoudSample = 0, silentAt = -1;

    for (int start = 0; start < maxTailSamples && silentAt < 0; start += blockSize)
    {
        run (*stage, blockSize, silence, [&] (int n, float l, float r)
        {
            if (std::abs (l) >= threshold || std::abs (r) >= threshold)
                lastLoudSample = start + n;
        }, true, blockSize);

        if (stage->isSilent())
            silentAt = start + blockSize;
    }

    ASSERT_GT (silentAt, 0) << "still sounding after 40 s";
    EXPECT_LT (silentAt, (int) (10.0 * fs));
    // The memory runs through the grain history, spread, room, diffusers and the air room,
    // about 2.4 s at 48 kHz; the watch waits for all of it after the last sound above −120 dBFS.
    EXPECT_GT (lastLoudSample, (int) (0.5 * fs));
    EXPECT_GT (silentAt - lastLoudSample, (int) (2.0 * fs));

    // It stays silent on silence, and wakes on the next sound.
    run (*stage, (int) (0.5 * fs), silence);
    EXPECT_TRUE (stage->isSilent());
    run (*stage, 64, noise (0.1f));
    EXPECT_FALSE (stage->isSilent());
}

//==============================================================================
// Boundedness. A full-scale input gives a wet peak of a few units (about 5 at the default
// settings, 2.3 at full settings); a peak near 20 would mean the loop is running away. Each
// case plays a few seconds and asserts how far its tail has fallen a few seconds later; the
// minute-long runs live in the soak (ShimmerSoakTests.cpp).
TEST (ShimmerStageBounds, LoudInputsStayBoundedAndTheTailsFall)
{
    constexpr double fs = 44100.0;
    struct Case { const char* name; ShimmerSettings settings; Source source; double tailSeconds; double tailBelowDb; };
    const Case cases[] {
        { "full settings, loud noise", fullSettings, noise (1.0f), 3.0, -6.0 },
        { "full settings, loud chord", fullSettings, chord (fs, 0.5f), 3.0, -10.0 },
        { "default settings, loud chord", defaultSettings, chord (fs, 0.5f), 3.0, -15.0 },
    };
    constexpr double inputSeconds = 2.0;
    constexpr float peakLimit = 20.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto stage = makeStage (fs, c.settings);
        Meter meter;
        Interleaved out;
        run (*stage, (int) (inputSeconds * fs), c.source, [&] (int n, float l, float r)
        {
            meter (n, l, r);
            out.push_back (l);
            out.push_back (r);
        });

        const auto inputEnd = out.size();
        run (*stage, (int) (c.tailSeconds * fs), silence, [&] (int n, float l, float r)
        {
            meter (n, l, r);
            out.push_back (l);
            out.push_back (r);
        });

        EXPECT_TRUE (meter.finite);
        EXPECT_LT (meter.peak, peakLimit);
        EXPECT_GT (meter.peak, 0.1f);

        // The last half second of the input against the last half second of the tail.
        const auto halfSecond = (size_t) (fs);   // interleaved: two values a sample
        const auto inputDb = toDb (rmsOf (out, inputEnd - halfSecond, inputEnd));
        const auto tailDb = toDb (rmsOf (out, out.size() - halfSecond, out.size()));
        EXPECT_LT (tailDb - inputDb, c.tailBelowDb) << "input " << inputDb << " dB, tail " << tailDb << " dB";
    }
}

//==============================================================================
//==============================================================================
TEST (ShimmerAir, ASilentShimmerAddsNoAirThoughTheLayerRuns)
{
    // While the wet stays below the activity threshold the air layer runs but adds nothing, so
    // the wet with full air equals the wet without it. That it did run shows once the input
    // gets loud: a third stage whose air was off through the quiet stretch, and on only from
    // then, differs from the one whose air ran all along.
    constexpr double fs = 44100.0;
    auto withAir = makeStage (fs, fullSettings);
    auto withoutAir = makeStage (fs, { true, 1.0f, 1.0f, 1.0f, 0.0f });
    auto airLater = makeStage (fs, { true, 1.0f, 1.0f, 1.0f, 0.0f });
    const auto quiet = (int) fs;

    const auto a = record (*withAir, quiet, noise (1.0e-5f));
    EXPECT_EQ (a, record (*withoutAir, quiet, noise (1.0e-5f)));
    EXPECT_EQ (a, record (*airLater, quiet, noise (1.0e-5f)));

    airLater->applySettings (fullSettings);
    const auto loud = (int) fs;
    const auto loudWithAir = record (*withAir, loud, noise (0.5f));
    const auto loudWithoutAir = record (*withoutAir, loud, noise (0.5f));
    const auto loudAirLater = record (*airLater, loud, noise (0.5f));

    EXPECT_NE (loudWithAir, loudWithoutAir);
    EXPECT_NE (loudWithAir, loudAirLater);
}

TEST (ShimmerSpace, SpaceSetsBothRooms)
{
    struct Case { float space, toneCutoffHz, size, roomDecay, roomDamping, airDecay, airDamping, modulation; };
    const Case cases[] {
        { 1.0f, 500.0f, 1.0f, 26.0f, 0.0f, 30.0f, 0.3f, 0.8f },    // 26 s room (clamped); air 2 × 26 s, clamped to 30
        { 0.5f, 2000.0f, 1.0f, 14.0f, 0.225f, 28.0f, 0.435f, 0.55f },
        { 0.0f, 3500.0f, 0.5f, 2.0f, 0.45f, 4.0f, 0.57f, 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.space);
        const auto s = ShimmerSpace::forSpace (c.space);
        EXPECT_FLOAT_EQ (s.toneCutoffHz, c.toneCutoffHz);

        EXPECT_FLOAT_EQ (s.room.size, c.size);
        EXPECT_FLOAT_EQ (s.room.decaySeconds, c.roomDecay);
        EXPECT_NEAR (s.room.damping, c.roomDamping, 1.0e-6f);
        EXPECT_FLOAT_EQ (s.room.modulation, c.modulation);
        EXPECT_FLOAT_EQ (s.room.preDelayMs, 15.0f);

        EXPECT_FLOAT_EQ (s.airRoom.size, c.size);
        EXPECT_FLOAT_EQ (s.airRoom.decaySeconds, c.airDecay);
        EXPECT_NEAR (s.airRoom.damping, c.airDamping, 1.0e-6f);
        EXPECT_FLOAT_EQ (s.airRoom.modulation, c.modulation);
        EXPECT_FLOAT_EQ (s.airRoom.preDelayMs, 15.0f);
    }
}

TEST (ShimmerSpace, MoreSpaceGivesTheStageALongerTail)
{
    // The same burst through the stage at space 0 and at space 100: two seconds after it
    // ends, the large rooms still ring far louder than the small ones.
    constexpr double fs = 44100.0;
    double tailDb[2] {};

    for (const auto large : { false, true })
    {
        auto stage = makeStage (fs, { true, 0.3f, 0.0f, large ? 1.0f : 0.0f, 0.5f });
        const auto burst = record (*stage, (int) (0.3 * fs), noise (0.5f));
        const auto tail = record (*stage, (int) (2.0 * fs), silence);
        tailDb[large ? 1 : 0] = toDb (rmsOf (tail, tail.size() - (size_t) (0.4 * fs), tail.size()))
                              - toDb (rmsOf (burst, 0, burst.size()));
    }

    EXPECT_GT (tailDb[1], tailDb[0] + 20.0) << "space 0: " << tailDb[0] << " dB, space 100: " << tailDb[1] << " dB";
}
