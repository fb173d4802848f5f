#pragma once

// The golden renders' table of cases, their input phrase and the comparison with the stored
// results, shared by the render through the processor and its replay through the engine.
//
// Each case's result lives in tests/golden/<name>.f32 (raw little-endian float32, one channel
// after the other).
#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace halcyne::test::golden
{
using Settings = std::vector<std::pair<const char*, float>>;

/** Largest difference allowed, relative to the reference's peak, in dB; −∞: bit-identical. */
constexpr double bitIdentical = -std::numeric_limits<double>::infinity();

/** The reverb and the shimmer may move this far, for approximations that agree to float
    precision. A sine one ulp off rarely moves a delay read at all, but where it tips the read's
    rounding, that one read, one ulp of its distance, moves a long modulated tail by about −95 dB;
    a sine that differs now and then over a whole render moves it by about −88 dB. The gate, the
    delay and the driver stay bit-identical. */
constexpr double spaceStageToleranceDb = -90.0;

struct GoldenCase
{
    GoldenCase (const char* caseName, double rate, int inputs, int outputs, int block, const char* stageOrder,
                Settings caseSettings, const char* presetFile = nullptr, Settings halfway = {},
                const char* stageOrderHalfway = nullptr, double lengthSeconds = 0.4,
                double toleranceDb = bitIdentical)
        : name (caseName), sampleRate (rate), inputChannels (inputs), outputChannels (outputs),
          blockSize (block), order (stageOrder), settings (std::move (caseSettings)), preset (presetFile),
          changesHalfway (std::move (halfway)), orderHalfway (stageOrderHalfway), seconds (lengthSeconds),
          maxDifferenceDb (toleranceDb)
    {
    }

    const char* name;
    double sampleRate;
    int inputChannels;
    int outputChannels;
    int blockSize;
    const char* order;
    Settings settings;
    const char* preset;               // relative to the source tree
    Settings changesHalfway;          // applied at the first block boundary past the middle
    const char* orderHalfway;
    double seconds;
    double maxDifferenceDb;
};

// Test output names the case instead of dumping its bytes.
inline void PrintTo (const GoldenCase& goldenCase, std::ostream* os) { *os << goldenCase.name; }

inline const Settings gateExtreme {
    { "gateEnabled", 1 }, { "gateSync", 0 }, { "gateRateHz", 20 }, { "gateDepth", 100 },
    { "gateSmooth", 0 }, { "gatePulseWidth", 0 }, { "gateAutoPan", 1 }, { "gateAutoPanAmount", 100 },
};

inline const Settings delayExtreme {
    { "delayEnabled", 1 }, { "delaySync", 0 }, { "delayTimeMs", 23 }, { "delayFeedback", 100 },
    { "delayMix", 100 }, { "delayPingPong", 1 }, { "delayTapeMode", 1 }, { "delayTapeWowFlutter", 100 },
    { "delayTapeSaturation", 100 }, { "delayHighCutHz", 500 }, { "delayLowCutHz", 2000 },
};

inline const Settings reverbExtreme {
    { "reverbEnabled", 1 }, { "reverbSize", 100 }, { "reverbDecay", 30 }, { "reverbDamping", 0 },
    { "reverbPreDelayMs", 250 }, { "reverbModulation", 100 }, { "reverbMix", 100 },
};

inline const Settings shimmerExtreme {
    { "shimmerEnabled", 1 }, { "shimmerAmount", 100 }, { "shimmerCharacter", 100 },
    { "shimmerSpace", 100 }, { "shimmerAirAmount", 100 }, { "shimmerMix", 100 },
};

inline Settings everythingOn (bool shimmer)
{
    return { { "inputGain", 3 }, { "outputGain", -2 }, { "masterMix", 85 },
             { "gateEnabled", 1 }, { "gateSineShape", 1 }, { "gateAutoPan", 1 }, { "gateDepth", 70 },
             { "delayEnabled", 1 }, { "delaySync", 0 }, { "delayTimeMs", 120 }, { "delayTapeMode", 1 },
             { "delayPingPong", 1 }, { "delayFeedback", 55 },
             { shimmer ? "shimmerEnabled" : "reverbEnabled", 1 },
             { "shimmerAmount", 80 }, { "shimmerCharacter", 60 }, { "shimmerAirAmount", 70 } };
}

/** The case, allowed to move within the reverb and shimmer tolerance. */
inline GoldenCase withSpaceStage (GoldenCase c)
{
    c.maxDifferenceDb = spaceStageToleranceDb;
    return c;
}

inline const std::vector<GoldenCase>& goldenCases()
{
    static const std::vector<GoldenCase> cases {
        { "driver-gains-and-mix", 44100.0, 2, 2, 512, "GDR",
          { { "inputGain", 6 }, { "outputGain", -4.5f }, { "masterMix", 60 } } },
        { "gate-defaults", 44100.0, 2, 2, 512, "GDR", { { "gateEnabled", 1 } } },
        { "gate-extreme", 44100.0, 2, 2, 512, "GDR", gateExtreme },
        { "gate-sine-synced", 44100.0, 2, 2, 512, "GDR",
          { { "gateEnabled", 1 }, { "gateSineShape", 1 }, { "gateDivision", 13 }, { "gateGatedEnabled", 0 } } },
        { "delay-defaults", 44100.0, 2, 2, 512, "GDR", { { "delayEnabled", 1 } }, nullptr, {}, nullptr, 0.45 },
        { "delay-extreme", 44100.0, 2, 2, 512, "GDR", delayExtreme },
        withSpaceStage ({ "reverb-defaults", 44100.0, 2, 2, 512, "GDR", { { "reverbEnabled", 1 } } }),
        withSpaceStage ({ "reverb-extreme", 44100.0, 2, 2, 512, "GDR", reverbExtreme }),
        withSpaceStage ({ "shimmer-defaults", 44100.0, 2, 2, 512, "GDR", { { "shimmerEnabled", 1 } } }),
        withSpaceStage ({ "shimmer-extreme", 44100.0, 2, 2, 512, "GDR", shimmerExtreme }),
        withSpaceStage ({ "all-on-shimmer-GDR", 44100.0, 2, 2, 512, "GDR", everythingOn (true) }),
        withSpaceStage ({ "all-on-shimmer-RDG", 44100.0, 2, 2, 512, "RDG", everythingOn (true) }),
        withSpaceStage ({ "all-on-reverb-DRG", 44100.0, 2, 2, 512, "DRG", everythingOn (false) }),
        withSpaceStage ({ "mono-all-on-reverb", 44100.0, 1, 1, 512, "GDR", everythingOn (false) }),
        withSpaceStage ({ "mono-all-on-shimmer", 44100.0, 1, 1, 512, "GDR", everythingOn (true) }),
        withSpaceStage ({ "mono-to-stereo-all-on-shimmer", 44100.0, 1, 2, 512, "GDR", everythingOn (true) }),
        withSpaceStage ({ "96k-all-on-shimmer", 96000.0, 2, 2, 512, "GDR", everythingOn (true), nullptr, {}, nullptr, 0.2 }),
        withSpaceStage ({ "block17-all-on-shimmer", 44100.0, 2, 2, 17, "DGR", everythingOn (true) }),
        withSpaceStage ({ "showcase-preset", 48000.0, 2, 2, 512, "GDR", {}, "examples/Showcase.hcnpreset" }),
        withSpaceStage ({ "automation-halfway", 48000.0, 2, 2, 256, "GDR", everythingOn (true), nullptr,
                          { { "masterMix", 40 }, { "inputGain", -6 }, { "shimmerMix", 90 }, { "delayTimeMs", 300 },
                            { "shimmerAmount", 30 }, { "gateDepth", 20 } },
                          "RGD" }),
    };
    return cases;
}

/** A short phrase: a plucked two-note chord with a noisy attack, a click, a noise burst and
    a low tone, slightly different on each side so the sides carry content of their own. */
inline juce::AudioBuffer<float> makePhrase (int channels, int samples, double fs)
{
    juce::AudioBuffer<float> b (channels, samples);
    b.clear();
    juce::Random random (20261213);

    for (int c = 0; c < channels; ++c)
    {
        auto* x = b.getWritePointer (c);
        const auto detune = 1.0 + 0.004 * c;

        for (int n = 0; n < samples; ++n)
        {
            const auto t = n / fs;
            double v = 0.0;

            if (t >= 0.01)
            {
                const auto tp = t - 0.01;
                const auto env = std::exp (-tp * 7.0);
                v += 0.35 * env * std::sin (juce::MathConstants<double>::twoPi * 220.0 * detune * tp);
                v += 0.25 * env * std::sin (juce::MathConstants<double>::twoPi * 329.63 * detune * tp);
                if (tp < 0.004)
                    v += 0.3 * (random.nextDouble() * 2.0 - 1.0);
            }

            if (n == (int) (0.18 * fs) + 7 * c)
                v += 0.9;

            if (t >= 0.24 && t < 0.27)
                v += 0.4 * (random.nextDouble() * 2.0 - 1.0);

            if (t >= 0.3)
                v += 0.3 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t) * std::exp (-(t - 0.3) * 4.0);

            x[n] = (float) v;
        }
    }

    return b;
}

