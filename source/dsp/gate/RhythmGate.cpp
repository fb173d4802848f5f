/*
 * Multiplies a block by a periodic gain curve and can swing it between the channels from one cycle
 * to the next. process() fixes the cycle length, chop shape and loudness factor once per block,
 * then evaluates shapeGain() at the running phase for each sample. The phase, cycle count and pan
 * carry over between blocks; alignToBeat() overwrites the first two.
 */
#include "RhythmGate.h"
#include "NoteDivision.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace halcyne
{

double RhythmGate::cycleSeconds (double beatSeconds) const noexcept
{
    if (settings.sync)
        return NoteDivision::seconds (settings.noteValueIndex, settings.noteModifier, beatSeconds);

    // The floor keeps a rate of zero from dividing by zero and limits a cycle to 100 s.
    return 1.0 / std::max ((double) settings.rateHz, 0.01);
}

RhythmGate::ChopShape RhythmGate::chopShape() const noexcept
{
    const auto pw = juce::jlimit (0.02f, 0.98f, settings.pulseWidth);
    // Half of the narrower part of the cycle, so the rise and fall never overlap. A pulseWidth of
    // 0.5 with smooth at 0.25 gives an edge of 0.25 and a ramp of 0.038; a width of 0.02 caps the
    // ramp at 0.01.
    const auto edge = 0.5f * std::min (1.0f - pw, pw);
    const auto v = 0.0005f + 0.15f * settings.smooth;
    const auto ramp = v < 0.0005f ? 0.0005f : std::min (edge, v);
    return { pw, ramp };
}

float RhythmGate::shapeGain (float phi, ChopShape chop) const noexcept
{
    float s = 1.0f;

    if (settings.sineShape)
        s = 1.0f - settings.depth * (1.0f + std::cos (juce::MathConstants<float>::twoPi * phi)) / 2.0f;

    if (settings.gated)
    {
        float e;

        if (phi >= chop.pw)
            e = 0.0f;
        else if (phi < chop.ramp)
            e = phi / chop.ramp;
        else if (phi > chop.pw - chop.ramp)
            e = (chop.pw - phi) / chop.ramp;
        else
            e = 1.0f;

        const auto eLimited = juce::jlimit (0.0f, 1.0f, e);
        s = s * (1.0f - settings.depth * (1.0f - eLimited));
    }

    return s;
}

// Takes the reciprocal RMS of shapeGain() over 256 points of one cycle. The full-depth sine shape
// alone has an RMS of about 0.612, hence a factor of about 1.63; the 0.1 floor caps the factor at
// 10.
float RhythmGate::loudnessNorm (ChopShape chop) const noexcept
{
    if (! settings.sineShape && ! settings.gated)
        return 1.0f;

    double sum = 0.0;

    for (int k = 0; k < 256; ++k)
    {
        const auto s = shapeGain ((float) k / 256.0f, chop);
        sum += (double) s * (double) s;
    }

    const auto rms = std::sqrt ((float) (sum / 256.0));
    return 1.0f / std::max (rms, 0.1f);
}

void RhythmGate::prepare (double newSampleRate, int) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void RhythmGate::reset() noexcept
{
    phase = 0.0;
    cycleCount = 0;
    pan = 0.0f;
}

void RhythmGate::alignToBeat (double beatPosition) noexcept
{
    if (! settings.sync || ! std::isfinite (beatPosition))
        return;

    const auto cycles = beatPosition / NoteDivision::beats (settings.noteValueIndex, settings.noteModifier);
    // Rounding down keeps the phase in [0, 1) for positions before zero too: -0.5 cycles becomes
    // phase 0.5 in cycle -1, which counts as odd. The pan is left alone and glides to its new
    // side.
    const auto wholeCycles = std::floor (cycles);
    phase = cycles - wholeCycles;
    cycleCount = (int) (static_cast<long long> (wholeCycles) & 1);   // only the parity matters
}

void RhythmGate::process (const AudioBlock& block, const BlockContext& context) noexcept
{
    const auto T = cycleSeconds (context.beatSeconds);
    const auto delta = T > 0.0 ? 1.0 / (T * sampleRate) : 0.0;
    // The pan settles with a time constant of 12 % of the cycle, but at least 5 ms, which softens
    // the jump between sides.
    const auto panCoeff = (float) std::exp (-1.0 / (std::max (0.12 * T, 0.005) * sampleRate));

    const auto chop = chopShape();
    const auto norm = loudnessNorm (chop);

    if (block.isEmpty())
        return;

    auto* L = block.left;
    auto* R = block.right;
    const auto numSamples = block.numSamples;

    const auto sqrt2 = 1.41421354f;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto phi = (float) phase;
        const auto s = shapeGain (phi, chop);

        float target = 0.0f;
        if (settings.autoPan && R != nullptr)
            target = (cycleCount % 2 != 0) ? settings.autoPanAmount : -settings.autoPanAmount;

        const auto g = s * norm;
        pan = panCoeff * pan + (1.0f - panCoeff) * target;

        if (R != nullptr && settings.autoPan)
        {
            // A centred pan gives an angle of a quarter pi, where sqrt2 brings both channels back
            // to unity gain; at -1 the left gets about 1.414 and the right nothing.
            const auto theta = (0.5f * pan + 0.5f) * juce::MathConstants<float>::halfPi;
            L[n] = L[n] * g * sqrt2 * std::cos (theta);
            R[n] = R[n] * g * sqrt2 * std::sin (theta);
        }
        else if (R != nullptr)
        {
            L[n] = L[n] * g;
            R[n] = R[n] * g;
        }
        else
        {
            L[n] = L[n] * g;
        }

        phase += delta;
        if (phase >= 1.0)
        {
            phase -= std::floor (phase);
            ++cycleCount;
        }
    }
}

} // namespace halcyne
