/*
 * Runs a block through two delay lines in place, feeding each line's output back through filters
 * and, in tape mode, a tanh. prepare() sizes and clears the lines, so it has to run before
 * process(). Each process() call works out one target time and fixed gains for the block, then
 * goes sample by sample: glide the time, read the lines, shape the feedback, write the lines, mix.
 * Filter states, glide position and oscillator phases carry over from block to block.
 */
#include "DelayStage.h"
#include "NoteDivision.h"

namespace halcyne
{

void DelayStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lineL.prepare (newSampleRate, 8.0f);
    lineR.prepare (newSampleRate, 8.0f);

    for (auto* f : { &highCutL, &highCutR })
    {
        f->sampleRate = newSampleRate;
        f->reset();
    }

    for (auto* f : { &lowCutL, &lowCutR })
    {
        f->sampleRate = newSampleRate;
        f->reset();
    }

    lineL.clear();
    lineR.clear();
    wowPhase = 0.0;
    flutterPhase = 0.0;
    snapDelayTime = true;

    // Provisional, from the free time even when synced: the tempo arrives only with process(),
    // whose first call snaps both times to the real target.
    const auto start = juce::jlimit (minTimeSeconds, maxTimeSeconds, (double) timeMs / 1000.0);
    delaySeconds[0] = start;
    delaySeconds[1] = start;
}

double DelayStage::targetSeconds (double beatSeconds) const noexcept
{
    // With note value 4, straight, and 0.5 s beats this gives 0.25 beats, or 0.125 s. A dotted
    // whole note at 1.5 s beats would be 9 s and is held to 7.95 s.
    const auto t = sync ? NoteDivision::seconds (noteValueIndex, noteModifier, beatSeconds)
                        : (double) timeMs / 1000.0;
    return juce::jlimit (minTimeSeconds, maxTimeSeconds, t);
}

void DelayStage::process (juce::AudioBuffer<float>& buffer, double beatSeconds) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    const auto t = targetSeconds (beatSeconds);

    if (snapDelayTime)
    {
        delaySeconds[0] = t;
        delaySeconds[1] = t;
        snapDelayTime = false;
    }

    highCutL.setCutoff (highCutHz);
    highCutR.setCutoff (highCutHz);
    lowCutL.setCutoff (lowCutHz);
    lowCutR.setCutoff (lowCutHz);

    // Per-sample glide factor: after 50 ms (2205 samples at 44.1 kHz) about 37% of the gap to the
    // target remains.
    const auto s = std::exp (-1.0 / (0.05 * sampleRate));

    const auto m = juce::jlimit (0.0f, 1.0f, mix);
    // The ends are set by hand because the cosine of a float half pi is not exactly zero. At a mix
    // of 0.5 both gains are about 0.707.
    const auto dry = m >= 1.0f ? 0.0f : std::cos (m * juce::MathConstants<float>::halfPi);
    const auto wet = m <= 0.0f ? 0.0f : std::sin (m * juce::MathConstants<float>::halfPi);

    if (numChannels < 1 || numSamples < 1)
        return;

    auto* L = buffer.getWritePointer (0);
    auto* R = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;

    const auto wowInc = 0.6 / sampleRate;
    const auto flutterInc = 5.5 / sampleRate;
    const auto maxDistance = lineL.maxReadDistance();
    const auto twoPi = juce::MathConstants<double>::twoPi;
    const auto fb = feedback;
    const auto drive = 1.0f + 6.0f * saturation;

    for (int n = 0; n < numSamples; ++n)
    {
        delaySeconds[0] = delaySeconds[0] * s + t * (1.0 - s);
        delaySeconds[1] = delaySeconds[1] * s + t * (1.0 - s);

        double tL, tR;

        if (tapeMode && wowFlutter > 0.0f)
        {
            const auto d0 = delaySeconds[0];
            const auto d1 = delaySeconds[1];
            const auto W = (double) wowFlutter;
            // A 0.5 s delay at full amount swings by up to 2 ms of wow and 0.5 ms of flutter. At
            // 7.95 s the swing could reach about 7.99 s, hence the limit below.
            const auto w = 0.004 * d0 * std::sin (twoPi * wowPhase);
            tL = d0 + W * (w + 0.001 * d0 * std::sin (twoPi * flutterPhase));
            tR = d1 + W * (w + 0.001 * d0 * std::sin (twoPi * (flutterPhase + 0.25)));
            tL = juce::jlimit (0.0005, 7.98, tL);
            tR = juce::jlimit (0.0005, 7.98, tR);
        }
        else
        {
            tL = delaySeconds[0];
            tR = delaySeconds[1];
        }

        // The phases advance outside tape mode too, so switching it on picks up mid-cycle.
        wowPhase += wowInc;
        if (wowPhase >= 1.0)
            wowPhase -= 1.0;

        flutterPhase += flutterInc;
        if (flutterPhase >= 1.0)
            flutterPhase -= 1.0;

        const auto distL = juce::jlimit (0.0f, maxDistance, (float) (sampleRate * tL));
        const auto yL = lineL.read (distL);
        float yR = yL;

        if (R != nullptr)
        {
            const auto distR = juce::jlimit (0.0f, maxDistance, (float) (sampleRate * tR));
            yR = lineR.read (distR);
        }

        const auto hL = lowCutL.process (highCutL.process (yL));
        const auto hR = lowCutR.process (highCutR.process (yR));

        float fL = hL, fR = hR;

        if (tapeMode)
        {
            // Dividing by the drive keeps quiet repeats near their level while capping loud ones
            // at 1 / drive, about 0.32 at a saturation of 0.35.
            fL = std::tanh (drive * hL) / drive;
            fR = std::tanh (drive * hR) / drive;
        }

        const auto xL = L[n];
        const auto xR = R != nullptr ? R[n] : xL;

        if (pingPong && R != nullptr)
        {
            // Input enters only the left line, so echoes alternate: left after one delay time,
            // right after two, left after three.
            lineL.write (0.5f * (xL + xR) + fb * fR);
            lineR.write (fb * fL);
        }
        else
        {
            lineL.write (xL + fb * fL);
            if (R != nullptr)
                lineR.write (xR + fb * fR);
        }

        // The wet signal is the raw line output, so the first echo is unfiltered and the cuts and
        // saturation colour only the repeats.
        L[n] = xL * dry + yL * wet;
        if (R != nullptr)
            R[n] = xR * dry + yR * wet;
    }
}

} // namespace halcyne
