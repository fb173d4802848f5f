#pragma once

// Programme loudness and true peak the way a mastering engineer reads them off a meter:
// ITU-R BS.1770-4 integrated loudness (K-weighted, gated) and 4x oversampled true peak. Our
// own implementation from the recommendation's published method and filter coefficients.

#include <juce_audio_basics/juce_audio_basics.h>


namespace halcyne::test
{

/** One second-order section, direct form I, in double. */
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double step (double x)
    {
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        return y;
    }
};

/** The two stages of the K-weighting (a high shelf of about +4 dB above 1.5 kHz, then a high
    pass near 38 Hz) for any sample rate. At 48 kHz they are the recommendation's published
    coefficients; at other rates the same analog prototypes, mapped by the bilinear transform. */
struct KWeighting
{
    Biquad shelf, highPass;

    explicit KWeighting (double sampleRate);
    double step (double x) { return highPass.step (shelf.step (x)); }
};

/** The loudness of a signal as BS.1770-4 integrates it: the K-weighted mean square of 400 ms
    blocks overlapping by 75 %, summed over the channels (left and right weighted 1), gated
    absolutely at -70 LKFS and relatively 10 LU below the loudness of the blocks above that.
    Returns -inf (as -400) for a signal with no block above the absolute gate. */
double integratedLoudness (const juce::AudioBuffer<float>& b, double sampleRate);

/** The largest magnitude of the signal reconstructed at four times the rate: the samples
    themselves and three interpolated points between each pair, in dBTP. */
double truePeakDb (const juce::AudioBuffer<float>& b);

} // namespace halcyne::test
