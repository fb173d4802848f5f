/*
 * Computes test signals sample by sample and sums them into stereo buffers, except for the demo
 * phrase, which a child process writes to a WAV file that is read back. The hit functions add to
 * what a buffer already holds, so hits may overlap, and the buffer must be cleared before the
 * first one. Each phrase ends by scaling to the common peak, so the gains used before that only
 * set the balance within it. Noise comes from generators with fixed seeds, so a phrase repeats
 * exactly, but adding or moving a noise hit changes the noise of those after it.
 */
#include "BankMaterial.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <memory>

namespace halcyne::test
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // Drops samples outside the buffer, so a hit may ring past the end. The drum loop's last tom
    // starts at 3.875 s of 4 s and lasts 0.4 s, so its final 0.275 s are left out.
    void addSample (juce::AudioBuffer<float>& b, int channel, int n, double v)
    {
        if (n >= 0 && n < b.getNumSamples())
            b.addSample (channel, n, (float) v);
    }

    /** A kick: a sine swept down from 135 Hz to 45 Hz with a fast decay. */
    void kick (juce::AudioBuffer<float>& b, double atSeconds, double gain)
    {
        const auto start = (int) (atSeconds * materialRate);
        double phase = 0.0;
        for (int n = 0; n < (int) (0.35 * materialRate); ++n)
        {
            const auto t = n / materialRate;
            // The phase is summed step by step because the pitch changes; multiplying the current
            // frequency by t would give a different sweep. It starts at 45 + 90 = 135 Hz and is
            // down to about 49.5 Hz after 0.1 s.
            phase += twoPi * (45.0 + 90.0 * std::exp (-t * 30.0)) / materialRate;
            const auto v = gain * std::sin (phase) * std::exp (-t * 8.0);
            addSample (b, 0, start + n, v);
            addSample (b, 1, start + n, v);
        }
    }

    /** A snare: a 190 Hz body and a burst of noise, the noise a little different per side. */
    void snare (juce::AudioBuffer<float>& b, juce::Random& random, double atSeconds, double gain)
    {
        const auto start = (int) (atSeconds * materialRate);
        for (int n = 0; n < (int) (0.25 * materialRate); ++n)
        {
            const auto t = n / materialRate;
            const auto body = 0.35 * std::sin (twoPi * 190.0 * t) * std::exp (-t * 25.0);
            // Both sides share the body, but each draws its own noise, which gives the snare its
            // width. The draw from 0 to 1 is stretched to -1 to 1, and the noise fades more slowly
            // than the body.
            for (int c = 0; c < 2; ++c)
                addSample (b, c, start + n, gain * (body + 0.5 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-t * 16.0)));
        }
    }

    /** A hat: differentiated noise (most of its energy above 5 kHz), short when closed. */
    void hat (juce::AudioBuffer<float>& b, juce::Random& random, double atSeconds, double gain, double decayPerSecond, double pan)
    {
        const auto start = (int) (atSeconds * materialRate);
        double previous = 0.0;
        // The length follows the decay: six time constants, where the envelope is down to about
        // 0.0025. A decay of 90 gives about 67 ms, a decay of 9 about 0.67 s.
        for (int n = 0; n < (int) (6.0 / decayPerSecond * materialRate); ++n)
        {
            // Drawn even for samples past the buffer's end, so the noise of later hits does not
            // depend on where the buffer stops.
            const auto noise = random.nextDouble() * 2.0 - 1.0;
            const auto v = gain * (noise - previous) * std::exp (-(n / materialRate) * decayPerSecond);
            previous = noise;
            // The two side gains add up to 2: a pan of 0.25 gives 0.75 left and 1.25 right, a
            // negative pan leans left. Beyond -1 or 1 one side would turn over in polarity.
            addSample (b, 0, start + n, v * (1.0 - pan));
            addSample (b, 1, start + n, v * (1.0 + pan));
        }
    }

    /** A tom: a sine falling from 160 to 110 Hz, panned. */
    void tom (juce::AudioBuffer<float>& b, double atSeconds, double hz, double pan)
    {
        const auto start = (int) (atSeconds * materialRate);
        double phase = 0.0;
        for (int n = 0; n < (int) (0.4 * materialRate); ++n)
        {
            const auto t = n / materialRate;
            // hz is the pitch the sweep settles on. It begins 45 % higher, so 105 Hz starts at
            // about 152 Hz.
            phase += twoPi * hz * (1.0 + 0.45 * std::exp (-t * 20.0)) / materialRate;
            const auto v = 0.6 * std::sin (phase) * std::exp (-t * 9.0);
            addSample (b, 0, start + n, v * (1.0 - pan));
            addSample (b, 1, start + n, v * (1.0 + pan));
        }
    }
} // namespace

