/*
 * Runs each sample through the reverb network and blends the result with the dry signal in place,
 * while a silence watch follows the input and the network's output to answer isSilent().
 */
#include "ReverbStage.h"

#include <algorithm>

#include <juce_core/juce_core.h>

namespace halcyne
{

void ReverbStage::prepare (double sampleRate, int)
{
    network.prepare (sampleRate);
    network.setSettings (settings.network);
    // Needs the network prepared first, since the watch is sized from the network's memory.
    silence.prepare (network.longestMemorySamples());
}

void ReverbStage::reset() noexcept
{
    network.reset();
    silence.reset();
}

void ReverbStage::applySettings (const Settings& newSettings) noexcept
{
    settings = newSettings;
    network.setSettings (settings.network);
}

void ReverbStage::process (const AudioBlock& block, const BlockContext&) noexcept
{
    if (block.isEmpty())
        return;

    const auto m = juce::jlimit (0.0f, 1.0f, settings.mix);
    const auto wet = m > 0.0f ? std::sin (m * juce::MathConstants<float>::halfPi) : 0.0f;
    const auto dry = m < 1.0f ? std::cos (m * juce::MathConstants<float>::halfPi) : 0.0f;

    auto* L = block.left;
    auto* R = block.right;
    // Has to precede the loop, which overwrites the input.
    silence.inputBlock (block);

    for (int n = 0; n < block.numSamples; ++n)
    {
        // The network is planned ahead in chunks, the last one cut to what remains: a block of 100
        // samples is planned as 32, 32, 32 and 4.
        if (n % maxPlannedSamples == 0)
            network.plan (std::min (maxPlannedSamples, block.numSamples - n));

        float outL = 0.0f, outR = 0.0f;

        if (R != nullptr)
        {
            network.process (L[n], R[n], outL, outR);
            L[n] = L[n] * dry + outL * wet;
            R[n] = R[n] * dry + outR * wet;
        }
        else
        {
            network.process (L[n], L[n], outL, outR);
            L[n] = L[n] * dry + outL * wet;
        }

        silence.noteOutput (outL);
        silence.noteOutput (outR);
    }

    silence.endBlock (block.numSamples);
}

} // namespace halcyne
