// With fixed parameters the output must not depend on how the host cuts the audio into blocks.
#include <gtest/gtest.h>

#include "TestHelpers.h"

using namespace halcyne;
using namespace halcyne::test;

namespace
{
// Renders one second at 48 kHz through a new processor each time, so no tail or smoothing state
// carries over and two calls with equal sound settings differ only in block size.
juce::AudioBuffer<float> render (int blockSize, bool shimmer, float air, const char* order)
{
    HalcyneAudioProcessor p;
    setParam (p, "gateEnabled", 1.0f);
    setParam (p, "gateSineShape", 1.0f);
    setParam (p, "gateAutoPan", 1.0f);
    setParam (p, "gateDepth", 60.0f);
    setParam (p, "delayEnabled", 1.0f);
    setParam (p, "delayTapeMode", 1.0f);
    setParam (p, "delayPingPong", 1.0f);
    setParam (p, "delayFeedback", 60.0f);
    setParam (p, shimmer ? "shimmerEnabled" : "reverbEnabled", 1.0f);
    setParam (p, "shimmerCharacter", 60.0f);
    setParam (p, "shimmerAmount", 80.0f);
    setParam (p, "shimmerAirAmount", air);
    p.parameters.state.setProperty ("stageOrder", order, nullptr);
    prepare (p, 48000.0, blockSize);

    auto input = makeNoise (2, 48000, 0.3f, 5);
    // Samples 0 to 25999 stay noise, as the loop writes 24000 to 25999 back unchanged; the
    // remaining 22000, about 0.46 s, become silence.
    for (int n = 24000; n < 48000; ++n)          // a burst, then silence for the tails
        for (int c = 0; c < 2; ++c)
            input.setSample (c, n, n < 26000 ? input.getSample (c, n) : 0.0f);

    return processInBlocks (p, input, blockSize);
}

// Loops over the size of a, so b needs at least as many channels and samples.
double maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double m = 0.0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            m = std::max (m, (double) std::abs (a.getSample (c, n) - b.getSample (c, n)));
    return m;
}
} // namespace

TEST (BlockSize, OutputIsIndependentOfBlockSize)
{
    for (const bool shimmer : { false, true })
    {
        const auto reference = render (512, shimmer, 0.0f, "DGR");

        // 1 is the smallest block there is, 17 does not divide 48000 and so leaves a short last
        // block, and 4096 is longer than the reference's 512.
        for (const int blockSize : { 1, 17, 64, 4096 })
        {
            SCOPED_TRACE (testing::Message() << (shimmer ? "shimmer" : "reverb") << ", block " << blockSize);
            const auto other = render (blockSize, shimmer, 0.0f, "DGR");
            // Exactly zero, not a tolerance: air is 0 in both renders, which keeps the layer that
            // updates once per block out of the comparison.
            EXPECT_EQ (maxDifference (reference, other), 0.0);
        }
    }
}

TEST (BlockSize, AirLayerDriftIsSmall)
{
    // The air layer's chime peaks and space-reverb settings follow the shimmer's activity once
    // per block by design, so different block sizes drift apart a little.
    const auto reference = render (512, true, 100.0f, "GDR");
    double worst = 0.0;
    for (const int blockSize : { 17, 64, 4096 })
    {
        const auto other = render (blockSize, true, 100.0f, "GDR");
        const auto diff = maxDifference (reference, other);
        worst = std::max (worst, diff);
        // std::max (m, NaN) returns m, so maxDifference passes over a NaN; this check is what
        // catches one.
        EXPECT_TRUE (allFinite (other));
        std::printf ("[ air drift ] block %4d vs 512: max |difference| %.3g (peak %.3g)\n",
                     blockSize, diff, (double) reference.getMagnitude (0, reference.getNumSamples()));
    }
    EXPECT_LT (worst, 0.5);
}