void scaleToMaterialPeak (juce::AudioBuffer<float>& b)
{
    // The peak is taken over all channels and one gain is applied to them all, which keeps the
    // stereo balance. A peak of 2.0 gets a gain of about 0.25; a silent or empty buffer is left as
    // it is, which avoids a division by zero.
    const auto peak = b.getMagnitude (0, b.getNumSamples());
    if (peak > 0.0f)
        b.applyGain ((float) (juce::Decibels::decibelsToGain (materialPeakDb) / peak));
}

juce::AudioBuffer<float> demoPhrase()
{
    // This only picks an unused name; the renderer creates the file.
    const auto file = juce::File::createTempFile (".wav");
    juce::ChildProcess process;
    juce::AudioBuffer<float> b;

    if (process.start (juce::StringArray { HALCYNE_RENDER_PATH, "--make-demo", file.getFullPathName() }))
    {
        // The output is read to its end before the wait, since a child that fills the pipe would
        // block if nobody read from it.
        process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        juce::WavAudioFormat wav;
        // The reader takes over the released stream, and the flag has the stream deleted if no
        // reader can be made.
        if (std::unique_ptr<juce::AudioFormatReader> reader { wav.createReaderFor (file.createInputStream().release(), true) })
        {
            b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        }
    }

    // The reader went out of scope with its if and closed the file, which Windows needs before a
    // delete.
    file.deleteFile();
    scaleToMaterialPeak (b);
    return b;
}

juce::AudioBuffer<float> drumLoop()
{
    constexpr int bars = 2;
    const auto beat = materialBeatSeconds;
    juce::AudioBuffer<float> b (2, (int) (bars * 4 * beat * materialRate));
    b.clear();
    juce::Random random (736);

    for (int bar = 0; bar < bars; ++bar)
    {
        // Turns a beat of this bar, counted from zero, into seconds: beat 1.5 of the second bar is
        // (4 + 1.5) * 0.5 = 2.75 s.
        const auto at = [&] (double beats) { return (bar * 4 + beats) * beat; };

        for (auto k : { 0.0, 1.5, 2.0, 2.75 })
            kick (b, at (k), 0.9);
        for (auto s : { 1.0, 3.0 })
            snare (b, random, at (s), 0.8);
        // Sixteenths, with those on the eighths louder. Number 14 falls on beat 3.5, where the
        // open hat takes its place.
        for (int k = 0; k < 16; ++k)
            if (k != 14)
                hat (b, random, at (k * 0.25), (k % 2 == 0 ? 0.22 : 0.12), 90.0, 0.25);
        hat (b, random, at (3.5), 0.2, 9.0, -0.2);   // an open hat into the next bar
    }

    // A fill at the end of the second bar.
    tom (b, 7.5 * beat, 150.0, -0.4);
    // Counted from the start of the loop, not of the bar.
    tom (b, 7.75 * beat, 105.0, 0.4);

    scaleToMaterialPeak (b);
    return b;
}

juce::AudioBuffer<float> sustainedChord()
{
    constexpr double seconds = 4.0;
    constexpr double fadeSeconds = 0.02;
    constexpr std::array<double, 4> notesHz { 110.0, 220.0, 277.18, 329.63 };
    juce::AudioBuffer<float> b (2, (int) (seconds * materialRate));

    for (int n = 0; n < b.getNumSamples(); ++n)
    {
        const auto t = n / materialRate;
        // The smallest of the three wins: a rise over the first 20 ms, then 1, then a fall over
        // the last 20 ms. At 5 ms it is 0.25. Without the fall the chord would break off with a
        // click.
        const auto fade = std::min ({ 1.0, t / fadeSeconds, (seconds - t) / fadeSeconds });
        double v = 0.0;
        for (auto f : notesHz)
            v += std::sin (twoPi * f * t);
        // Each sample is set once, so this buffer needs no clearing first.
        b.setSample (0, n, (float) (fade * v));
        b.setSample (1, n, (float) (fade * v));
    }

    scaleToMaterialPeak (b);
    return b;
}

