// One thread processes blocks while this (message) thread moves parameters, drags the stage
// order, loads presets and saves and restores state. Built with ThreadSanitizer
// (-DHALCYNE_SANITIZE_THREAD=ON) this must report no race in the plug-in's own code; in an
// ordinary build it checks that nothing breaks or stalls.
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <atomic>
#include <thread>

using namespace halcyne;
using namespace halcyne::test;

TEST (ThreadSafety, ProcessingWhileTheMessageThreadChangesEverything)
{
    HalcyneAudioProcessor p;
    setParam (p, "gateEnabled", 1.0f);
    setParam (p, "delayEnabled", 1.0f);
    setParam (p, "shimmerEnabled", 1.0f);
    prepare (p, 48000.0, 256);

    juce::MemoryBlock savedState;
    p.getStateInformation (savedState);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < 256; ++n)
                    buffer.setSample (c, n, random.nextFloat() - 0.5f);
            p.processBlock (buffer, midi);
            if (! allFinite (buffer))
                finite = false;
            ++blocks;
        }
    });

    const char* orders[] { "GDR", "DRG", "RGD", "GRD", "bogus", "RDG" };
    const char* ids[] { "delayTimeMs", "reverbDecay", "shimmerAmount", "gateRateHz", "masterMix", "inputGain" };
    juce::Random random (4);
    const auto end = juce::Time::getMillisecondCounter() + 3000;

    for (int i = 0; juce::Time::getMillisecondCounter() < end; ++i)
    {
        auto* param = p.parameters.getParameter (ids[i % 6]);
        param->setValueNotifyingHost (random.nextFloat());
        setParam (p, (i % 2) ? "reverbEnabled" : "shimmerEnabled", 1.0f);
        p.parameters.state.setProperty ("stageOrder", orders[i % 6], nullptr);

        if (i % 10 == 0)
        {
            juce::MemoryBlock state;
            p.getStateInformation (state);
            p.setStateInformation (savedState.getData(), (int) savedState.getSize());
            savedState = state;
        }

        if (i % 25 == 0)
            for (const auto& entry : p.presetManager.getAllPresets())
                p.presetManager.loadPreset (entry);

        std::this_thread::yield();
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 10);
    EXPECT_TRUE (finite.load());
}
