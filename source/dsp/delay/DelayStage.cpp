/*
 * Echoes a mono or stereo block in place through two feedback delay lines. Each line's output is
 * blended unfiltered with the dry signal, while a filtered copy, saturated in tape mode, is
 * written back with the new input. The delay time glides towards a target worked out once per
 * block. prepare() has to come before process(), because it allocates the lines.
 */
#include "DelayStage.h"
#include "NoteDivision.h"

namespace halcyne
{

namespace
{
    // Leaves room above the 7.98 s limit that process() puts on the modulated time.
    constexpr float lineCapacitySeconds = 8.0f;
}

void DelayStage::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    lineL.prepare (newSampleRate, lineCapacitySeconds);
    lineR.prepare (newSampleRate, lineCapacitySeconds);

    for (auto* f : { &highCutL, &highCutR })
        f->sampleRate = newSampleRate;

    for (auto* f : { &lowCutL, &lowCutR })
        f->sampleRate = newSampleRate;

    silence.prepare (lineL.getLength());
    reset();
    applySettings (settings);
}

void DelayStage::reset() noexcept
{
    for (auto* f : { &highCutL, &highCutR })
        f->reset();

    for (auto* f : { &lowCutL, &lowCutR })
        f->reset();

    lineL.clear();
    lineR.clear();
    wowPhase = 0.0;
    flutterPhase = 0.0;
    // Makes the next process() jump to its target instead of gliding there from the time used
    // before the reset.
    snapDelayTime = true;
    silence.reset();
}

void DelayStage::applySettings (const Settings& newSettings) noexcept
{
    settings = newSettings;

    highCutL.setCutoff (settings.highCutHz);
    highCutR.setCutoff (settings.highCutHz);
    lowCutL.setCutoff (settings.lowCutHz);
    lowCutR.setCutoff (settings.lowCutHz);
}

double DelayStage::targetSeconds (double beatSeconds) const noexcept
{
    const auto t = settings.sync ? NoteDivision::seconds (settings.noteValueIndex, settings.noteModifier, beatSeconds)
                                 : (double) settings.timeMs / 1000.0;
    return juce::jlimit (minTimeSeconds, maxTimeSeconds, t);
}

void DelayStage::process (const AudioBlock& block, const BlockContext& context) noexcept
{
    const auto t = targetSeconds (context.beatSeconds);

    if (snapDelayTime)
    {
        delaySeconds[0] = t;
        delaySeconds[1] = t;
        snapDelayTime = false;
    }

    // One-pole glide with a 50 ms time constant: at 44100 Hz, 2205 samples after a time change
    // about 37 % of the difference is left.
    const auto s = std::exp (-1.0 / (0.05 * sampleRate));

    const auto m = juce::jlimit (0.0f, 1.0f, settings.mix);
    // The float cosine of halfPi is not exactly zero, so a full mix needs its own case to remove
    // the dry signal entirely.
    const auto dry = m >= 1.0f ? 0.0f : std::cos (m * juce::MathConstants<float>::halfPi);
    const auto wet = m <= 0.0f ? 0.0f : std::sin (m * juce::MathConstants<float>::halfPi);

    if (block.isEmpty())
        return;

    auto* L = block.left;
    auto* R = block.right;
    const auto numSamples = block.numSamples;
    silence.inputBlock (block);

    const auto wowInc = 0.6 / sampleRate;
    const auto flutterInc = 5.5 / sampleRate;
    const auto maxDistance = lineL.maxReadDistance();
    const auto twoPi = juce::MathConstants<double>::twoPi;
    const auto fb = settings.feedback;
    const auto drive = 1.0f + 6.0f * settings.saturation;

    for (int n = 0; n < numSamples; ++n)
    {
        delaySeconds[0] = delaySeconds[0] * s + t * (1.0 - s);
        delaySeconds[1] = delaySeconds[1] * s + t * (1.0 - s);

        double tL, tR;

        if (settings.tapeMode && settings.wowFlutter > 0.0f)
        {
            const auto d0 = delaySeconds[0];
            const auto d1 = delaySeconds[1];
            const auto W = (double) settings.wowFlutter;
            // At full wowFlutter the slow wow shifts the time by up to 0.4 % and the flutter by up
            // to 0.1 %: 1.4 ms and 0.35 ms for a delay of 0.35 s. The right side's flutter runs a
            // quarter cycle ahead of the left's.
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

        if (settings.tapeMode)
        {
            // Dividing by drive keeps quiet signals at unity gain and bounds loud ones at 1 /
            // drive: a saturation of 0.35 gives a drive of 3.1 and a ceiling of about 0.32.
            fL = std::tanh (drive * hL) / drive;
            fR = std::tanh (drive * hR) / drive;
        }

        const auto xL = L[n];
        const auto xR = R != nullptr ? R[n] : xL;

        if (settings.pingPong && R != nullptr)
        {
            // The input enters the left line only, and each line feeds the other. With fb at 0.5
            // and the filters ignored, a click of 1 on both channels returns as 1 on the left
            // after one delay, 0.5 on the right after two and 0.25 on the left after three.
            lineL.write (0.5f * (xL + xR) + fb * fR);
            lineR.write (fb * fL);
        }
        else
        {
            lineL.write (xL + fb * fL);
            if (R != nullptr)
                lineR.write (xR + fb * fR);
        }

        L[n] = xL * dry + yL * wet;
        if (R != nullptr)
            R[n] = xR * dry + yR * wet;

        silence.noteOutput (yL);
        silence.noteOutput (yR);
    }

    silence.endBlock (numSamples);
}

} // namespace halcyne
