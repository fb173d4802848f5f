#include "LoudnessMeter.h"

#include <array>
#include <cmath>

namespace halcyne::test
{

namespace
{
    // The recommendation publishes both stages as digital filters for 48 kHz.
    constexpr double publishedRate = 48000.0;
    constexpr Biquad publishedShelf { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    constexpr Biquad publishedHighPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

    constexpr double blockSeconds = 0.4;
    constexpr double stepSeconds = 0.1;     // 75 % overlap
    constexpr double loudnessOffset = -0.691;
    constexpr double absoluteGateLkfs = -70.0;
    constexpr double relativeGateLu = -10.0;
    constexpr double silenceLkfs = -400.0;

    /** A second-order section made by the bilinear transform from its analog prototype, known by
        its prewarped corner K = tan(pi f0 / fs), K / Q, and its gains at DC (1) and at the top
        (high) with the gain at the corner (middle) in between. */
    struct Prototype
    {
        double cornerHz, kOverQAt48k, k48, high, middle;
    };

    /** Reads the prototype back out of a published section (the bilinear transform inverted):
        with a0 the unnormalised leading coefficient, 1 + a1 + a2 = 4 K^2 / a0,
        1 - a1 + a2 = 4 / a0, 1 - a2 = 2 (K/Q) / a0, b0 - b1 + b2 = 4 high / a0 and
        b0 - b2 = 2 middle (K/Q) / a0. */
    Prototype prototypeOf (const Biquad& f)
    {
        const auto a0 = 4.0 / (1.0 - f.a1 + f.a2);
        const auto k = std::sqrt ((1.0 + f.a1 + f.a2) / (1.0 - f.a1 + f.a2));
        const auto kOverQ = (1.0 - f.a2) * a0 / 2.0;
        return { publishedRate * std::atan (k) / juce::MathConstants<double>::pi, kOverQ, k,
                 (f.b0 - f.b1 + f.b2) * a0 / 4.0, (f.b0 - f.b2) * a0 / (2.0 * kOverQ) };
    }

    /** The same prototype at another rate: the corner keeps its frequency and its Q. */
    void mapToRate (const Prototype& p, double sampleRate, double& k, double& kOverQ, double& a0)
    {
        k = std::tan (juce::MathConstants<double>::pi * p.cornerHz / sampleRate);
        kOverQ = k * p.kOverQAt48k / p.k48;
        a0 = 1.0 + kOverQ + k * k;
    }

    Biquad shelfFor (double sampleRate)
    {
        const auto p = prototypeOf (publishedShelf);
        double k, kOverQ, a0;
        mapToRate (p, sampleRate, k, kOverQ, a0);
        return { (p.high + p.middle * kOverQ + k * k) / a0, 2.0 * (k * k - p.high) / a0,
                 (p.high - p.middle * kOverQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - kOverQ + k * k) / a0 };
    }

    Biquad highPassFor (double sampleRate)
    {
        // The numerator stays 1, -2, 1 as published (not normalised), so at 48 kHz the section
        // is the published one exactly.
        const auto p = prototypeOf (publishedHighPass);
        double k, kOverQ, a0;
        mapToRate (p, sampleRate, k, kOverQ, a0);
        return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - kOverQ + k * k) / a0 };
    }

    /** The channel-summed K-weighted mean square of every 400 ms block, 100 ms apart. */
    std::vector<double> blockPowers (const juce::AudioBuffer<float>& b, double sampleRate)
    {
        const auto n = b.getNumSamples();
        const auto blockLength = (int) std::lround (blockSeconds * sampleRate);
        const auto step = (int) std::lround (stepSeconds * sampleRate);
        if (n < blockLength)
            return {};

        // Running sums of the weighted square, so each block is one difference.
        std::vector<double> cumulative ((size_t) n + 1, 0.0);
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            KWeighting weighting (sampleRate);
            const auto* x = b.getReadPointer (c);
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const auto y = weighting.step (x[i]);
                sum += y * y;
                cumulative[(size_t) i + 1] += sum;
            }
        }

        std::vector<double> powers;
        for (int start = 0; start + blockLength <= n; start += step)
            powers.push_back ((cumulative[(size_t) (start + blockLength)] - cumulative[(size_t) start]) / blockLength);
        return powers;
    }

    double loudnessOf (double power)
    {
        return power > 0.0 ? loudnessOffset + 10.0 * std::log10 (power) : silenceLkfs;
    }

    double meanAbove (const std::vector<double>& powers, double gateLkfs)
    {
        double sum = 0.0;
        int count = 0;
        for (auto z : powers)
            if (loudnessOf (z) > gateLkfs)
            {
                sum += z;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    }
} // namespace

