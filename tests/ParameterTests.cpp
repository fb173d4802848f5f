#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <thread>

using namespace halcyne;
using namespace halcyne::test;

namespace
{
enum class Kind { toggle, number, choice };

struct ParamRow
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, interval, skew, defaultValue;
    const char* label;
};

// The host-visible parameter table, in host order.
const std::vector<ParamRow> expectedParameters {
    { "bypass",              "Bypass",            Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "inputGain",           "Input Gain",        Kind::number, -24, 24, 0.01f, 1, 0, "dB" },
    { "outputGain",          "Output Gain",       Kind::number, -24, 24, 0.01f, 1, 0, "dB" },
    { "masterMix",           "Master Mix",        Kind::number, 0, 100, 0.01f, 1, 100, "%" },
    { "gateEnabled",         "Gate Enabled",      Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "gateSync",            "Gate Sync",         Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "gateRateHz",          "Gate Rate",         Kind::number, 0.05f, 20, 0.001f, 0.35f, 4, "Hz" },
    { "gateDivision",        "Gate Division",     Kind::choice, 0, 17, 1, 1, 12, "" },
    { "gateDepth",           "Gate Depth",        Kind::number, 0, 100, 0.01f, 1, 100, "%" },
    { "gateSmooth",          "Gate Smooth",       Kind::number, 0, 100, 0.01f, 1, 25, "%" },
    { "gatePulseWidth",      "Gate Pulse Width",  Kind::number, 0, 100, 0.01f, 1, 50, "%" },
    { "gateAutoPan",         "Gate Auto-Pan",     Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "gateAutoPanAmount",   "Auto-Pan Amount",   Kind::number, 0, 100, 0.01f, 1, 100, "%" },
    { "gateSineShape",       "Gate Sine",         Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "gateGatedEnabled",    "Gate Chop",         Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "delayEnabled",        "Delay Enabled",     Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "delaySync",           "Delay Sync",        Kind::toggle, 0, 1, 1, 1, 1, "" },
    { "delayDivision",       "Delay Division",    Kind::choice, 0, 17, 1, 1, 12, "" },
    { "delayTimeMs",         "Delay Time",        Kind::number, 1, 4000, 0.1f, 0.3f, 350, "ms" },
    { "delayFeedback",       "Delay Feedback",    Kind::number, 0, 100, 0.01f, 1, 35, "%" },
    { "delayMix",            "Delay Mix",         Kind::number, 0, 100, 0.01f, 1, 35, "%" },
    { "delayPingPong",       "Delay Ping-Pong",   Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "delayTapeMode",       "Tape Delay Mode",   Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "delayTapeWowFlutter", "Wow & Flutter",     Kind::number, 0, 100, 0.01f, 1, 30, "%" },
    { "delayTapeSaturation", "Tape Saturation",   Kind::number, 0, 100, 0.01f, 1, 35, "%" },
    { "delayHighCutHz",      "Delay High Cut",    Kind::number, 500, 20000, 1, 0.4f, 9000, "Hz" },
    { "delayLowCutHz",       "Delay Low Cut",     Kind::number, 10, 2000, 1, 0.4f, 80, "Hz" },
    { "reverbEnabled",       "Reverb Enabled",    Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "reverbSize",          "Reverb Size",       Kind::number, 0, 100, 0.01f, 1, 65, "%" },
    { "reverbDecay",         "Reverb Decay",      Kind::number, 0.2f, 30, 0.01f, 0.35f, 3.5f, "s" },
    { "reverbDamping",       "Reverb Damping",    Kind::number, 0, 100, 0.01f, 1, 45, "%" },
    { "reverbPreDelayMs",    "Reverb Pre-Delay",  Kind::number, 0, 250, 0.1f, 1, 15, "ms" },
    { "reverbModulation",    "Reverb Modulation", Kind::number, 0, 100, 0.01f, 1, 30, "%" },
    { "reverbMix",           "Reverb Mix",        Kind::number, 0, 100, 0.01f, 1, 40, "%" },
    { "shimmerEnabled",      "Shimmer Enabled",   Kind::toggle, 0, 1, 1, 1, 0, "" },
    { "shimmerAmount",       "Shimmer Amount",    Kind::number, 0, 100, 0.01f, 1, 50, "%" },
    { "shimmerCharacter",    "Shimmer Character", Kind::number, 0, 100, 0.01f, 1, 0, "%" },
    { "shimmerSpace",        "Shimmer Space",     Kind::number, 0, 100, 0.01f, 1, 50, "%" },
    { "shimmerMix",          "Shimmer Mix",       Kind::number, 0, 100, 0.01f, 1, 45, "%" },
    { "shimmerAirAmount",    "Shimmer Air",       Kind::number, 0, 100, 0.01f, 1, 50, "%" },
};
} // namespace

TEST (Parameters, FortyInHostOrderWithRangesDefaultsAndLabels)
{
    HalcyneAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 40);

    for (int i = 0; i < 40; ++i)
    {
        const auto& row = expectedParameters[(size_t) i];
        SCOPED_TRACE (row.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->paramID, row.id);
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getLabel(), row.label);
        EXPECT_EQ (ranged->getVersionHint(), 1);

        switch (row.kind)
        {
            case Kind::toggle: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case Kind::choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr); break;
            case Kind::number:
            {
                auto* f = dynamic_cast<juce::AudioParameterFloat*> (ranged);
                ASSERT_NE (f, nullptr);
                EXPECT_FLOAT_EQ (f->range.start, row.start);
                EXPECT_FLOAT_EQ (f->range.end, row.end);
                EXPECT_FLOAT_EQ (f->range.interval, row.interval);
                EXPECT_FLOAT_EQ (f->range.skew, row.skew);
                EXPECT_FALSE (f->range.symmetricSkew);
                break;
            }
        }

        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (getParam (p, row.id), row.defaultValue);

        const bool shouldBeMeta = std::string (row.id) == "reverbEnabled" || std::string (row.id) == "shimmerEnabled";
        EXPECT_EQ (ranged->isMetaParameter(), shouldBeMeta);
    }
}

