/*
 * Drives a whole HalcyneAudioProcessor with generated buffers and checks the output against values
 * worked out from the input, often to the last bit. Parameters go in by id through setParam,
 * prepare fixes the rate and block size, and the audio then runs through processInBlocks or
 * processBlock, which overwrites its buffer. The reported latency ties the tests together: input
 * sample n is expected at output sample n + latency, with silence before it. Gains set before
 * prepare must hold in full from the first sample, while a gain changed between blocks must ramp.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"

using namespace halcyne;
using namespace halcyne::test;

namespace
{
// Gives the processor a tempo and nothing else: the beat position, time signature and the other
// optional fields stay unset. The processor keeps a plain pointer to its play head, so an object
// of this class has to outlive its use there.
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    explicit FixedTempoPlayHead (double b) : bpm (b) {}
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
    double bpm;
};

// Expects silence for the first `latency` samples of each output channel, then the input scaled by
// `gain`. Channel c of `out` is compared with channel c of `in`, so `in` needs at least as many
// channels and, less the latency, as many samples. A failed ASSERT leaves this helper only; the
// calling test goes on.
void expectDelayedCopy (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out,
                        int latency, float gain, float tolerance = 1.0e-6f)
{
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        for (int n = 0; n < out.getNumSamples(); ++n)
        {
            const auto expected = n < latency ? 0.0f : in.getSample (c, n - latency) * gain;
            ASSERT_NEAR (out.getSample (c, n), expected, tolerance) << "channel " << c << " sample " << n;
        }
    }
}
} // namespace

TEST (Driver, LatencyIsTheShimmerGrainLatency)
{
    struct RateCase { double rate; int latency; };
    // The three counts are the same time, about 40.25 ms: 0.04025 x 48000 = 1932, twice that at 96
    // kHz, and 1775 whole samples at 44.1 kHz.
    for (const auto& c : { RateCase { 44100.0, 1775 }, RateCase { 48000.0, 1932 }, RateCase { 96000.0, 3864 } })
    {
        HalcyneAudioProcessor p;
        prepare (p, c.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.rate;

        // Neither switching the shimmer on nor a new block size may move the latency.
        setParam (p, "shimmerEnabled", 1.0f);
        prepare (p, c.rate, 256);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.rate;
    }
}

TEST (Driver, BypassIsTheInputDelayedByTheLatencyAndStillMeters)
{
    // The host keeps compensating the reported latency while the plug-in is bypassed, so the
    // bypassed signal keeps it too: gains and stages do not apply.
    HalcyneAudioProcessor p;
    setParam (p, "bypass", 1.0f);
    // The delay and the 12 dB of gain are there to be ignored: if either reached the output, the
    // exact comparison below would fail.
    setParam (p, "delayEnabled", 1.0f);
    setParam (p, "inputGain", 12.0f);
    prepare (p, 48000.0, 256);
    const auto latency = p.getLatencySamples();

    const auto in = makeNoise (2, 4096, 0.8f);
    const auto out = processInBlocks (p, in, 256);

    // Compared with ASSERT_EQ, not within a tolerance, because a bypassed sample must come through
    // without any arithmetic that rounds it.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < in.getNumSamples(); ++n)
            ASSERT_EQ (out.getSample (c, n), n < latency ? 0.0f : in.getSample (c, n - latency)) << n;

    EXPECT_GT (p.getInputMeter().read(), 0.5f);
}

TEST (Driver, AllStagesOffIsGainsAndLatency)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        HalcyneAudioProcessor p;
        setParam (p, "inputGain", 6.0f);
        setParam (p, "outputGain", -3.0f);
        prepare (p, rate, 512);

        const auto in = makeNoise (2, 8192, 0.5f);
        const auto out = processInBlocks (p, in, 512);
        // The two gains multiply: about 1.995 x 0.708 = 1.413 for +3 dB in total. Being set before
        // prepare, they give one constant factor with no ramp at the start.
        const auto gain = juce::Decibels::decibelsToGain (6.0f) * juce::Decibels::decibelsToGain (-3.0f);
        expectDelayedCopy (in, out, p.getLatencySamples(), gain);
    }
}

TEST (Driver, MasterMixZeroIsTheAlignedDryWhateverTheStagesDo)
{
    HalcyneAudioProcessor p;
    setParam (p, "masterMix", 0.0f);
    setParam (p, "gateEnabled", 1.0f);
    setParam (p, "delayEnabled", 1.0f);
    setParam (p, "reverbEnabled", 1.0f);
    setParam (p, "inputGain", -6.0f);
    prepare (p, 48000.0, 300);

    const auto in = makeNoise (2, 9000, 0.5f);
    const auto out = processInBlocks (p, in, 300);
    // The dry signal is taken after the input gain, so the expected factor is about 0.501 and not
    // 1, even with the master mix at 0.
    expectDelayedCopy (in, out, 1932, juce::Decibels::decibelsToGain (-6.0f));
}

TEST (Driver, GainStepsRampLinearlyOverTwentyMilliseconds)
{
    const double rate = 44100.0;
    HalcyneAudioProcessor p;
    prepare (p, rate, 4096);
    const int latency = p.getLatencySamples();

    juce::AudioBuffer<float> ones (2, 4096);
    juce::MidiBuffer midi;

    // Fill the alignment lines with a steady signal.
    ones.clear();
    for (int c = 0; c < 2; ++c) juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 4096);
    // One block of 4096 outlasts the latency of 1775 samples, so the next block's output starts on
    // a steady 1.0 and shows the output gain directly.
    p.processBlock (ones, midi);

    // Output gain step: applied at the output, so it ramps right away.
    setParam (p, "outputGain", -6.0f);
    // The last call overwrote the buffer with its output, so the ones are written again before
    // each block.
    for (int c = 0; c < 2; ++c) juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 4096);
    p.processBlock (ones, midi);

    const auto target = juce::Decibels::decibelsToGain (-6.0f);
    const int ramp = (int) std::floor (0.02 * rate);
    EXPECT_EQ (ramp, 882);
    for (int n = 0; n < 1200; ++n)
    {
        // The first sample already takes one step, hence n + 1: n = 0 gives about 0.99943, and n =
        // 881 gives 882/882, the target itself.
        const auto expected = n < ramp ? 1.0f + (target - 1.0f) * (float) (n + 1) / (float) ramp : target;
        ASSERT_NEAR (ones.getSample (0, n), expected, 2.0e-5f) << n;
    }

    // Input gain step: the ramp appears after the latency. First let the output gain settle
    // back at 0 dB.
    setParam (p, "outputGain", 0.0f);
    for (int c = 0; c < 2; ++c) juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, 4096);
    p.processBlock (ones, midi);
    // Has to be exactly 1.0: a remainder of the output gain's ramp would scale the input ramp
    // measured next.
    ASSERT_EQ (ones.getSample (0, 4095), 1.0f);
    setParam (p, "inputGain", -6.0f);
    juce::AudioBuffer<float> longBlock (2, 4096);
    for (int c = 0; c < 2; ++c) juce::FloatVectorOperations::fill (longBlock.getWritePointer (c), 1.0f, 4096);
    p.processBlock (longBlock, midi);

    // k counts from the sample where the changed input leaves the alignment line, 1775 here. The
    // second condition keeps the read inside the block should the latency grow.
    for (int k = 0; k < 1000 && latency + k < 4096; ++k)
    {
        const auto expected = k < ramp ? 1.0f + (target - 1.0f) * (float) (k + 1) / (float) ramp : target;
        ASSERT_NEAR (longBlock.getSample (1, latency + k), expected, 2.0e-5f) << k;
    }

}

TEST (Driver, ShimmerBlendRampsOverTwentyFiveMilliseconds)
{
    // The shimmer's own signal does not depend on its mix, so a render whose mix steps from 20
    // to 90 % differs from one that was at 90 % all along only while the blend ramps.
    const double rate = 48000.0;
    // Renders two blocks on a fresh processor and returns the second, with the mix set to 90
    // between them. Called with 90 from the start, that change does nothing, which gives the
    // steady reference. Both calls rely on makeNoise giving equal samples for equal arguments.
    auto render = [rate] (float firstMix)
    {
        HalcyneAudioProcessor p;
        setParam (p, "shimmerEnabled", 1.0f);
        setParam (p, "shimmerMix", firstMix);
        prepare (p, rate, 4096);
        const auto in = makeNoise (2, 8192, 0.4f, 3);
        juce::AudioBuffer<float> first (2, 4096), second (2, 4096);
        for (int c = 0; c < 2; ++c)
        {
            first.copyFrom (c, 0, in, c, 0, 4096);
            second.copyFrom (c, 0, in, c, 4096, 4096);
        }
        juce::MidiBuffer midi;
        p.processBlock (first, midi);
        setParam (p, "shimmerMix", 90.0f);
        p.processBlock (second, midi);
        return second;
    };

    const auto stepped = render (20.0f);
    const auto steady = render (90.0f);

    int firstDifference = -1, lastDifference = -1;
    for (int n = 0; n < 4096; ++n)
    {
        // No tolerance: a difference in the last bit still counts as part of the ramp.
        if (std::abs (stepped.getSample (0, n) - steady.getSample (0, n)) > 0.0f)
        {
            if (firstDifference < 0)
                firstDifference = n;
            lastDifference = n;
        }
    }

    // The ramp's last step lands exactly on the target.
    EXPECT_EQ (firstDifference, 0);
    // The ramp is 0.025 x 48000 = 1200 samples, 0 to 1199. Sample 1199 is already on the target
    // and equal in both renders, so the last difference is at 1198, and 1198 + 2 = 1200.
    EXPECT_EQ (lastDifference + 2, (int) std::floor (0.025 * rate));
}

TEST (Driver, MonoInputFeedsBothOutputs)
{
    HalcyneAudioProcessor p;
    // The layout is chosen before prepare. The buffer still has two channels, as processBlock
    // takes as many as the larger of input and output.
    ASSERT_TRUE (setLayout (p, 1, 2));
    prepare (p, 48000.0, 512);

    auto in = makeNoise (2, 4096, 0.5f);
    in.clear (1, 0, 4096);
    in.setSample (1, 10, 123.0f); // junk on the second channel is replaced by the input
    const auto out = processInBlocks (p, in, 512);

    for (int n = 0; n < 4096; ++n)
        ASSERT_EQ (out.getSample (0, n), out.getSample (1, n));

    // Wraps just the first output channel, without copying it. With both, the helper would compare
    // the second with the input's second channel, which holds the junk. The const_cast serves the
    // constructor; the helper only reads.
    expectDelayedCopy (in, juce::AudioBuffer<float> (const_cast<float**> (out.getArrayOfReadPointers()), 1, 4096), 1932, 1.0f);
}

TEST (Driver, StageOrderChangesTheResult)
{
    auto render = [] (const char* order)
    {
        HalcyneAudioProcessor p;
        setParam (p, "gateEnabled", 1.0f);
        setParam (p, "delayEnabled", 1.0f);
        setParam (p, "delayMix", 50.0f);
        setParam (p, "delayDivision", 15.0f);   // 1/32: half a chop cycle, so the two orders differ
        // The order is a property of the state tree, not a parameter, so setParam cannot reach it.
        p.parameters.state.setProperty ("stageOrder", order, nullptr);
        prepare (p, 48000.0, 512);
        return processInBlocks (p, makeNoise (2, 48000, 0.5f), 512);
    };

    const auto gateFirst = render ("GDR");
    const auto delayFirst = render ("DGR");
    // A second render in the same order is the control: its sum of exactly 0 shows that renders
    // repeat, so the difference above comes from the order alone.
    const auto same = render ("GDR");

    double difference = 0.0, identical = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        difference += std::abs (gateFirst.getSample (0, n) - delayFirst.getSample (0, n));
        identical += std::abs (gateFirst.getSample (0, n) - same.getSample (0, n));
    }

    // Summed over 48000 samples, 100 is a mean difference of about 0.002 per sample.
    EXPECT_GT (difference, 100.0);
    EXPECT_EQ (identical, 0.0);
}

TEST (Driver, TempoFromHostOr120)
{
    // Returns the echo's delay in samples. Full wet keeps the impulse itself out of the output, so
    // the first sample above 0.1 is the echo, and subtracting the latency leaves the delay time.
    auto firstEcho = [] (juce::AudioPlayHead* head)
    {
        HalcyneAudioProcessor p;
        setParam (p, "delayEnabled", 1.0f);
        setParam (p, "delayDivision", 6.0f);   // 1/4
        setParam (p, "delayMix", 100.0f);
        setParam (p, "delayFeedback", 0.0f);
        p.setPlayHead (head);
        prepare (p, 48000.0, 512);
        const auto out = processInBlocks (p, makeImpulse (2, 60000, 0), 512);
        return firstAbove (out, 0, 0.1f) - p.getLatencySamples();
    };

    EXPECT_EQ (firstEcho (nullptr), 24000);             // 120 BPM: a quarter is 0.5 s

    FixedTempoPlayHead ninety (90.0);
    EXPECT_EQ (firstEcho (&ninety), 32000);             // 90 BPM: 0.6667 s

    // If 1 BPM were used, a quarter would last 60 s and no echo would fall within the 60000
    // samples.
    FixedTempoPlayHead tooSlow (1.0);                   // not a usable tempo: 120 stays
    EXPECT_EQ (firstEcho (&tooSlow), 24000);
}

TEST (Driver, InputLevelHoldsPeaksAndDecays)
{
    HalcyneAudioProcessor p;
    prepare (p, 48000.0, 256);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    // A negative peak on the second channel: the meter has to take the magnitude and look at both
    // channels.
    block.setSample (1, 17, -0.75f);
    p.processBlock (block, midi);
    EXPECT_FLOAT_EQ (p.getInputMeter().read(), 0.75f);

    float expected = 0.75f;
    for (int i = 0; i < 5; ++i)
    {
        block.clear();
        block.setSample (0, 3, 0.1f);   // below the held value: still decays
        p.processBlock (block, midi);
        // One factor of 0.86 per block: 0.75, 0.645, 0.555 and so on to about 0.353 after five,
        // still above the 0.1 being fed in.
        expected *= 0.86f;
        EXPECT_FLOAT_EQ (p.getInputMeter().read(), expected);
    }
}

TEST (Driver, ABlockLongerThanAnnouncedSoundsAsTheAnnouncedBlocksWould)
{
    // A host that breaks its promise and hands over three blocks at once gets what three
    // announced blocks would have given, the shimmer and the reverb included.
    for (const char* space : { "shimmerEnabled", "reverbEnabled" })
    {
        SCOPED_TRACE (space);
        auto configure = [space] (HalcyneAudioProcessor& p)
        {
            setParam (p, "gateEnabled", 1.0f);
            setParam (p, "delayEnabled", 1.0f);
            setParam (p, space, 1.0f);
            prepare (p, 48000.0, 256);
        };

        HalcyneAudioProcessor inPieces, atOnce;
        configure (inPieces);
        configure (atOnce);

        const auto input = makeNoise (2, 768 * 8, 0.5f, 3);
        // Two copies of one input, as each processor works in place.
        juce::AudioBuffer<float> a (input), b (input);
        juce::MidiBuffer midi;

        for (int start = 0; start < input.getNumSamples(); start += 256)
        {
            // Refers to a's own samples from `start` on, so the output lands in `a` for the
            // comparison below.
            juce::AudioBuffer<float> block (a.getArrayOfWritePointers(), 2, start, 256);
            inPieces.processBlock (block, midi);
        }

        for (int start = 0; start < input.getNumSamples(); start += 768)
        {
            juce::AudioBuffer<float> block (b.getArrayOfWritePointers(), 2, start, 768);
            atOnce.processBlock (block, midi);
        }

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < input.getNumSamples(); ++n)
                ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << "channel " << c << ", sample " << n;
    }
}

TEST (Driver, TheEditorsEchoFollowsTheTimeTheDelayPlays)
{
    // With Sync on the echoes come at the division at the host's tempo, not at the Time knob.
    struct TempoOnly final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (60.0);
            return info;
        }
    } head;

    // Declared after `head`, so it is destroyed first and never holds a pointer to a play head
    // that is gone.
    HalcyneAudioProcessor p;
    setParam (p, "delayEnabled", 1.0f);
    setParam (p, "delaySync", 1.0f);
    setParam (p, "delayDivision", 6.0f);   // 1/4
    setParam (p, "delayTimeMs", 350.0f);
    p.setPlayHead (&head);
    prepare (p, 48000.0, 256);
    // A negative time stands for no time yet; prepare alone must not set one.
    EXPECT_LT (p.getHeardDelayTimeMs(), 0.0f) << "nothing played yet";

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    block.clear();
    p.processBlock (block, midi);
    // A quarter at 60 BPM is 1000 ms, clearly apart from the knob's 350.
    EXPECT_FLOAT_EQ (p.getHeardDelayTimeMs(), 1000.0f);

    setParam (p, "delaySync", 0.0f);
    p.processBlock (block, midi);
    // The reported time must reach the new value within one block of 256 samples, about 5 ms, with
    // no gradual approach.
    EXPECT_FLOAT_EQ (p.getHeardDelayTimeMs(), 350.0f);
    p.setPlayHead (nullptr);
}
