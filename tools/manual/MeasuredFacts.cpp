#include "MeasuredFacts.h"

#include "plugin/PluginProcessor.h"

#include <cmath>

namespace halcyne::manual
{

namespace
{
    constexpr double measuredSampleRates[] { 44100.0, 48000.0, 96000.0 };
    constexpr double bypassSampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr float impulseThreshold = 0.5f;

    /** The first sample at which an impulse fed in at sample 0 comes out, or -1 within the
        listening time. */
    int findImpulse (HalcyneAudioProcessor& processor, int listenSamples)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < listenSamples; start += blockSize)
        {
            buffer.clear();
            if (start == 0)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, 0, 1.0f);

            processor.processBlock (buffer, midi);

            for (int n = 0; n < blockSize; ++n)
                if (std::abs (buffer.getSample (0, n)) > impulseThreshold)
                    return start + n;
        }

        return -1;
    }
}

MeasuredFacts measureFacts()
{
    MeasuredFacts facts;

    for (const auto rate : measuredSampleRates)
    {
        HalcyneAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        facts.latencies.push_back ({ rate, processor.getLatencySamples() });
        facts.tailSeconds = processor.getTailLengthSeconds();
    }

    // Bypass is on before the host prepares, as when a session is opened with it engaged.
    HalcyneAudioProcessor processor;
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (bypassSampleRate, blockSize);
    facts.bypassSampleRate = bypassSampleRate;
    facts.bypassDelaySamples = findImpulse (processor, processor.getLatencySamples() + 4 * blockSize);

    return facts;
}

} // namespace halcyne::manual