KWeighting::KWeighting (double sampleRate)
    : shelf (shelfFor (sampleRate)), highPass (highPassFor (sampleRate))
{
}

double integratedLoudness (const juce::AudioBuffer<float>& b, double sampleRate)
{
    const auto powers = blockPowers (b, sampleRate);
    const auto ungated = meanAbove (powers, absoluteGateLkfs);
    if (ungated <= 0.0)
        return silenceLkfs;

    return loudnessOf (meanAbove (powers, loudnessOf (ungated) + relativeGateLu));
}

double truePeakDb (const juce::AudioBuffer<float>& b)
{
    // Windowed-sinc interpolation, 32 taps per phase (Blackman over the span), each phase
    // normalised to unit gain at DC.
    constexpr int halfTaps = 16;
    constexpr int factor = 4;
    const auto pi = juce::MathConstants<double>::pi;
    std::array<std::array<double, 2 * halfTaps>, factor> taps {};

    for (int phase = 1; phase < factor; ++phase)
    {
        double sum = 0.0;
        for (int j = 0; j < 2 * halfTaps; ++j)
        {
            const auto x = (j - halfTaps + 1) - phase / (double) factor;   // distance to tap j
            const auto sinc = std::sin (pi * x) / (pi * x);
            const auto w = (double) (j + 1) - phase / (double) factor;
            const auto window = 0.42 - 0.5 * std::cos (2.0 * pi * w / (2 * halfTaps))
                              + 0.08 * std::cos (4.0 * pi * w / (2 * halfTaps));
            taps[(size_t) phase][(size_t) j] = sinc * window;
            sum += sinc * window;
        }
        for (auto& t : taps[(size_t) phase])
            t /= sum;
    }

    // No interpolated point can exceed the largest sample in reach times the taps' total
    // magnitude; where that bound stays below the peak so far, the points are not computed.
    double reach = 0.0;
    for (int phase = 1; phase < factor; ++phase)
    {
        double sum = 0.0;
        for (auto t : taps[(size_t) phase])
            sum += std::abs (t);
        reach = std::max (reach, sum);
    }

    double peak = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        const auto* x = b.getReadPointer (c);
        const auto n = b.getNumSamples();

        // The largest magnitude per 16 samples: a sample's taps reach into its own block and the two beside it.
        std::vector<float> spanMax ((size_t) (n / halfTaps + 2), 0.0f);
        for (int i = 0; i < n; ++i)
            spanMax[(size_t) (i / halfTaps)] = std::max (spanMax[(size_t) (i / halfTaps)], std::abs (x[i]));

        for (int i = 0; i < n; ++i)
        {
            peak = std::max (peak, (double) std::abs (x[i]));
            const auto block = i / halfTaps;
            const auto near = std::max ({ (double) spanMax[(size_t) block], (double) spanMax[(size_t) block + 1], block > 0 ? (double) spanMax[(size_t) block - 1] : 0.0 });
            if (near * reach <= peak)
                continue;

            for (int phase = 1; phase < factor; ++phase)
            {
                double y = 0.0;
                for (int j = 0; j < 2 * halfTaps; ++j)
                {
                    const auto k = i + j - halfTaps + 1;
                    if (k >= 0 && k < n)
                        y += taps[(size_t) phase][(size_t) j] * x[k];
                }
                peak = std::max (peak, std::abs (y));
            }
        }
    }
    return juce::Decibels::gainToDecibels (peak, silenceLkfs);
}

} // namespace halcyne::test
