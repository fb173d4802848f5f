#include "Parameters.h"

namespace halcyne
{

const juce::StringArray& getNoteDivisionNames()
{
    static const juce::StringArray names { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32" };
    return names;
}

juce::StringArray getCombinedDivisionNames()
{
    juce::StringArray combined;
    const auto& base = getNoteDivisionNames();

    for (int k = 0; k < 6; ++k)
    {
        combined.add (base[k]);
        combined.add (base[k] + ".");
        combined.add (base[k] + "T");
    }

    return combined;
}

namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    juce::ParameterID pid (const char* id) { return { id, 1 }; }

    void addFloat (Layout& layout, const char* id, const char* name,
                   float start, float end, float interval, float skew,
                   float defaultValue, const char* label)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            pid (id), name, juce::NormalisableRange<float> (start, end, interval, skew),
            defaultValue, juce::AudioParameterFloatAttributes().withLabel (label)));
    }

    void addBool (Layout& layout, const char* id, const char* name, bool defaultValue, bool meta = false)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (
            pid (id), name, defaultValue, juce::AudioParameterBoolAttributes().withMeta (meta)));
    }

    void addDivision (Layout& layout, const char* id, const char* name)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (
            pid (id), name, getCombinedDivisionNames(), 12));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace P = ParamIDs;
    Layout layout;

    addBool  (layout, P::bypass,              "Bypass", false);
    addFloat (layout, P::inputGain,           "Input Gain",        -24.0f,    24.0f, 0.01f,  1.0f,    0.0f, "dB");
    addFloat (layout, P::outputGain,          "Output Gain",       -24.0f,    24.0f, 0.01f,  1.0f,    0.0f, "dB");
    addFloat (layout, P::masterMix,           "Master Mix",          0.0f,   100.0f, 0.01f,  1.0f,  100.0f, "%");

    addBool  (layout, P::gateEnabled,         "Gate Enabled", false);
    addBool  (layout, P::gateSync,            "Gate Sync", true);
    addFloat (layout, P::gateRateHz,          "Gate Rate",           0.05f,   20.0f, 0.001f, 0.35f,   4.0f, "Hz");
    addDivision (layout, P::gateDivision,     "Gate Division");
    addFloat (layout, P::gateDepth,           "Gate Depth",          0.0f,   100.0f, 0.01f,  1.0f,  100.0f, "%");
    addFloat (layout, P::gateSmooth,          "Gate Smooth",         0.0f,   100.0f, 0.01f,  1.0f,   25.0f, "%");
    addFloat (layout, P::gatePulseWidth,      "Gate Pulse Width",    0.0f,   100.0f, 0.01f,  1.0f,   50.0f, "%");
    addBool  (layout, P::gateAutoPan,         "Gate Auto-Pan", false);
    addFloat (layout, P::gateAutoPanAmount,   "Auto-Pan Amount",     0.0f,   100.0f, 0.01f,  1.0f,  100.0f, "%");
    addBool  (layout, P::gateSineShape,       "Gate Sine", false);
    addBool  (layout, P::gateGatedEnabled,    "Gate Chop", true);

    addBool  (layout, P::delayEnabled,        "Delay Enabled", false);
    addBool  (layout, P::delaySync,           "Delay Sync", true);
    addDivision (layout, P::delayDivision,    "Delay Division");
    addFloat (layout, P::delayTimeMs,         "Delay Time",          1.0f,  4000.0f, 0.1f,   0.3f,  350.0f, "ms");
    addFloat (layout, P::delayFeedback,       "Delay Feedback",      0.0f,   100.0f, 0.01f,  1.0f,   35.0f, "%");
    addFloat (layout, P::delayMix,            "Delay Mix",           0.0f,   100.0f, 0.01f,  1.0f,   35.0f, "%");
    addBool  (layout, P::delayPingPong,       "Delay Ping-Pong", false);
    addBool  (layout, P::delayTapeMode,       "Tape Delay Mode", false);
    addFloat (layout, P::delayTapeWowFlutter, "Wow & Flutter",       0.0f,   100.0f, 0.01f,  1.0f,   30.0f, "%");
    addFloat (layout, P::delayTapeSaturation, "Tape Saturation",     0.0f,   100.0f, 0.01f,  1.0f,   35.0f, "%");
    addFloat (layout, P::delayHighCutHz,      "Delay High Cut",    500.0f, 20000.0f, 1.0f,   0.4f, 9000.0f, "Hz");
    addFloat (layout, P::delayLowCutHz,       "Delay Low Cut",      10.0f,  2000.0f, 1.0f,   0.4f,   80.0f, "Hz");

    addBool  (layout, P::reverbEnabled,       "Reverb Enabled", false, true);
    addFloat (layout, P::reverbSize,          "Reverb Size",         0.0f,   100.0f, 0.01f,  1.0f,   65.0f, "%");
    addFloat (layout, P::reverbDecay,         "Reverb Decay",        0.2f,    30.0f, 0.01f,  0.35f,   3.5f, "s");
    addFloat (layout, P::reverbDamping,       "Reverb Damping",      0.0f,   100.0f, 0.01f,  1.0f,   45.0f, "%");
    addFloat (layout, P::reverbPreDelayMs,    "Reverb Pre-Delay",    0.0f,   250.0f, 0.1f,   1.0f,   15.0f, "ms");
    addFloat (layout, P::reverbModulation,    "Reverb Modulation",   0.0f,   100.0f, 0.01f,  1.0f,   30.0f, "%");
    addFloat (layout, P::reverbMix,           "Reverb Mix",          0.0f,   100.0f, 0.01f,  1.0f,   40.0f, "%");

    addBool  (layout, P::shimmerEnabled,      "Shimmer Enabled", false, true);
    addFloat (layout, P::shimmerAmount,       "Shimmer Amount",      0.0f,   100.0f, 0.01f,  1.0f,   50.0f, "%");
    addFloat (layout, P::shimmerCharacter,    "Shimmer Character",   0.0f,   100.0f, 0.01f,  1.0f,    0.0f, "%");
    addFloat (layout, P::shimmerSpace,        "Shimmer Space",       0.0f,   100.0f, 0.01f,  1.0f,   50.0f, "%");
    addFloat (layout, P::shimmerMix,          "Shimmer Mix",         0.0f,   100.0f, 0.01f,  1.0f,   45.0f, "%");
    addFloat (layout, P::shimmerAirAmount,    "Shimmer Air",         0.0f,   100.0f, 0.01f,  1.0f,   50.0f, "%");

    return layout;
}

} // namespace halcyne