inline juce::File goldenFile (const GoldenCase& gc)
{
    return juce::File (HALCYNE_SOURCE_DIR).getChildFile ("tests/golden").getChildFile (juce::String (gc.name) + ".f32");
}

inline std::vector<float> toPlanar (const juce::AudioBuffer<float>& b)
{
    std::vector<float> data;
    data.reserve ((size_t) (b.getNumChannels() * b.getNumSamples()));
    for (int c = 0; c < b.getNumChannels(); ++c)
        data.insert (data.end(), b.getReadPointer (c), b.getReadPointer (c) + b.getNumSamples());
    return data;
}

// The files are little-endian; so is every machine this runs on.
static_assert (sizeof (float) == 4, "float32 expected");

inline bool readGolden (const juce::File& file, std::vector<float>& data)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() % sizeof (float) != 0)
        return false;
    data.resize (bytes.getSize() / sizeof (float));
    std::memcpy (data.data(), bytes.getData(), bytes.getSize());
    return true;
}

/** The rendered case against its stored result, within the case's tolerance. */
inline void expectMatchesGolden (const GoldenCase& gc, const std::vector<float>& rendered)
{
    const auto file = goldenFile (gc);
    std::vector<float> golden;
    ASSERT_TRUE (readGolden (file, golden)) << "missing " << file.getFullPathName()
                                            << " (HALCYNE_REGENERATE_GOLDEN=1 writes it)";
    ASSERT_EQ (golden.size(), rendered.size());

    double peak = 0.0, worst = 0.0;
    size_t firstDifference = golden.size();
    for (size_t i = 0; i < golden.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (rendered[i])) << "sample " << i;
        peak = std::max (peak, (double) std::abs (golden[i]));
        const auto d = std::abs ((double) rendered[i] - (double) golden[i]);
        if (std::memcmp (&rendered[i], &golden[i], sizeof (float)) != 0 && firstDifference == golden.size())
            firstDifference = i;
        worst = std::max (worst, d);
    }

    ASSERT_GT (peak, 1.0e-3) << "the case renders (near) silence, so it guards nothing";

    const auto worstDb = worst > 0.0 ? 20.0 * std::log10 (worst / peak) : bitIdentical;
    testing::Test::RecordProperty ("largest_difference_db", juce::String (worstDb).toStdString());

    if (std::isinf (gc.maxDifferenceDb))   // bitIdentical: the only infinite tolerance
        EXPECT_EQ (firstDifference, golden.size())
            << "first differing sample " << firstDifference << "; largest difference "
            << worstDb << " dB relative to the peak " << peak;
    else
        EXPECT_LE (worstDb, gc.maxDifferenceDb) << "peak " << peak;
}

inline std::string caseName (const testing::TestParamInfo<GoldenCase>& caseInfo)
{
    return juce::String (caseInfo.param.name).replaceCharacter ('-', '_').toStdString();
}

} // namespace halcyne::test::golden
