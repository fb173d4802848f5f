/*
 * Checks the processor against the parameter table: what the host is told of each parameter,
 * whether each one changes the engine settings, and how values read as text. Further tests cover
 * the fixed answers to the host, the accepted channel layouts, the rule that switching on reverb
 * or shimmer switches the other off, and the stage order kept as text in the state. Each test
 * makes its own processor, so no change carries over to the next. The last one drives the two
 * switches from two threads at once.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <cstring>
#include <set>
#include <thread>

using namespace halcyne;
using namespace halcyne::test;

TEST (Parameters, TheHostSeesTheTableInItsOrderWithExactDefaults)
{
    HalcyneAudioProcessor p;
    const auto& params = p.getParameters();
    const auto& table = parameterTable();
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ (params.size(), (int) table.size());
    EXPECT_EQ (table.size(), 40u);
    EXPECT_STREQ (table.front().id, "bypass");   // the host's bypass is the first parameter

    std::set<std::string> ids;

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = table[(size_t) i];
        SCOPED_TRACE (row.id);
        EXPECT_TRUE (ids.insert (row.id).second) << "duplicate id";
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->paramID, row.id);
        // 100 is the longest name asked for, so the table's names have to fit within it to compare
        // equal.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getLabel(), row.unit);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->isMetaParameter(), row.isMeta);

        // Switches and choices are checked by class alone; only numbers carry a range in the table
        // to compare.
        switch (row.kind)
        {
            case ParameterKind::toggle: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case ParameterKind::choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr); break;
            case ParameterKind::number:
            {
                auto* f = dynamic_cast<juce::AudioParameterFloat*> (ranged);
                ASSERT_NE (f, nullptr);
                // Compared exactly, with no tolerance: the range must hold the very floats of the
                // table.
                EXPECT_EQ (f->range.start, row.minimum);
                EXPECT_EQ (f->range.end, row.maximum);
                EXPECT_EQ (f->range.interval, row.step);
                EXPECT_EQ (f->range.skew, row.skew);
                EXPECT_FALSE (f->range.symmetricSkew);
                EXPECT_GE (row.defaultValue, row.minimum);
                EXPECT_LE (row.defaultValue, row.maximum);
                break;
            }
        }

        // A fresh instance holds exactly the default, or, where the step grid misses the
        // default's float (gateRateHz: 0.05 + 0.001·k lands on 4.0000005), the grid point a
        // host or preset round trip gives: the same value on every JUCE version.
        EXPECT_EQ (getParam (p, row.id), ranged->convertFrom0to1 (ranged->getDefaultValue()));
        // The tolerance is relative. At 4 Hz it is 8e-7, enough for the 5e-7 that the step grid
        // adds; at a default of 0 it is 0, so the value must match exactly.
        EXPECT_NEAR (getParam (p, row.id), row.defaultValue, std::abs (row.defaultValue) * 2.0e-7f);
    }
}

TEST (Parameters, EachParameterReachesTheEngineSettings)
{
    // Moving any one parameter away from its default changes the engine settings: no
    // parameter is left unconnected.
    HalcyneAudioProcessor p;
    const auto defaults = p.readSettings();

    // Turns the settings into bytes, so a new field is compared without touching this test. The
    // memcpy is valid only while EngineSettings stays trivially copyable; a string or vector
    // member would break it.
    auto bytesOf = [] (const EngineSettings& s)
    {
        // Compare field by field through a copy: padding bytes are zeroed by value-initialising.
        std::vector<unsigned char> b (sizeof (EngineSettings), 0);
        std::memcpy (b.data(), &s, sizeof (EngineSettings));
        return b;
    };

    for (const auto& row : parameterTable())
    {
        SCOPED_TRACE (row.id);
        EngineSettings moved = defaults, untouched = defaults;
        // Takes the maximum, or the minimum when the default already sits at the maximum, so the
        // value differs from the default wherever the range isn't empty.
        const auto other = row.defaultValue < row.maximum ? row.maximum : row.minimum;
        row.apply (moved, other);
        // The counter-check: applying the value the parameter already has must give back what
        // readSettings returned, so the row and the processor agree on the conversion.
        row.apply (untouched, getParam (p, row.id));
        EXPECT_NE (bytesOf (moved), bytesOf (defaults));
        EXPECT_EQ (bytesOf (untouched), bytesOf (defaults));
    }
}

TEST (Parameters, DivisionListsAndDisplayedTexts)
{
    // Each of the six base notes takes three places: plain, dotted, triplet. The index is 3 times
    // the base plus the variant, so 12 is base 4 plain, "1/16", and 17 is base 5 triplet, "1/32T".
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
    // This is the parameter's own text, without a unit and with decimals that differ by parameter.
    // The knob's readout formats separately: 4 Hz is "4.000" here but "4.00 Hz" there.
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
        // The value makes a round trip through 0..1, so a choice must come back to its index: 12
        // becomes 12/17 and has to read "1/16" again.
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
    // Programs are the factory presets, so adding a preset changes the count the host sees but not
    // this test; the first one has to stay "Default".
    EXPECT_EQ (p.getNumPrograms(), p.presetManager.getFactoryPresets().size());   // the factory bank
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_TRUE (p.hasEditor());
    // Pointer equality: the host's bypass must be the table's own parameter, not a second one
    // beside it.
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
    // Only mono to mono, stereo to stereo and mono to stereo pass. Folding stereo down to mono, a
    // disabled input and anything wider than stereo are refused.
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

    // Goes through both directions: reverb on must clear shimmer, then shimmer on must clear
    // reverb. The second half starts with shimmer on, and shows that both may be off together.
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
    // A valid text has exactly the three capitals G, D and R, once each, in processing order; R
    // stands for the space stage. Lower case, a repeat, a wrong length or a foreign letter gives
    // the default order as a whole: "GDRX" isn't cut to its valid start.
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
        // The same texts again through the saved state. The order must follow as soon as the
        // property changes, with no other call in between.
        p.parameters.state.setProperty ("stageOrder", c.text, nullptr);
        EXPECT_EQ (p.getStageOrder(), c.order);
    }

    // A state without the property has to give the default order, just as an unreadable text does.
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

    // Captures the processor and the flag by reference, so it must be joined before they go out of
    // scope. Destroying a thread that is still joinable would also end the program.
    std::thread automation ([&]
    {
        while (! stop.load())
        {
            setParam (p, "shimmerEnabled", 1.0f);
            setParam (p, "shimmerEnabled", 0.0f);
        }
    });

    // Half a second of contention. A deadlock shows as a test that hangs, not as a failed check,
    // because neither loop has an expectation or a timeout.
    const auto end = juce::Time::getMillisecondCounter() + 500;
    while (juce::Time::getMillisecondCounter() < end)
    {
        setParam (p, "reverbEnabled", 1.0f);
        setParam (p, "reverbEnabled", 0.0f);
    }

    stop = true;
    // Joined before the last checks; otherwise the other thread could still switch shimmer on
    // between the set and the read.
    automation.join();

    // On the message thread the exclusivity is immediate.
    setParam (p, "shimmerEnabled", 1.0f);
    setParam (p, "reverbEnabled", 1.0f);
    EXPECT_EQ (getParam (p, "shimmerEnabled"), 0.0f);
}
