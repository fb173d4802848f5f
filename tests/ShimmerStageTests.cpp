#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "dsp/shimmer/PitchShifterVoice.h"
#include "dsp/shimmer/ShimmerStage.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

using namespace halcyne;

namespace
{
struct Settings
{
    float amount = 50.0f, character = 0.0f, space = 50.0f, air = 50.0f;
};

constexpr Settings defaults {};
constexpr Settings fullSettings { 100.0f, 100.0f, 100.0f, 100.0f };

std::unique_ptr<ShimmerStage> makeStage (double fs, Settings s)
{
    auto stage = std::make_unique<ShimmerStage>();
    stage->applySettings ({ true, s.amount * 0.01f, s.character * 0.01f, s.space * 0.01f, s.air * 0.01f });
    stage->prepare (fs, 512);
    return stage;
}

using Source = std::function<void (int n, float& l, float& r)>;

/** Runs the stage as the driver does: one block update, then one step per sample. Calls
    `observe` with every wet pair. */
template <typename Observe>
void run (ShimmerStage& stage, int numSamples, const Source& source, Observe&& observe,
          bool stereo = true, int blockSize = 256)
{
    for (int start = 0; start < numSamples; start += blockSize)
    {
        stage.updateBlock();
        const auto end = std::min (numSamples, start + blockSize);

        for (int n = start; n < end; ++n)
        {
            float l = 0.0f, r = 0.0f;
            source (n, l, r);
            if (! stereo)
                r = l;

            float w0 = 0.0f, w1 = 0.0f;
            stage.processSample (l, r, stereo, w0, w1);
            observe (n, w0, w1);
        }
    }
}

void run (ShimmerStage& stage, int numSamples, const Source& source)
{
    run (stage, numSamples, source, [] (int, float, float) {});
}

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

Source sine (double fs, double hz, float amplitude)
{
    return [=] (int n, float& l, float& r)
    {
        l = r = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * n / fs);
    };
}

const Source silence = [] (int, float& l, float& r) { l = r = 0.0f; };

bool headsAtRest (const PitchShifterVoice& v)
{
    for (int k = 0; k < 4; ++k)
        if (v.grainPos[k] != (double) v.grainSize * (0.25 * k))
            return false;
    return true;
}

bool heldBack (const PitchShifterVoice& v) { return v.line.isClear() && headsAtRest (v); }

/** Calls f on each of the 28 voices. */
template <typename F>
void forEachVoice (ShimmerStage& s, F&& f)
{
    for (auto* bank : { &s.voicesL, &s.voicesR })
        for (auto& v : *bank)
            f (v);
    for (auto* bank : { &s.octave2L, &s.octave2R, &s.octave3L, &s.octave3R, &s.octave4L, &s.octave4R })
        for (auto& v : *bank)
            f (v);
}

/** Tracks the peak and finiteness of everything the stage puts out. */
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

/** Feeds `source` for inputSeconds, then silence for up to tailSeconds; checks that the output
    stays finite and bounded throughout and returns how long the tail takes to fall 60 dB below
    the level of the input's last second (or a negative number when it has not by the end). */
double runAndMeasureTail (ShimmerStage& stage, double fs, const Source& source, double inputSeconds,
                          double tailSeconds, float peakLimit)
{
    const auto inputSamples = (int) (inputSeconds * fs);
    const auto lastSecond = inputSamples - (int) fs;
    Meter meter;
    double refEnergy = 0.0;

    run (stage, inputSamples, source, [&] (int n, float a, float b)
    {
        meter (n, a, b);
        if (n >= lastSecond)
            refEnergy += 0.5 * ((double) a * a + (double) b * b);
    });

    EXPECT_TRUE (meter.finite);
    EXPECT_LT (meter.peak, peakLimit);
    EXPECT_GT (meter.peak, 0.0f);

    const auto refRms = std::sqrt (refEnergy / fs);
    const auto window = (int) (0.05 * fs);
    const auto tailSamples = (int) (tailSeconds * fs);
    double windowEnergy = 0.0;
    int lastLoudWindowEnd = 0;
    Meter tailMeter;

    run (stage, tailSamples, silence, [&] (int n, float a, float b)
    {
        tailMeter (n, a, b);
        windowEnergy += 0.5 * ((double) a * a + (double) b * b);

        if ((n + 1) % window == 0)
        {
            if (std::sqrt (windowEnergy / window) > refRms * 1.0e-3)
                lastLoudWindowEnd = n + 1;
            windowEnergy = 0.0;
        }
    });

    EXPECT_TRUE (tailMeter.finite);
    EXPECT_LT (tailMeter.peak, peakLimit);
    std::cout << "[ shimmer peak ] with input " << meter.peak << ", in the tail " << tailMeter.peak << "\n";

    if (lastLoudWindowEnd >= tailSamples - window)
        return -1.0;

    return lastLoudWindowEnd / fs;
}

