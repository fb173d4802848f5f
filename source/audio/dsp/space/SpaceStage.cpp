#include "dsp/space/SpaceStage.h"

#include "dsp/EqualPower.h"
#include "dsp/shimmer/GrainVoiceBank.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace halcyne
{

namespace
{
    int numSides (const AudioBlock& block) noexcept { return block.isStereo() ? 2 : 1; }

    float* side (const AudioBlock& block, int c) noexcept { return c == 0 ? block.left : block.right; }
}

void SpaceStage::prepare (double sampleRate, int maxBlockSize)
{
    reverb.prepare (sampleRate, maxBlockSize);
    shimmer.prepare (sampleRate, maxBlockSize);
    latencySamples = shimmer.getLatencySamples();
    shimmerMix.prepare (sampleRate, shimmerMixRampSeconds);

    latencyLine.prepare (2, latencySamples);
    reverbRunner.prepare (sampleRate, maxBlockSize, settings.reverb.enabled);
    shimmerRunner.prepare (sampleRate, maxBlockSize, settings.shimmer.enabled);

    for (auto& b : wet)
        b.assign ((size_t) std::max (maxBlockSize, 1), 0.0f);

    reset();
}

void SpaceStage::reset() noexcept
{
    reverb.reset();
    shimmer.reset();
    reverbRunner.reset (settings.reverb.enabled);
    shimmerRunner.reset (settings.shimmer.enabled);

    latencyLine.reset();
    snapRamps = true;
    applySettings (settings);
}

void SpaceStage::applySettings (const Settings& newSettings) noexcept
{
    settings = newSettings;
    reverb.applySettings (settings.reverb);
    shimmer.applySettings (settings.shimmer);

    if (snapRamps)
    {
        shimmerMix.snapTo (settings.shimmerMix);
        reverbRunner.reset (settings.reverb.enabled);
        shimmerRunner.reset (settings.shimmer.enabled);
    }
    else
    {
        shimmerMix.setTarget (settings.shimmerMix);
        reverbRunner.setEnabled (settings.reverb.enabled);
        shimmerRunner.setEnabled (settings.shimmer.enabled);
    }
}

bool SpaceStage::isSilent() const noexcept
{
    // Asked rarely, so the latency line is looked through rather than watched every sample.
    return reverb.isSilent() && shimmer.isSilent() && latencyLine.holdsOnlySilence();
}

void SpaceStage::delayByLatency (const AudioBlock& block) noexcept
{
    for (int c = 0; c < numSides (block); ++c)
        latencyLine.process (c, side (block, c), block.numSamples);
}

void SpaceStage::followWhileBypassed (const AudioBlock& input) noexcept
{
    if (input.isEmpty())
        return;

    const auto capacity = (int) wet[0].size();

    for (int start = 0; start < input.numSamples; start += capacity)
    {
        const auto n = std::min (capacity, input.numSamples - start);

        for (int c = 0; c < numSides (input); ++c)
            std::copy (side (input, c) + start, side (input, c) + start + n, wet[(size_t) c].data());

        delayByLatency ({ wet[0].data(), input.isStereo() ? wet[1].data() : nullptr, n });
    }
}

void SpaceStage::process (const AudioBlock& block, const BlockContext& context) noexcept
{
    snapRamps = false;

    if (block.isEmpty())
        return;

    // A host that breaks its promised block size gets the block in pieces that fit.
    const auto capacity = (int) wet[0].size();

    for (int start = 0; start < block.numSamples; start += capacity)
        processPiece ({ block.left + start, block.isStereo() ? block.right + start : nullptr,
                        std::min (capacity, block.numSamples - start) },
                      context);
}

void SpaceStage::processPiece (const AudioBlock& block, const BlockContext& context) noexcept
{
    const auto n = block.numSamples;
    const auto sides = numSides (block);

    // 1. The shimmer, in parallel: it reads the stage's input and leaves its wet signal aside.
    //    A mono block gives the left network's output.
    const bool shimmerHeard = shimmerRunner.isHeard();

    if (shimmerHeard)
    {
        for (int c = 0; c < sides; ++c)
            std::copy (side (block, c), side (block, c) + n, wet[(size_t) c].data());

        const AudioBlock wetBlock { wet[0].data(), block.isStereo() ? wet[1].data() : nullptr, n };

        if (shimmerRunner.isTurning())
            shimmerRunner.fadeInput (wetBlock);

        shimmerRunner.run (shimmer, wetBlock, context);
    }

    // 2. The reverb, in place, with its own equal-power mix.
    reverbRunner.process (reverb, block, context);

    // 3. The stage's signal waits for the shimmer's latency.
    delayByLatency (block);

    // 4. Equal-power blend of the shimmer; the gains change only while the share glides.
    if (! shimmerHeard)
        return;

    if (shimmerRunner.isTurning())
        blendTurningShimmer (block);
    else
        blendShimmer (block);

    shimmerRunner.endBlock (shimmer);
}

void SpaceStage::blendShimmer (const AudioBlock& block) noexcept
{
    float lastMix = -1.0f;
    EqualPower::Gains gains;

    for (int i = 0; i < block.numSamples; ++i)
    {
        const auto m = shimmerMix.next();
        if (m < lastMix || m > lastMix)
        {
            gains = EqualPower::gainsFor (m);
            lastMix = m;
        }

        for (int c = 0; c < numSides (block); ++c)
        {
            auto* y = side (block, c);
            y[i] = y[i] * gains.dry + wet[(size_t) c][(size_t) i] * gains.wet;
        }
    }
}

void SpaceStage::blendTurningShimmer (const AudioBlock& block) noexcept
{
    // Between the stage's signal without the shimmer (x) and with it blended in, by the
    // switch's weight w: x + w (x·dry + wet·wet − x).
    for (int i = 0; i < block.numSamples; ++i)
    {
        const auto gains = EqualPower::gainsFor (shimmerMix.next());
        const auto w = shimmerRunner.nextWeight();

        for (int c = 0; c < numSides (block); ++c)
        {
            auto* y = side (block, c);
            const auto x = y[i];
            y[i] = x + w * (x * gains.dry + wet[(size_t) c][(size_t) i] * gains.wet - x);
        }
    }
}

} // namespace halcyne
