#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

namespace halcyne
{

/** x²(3 − 2x) for x clamped to [0, 1]. */
inline float smoothstep (float x) noexcept
{
    x = juce::jlimit (0.0f, 1.0f, x);
    return x * x * (3.0f - 2.0f * x);
}

/** Mono circular delay line with linearly interpolated reads.

    Memory is allocated only in prepare(); write() and read() never allocate.
*/
struct InterpolatedDelayLine
{
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> buffer;
    int writeIndex = 0;

    /** Allocates ⌈maxSeconds · sampleRate⌉ + 4 samples (maxSeconds is a float widened to double),
        clears the memory and rewinds the write position. */
    void prepare (double newSampleRate, float maxSeconds)
    {
        sampleRate = newSampleRate;
        const auto wanted = (int) std::ceil ((double) maxSeconds * newSampleRate) + 4;

        if (buffer.getNumSamples() != wanted || buffer.getNumChannels() != 1)
        {
            buffer.setSize (1, wanted, false, true, false);
            buffer.clear();
            cleared = true;
        }

        clear();
    }

    /** Clears the memory (if anything was written since the last clear) and rewinds. */
    void clear() noexcept
    {
        if (! cleared && getLength() > 0)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (0), getLength());

        cleared = true;
        writeIndex = 0;
    }

    int getLength() const noexcept { return buffer.getNumSamples(); }
    bool isClear() const noexcept { return cleared; }

    /** Largest distance a read may use: length − 2. */
    float maxReadDistance() const noexcept { return (float) (getLength() - 2); }

    void write (float x) noexcept
    {
        buffer.getWritePointer (0)[writeIndex] = x;
        cleared = false;
        if (++writeIndex >= getLength())
            writeIndex = 0;
    }

    /** Value d samples behind the write position, linearly interpolated. The caller keeps d in
        [0, length − 2]; a position that is not a number (a NaN that reached a modulation depth)
        reads at 0 instead of outside the line. */
    float read (double d) const noexcept
    {
        const auto length = getLength();

        if (! (d >= 0.0))
            d = 0.0;

        double r = (double) writeIndex - d;

        while (r < 0.0)
            r += (double) length;

        const auto fl = std::floor (r);
        const auto i0 = ((int) fl) % length;
        const auto i1 = (i0 + 1) % length;
        const auto f = (float) (r - fl);
        const auto* data = buffer.getReadPointer (0);
        const auto x0 = data[i0];
        return x0 + f * (data[i1] - x0);
    }

private:
    bool cleared = true;
};

/** One-pole low-pass: z ← a·x + b·z, output z. */
struct OnePoleLowpass
{
    double sampleRate = 44100.0;
    float a = 1.0f, b = 0.0f, z = 0.0f;

    /** Pass-through when fc ≤ 0, fs ≤ 0 or fc ≥ fs / 2; otherwise x = exp(−2π·fc/fs), a = 1 − x, b = x. */
    void setCutoff (float cutoffHz) noexcept
    {
        if (cutoffHz <= 0.0f || sampleRate <= 0.0 || (double) cutoffHz >= 0.5 * sampleRate)
        {
            a = 1.0f;
            b = 0.0f;
            return;
        }

        const auto x = std::exp (-2.0f * juce::MathConstants<float>::pi * cutoffHz / (float) sampleRate);
        a = 1.0f - x;
        b = x;
    }

    float process (float x) noexcept
    {
        z = a * x + b * z;
        return z;
    }

    void reset() noexcept { z = 0.0f; }
};

/** One-pole high-pass: y = c·(y1 + x − x1); x1 ← x; y1 ← y. */
struct OnePoleHighpass
{
    double sampleRate = 44100.0;
    float c = 0.0f, x1 = 0.0f, y1 = 0.0f;

    /** c = exp(−2π·fc/fs), or 1 when fc ≤ 0 or fs ≤ 0. */
    void setCutoff (float cutoffHz) noexcept
    {
        if (cutoffHz <= 0.0f || sampleRate <= 0.0)
        {
            c = 1.0f;
            return;
        }

        c = std::exp (-2.0f * juce::MathConstants<float>::pi * cutoffHz / (float) sampleRate);
    }

    float process (float x) noexcept
    {
        const auto y = c * (y1 + x - x1);
        x1 = x;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = 0.0f; y1 = 0.0f; }
};

/** Envelope follower with separate attack and release: e ← (1 − c)·x + c·e. */
struct EnvelopeFollower
{
    double sampleRate = 44100.0;
    float attack = 0.0f, release = 0.0f, e = 0.0f;

    static float coefficientFor (float seconds, double fs) noexcept
    {
        if (fs <= 0.0)
            return 0.0f;

        return std::exp (-1.0f / (seconds * (float) fs));
    }

    void setTimes (float attackSeconds, float releaseSeconds) noexcept
    {
        attack  = coefficientFor (attackSeconds, sampleRate);
        release = coefficientFor (releaseSeconds, sampleRate);
    }

    float process (float x) noexcept
    {
        const auto c = x > e ? attack : release;
        e = (1.0f - c) * x + c * e;
        return e;
    }

    void reset() noexcept { e = 0.0f; }
};

/** Direct-form-I biquad: y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2. */
struct Biquad
{
    double sampleRate = 44100.0;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    float process (float x) noexcept
    {
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
};

} // namespace halcyne
