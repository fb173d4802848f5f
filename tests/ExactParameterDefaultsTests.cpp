#include <gtest/gtest.h>

#include "SameBits.h"
#include "plugin/ExactParameterDefaults.h"
#include "plugin/PluginProcessor.h"
#include "state/StateXml.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace halcyne;

namespace
{
float defaultOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

std::vector<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            result.push_back (ranged);

    return result;
}

/** Every ranged parameter's raw value, its own value and the value saved in the state tree
    must be its default, bit for bit. */
void expectExactDefaults (juce::AudioProcessorValueTreeState& parameters)
{
    const auto saved = parameters.copyState();
    const auto all = rangedParameters (parameters.processor);
    ASSERT_FALSE (all.empty());

    for (auto* parameter : all)
    {
        SCOPED_TRACE (parameter->paramID.toStdString());
        const auto expected = defaultOf (*parameter);

        const auto raw = parameters.getRawParameterValue (parameter->paramID)->load();
        EXPECT_TRUE (sameBits (raw, expected)) << "raw " << raw << " default " << expected;

        const auto own = parameter->convertFrom0to1 (parameter->getValue());
        EXPECT_TRUE (sameBits (own, expected)) << "parameter " << own << " default " << expected;

        const auto child = saved.getChildWithProperty ("id", parameter->paramID);
        ASSERT_TRUE (child.isValid());
        const auto stored = (float) static_cast<double> (child.getProperty ("value"));
        EXPECT_TRUE (sameBits (stored, expected)) << "saved " << stored << " default " << expected;
    }
}

/** The smallest processor that can own a parameter tree. */
class ParameterOnlyProcessor : public juce::AudioProcessor
{
public:
    explicit ParameterOnlyProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : parameters (*this, nullptr, "PARAMETERS", std::move (layout))
    {
    }

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override                       { return "ParameterOnly"; }
    void prepareToPlay (double, int) override                          {}
    void releaseResources() override                                   {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override                       { return 0.0; }
    bool acceptsMidi() const override                                  { return false; }
    bool producesMidi() const override                                 { return false; }
    juce::AudioProcessorEditor* createEditor() override                { return nullptr; }
    bool hasEditor() const override                                    { return false; }
    int getNumPrograms() override                                      { return 1; }
    int getCurrentProgram() override                                   { return 0; }
    void setCurrentProgram (int) override                              {}
    const juce::String getProgramName (int) override                   { return {}; }
    void changeProgramName (int, const juce::String&) override         {}
    void getStateInformation (juce::MemoryBlock&) override             {}
    void setStateInformation (const void*, int) override               {}

    juce::AudioProcessorValueTreeState parameters;
};

struct FloatCase
{
    const char* id;
    float start, end, interval, skew, defaultValue;
    float heldValue; // the value a fresh tree must hold; 0 where the range does not snap
};

// Skewed and stepped ranges whose mapped default lands off the default before the fix
// (on JUCE 8), next to ranges that map their default exactly. A stepped range holds its
// default snapped onto the float grid start + k * interval: 4 Hz is not on the grid of the
// slow rate, whose nearest grid value is 4.00000048.
const std::vector<FloatCase> floatCases {
    { "skewedMs",     1.0f,  4000.0f, 0.1f,   0.3f,   350.0f,  350.0f },
    { "skewedHz",   500.0f, 20000.0f, 1.0f,   0.4f,  9000.0f, 9000.0f },
    { "slowRateHz",   0.05f,   20.0f, 0.001f, 0.35f,    4.0f,    4.00000048f },
    { "percent",      0.0f,   100.0f, 0.01f,  1.0f,    30.0f,   30.0f },
    { "decibels",   -24.0f,    24.0f, 0.01f,  1.0f,     0.0f,    0.0f },
    { "unstepped",    0.0f,     1.0f, 0.0f,   0.25f,    0.7f,    0.0f },
    { "atTop",        0.0f,   100.0f, 0.01f,  1.0f,   100.0f,  100.0f },
};

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& c : floatCases)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { c.id, 1 }, c.id,
            juce::NormalisableRange<float> (c.start, c.end, c.interval, c.skew), c.defaultValue));

    juce::StringArray choices;
    for (int i = 0; i < 18; ++i)
        choices.add (juce::String (i));

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "choice", 1 }, "choice", choices, 12));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "toggleOn", 1 }, "toggleOn", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "toggleOff", 1 }, "toggleOff", false));
    return layout;
}
} // namespace

TEST (ExactParameterDefaults, EveryKindOfRangeHoldsItsExactDefault)
{
    ParameterOnlyProcessor processor (makeLayout());
    applyExactParameterDefaults (processor.parameters);
    expectExactDefaults (processor.parameters);

    // On a stepped range "exact" is a known number: the declared default where it lies on the
    // step grid, else the grid value nearest to it.
    for (const auto& c : floatCases)
    {
        SCOPED_TRACE (c.id);

        if (c.interval > 0.0f)
        {
            EXPECT_TRUE (sameBits (processor.parameters.getRawParameterValue (c.id)->load(), c.heldValue));
        }
    }
}

TEST (ExactParameterDefaults, LeavesAnExactTreeUntouchedAndCanBeRepeated)
{
    ParameterOnlyProcessor processor (makeLayout());
    applyExactParameterDefaults (processor.parameters);

    struct CountingListener : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override { ++calls; }
        int calls = 0;
    } listener;

    for (const auto& c : floatCases)
        processor.parameters.addParameterListener (c.id, &listener);

    applyExactParameterDefaults (processor.parameters);

    for (const auto& c : floatCases)
        processor.parameters.removeParameterListener (c.id, &listener);

    EXPECT_EQ (listener.calls, 0);
    expectExactDefaults (processor.parameters);
}

// A fresh plug-in instance must start at its defaults exactly, on every JUCE version: the
// state it saves and the sound it makes at defaults depend on it.
TEST (ExactParameterDefaults, FreshProcessorHoldsEveryDefaultExactly)
{
    HalcyneAudioProcessor processor;
    expectExactDefaults (processor.parameters);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto xml = parseStateBlob (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);

    int checked = 0;

    for (auto* parameter : rangedParameters (processor))
    {
        SCOPED_TRACE (parameter->paramID.toStdString());
        auto* element = xml->getChildByAttribute ("id", parameter->paramID);
        ASSERT_NE (element, nullptr);
        const auto saved = (float) element->getDoubleAttribute ("value");
        EXPECT_TRUE (sameBits (saved, defaultOf (*parameter))) << "saved text " << element->getStringAttribute ("value");
        ++checked;
    }

    EXPECT_EQ (checked, processor.getParameters().size());
}