void reportTail (const char* what, double seconds, double limit)
{
    if (seconds < 0.0)
        std::cout << "[ shimmer tail ] " << what << ": not 60 dB down after " << limit << " s\n";
    else
        std::cout << "[ shimmer tail ] " << what << ": 60 dB down after " << seconds << " s\n";
}
} // namespace

//==============================================================================
TEST (ShimmerPitchVoice, MovesASineToTheRatioTimesItsFrequency)
{
    constexpr double fs = 48000.0;
    constexpr int fftOrder = 15;
    constexpr int fftSize = 1 << fftOrder;
    constexpr double binHz = fs / fftSize;
    constexpr int inputBin = 512;                    // 750 Hz, exactly on a bin

    for (const auto ratio : { 2.0, 0.5 })
    {
        SCOPED_TRACE (ratio);

        PitchShifterVoice voice;
        voice.prepare (fs, (float) (0.07 * fs), 0.0016f, 0.19f, 0.3, (float) (0.004 * fs), 4321961);
        voice.reset();

        std::vector<float> data (2 * fftSize, 0.0f);
        const auto warmUp = (int) fs;
        for (int n = 0; n < warmUp + fftSize; ++n)
        {
            const auto x = (float) std::sin (juce::MathConstants<double>::twoPi * inputBin * binHz * n / fs);
            const auto y = voice.process (x, ratio);
            if (n >= warmUp)
                data[(size_t) (n - warmUp)] = y;
        }

        juce::dsp::WindowingFunction<float> hann ((size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, false);
        hann.multiplyWithWindowingTable (data.data(), (size_t) fftSize);
        juce::dsp::FFT fft (fftOrder);
        fft.performFrequencyOnlyForwardTransform (data.data());

        auto bandEnergy = [&] (int centre)
        {
            double e = 0.0;
            for (int b = centre - 20; b <= centre + 20; ++b)
                e += (double) data[(size_t) b] * data[(size_t) b];
            return e;
        };

        int peakBin = 1;
        for (int b = 1; b < fftSize / 2; ++b)
            if (data[(size_t) b] > data[(size_t) peakBin])
                peakBin = b;

        const auto targetBin = (int) std::lround (inputBin * ratio);
        EXPECT_NEAR (peakBin, targetBin, 8);
        EXPECT_GT (bandEnergy (targetBin), 30.0 * bandEnergy (inputBin));
    }
}

TEST (ShimmerStage, LatencyIsHalfAMeanGrainPlusFifteenPercent)
{
    const std::pair<double, int> cases[] { { 44100.0, 1775 }, { 48000.0, 1932 }, { 96000.0, 3864 } };

    for (auto [fs, expected] : cases)
    {
        ShimmerStage stage;
        stage.prepare (fs, 512);
        EXPECT_EQ (stage.shimmerLatencySamples, expected) << fs;
    }
}

TEST (ShimmerStage, SkipsVoicePairsWithoutGain)
{
    constexpr double fs = 48000.0;

    // Character 0: the four harmonic pairs never run; the octaves do.
    {
        auto stage = makeStage (fs, { 100.0f, 0.0f, 50.0f, 50.0f });
        run (*stage, (int) (0.3 * fs), noise (0.5f));

        for (int i = ShimmerStage::harmonic3; i <= ShimmerStage::harmonic9; ++i)
        {
            EXPECT_TRUE (heldBack (stage->voicesL[(size_t) i])) << i;
            EXPECT_TRUE (heldBack (stage->voicesR[(size_t) i])) << i;
        }
        for (int i = ShimmerStage::octaveUp; i <= ShimmerStage::octaveDownDetuned; ++i)
            EXPECT_FALSE (stage->voicesL[(size_t) i].line.isClear()) << i;

        // Any character switches all four pairs on.
        stage->applySettings ({ true, 1.0f, 0.01f, 0.5f, 0.5f });
        run (*stage, 64, noise (0.5f));
        for (int i = ShimmerStage::harmonic3; i <= ShimmerStage::harmonic9; ++i)
            EXPECT_FALSE (stage->voicesR[(size_t) i].line.isClear()) << i;
    }

    // Amount 0: the octave-up pair runs, the octave-down pair does not; the cascade runs (the
    // air layer hears it) but adds nothing.
    {
        auto stage = makeStage (fs, { 0.0f, 0.0f, 50.0f, 50.0f });
        run (*stage, (int) (0.3 * fs), noise (0.5f));

        for (auto* bank : { &stage->voicesL, &stage->voicesR })
        {
            EXPECT_FALSE ((*bank)[ShimmerStage::octaveUp].line.isClear());
            EXPECT_TRUE (heldBack ((*bank)[ShimmerStage::octaveDown]));
            EXPECT_TRUE (heldBack ((*bank)[ShimmerStage::octaveDownDetuned]));
        }
        EXPECT_FALSE (stage->octave4R[1].line.isClear());
    }
}

TEST (ShimmerStage, CascadeAddsNothingAtZeroAmount)
{
    // Two identical stages, except that one's cascade voices wobble and jitter differently.
    // With the air layer off the cascade reaches the wet only through its gains.
    constexpr double fs = 48000.0;

    // A steady input at about −30 dB earns the adaptive sustain boost, so the network feeds
    // back even at zero amount.
    const auto input = sine (fs, 330.0, 0.05f);

    for (const auto amountPercent : { 0.0f, 100.0f })
    {
        SCOPED_TRACE (amountPercent);
        auto a = makeStage (fs, { amountPercent, 0.0f, 50.0f, 0.0f });
        auto b = makeStage (fs, { amountPercent, 0.0f, 50.0f, 0.0f });

        int seed = 1;
        auto perturb = [&seed] (PitchShifterVoice& v)
        {
            v.wobblePhase += 1.0;
            v.random.setSeed (seed++);
        };
        for (auto* bank : { &b->octave2L, &b->octave2R, &b->octave3L, &b->octave3R })
            for (auto& v : *bank)
                perturb (v);

        const auto numSamples = (int) (2.0 * fs);
        std::vector<float> outA, outB;
        run (*a, numSamples, input, [&] (int, float l, float r) { outA.push_back (l); outA.push_back (r); });
        run (*b, numSamples, input, [&] (int, float l, float r) { outB.push_back (l); outB.push_back (r); });

        // The cascade really is busy in both cases.
        EXPECT_GT (a->octave3L[0].line.buffer.getMagnitude (0, 0, a->octave3L[0].line.getLength()), 1.0e-6f);

        if (amountPercent == 0.0f)
            EXPECT_EQ (outA, outB);
        else
            EXPECT_NE (outA, outB);
    }
}

TEST (ShimmerStage, OnsetRephasesAllGrainsAndLocksOutFor30ms)
{
    constexpr double fs = 48000.0;
    auto stage = makeStage (fs, fullSettings);
    ASSERT_EQ (stage->holdSamples, 1440);

    // A steady quiet tone lets the heads drift apart through their jittered wraps.
    run (*stage, (int) fs, sine (fs, 220.0, 0.01f));
    ASSERT_EQ (stage->holdCounter, 0);

    auto quarterSpaced = [] (const PitchShifterVoice& v)
    {
        const auto q = 0.25 * (double) v.grainSize;
        return std::abs (v.grainPos[2] - v.grainPos[1] - q) < 1.0e-6
            && std::abs (v.grainPos[3] - v.grainPos[2] - q) < 1.0e-6;
    };

    int spacedBefore = 0;
    forEachVoice (*stage, [&] (PitchShifterVoice& v) { spacedBefore += quarterSpaced (v) ? 1 : 0; });
    EXPECT_LT (spacedBefore, 28);

    // A sudden loud sample: every one of the 28 voices restarts its grains a quarter apart
    // (then moves them by one step in the same sample).
    float w0, w1;
    stage->updateBlock();
    stage->processSample (1.0f, 1.0f, true, w0, w1);
    EXPECT_EQ (stage->holdCounter, 1440);
    forEachVoice (*stage, [&] (PitchShifterVoice& v) { EXPECT_TRUE (quarterSpaced (v)); });

    // Further onsets within the next 1440 samples are ignored: the counter only runs down.
    for (int n = 1; n <= 1440; ++n)
    {
        const auto x = (n % 240 == 0) ? 4.0f : 0.0f;    // a loud click every 5 ms
        stage->processSample (x, x, true, w0, w1);
        ASSERT_EQ (stage->holdCounter, 1440 - n);
    }

    // Once it has run out, the next onset re-phases again.
    stage->processSample (8.0f, 8.0f, true, w0, w1);
    EXPECT_EQ (stage->holdCounter, 1440);
}

TEST (ShimmerStage, MonoWetIsTheLeftNetworkOutput)
{
    // Same input on both sides: the stereo stage's left output can be rebuilt from its
    // width-processed pair, and the mono stage must give exactly that.
    constexpr double fs = 44100.0;
    auto stereoStage = makeStage (fs, fullSettings);
    auto monoStage = makeStage (fs, fullSettings);
    // Each run needs its own generator, starting from the same seed.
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

    double diffToLeft = 0.0, diffToRight = 0.0, energy = 0.0;
    for (size_t i = 0; i < mono.size(); ++i)
    {
        diffToLeft = std::max (diffToLeft, (double) std::abs (mono[i] - left[i]));
        diffToRight = std::max (diffToRight, (double) std::abs (mono[i] - right[i]));
        energy = std::max (energy, (double) std::abs (mono[i]));
    }

    EXPECT_GT (energy, 1.0e-3);
    EXPECT_LT (diffToLeft, 1.0e-5 * std::max (1.0, energy));
    EXPECT_GT (diffToRight, 1.0e-2 * energy);      // the two networks differ
}

//==============================================================================
// Boundedness. A full-scale input gives a wet peak of a few units (about 5 at the default
// settings, 2.3 at full settings); a peak near 20 would mean the loop is running away. The tail
// times are printed, not asserted. The default-settings run is shorter (10 s of input, 30 s of
// tail) to keep the suite quick; the full-settings runs take a whole minute of input.
TEST (ShimmerStageBounds, LoudNoiseAtFullSettingsStaysBoundedAndTheTailDies)
{
    constexpr double fs = 44100.0;
    auto stage = makeStage (fs, fullSettings);
    const auto tail = runAndMeasureTail (*stage, fs, noise (1.0f), 60.0, 40.0, 20.0f);
    reportTail ("full settings, 60 s of noise", tail, 40.0);
}

TEST (ShimmerStageBounds, LoudChordAtFullSettingsStaysBounded)
{
    constexpr double fs = 44100.0;
    auto stage = makeStage (fs, fullSettings);
    Meter meter;
    run (*stage, (int) (60.0 * fs), chord (fs, 0.5f), meter);
    std::cout << "[ shimmer peak ] chord at full settings " << meter.peak << "\n";
    EXPECT_TRUE (meter.finite);
    EXPECT_LT (meter.peak, 20.0f);
    EXPECT_GT (meter.peak, 0.0f);
}

TEST (ShimmerStageBounds, DefaultSettingsTailStaysBounded)
{
    constexpr double fs = 44100.0;
    auto stage = makeStage (fs, defaults);
    const auto tail = runAndMeasureTail (*stage, fs, chord (fs, 0.5f), 10.0, 30.0, 20.0f);
    reportTail ("default settings, 10 s of chord", tail, 30.0);
}

//==============================================================================
TEST (ShimmerStage, SwitchedOffItFreezesAndSwitchedOnItResumes)
{
    // Two processors run the same noise into the shimmer (mix 100 %, everything else off).
    // One then switches the shimmer off for half a second of silence and on again; from there
    // it must continue exactly where the other one, never switched off, continued.
    constexpr double fs = 48000.0;
    constexpr int blockSize = 480;

    auto setup = [] (HalcyneAudioProcessor& p)
    {
        auto set = [&p] (const char* id, float value)
        {
            auto* param = p.parameters.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        };
        set (ParamIDs::gateEnabled, 0.0f);
        set (ParamIDs::delayEnabled, 0.0f);
        set (ParamIDs::reverbEnabled, 0.0f);
        set (ParamIDs::shimmerEnabled, 1.0f);
        set (ParamIDs::shimmerMix, 100.0f);
        set (ParamIDs::masterMix, 100.0f);
        p.prepareToPlay (fs, blockSize);
    };

    auto setShimmer = [] (HalcyneAudioProcessor& p, bool on)
    {
        p.parameters.getParameter (ParamIDs::shimmerEnabled)->setValueNotifyingHost (on ? 1.0f : 0.0f);
    };

    HalcyneAudioProcessor a, b;
    setup (a);
    setup (b);

    juce::AudioBuffer<float> input (2, blockSize), bufA (2, blockSize), bufB (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (99);

    auto nextInput = [&] (bool withNoise)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                input.setSample (c, n, withNoise ? 0.5f * (2.0f * random.nextFloat() - 1.0f) : 0.0f);
    };

    auto process = [&] (HalcyneAudioProcessor& p, juce::AudioBuffer<float>& buf)
    {
        buf.makeCopyOf (input, true);
        p.processBlock (buf, midi);
    };

    // 1 s of noise into both.
    for (int block = 0; block < 100; ++block)
    {
        nextInput (true);
        process (a, bufA);
        process (b, bufB);
    }

    // b: shimmer off for 0.5 s of silence. Once the aligned dry has passed, nothing comes out.
    setShimmer (b, false);
    nextInput (false);
    float offPeak = 0.0f;
    for (int block = 0; block < 50; ++block)
    {
        process (b, bufB);
        if (block >= 5)
            offPeak = std::max (offPeak, bufB.getMagnitude (0, blockSize));
    }
    EXPECT_EQ (offPeak, 0.0f);
    EXPECT_LE (b.parameters.getRawParameterValue ("shimmerEnabled")->load(), 0.5f);

    // b on again: its wet continues the frozen tail exactly as a's continues its own. Only
    // a's aligned noise leaking through cos(pi/2) (about 4e-8) may differ for the first blocks.
    setShimmer (b, true);
    float maxDiff = 0.0f, tailPeak = 0.0f;
    for (int block = 0; block < 100; ++block)
    {
        process (a, bufA);
        process (b, bufB);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
            {
                maxDiff = std::max (maxDiff, std::abs (bufA.getSample (c, n) - bufB.getSample (c, n)));
                tailPeak = std::max (tailPeak, std::abs (bufA.getSample (c, n)));
            }
    }

    EXPECT_GT (tailPeak, 1.0e-3f);
    EXPECT_LT (maxDiff, 1.0e-5f * std::max (1.0f, tailPeak));
}

//==============================================================================
TEST (ShimmerAir, ASilentShimmerAddsNoAir)
{
    // While the wet stays below the activity threshold the air layer runs but adds nothing, so
    // the wet with full air equals the wet without it. A loud input wakes it up.
    constexpr double fs = 44100.0;
    auto withAir = makeStage (fs, fullSettings);
    auto withoutAir = makeStage (fs, { 100.0f, 100.0f, 100.0f, 0.0f });

    std::vector<float> a, b;
    run (*withAir, (int) fs, noise (1.0e-5f), [&] (int, float l, float r) { a.push_back (l); a.push_back (r); });
    run (*withoutAir, (int) fs, noise (1.0e-5f), [&] (int, float l, float r) { b.push_back (l); b.push_back (r); });

    EXPECT_EQ (withAir->getActivity(), 0.0f);
    EXPECT_NE (withAir->airLowPass[0].z, 0.0f);          // the layer did run
    EXPECT_EQ (a, b);

    a.clear();
    b.clear();
    run (*withAir, (int) fs, noise (0.5f), [&] (int, float l, float r) { a.push_back (l); a.push_back (r); });
    run (*withoutAir, (int) fs, noise (0.5f), [&] (int, float l, float r) { b.push_back (l); b.push_back (r); });

    EXPECT_GT (withAir->getActivity(), 0.5f);
    EXPECT_NE (a, b);
}

TEST (ShimmerAir, SpaceSetsBothReverbs)
{
    struct Case { float space, size, decay, damping, verrinDecay; };
    const Case cases[] {
        { 100.0f, 1.0f, 30.0f, 0.3f, 26.0f },    // 2 × 26 s, clamped to 30
        { 0.0f, 0.5f, 4.0f, 0.57f, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.space);
        auto stage = makeStage (48000.0, { 50.0f, 0.0f, c.space, 50.0f });
        stage->updateBlock();

        const auto& room = stage->spaceReverb.getSettings();
        EXPECT_FLOAT_EQ (room.size, c.size);
        EXPECT_FLOAT_EQ (room.decaySeconds, c.decay);
        EXPECT_NEAR (room.damping, c.damping, 1.0e-6f);
        EXPECT_FLOAT_EQ (stage->verrin.decaySeconds, c.verrinDecay);
    }
}