// Four bars of two seconds fill the eight seconds. The drums are written out here with their own
// lengths and decays, so a change to the hit functions above does not reach this phrase.
juce::AudioBuffer<float> mixedPhrase()
{
    const auto samples = (int) (8.0 * materialRate);
    juce::AudioBuffer<float> b (2, samples);
    b.clear();
    const auto fs = materialRate;
    const auto beat = materialBeatSeconds;
    juce::Random random (28);

    auto add = [&] (int channel, int n, double v) { if (n >= 0 && n < samples) b.addSample (channel, n, (float) v); };

    // Chords: one per bar, three plucked notes with a few harmonics, a little wider on the right.
    const std::array<std::array<double, 3>, 4> chords { { { 220.0, 261.63, 329.63 }, { 174.61, 220.0, 261.63 },
                                                          { 196.0, 246.94, 293.66 }, { 164.81, 207.65, 246.94 } } };
    for (size_t bar = 0; bar < chords.size(); ++bar)
    {
        const auto start = (int) (bar * 4 * beat * fs);
        for (int n = 0; n < (int) (4 * beat * fs); ++n)
        {
            const auto t = n / fs;
            // A 3 ms rise softens the pluck's start. By the end of the two-second bar the decay
            // has reached about 0.04, so little is cut off when the next chord begins.
            const auto env = std::exp (-t * 1.6) * std::min (1.0, t / 0.003);
            for (int c = 0; c < 2; ++c)
            {
                double v = 0.0;
                // Harmonics fall off as 1, 1/4, 1/9, 1/16. The right side is tuned 0.2 % higher,
                // 220.44 Hz against 220, so the sides drift slowly in and out of phase.
                for (auto f : chords[bar])
                    for (int h = 1; h <= 4; ++h)
                        v += std::sin (twoPi * f * h * (1.0 + 0.002 * c) * t) / (h * h);
                add (c, start + n, 0.12 * env * v);
            }
        }
    }

    // A sung line: a vowel's harmonics shaped by two formants, with vibrato, between the chords.
    const std::array<std::pair<double, double>, 4> notes { { { 0.5, 440.0 }, { 2.5, 392.0 }, { 4.5, 523.25 }, { 6.5, 440.0 } } };
    for (const auto& [startSeconds, f0] : notes)
    {
        const auto start = (int) (startSeconds * fs);
        double phase = 0.0;
        for (int n = 0; n < (int) (1.2 * fs); ++n)
        {
            const auto t = n / fs;
            // The vibrato bends the pitch by 1 % each way, 5.5 times a second: 440 Hz moves
            // between 435.6 and 444.4 Hz.
            phase += twoPi * f0 * (1.0 + 0.01 * std::sin (twoPi * 5.5 * t)) / fs;
            // Rises over 60 ms and falls over the last 150 ms. The 1.2 must match the loop's
            // length, or the note would break off early or the envelope go below zero.
            const auto env = std::min (1.0, t / 0.06) * std::min (1.0, (1.2 - t) / 0.15);
            double v = 0.0;
            // The number of harmonics depends on the note: 440 Hz gets 11, up to 4840 Hz, and
            // 523.25 Hz gets 9.
            for (int h = 1; h * f0 < 5000.0; ++h)
            {
                const auto f = h * f0;
                // Each formant is a bell around its centre, at half its height 120 or 150 Hz away;
                // the 0.02 keeps the harmonics far from both audible. At 880 Hz this gives about
                // 0.46 + 0.09 + 0.02 = 0.57.
                const auto formants = 1.0 / (1.0 + std::pow ((f - 750.0) / 120.0, 2.0))
                                    + 0.5 / (1.0 + std::pow ((f - 1200.0) / 150.0, 2.0)) + 0.02;
                // Multiples of one phase keep the harmonics in tune with each other while the
                // vibrato moves them.
                v += formants * std::sin (h * phase);
            }
            add (0, start + n, 0.3 * env * v);
            add (1, start + n, 0.3 * env * v);
        }
    }

    // Drums: kick on 1 and the "and" of 2 and 3, snare on 2 and 4, closed hats on the eighths.
    for (int bar = 0; bar < 4; ++bar)
    {
        for (auto k : { 0.0, 1.5, 2.5 })
        {
            const auto start = (int) ((bar * 4 + k) * beat * fs);
            double phase = 0.0;
            for (int n = 0; n < (int) (0.3 * fs); ++n)
            {
                const auto t = n / fs;
                phase += twoPi * (45.0 + 90.0 * std::exp (-t * 30.0)) / fs;
                const auto v = 0.9 * std::sin (phase) * std::exp (-t * 9.0);
                add (0, start + n, v);
                add (1, start + n, v);
            }
        }
        for (auto k : { 1.0, 3.0 })
        {
            const auto start = (int) ((bar * 4 + k) * beat * fs);
            for (int n = 0; n < (int) (0.2 * fs); ++n)
            {
                const auto t = n / fs;
                const auto tone = 0.3 * std::sin (twoPi * 190.0 * t) * std::exp (-t * 25.0);
                // As in the snare above, each side gets noise of its own over a shared tone.
                for (int c = 0; c < 2; ++c)
                    add (c, start + n, tone + 0.4 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-t * 18.0));
            }
        }
        for (int k = 0; k < 8; ++k)
        {
            const auto start = (int) ((bar * 4 + k * 0.5) * beat * fs);
            double previous = 0.0;
            for (int n = 0; n < (int) (0.05 * fs); ++n)
            {
                const auto noise = random.nextDouble() * 2.0 - 1.0;
                const auto v = 0.15 * (noise - previous) * std::exp (-(n / fs) * 70.0);
                previous = noise;
                // Both sides get the same value, so these hats sit in the middle, unlike the
                // panned ones of the drum loop.
                add (0, start + n, v);
                add (1, start + n, v);
            }
        }
    }

    scaleToMaterialPeak (b);
    return b;
}


} // namespace halcyne::test
