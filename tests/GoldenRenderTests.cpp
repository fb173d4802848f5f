// Golden renders: a table of short renders through the whole processor, each compared with a
// stored result. They guard the sound while DSP code moves.
//
// Each case's result lives in tests/golden/<name>.f32 (raw little-endian float32, one channel
// after the other). To regenerate them after a deliberate change of the sound:
//
//     HALCYNE_REGENERATE_GOLDEN=1 build/tests/halcyne_tests --gtest_filter='*GoldenRender*'
//
// and commit the new files on their own, saying why the sound moved.
#include <gtest/gtest.h>

#include "state/StateXml.h"
#include "GoldenCases.h"
#include "TestHelpers.h"

#include <cstdlib>
#include <cstring>

using namespace halcyne;
using namespace halcyne::test;
using namespace halcyne::test::golden;

namespace
{
// Pairs are applied in order, so the later of two entries with the same id wins.
void applySettings (HalcyneAudioProcessor& p, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setParam (p, id, value);
}

// Each render builds its own processor, so no case hears another's tail, and a parameter that a
// case doesn't list stays at its default or its preset's value. Failures throw, since gtest's
// ASSERT macros can't be used in a function that returns a value.
juce::AudioBuffer<float> render (const GoldenCase& gc)
{
    HalcyneAudioProcessor p;
    if (! setLayout (p, gc.inputChannels, gc.outputChannels))
        throw std::runtime_error ("layout refused");

    if (gc.preset != nullptr)
    {
        const auto file = juce::File (HALCYNE_SOURCE_DIR).getChildFile (gc.preset);
        auto xml = parseStateText (file.loadFileAsString());
        if (xml == nullptr || ! applyStateXml (p.parameters, *xml))
            throw std::runtime_error ("cannot load the preset");
    }

    // After the preset, so a case's own settings override what was loaded.
    applySettings (p, gc.settings);
    p.parameters.state.setProperty ("stageOrder", gc.order, nullptr);
    // Comes last of the setup, so the first block starts from the case's settings and order
    // instead of meeting them as a change.
    prepare (p, gc.sampleRate, gc.blockSize);

    // Rounded, not truncated: a product that lands just under a whole number would lose a sample,
    // and the length check against the stored file would fail.
    const auto total = (int) std::lround (gc.seconds * gc.sampleRate);
    const auto input = makePhrase (gc.inputChannels, total, gc.sampleRate);

    juce::AudioBuffer<float> out (gc.outputChannels, total);
    out.clear();
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (gc.outputChannels, gc.blockSize);
    bool changed = false;

    for (int start = 0; start < total; start += gc.blockSize)
    {
        // With 19200 samples in blocks of 256 the middle is 9600, inside a block, so the change
        // lands at 9728. That is about 0.203 s, before the burst and the low tone, which are
        // therefore heard through the new settings.
        if (! changed && start >= total / 2)
        {
            applySettings (p, gc.changesHalfway);
            if (gc.orderHalfway != nullptr)
                p.parameters.state.setProperty ("stageOrder", gc.orderHalfway, nullptr);
            changed = true;
        }

        // The last block is usually shorter: 17640 samples in blocks of 512 end with one of 232.
        const auto n = std::min (gc.blockSize, total - start);
        block.setSize (gc.outputChannels, n, false, false, true);
        // The block still holds the previous output. In the mono-to-stereo case only the first
        // channel is refilled, so without this the second would feed old output back in.
        block.clear();
        for (int c = 0; c < gc.inputChannels; ++c)
            block.copyFrom (c, 0, input, c, start, n);

        p.processBlock (block, midi);

        // Output is stored from sample 0 with no latency taken off, so a change in latency shows
        // up as a difference.
        for (int c = 0; c < gc.outputChannels; ++c)
            out.copyFrom (c, start, block, c, 0, n);
    }

    return out;
}

// Only the exact value 1 counts; unset, empty or "true" still compares.
bool regenerating()
{
    const auto* flag = std::getenv ("HALCYNE_REGENERATE_GOLDEN");
    return flag != nullptr && std::strcmp (flag, "1") == 0;
}

class GoldenRender : public testing::TestWithParam<GoldenCase> {};

TEST_P (GoldenRender, MatchesTheStoredResult)
{
    const auto& gc = GetParam();
    const auto rendered = toPlanar (render (gc));

    if (regenerating())
    {
        const auto file = goldenFile (gc);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (rendered.data(), rendered.size() * sizeof (float)));
        GTEST_SKIP() << "regenerated " << file.getFullPathName();
    }

    expectMatchesGolden (gc, rendered);
}

INSTANTIATE_TEST_SUITE_P (Table, GoldenRender, testing::ValuesIn (goldenCases()), caseName);
} // namespace