TEST (Parameters, DivisionListsAndDisplayedTexts)
{
    const auto names = getCombinedDivisionNames();
    ASSERT_EQ (names.size(), 18);
    EXPECT_EQ (names[0], "1/1");
    EXPECT_EQ (names[1], "1/1.");
    EXPECT_EQ (names[2], "1/1T");
    EXPECT_EQ (names[12], "1/16");
    EXPECT_EQ (names[17], "1/32T");
    EXPECT_EQ (getNoteDivisionNames().size(), 6);

    HalcyneAudioProcessor p;

    struct TextCase { const char* id; float value; const char* text; };
    const TextCase cases[] {
        { "gateDivision", 12.0f, "1/16" },
        { "delayDivision", 12.0f, "1/16" },
        { "gateDivision", 1.0f, "1/1." },
        { "delayDivision", 17.0f, "1/32T" },
        { "gateRateHz", 4.0f, "4.000" },
        { "delayHighCutHz", 9000.0f, "9000" },
        { "delayLowCutHz", 80.0f, "80" },
        { "delayTimeMs", 350.0f, "350.0" },
        { "inputGain", -6.0f, "-6.00" },
        { "masterMix", 100.0f, "100.00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* param = p.parameters.getParameter (c.id);
        EXPECT_EQ (param->getText (param->convertTo0to1 (c.value), 1024), c.text);
    }

    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter ("gateDivision"));
    EXPECT_EQ (choice->choices.size(), 18);
}

TEST (Processor, HostAnswers)
{
    HalcyneAudioProcessor p;
    EXPECT_EQ (p.getName(), "Halcyne");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 12.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBypassParameter(), p.parameters.getParameter ("bypass"));
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (Processor, AcceptedLayouts)
{
    using Set = juce::AudioChannelSet;
    struct LayoutCase { Set in, out; bool accepted; };
    const LayoutCase cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::createLCR(), false },
        { Set::createLCR(), Set::stereo(), false },
    };

    HalcyneAudioProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, SwitchesAreExclusive)
{
    HalcyneAudioProcessor p;

    setParam (p, "shimmerEnabled", 1.0f);
    setParam (p, "reverbEnabled", 1.0f);
    EXPECT_EQ (getParam (p, "reverbEnabled"), 1.0f);
    EXPECT_EQ (getParam (p, "shimmerEnabled"), 0.0f);

    setParam (p, "shimmerEnabled", 1.0f);
    EXPECT_EQ (getParam (p, "shimmerEnabled"), 1.0f);
    EXPECT_EQ (getParam (p, "reverbEnabled"), 0.0f);

    // Switching off never touches the other switch.
    setParam (p, "shimmerEnabled", 0.0f);
    EXPECT_EQ (getParam (p, "reverbEnabled"), 0.0f);
    setParam (p, "reverbEnabled", 1.0f);
    setParam (p, "reverbEnabled", 0.0f);
    EXPECT_EQ (getParam (p, "shimmerEnabled"), 0.0f);
}

TEST (StageOrder, TextTable)
{
    using S = StageId;
    struct OrderCase { const char* text; StageOrder order; };
    const OrderCase cases[] {
        { "GDR", { S::gate, S::delay, S::space } },
        { "DRG", { S::delay, S::space, S::gate } },
        { "RDG", { S::space, S::delay, S::gate } },
        { "RGD", { S::space, S::gate, S::delay } },
        { "gdr", defaultStageOrder },
        { "GGR", defaultStageOrder },
        { "GD", defaultStageOrder },
        { "GDRX", defaultStageOrder },
        { "GDX", defaultStageOrder },
        { "", defaultStageOrder },
        { "G R", defaultStageOrder },
    };

    HalcyneAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (parseStageOrder (c.text), c.order);
        p.parameters.state.setProperty ("stageOrder", c.text, nullptr);
        EXPECT_EQ (p.getStageOrder(), c.order);
    }

    p.parameters.state.removeProperty ("stageOrder", nullptr);
    EXPECT_EQ (p.getStageOrder(), defaultStageOrder);
}

TEST (Processor, SwitchingBothSpaceSwitchesOnTwoThreadsNeverDeadlocks)
{
    // Host automation on one thread and the editor on the message thread switching the two
    // space switches on at once used to lock each other (each held one switch's listener lock
    // and waited for the other's).
    HalcyneAudioProcessor p;
    std::atomic<bool> stop { false };

    std::thread automation ([&]
    {
        while (! stop.load())
        {
            setParam (p, "shimmerEnabled", 1.0f);
            setParam (p, "shimmerEnabled", 0.0f);
        }
    });

    const auto end = juce::Time::getMillisecondCounter() + 500;
    while (juce::Time::getMillisecondCounter() < end)
    {
        setParam (p, "reverbEnabled", 1.0f);
        setParam (p, "reverbEnabled", 0.0f);
    }

    stop = true;
    automation.join();

    // On the message thread the exclusivity is immediate.
    setParam (p, "shimmerEnabled", 1.0f);
    setParam (p, "reverbEnabled", 1.0f);
    EXPECT_EQ (getParam (p, "shimmerEnabled"), 0.0f);
}
