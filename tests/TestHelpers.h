#pragma once

#include "plugin/PluginProcessor.h"
#include "state/StageOrderText.h"
#include "XServerErrors.h"
#include "SameBits.h"
#include "dsp/AudioBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>
#include <cstdlib>
#include "PortableEnvironment.h"
#include <optional>
#include <string>
#include <vector>

namespace halcyne::test
{

/** Sets a parameter in its own units through the host path (listeners run). */
inline void setParam (HalcyneAudioProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    if (param == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** The processor's state as a host saves it. */
inline juce::MemoryBlock savedState (HalcyneAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline float getParam (HalcyneAudioProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

/** Channels 0 and (when present) 1 of a buffer as a stage's block. */
inline AudioBlock blockOf (juce::AudioBuffer<float>& b)
{
    return { b.getNumChannels() >= 1 ? b.getWritePointer (0) : nullptr,
             b.getNumChannels() >= 2 ? b.getWritePointer (1) : nullptr,
             b.getNumSamples() };
}

/** Sets a mono, stereo or mono-to-stereo layout. */
inline bool setLayout (HalcyneAudioProcessor& p, int inChannels, int outChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outChannels));
    return p.setBusesLayout (layout);
}

inline void prepare (HalcyneAudioProcessor& p, double sampleRate, int blockSize)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

/** Runs the whole signal through the processor in blocks; returns the processed copy. */
inline juce::AudioBuffer<float> processInBlocks (HalcyneAudioProcessor& p, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    const auto total = out.getNumSamples();

    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = std::min (blockSize, total - start);
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), out.getNumChannels(), start, n);
        p.processBlock (block, midi);
    }

    return out;
}

inline juce::AudioBuffer<float> makeNoise (int channels, int samples, float gain = 0.5f, int seed = 1)
{
    juce::AudioBuffer<float> b (channels, samples);
    juce::Random r (seed);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < samples; ++n)
            b.setSample (c, n, (r.nextFloat() * 2.0f - 1.0f) * gain);
    return b;
}

inline juce::AudioBuffer<float> makeImpulse (int channels, int samples, int at = 0, float gain = 1.0f)
{
    juce::AudioBuffer<float> b (channels, samples);
    b.clear();
    for (int c = 0; c < channels; ++c)
        b.setSample (c, at, gain);
    return b;
}

inline juce::AudioBuffer<float> makeSine (int channels, int samples, double freq, double sampleRate, float gain = 0.5f)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int n = 0; n < samples; ++n)
    {
        const auto v = gain * (float) std::sin (juce::MathConstants<double>::twoPi * freq * n / sampleRate);
        for (int c = 0; c < channels; ++c)
            b.setSample (c, n, v);
    }
    return b;
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int n = 0; n < b.getNumSamples(); ++n)
            if (! std::isfinite (b.getSample (c, n)))
                return false;
    return true;
}

/** Index of the first sample whose magnitude exceeds the threshold, or -1. */
inline int firstAbove (const juce::AudioBuffer<float>& b, int channel, float threshold, int from = 0)
{
    for (int n = from; n < b.getNumSamples(); ++n)
        if (std::abs (b.getSample (channel, n)) > threshold)
            return n;
    return -1;
}

/** Sets an environment variable for the life of the object (unset for nullptr). */
struct ScopedEnvironment
{
    ScopedEnvironment (const char* variableName, const char* value)
        : name (variableName)
    {
        if (const char* old = std::getenv (variableName))
            oldValue = old;

        setEnvironment (variableName, value);
    }

    ~ScopedEnvironment()
    {
        setEnvironment (name.c_str(), oldValue.has_value() ? oldValue->c_str() : nullptr);
    }

    std::string name;
    std::optional<std::string> oldValue;
};

/** Points HOME at an empty temporary folder for the life of the object, so that the preset
    bar's listing (which creates the user preset folder) leaves the real home alone, and the
    user's configuration folder (XDG_CONFIG_HOME, on Windows APPDATA) at its .config. */
struct ScopedTemporaryHome
{
    ScopedTemporaryHome()
        : folder (makeFolder()),
          home ("HOME", folder.getFullPathName().toRawUTF8()),
          config (configVariable, configFolder().getFullPathName().toRawUTF8())
    {
    }

   #if defined (_WIN32)
    static constexpr const char* configVariable = "APPDATA";
   #else
    static constexpr const char* configVariable = "XDG_CONFIG_HOME";
   #endif

    /** The settings file the plug-in uses inside this home. */
    juce::File settingsFile() const
    {
       #if defined (_WIN32)
        return configFolder().getChildFile ("Vexa Production/Halcyne/settings.xml");
       #else
        return configFolder().getChildFile ("halcyne/settings.xml");
       #endif
    }

    ~ScopedTemporaryHome() { folder.deleteRecursively(); }

    juce::File configFolder() const { return folder.getChildFile (".config"); }

    static juce::File makeFolder()
    {
        // Named for the process as well: the test runner starts several at once, and two of
        // them must never pick the same free name.
        auto made = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getNonexistentChildFile ("halcyne-test-home-" + juce::String (processId()), {}, false);
        made.createDirectory();
        return made;
    }

    juce::File folder;
    ScopedEnvironment home, config;
};

} // namespace halcyne::test
