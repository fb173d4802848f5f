// The shimmer's minute-long runs: loud inputs at full and default settings, then the tail.
// Disabled in the default run; scripts/soak.sh runs every Soak case.
#include <gtest/gtest.h>

#include "dsp/shimmer/ShimmerStage.h"

#include <cmath>
#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

using namespace halcyne;

namespace
{
constexpr double fs = 44100.0;
constexpr int blockSize = 256;

/** A full-scale input gives a wet peak of a few units (about 5 at the default settings, 2.3 at
    full settings); a peak near this would mean the loop is running away. */
constexpr float peakLimit = 20.0f;

using Source = std::function<float (int n, int side)>;

struct RunResult
{
    float inputPeak = 0.0f, tailPeak = 0.0f;
    bool finite = true;
    double secondsTo60DbDown = -1.0;   // negative: not reached within the tail
};

/** Feeds source for inputSeconds, then silence for tailSeconds. Measures the peaks and how long
    the tail takes to fall 60 dB below the RMS of the input's last second (in 50 ms windows). */
RunResult runAndMeasureTail (const ShimmerSettings& settings, const Source& source, double inputSeconds, double tailSeconds)
{
    ShimmerStage stage;
    stage.applySettings (settings);
    stage.prepare (fs, blockSize);

    RunResult result;
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    const auto inputSamples = (int) (inputSeconds * fs);
    const auto total = inputSamples + (int) (tailSeconds * fs);
    const auto lastSecond = inputSamples - (int) fs;
    const auto window = (int) (0.05 * fs);
    double refEnergy = 0.0, windowEnergy = 0.0;
    int lastLoudWindowEnd = inputSamples;

    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = std::min (blockSize, total - start);

        for (int i = 0; i < n; ++i)
        {
            const auto t = start + i;
            left[(size_t) i] = t < inputSamples ? source (t, 0) : 0.0f;
            right[(size_t) i] = t < inputSamples ? source (t, 1) : 0.0f;
        }

        stage.process ({ left.data(), right.data(), n }, {});

        for (int i = 0; i < n; ++i)
        {
            const auto t = start + i;
            const auto l = left[(size_t) i], r = right[(size_t) i];
            result.finite = result.finite && std::isfinite (l) && std::isfinite (r);
            const auto peak = std::max (std::abs (l), std::abs (r));
            const auto energy = 0.5 * ((double) l * l + (double) r * r);

            if (t < inputSamples)
            {
                result.inputPeak = std::max (result.inputPeak, peak);
                if (t >= lastSecond)
                    refEnergy += energy;
                continue;
            }

            result.tailPeak = std::max (result.tailPeak, peak);
            windowEnergy += energy;

            if ((t - inputSamples + 1) % window == 0)
            {
                if (std::sqrt (windowEnergy / window) > std::sqrt (refEnergy / fs) * 1.0e-3)
                    lastLoudWindowEnd = t + 1;
                windowEnergy = 0.0;
            }
        }
    }

    if (lastLoudWindowEnd < total - window)
        result.secondsTo60DbDown = (lastLoudWindowEnd - inputSamples) / fs;

    return result;
}

Source noise (float amplitude)
{
    auto random = std::make_shared<juce::Random> (1234);
    return [random, amplitude] (int, int) { return amplitude * (2.0f * random->nextFloat() - 1.0f); };
}

Source chord (float amplitude)
{
    return [amplitude] (int n, int)
    {
        static constexpr double freqs[] { 220.0, 277.18, 329.63, 440.0 };
        double sum = 0.0;
        for (auto f : freqs)
            sum += std::sin (juce::MathConstants<double>::twoPi * f * n / fs);
        return amplitude * (float) sum;
    };
}
} // namespace

TEST (Soak, DISABLED_ShimmerMinutesOfLoudInputStayBoundedAndTheTailsDie)
{
    struct Case { const char* name; ShimmerSettings settings; Source source; double inputSeconds, tailSeconds; };
    const ShimmerSettings full { true, 1.0f, 1.0f, 1.0f, 1.0f };
    const ShimmerSettings defaults { true, 0.5f, 0.0f, 0.5f, 0.5f };
    const Case cases[] {
        { "full settings, 60 s of loud noise", full, noise (1.0f), 60.0, 40.0 },
        { "full settings, 60 s of loud chord", full, chord (0.5f), 60.0, 40.0 },
        { "default settings, 10 s of loud chord", defaults, chord (0.5f), 10.0, 30.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = runAndMeasureTail (c.settings, c.source, c.inputSeconds, c.tailSeconds);

        EXPECT_TRUE (r.finite);
        EXPECT_GT (r.inputPeak, 0.1f);
        EXPECT_LT (r.inputPeak, peakLimit);
        EXPECT_LT (r.tailPeak, peakLimit);
        EXPECT_GE (r.secondsTo60DbDown, 0.0) << "not 60 dB down after " << c.tailSeconds << " s";
        std::cout << "[ shimmer soak ] " << c.name << ": peak " << r.inputPeak << ", in the tail " << r.tailPeak
                  << ", 60 dB down after " << r.secondsTo60DbDown << " s\n";
    }
}
