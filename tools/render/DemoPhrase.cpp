/*
 * Builds a short piece of music in memory and saves it as a WAV file. Plucked strings and drums
 * are added into one stereo buffer, which is scaled to a fixed peak at the end. The writer then
 * sends it through a PartFile, and the target is replaced only after all samples are written and
 * the file is closed. A failure at any earlier step returns with a message before that
 * replacement.
 */
#include "DemoPhrase.h"

#include "PartFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>
#include <vector>

namespace halcyne::render
{

namespace
{
    constexpr double demoSampleRate = 48000.0;
    constexpr int demoChannels = 2;
    constexpr int demoBitsPerSample = 24;

    // The demo phrase: four bars of plucked minor chords over kick, snare and hats, made here so
    // that no recording needs to live in the repository.
    juce::AudioBuffer<float> synthesiseDemoPhrase()
    {
        const double sr = demoSampleRate;
        const double bpm = 100.0;
        const double beat = 60.0 / bpm;
        const int bars = 4;
        // Four bars of four beats at 0.6 s each make 9.6 s, or 460800 samples.
        const auto length = (int) (bars * 4 * beat * sr);

        juce::AudioBuffer<float> out (2, length);
        out.clear();

        // The fixed seed gives the same phrase on every run. Plucks, snare and hats draw from this
        // one generator in turn, so adding or reordering a sound changes the noise of those after
        // it.
        juce::Random random (20261213);

        // Karplus-Strong pluck, panned.
        auto pluck = [&] (double startSec, double freq, float gain, float pan)
        {
            // The delay length sets the pitch and must be whole samples: 220 Hz gives 218.18,
            // rounded to 218. At least two samples are kept for very high notes.
            const auto period = juce::jmax (2, (int) std::round (sr / freq));
            std::vector<float> ring ((size_t) period);
            for (auto& s : ring)
                s = random.nextFloat() * 2.0f - 1.0f;

            const auto start = (int) (startSec * sr);
            const auto dur = (int) (1.6 * sr);
            float last = 0.0f;
            // Cosine and sine keep the summed power equal across the pan range: 0 is left, 1 is
            // right, and 0.5 gives both sides about 0.707.
            const auto gl = gain * std::cos (pan * juce::MathConstants<float>::halfPi);
            const auto gr = gain * std::sin (pan * juce::MathConstants<float>::halfPi);

            // Notes near the end are cut at the buffer's edge instead of being written past it.
            for (int n = 0; n < dur && start + n < length; ++n)
            {
                const auto idx = (size_t) (n % period);
                const auto y = ring[idx];
                // Averaging neighbouring samples dulls the noise a little on each pass round the
                // ring. The factor just under one half also takes away level, so the string dies
                // out.
                const auto next = 0.498f * (y + last);
                last = y;
                ring[idx] = next;
                // Fades in over 48 samples, 1 ms at this rate, because the ring starts with noise
                // at full level and would click.
                const auto env = n < 48 ? (float) n / 48.0f : 1.0f;
                out.addSample (0, start + n, y * gl * env);
                out.addSample (1, start + n, y * gr * env);
            }
        };

        // Note 69 is 440 Hz and twelve notes make an octave, so note 57 gives 220 Hz.
        auto midiHz = [] (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); };

        const int chords[4][4] = { { 57, 60, 64, 69 }, { 53, 57, 60, 65 }, { 55, 59, 62, 67 }, { 52, 56, 59, 64 } };

        for (int bar = 0; bar < bars; ++bar)
        {
            for (int hit = 0; hit < 2; ++hit)
            {
                // Each bar is struck on its start and two and a half beats later; the second
                // strike of the second bar falls at 6.5 * 0.6 = 3.9 s.
                const auto t = (bar * 4 + hit * 2.5) * beat;
                // Notes of a chord start 18 ms apart like a strum and spread from pan 0.2 to 0.8.
                for (int k = 0; k < 4; ++k)
                    pluck (t + k * 0.018, midiHz (chords[bar][k]), 0.16f, 0.2f + 0.2f * (float) k);
            }
        }

