// The golden renders replayed through the engine alone: each parameter takes the value the
// processor's parameters would hold (the host's normalised round trip, snapped to its step),
// the parameter table turns those into the engine's settings, and the engine renders the
// phrase in the same blocks. It needs no plug-in frame, so it runs where the frame does not
// build (the ARM64 run under QEMU); here it also proves the replay is the processor's render.
#include <gtest/gtest.h>

#include "GoldenCases.h"
#include "engine/HalcyneEngine.h"
#include "params/ParameterTable.h"
#include "state/StageOrderText.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace halcyne;
using namespace halcyne::test::golden;

namespace
{
/** The parameters as the processor holds them, without the framework. */
class ReplayedParameters
{
public:
    ReplayedParameters()
    {
        for (const auto& row : parameterTable())
            values[index (row.id)] = heldValue (row, row.defaultValue);
    }

    /** What a host's setValueNotifyingHost (convertTo0to1 (value)) leaves in the parameter.
        Turning one space on turns the other off, as the processor does. */
    void set (const char* id, float value)
    {
        const auto& row = parameterTable()[index (id)];
        values[index (id)] = heldValue (row, value);

        if (values[index (id)] > 0.5f)
        {
            if (std::strcmp (id, "reverbEnabled") == 0)
                values[index ("shimmerEnabled")] = 0.0f;
            else if (std::strcmp (id, "shimmerEnabled") == 0)
                values[index ("reverbEnabled")] = 0.0f;
        }
    }

    EngineSettings settings (const StageOrder& order) const
    {
        EngineSettings s;
        const auto& table = parameterTable();
        for (size_t i = 0; i < table.size(); ++i)
            table[i].apply (s, values[i]);
        s.order = order;
        return s;
    }

private:
    static size_t index (const char* id)
    {
        const auto& table = parameterTable();
        for (size_t i = 0; i < table.size(); ++i)
            if (std::strcmp (table[i].id, id) == 0)
                return i;
        throw std::runtime_error (std::string ("no parameter ") + id);
    }

    /** The framework's ranged conversions: snapped to the step before normalising, clamped and
        snapped after. A number or a choice stores the plain value and reports it normalised, so
        the tree reads it through two round trips; a switch stores the normalised value. */
    static float heldValue (const ParameterRow& row, float value)
    {
        const auto range = row.kind == ParameterKind::number
                               ? juce::NormalisableRange<float> (row.minimum, row.maximum, row.step, row.skew)
                               : juce::NormalisableRange<float> (row.minimum, row.maximum, 1.0f);
        const auto to0to1 = [&] (float v) { return range.convertTo0to1 (range.snapToLegalValue (v)); };
        const auto from0to1 = [&] (float v) { return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v))); };

        if (row.kind == ParameterKind::toggle)
            return from0to1 (to0to1 (value));

        return from0to1 (to0to1 (from0to1 (to0to1 (value))));
    }

    std::array<float, numParameters> values {};
};

juce::AudioBuffer<float> replay (const GoldenCase& gc)
{
    ReplayedParameters parameters;
    auto order = parseStageOrder (gc.order);

    if (gc.preset != nullptr)
    {
        const auto xml = juce::parseXML (juce::File (HALCYNE_SOURCE_DIR).getChildFile (gc.preset));
        if (xml == nullptr)
            throw std::runtime_error ("cannot read the preset");
        for (const auto* child : xml->getChildIterator())
            parameters.set (child->getStringAttribute ("id").toRawUTF8(), (float) child->getDoubleAttribute ("value"));
    }

    for (const auto& [id, value] : gc.settings)
        parameters.set (id, value);

    const auto channels = std::max (gc.inputChannels, gc.outputChannels);
    HalcyneEngine engine;
    engine.prepare (gc.sampleRate, gc.blockSize, gc.outputChannels, parameters.settings (order));

    const auto total = (int) std::lround (gc.seconds * gc.sampleRate);
    const auto input = makePhrase (gc.inputChannels, total, gc.sampleRate);
    juce::AudioBuffer<float> out (gc.outputChannels, total);
    juce::AudioBuffer<float> block (channels, gc.blockSize);
    bool changed = false;

    for (int start = 0; start < total; start += gc.blockSize)
    {
        if (! changed && start >= total / 2)
        {
            for (const auto& [id, value] : gc.changesHalfway)
                parameters.set (id, value);
            if (gc.orderHalfway != nullptr)
                order = parseStageOrder (gc.orderHalfway);
            changed = true;
        }

        const auto n = std::min (gc.blockSize, total - start);
        block.setSize (channels, n, false, false, true);
        block.clear();
        for (int c = 0; c < gc.inputChannels; ++c)
            block.copyFrom (c, 0, input, c, start, n);

        engine.process (block, gc.inputChannels, parameters.settings (order), HostTransport {});

        for (int c = 0; c < gc.outputChannels; ++c)
            out.copyFrom (c, start, block, c, 0, n);
    }

    return out;
}

class GoldenReplay : public testing::TestWithParam<GoldenCase> {};

TEST_P (GoldenReplay, MatchesTheStoredResult)
{
    expectMatchesGolden (GetParam(), toPlanar (replay (GetParam())));
}

INSTANTIATE_TEST_SUITE_P (Table, GoldenReplay, testing::ValuesIn (goldenCases()), caseName);
} // namespace
