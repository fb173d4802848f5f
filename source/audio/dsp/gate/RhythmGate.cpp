#include "dsp/gate/RhythmGate.h"
#include "dsp/NoteDivision.h"
#include "dsp/primitives/ExpAndLog.h"
#include "dsp/primitives/FastSine.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace halcyne
{

namespace
{
    constexpr double slowestRateHz = 0.01;

    /** The chop never opens or closes for less than 2 % of a cycle. */
    constexpr float narrowestPulse = 0.02f;
    constexpr float widestPulse = 0.98f;

    /** Chop edges, in cycles: the shortest, and how much longer full smoothing makes them. */
    constexpr float shortestEdgeCycles = 0.0005f;
    constexpr float edgeCyclesPerSmooth = 0.15f;

    /** The loudness compensation measures the shape at this many points of a cycle and lifts
        the level by at most 1 / quietestShapeRms (+20 dB). */
    constexpr int loudnessPoints = 256;
    constexpr float quietestShapeRms = 0.1f;


    /** While the shape ramps, its loudness compensation is worked out afresh this often. */
    constexpr int normUpdateSamples = 4;

    constexpr float sqrt2 = 1.41421354f;

    /** How near a cycle's start a grid position counts as on it: rounding of a double, far below
        a sample at any cycle the gate runs. */
    constexpr double sameGridPlaceCycles = 1.0e-9;
}

double RhythmGate::cycleSeconds (double beatSeconds) const noexcept
{
    if (settings.sync)
        return NoteDivision::seconds (settings.noteValueIndex, settings.noteModifier, beatSeconds);

    return 1.0 / std::max ((double) settings.rateHz, slowestRateHz);
}

RhythmGate::Shape RhythmGate::shapeFor (float newDepth, float newSmooth, float newPulseWidth) const noexcept
{
    auto s = chopFor (newDepth, newSmooth, newPulseWidth);
    takeShares (s);
    s.norm = loudnessNormFor (s);
    return s;
}

RhythmGate::Shape RhythmGate::chopFor (float newDepth, float newSmooth, float newPulseWidth) noexcept
{
    Shape s;
    s.depth = newDepth;

    const auto pw = juce::jlimit (narrowestPulse, widestPulse, newPulseWidth);
    const auto edge = 0.5f * std::min (1.0f - pw, pw);
    const auto v = shortestEdgeCycles + edgeCyclesPerSmooth * newSmooth;
    s.chop = { pw, v < shortestEdgeCycles ? shortestEdgeCycles : std::min (edge, v) };
    return s;
}

float RhythmGate::loudnessNormFor (const Shape& s) const noexcept
{
    // The rms of the shape over one cycle, brought back to 1.
    if (! (s.sine > 0.0f) && ! (s.gated > 0.0f))
        return 1.0f;

    double sum = 0.0;

    for (int k = 0; k < loudnessPoints; ++k)
    {
        const auto g = shapeGain ((float) k / (float) loudnessPoints, s);
        sum += (double) g * (double) g;
    }

    const auto rms = std::sqrt ((float) (sum / (double) loudnessPoints));
    return 1.0f / std::max (rms, quietestShapeRms);
}

float RhythmGate::shapeGain (float phi, const Shape& s) const noexcept
{
    float g = 1.0f;

    if (s.sine > 0.0f)
        g = 1.0f - s.sineDepth * (1.0f + cosineOfTurn (phi)) / 2.0f;

    if (s.gated > 0.0f)
    {
        const auto& chop = s.chop;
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
        g = g * (1.0f - s.chopDepth * (1.0f - eLimited));
    }

    return g;
}

void RhythmGate::prepare (double newSampleRate, int) noexcept
{
    sampleRate = newSampleRate;

    for (auto* ramp : { &depth, &chopFade, &sineShare, &chopShare })
        ramp->prepare (sampleRate, shapeRampSeconds);

    reset();
}

void RhythmGate::reset() noexcept
{
    phase = 0.0;
    cycleCount = 0;
    pan = 0.0f;
    snapRamps = true;
    depth.snapTo (settings.depth);
    snapShares();
    snapShape();
}

void RhythmGate::snapShares() noexcept
{
    sineShare.snapTo (settings.sineShape ? 1.0f : 0.0f);
    chopShare.snapTo (settings.gated ? 1.0f : 0.0f);
}

void RhythmGate::applySettings (const Settings& newSettings) noexcept
{
    const bool shapesChanged = newSettings.sineShape != settings.sineShape || newSettings.gated != settings.gated;
    const bool chopChanged = ! exactlyEqual (newSettings.depth, settings.depth)
                          || ! exactlyEqual (newSettings.smooth, settings.smooth)
                          || ! exactlyEqual (newSettings.pulseWidth, settings.pulseWidth);
    settings = newSettings;

    if (snapRamps)
    {
        depth.snapTo (settings.depth);
        snapShares();
    }
    else
    {
        depth.setTarget (settings.depth);
        sineShare.setTarget (settings.sineShape ? 1.0f : 0.0f);
        chopShare.setTarget (settings.gated ? 1.0f : 0.0f);
    }

    // The shape is worked out when the settings change, not every block; a changed depth
    // ramps, a changed chop crossfades, a shape switched on or off turns over, and process()
    // steps the shape along. Until the first block all of it lands at once; a gate that is
    // switched off gets the same settings block after block, and its shape, snapped at reset,
    // stands until they change.
    if (snapRamps && (shapesChanged || chopChanged))
        snapShape();
}

void RhythmGate::snapShape() noexcept
{
    chopTo = chopFrom = { settings.smooth, settings.pulseWidth };
    chopFade.snapTo (1.0f);
    fadingFromWeight = 0.0f;
    shape = shapeFor (depth.getCurrent(), chopTo.smooth, chopTo.pulseWidth);
}

bool RhythmGate::shapeIsMoving() const noexcept
{
    return depth.isRamping() || chopFade.isRamping() || chopIsBehind() || sineShare.isRamping() || chopShare.isRamping();
}

void RhythmGate::startChopFade() noexcept
{
    chopFrom = chopTo;
    chopTo = { settings.smooth, settings.pulseWidth };
    fadingFrom = shape;
    shape = shapeFor (shape.depth, chopTo.smooth, chopTo.pulseWidth);
    chopFade.snapTo (0.0f);
    chopFade.setTarget (1.0f);
}

double RhythmGate::gridCyclesAt (double beatPosition) const noexcept
{
    const auto cycles = beatPosition / NoteDivision::beats (settings.noteValueIndex, settings.noteModifier);
    const auto nearestStart = std::round (cycles);
    return std::abs (cycles - nearestStart) <= sameGridPlaceCycles ? nearestStart : cycles;
}

void RhythmGate::alignToBeat (double beatPosition, double beatSeconds) noexcept
{
    if (! settings.sync || ! std::isfinite (beatPosition))
        return;

    placeOnGrid (gridCyclesAt (beatPosition), beatSeconds);
}

void RhythmGate::settleOnBeat (double beatPosition, double beatSeconds) noexcept
{
    if (! settings.sync || ! std::isfinite (beatPosition))
        return;

    const auto cycles = gridCyclesAt (beatPosition);
    const bool cycleStartsHere = exactlyEqual (cycles, std::floor (cycles));
    const bool clockJustShort = phase >= 1.0 - sameGridPlaceCycles
                             && (cycleCount & 1) != (int) (static_cast<long long> (cycles) & 1);

    if (cycleStartsHere && clockJustShort)
        placeOnGrid (cycles, beatSeconds);
}

void RhythmGate::placeOnGrid (double cycles, double beatSeconds) noexcept
{
    const auto wholeCycles = std::floor (cycles);
    phase = cycles - wholeCycles;
    cycleCount = (int) (static_cast<long long> (wholeCycles) & 1);   // only the parity matters

    // The pan stands where it would if the transport had been rolling all along, swinging
    // from side to side cycle after cycle. However long the instance ran before, the image
    // then moves the same way.
    const auto side = panTarget (true);

    if (exactlyEqual (side, 0.0f))
    {
        pan = 0.0f;
        return;
    }

    // Settled into that swing, a cycle heading for `side` starts at −side (1 − cᴺ) / (1 + cᴺ),
    // with c the glide's own coefficient and N the cycle's length in samples.
    const auto T = cycleSeconds (beatSeconds);
    const auto c = (double) panGlideCoefficient (T);
    const auto wholeCycle = exponential (T * sampleRate * naturalLog (c));
    const auto atCycleStart = -side * (1.0 - wholeCycle) / (1.0 + wholeCycle);
    pan = (float) (side + (atCycleStart - side) * exponential (phase * T * sampleRate * naturalLog (c)));
}

float RhythmGate::panGlideCoefficient (double cycleSeconds) const noexcept
{
    return (float) exponential (-1.0 / (std::max (panGlideCycles * cycleSeconds, fastestPanGlideSeconds) * sampleRate));
}

float RhythmGate::panTarget (bool stereo) const noexcept
{
    if (! settings.autoPan || ! stereo)
        return 0.0f;

    return (cycleCount % 2 != 0) ? settings.autoPanAmount : -settings.autoPanAmount;
}

void RhythmGate::process (const AudioBlock& block, const BlockContext& context) noexcept
{
    const auto T = cycleSeconds (context.beatSeconds);
    const auto delta = T > 0.0 ? 1.0 / (T * sampleRate) : 0.0;
    const auto panCoeff = panGlideCoefficient (T);
    snapRamps = false;

    if (block.isEmpty())
        return;

    // A settled shape runs the whole block. A moving one steps its depth and crossfade every
    // sample and, while the depth moves, its loudness compensation, which takes a pass over the
    // whole cycle, every few samples.
    for (int from = 0; from < block.numSamples; ++from)
    {
        if (! chopFade.isRamping() && chopIsBehind())
            startChopFade();

        if (! shapeIsMoving())
        {
            processSamples (block, from, block.numSamples, delta, panCoeff);
            return;
        }

        const auto norm = shape.norm, fromNorm = fadingFrom.norm;
        const auto newDepth = depth.next();
        const auto newSine = sineShare.next(), newChop = chopShare.next();
        fadingFromWeight = 1.0f - chopFade.next();
        normsAreStale = normsAreStale || ! exactlyEqual (newDepth, shape.depth) || ! exactlyEqual (newSine, shape.sine)
                     || ! exactlyEqual (newChop, shape.gated);
        const bool renorm = (++samplesSinceNorm >= normUpdateSamples || ! shapeIsMoving()) && normsAreStale;

        shape = chopFor (newDepth, chopTo.smooth, chopTo.pulseWidth);
        takeShares (shape);
        shape.norm = renorm ? loudnessNormFor (shape) : norm;

        if (fadingFromWeight > 0.0f)
        {
            fadingFrom = chopFor (newDepth, chopFrom.smooth, chopFrom.pulseWidth);
            takeShares (fadingFrom);
            fadingFrom.norm = renorm ? loudnessNormFor (fadingFrom) : fromNorm;
        }

        if (renorm)
            normsAreStale = false;

        if (samplesSinceNorm >= normUpdateSamples)
            samplesSinceNorm = 0;

        processSamples (block, from, from + 1, delta, panCoeff);
    }

    fadingFromWeight = 0.0f;
}

void RhythmGate::processSamples (const AudioBlock& block, int from, int to, double delta, float panCoeff) noexcept
{
    auto* L = block.left;
    auto* R = block.right;

    // A copy the samples cannot alias, so that the shape is read once, not every sample.
    const auto current = shape;

    for (int n = from; n < to; ++n)
    {
        const auto phi = (float) phase;
        const auto s = shapeGain (phi, current);

        const auto target = panTarget (R != nullptr);

        auto g = s * current.norm;
        if (fadingFromWeight > 0.0f)
            g += fadingFromWeight * (shapeGain (phi, fadingFrom) * fadingFrom.norm - g);
        pan = panCoeff * pan + (1.0f - panCoeff) * target;

        // Auto-pan switched off glides back to the centre, where the pan law gives 1 on both sides.
        if (R != nullptr && (settings.autoPan || ! exactlyEqual (pan, 0.0f)))
        {
            const auto theta = (0.5f * pan + 0.5f) * juce::MathConstants<float>::halfPi;
            const auto sides = quarterTurnSineAndCosine (theta);
            L[n] = L[n] * g * sqrt2 * sides.cosine;
            R[n] = R[n] * g * sqrt2 * sides.sine;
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