        // Drums.
        for (int step = 0; step < bars * 8; ++step)
        {
            // Steps are eighth notes, 0.3 s or 14400 samples apart.
            const auto start = (int) (step * 0.5 * beat * sr);

            if (step % 4 == 0)   // kick on the beats 1 and 3
                for (int n = 0; n < (int) (0.35 * sr) && start + n < length; ++n)
                {
                    const auto t = n / sr;
                    const auto f = 45.0 + 90.0 * std::exp (-t * 30.0);
                    // This is the integral of a frequency falling from 135 Hz towards 45 Hz.
                    // Multiplying the momentary frequency by the time instead would bend the pitch
                    // wrongly.
                    const auto phase = juce::MathConstants<double>::twoPi * (45.0 * t + 90.0 * (1.0 - std::exp (-t * 30.0)) / 30.0);
                    juce::ignoreUnused (f);
                    const auto s = (float) (0.55 * std::sin (phase) * std::exp (-t * 9.0));
                    out.addSample (0, start + n, s);
                    out.addSample (1, start + n, s);
                }

            if (step % 4 == 2)   // snare on 2 and 4
                for (int n = 0; n < (int) (0.2 * sr) && start + n < length; ++n)
                {
                    const auto t = n / sr;
                    // The 190 Hz body decays faster than the noise, so the noise is what remains
                    // at the end.
                    const auto s = (float) ((random.nextFloat() * 2.0f - 1.0f) * 0.25 * std::exp (-t * 22.0)
                                            + 0.15 * std::sin (juce::MathConstants<double>::twoPi * 190.0 * t) * std::exp (-t * 30.0));
                    out.addSample (0, start + n, s);
                    out.addSample (1, start + n, s);
                }

            // hats on every eighth
            for (int n = 0; n < (int) (0.05 * sr) && start + n < length; ++n)
            {
                const auto t = n / sr;
                const auto s = (float) ((random.nextFloat() * 2.0f - 1.0f) * 0.06 * std::exp (-t * 90.0));
                out.addSample (0, start + n, s * 0.7f);
                out.addSample (1, start + n, s);
            }
        }

        // Overlapping sounds can add up past full scale, so the whole mix is scaled to a peak of
        // 0.7, about -3 dBFS. The test avoids dividing by zero on silence.
        const auto peak = out.getMagnitude (0, length);
        if (peak > 0.0f)
            out.applyGain (0.7f / peak);

        return out;
    }

    /** A PCM WAV writer that owns the stream when it could be made; otherwise the stream stays
        with the caller. JUCE 8.0.9 deprecated the factory taking a raw stream for one taking
        writer options. */
    std::unique_ptr<juce::AudioFormatWriter> createPcmWavWriter (std::unique_ptr<juce::OutputStream>& stream)
    {
        juce::WavAudioFormat wav;
       #if JUCE_VERSION >= 0x080009
        const auto options = juce::AudioFormatWriterOptions{}.withSampleRate (demoSampleRate)
                                                             .withNumChannels (demoChannels)
                                                             .withBitsPerSample (demoBitsPerSample);
        return wav.createWriterFor (stream, options);
       #else
        // This factory takes a raw pointer and owns it only on success. Releasing the stream
        // earlier would leak it on failure, and not releasing it after success would delete it
        // twice.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), demoSampleRate,
                                                                              (unsigned int) demoChannels,
                                                                              demoBitsPerSample, {}, 0));
        if (writer != nullptr)
            stream.release();   // the writer owns it now

        return writer;
       #endif
    }
} // namespace

bool writeDemoPhrase (const juce::File& output, juce::String& error)
{
    const auto phrase = synthesiseDemoPhrase();

    auto dir = output.getParentDirectory();
    if (! dir.isDirectory() && ! dir.createDirectory().wasOk())
    {
        error = "cannot create folder '" + dir.getFullPathName() + "'";
        return false;
    }

    // Declared before the stream and the writer, so on an early return those are destroyed, and
    // the file closed, before this object goes.
    PartFile part (output);
    std::unique_ptr<juce::OutputStream> stream (part.createOutputStream());

    if (stream == nullptr)
    {
        error = "cannot write '" + output.getFullPathName() + "'";
        return false;
    }

    auto writer = createPcmWavWriter (stream);

    if (writer == nullptr)
    {
        error = "cannot create a WAV writer";
        return false;
    }

    // The result is kept because the writer has to be destroyed before the function acts on it.
    const bool written = writer->writeFromAudioSampleBuffer (phrase, 0, phrase.getNumSamples());
    writer.reset();   // completes the header and closes the file

    if (! written)
    {
        error = "write failed";
        return false;
    }

    if (! part.replaceTarget())
    {
        error = "cannot replace '" + output.getFullPathName() + "'";
        return false;
    }

    return true;
}

} // namespace halcyne::render
