#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "dsp/DelayStage.h"

using namespace halcyne;
using namespace halcyne::test;

namespace
{
DelayStage makeDelay (double rate, float timeMs, float feedback, float mix)
{
    DelayStage d;
    d.enabled = true;
    d.sync = false;
    d.timeMs = timeMs;
    d.feedback = feedback;
    d.mix = mix;
    d.prepare (rate);
    return d;
}

void runInBlocks (DelayStage& d, juce::AudioBuffer<float>& buffer, int blockSize, double beat = 0.5)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        d.process (block, beat);
    }
}
} // namespace

TEST (Delay, FirstEchoAndSingleRepeatWithoutFeedback)
{
    auto d = makeDelay (48000.0, 350.0f, 0.0f, 1.0f);
    auto buffer = makeImpulse (2, 48000, 0);
    runInBlocks (d, buffer, 512);

    // 350 ms at 48 kHz: 16800 samples; mix 1 is wet only; feedback 0 gives exactly one echo.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 48000; ++n)
            ASSERT_EQ (buffer.getSample (c, n), n == 16800 ? 1.0f : 0.0f) << c << " " << n;
}

TEST (Delay, MixZeroIsIdentityWhileTheLineRuns)
{
    auto d = makeDelay (44100.0, 100.0f, 0.7f, 0.0f);
    auto buffer = makeNoise (2, 20000);
    const auto original = buffer;
    runInBlocks (d, buffer, 333);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 20000; ++n)
            ASSERT_EQ (buffer.getSample (c, n), original.getSample (c, n));

    // The line kept filling: switching to full wet now plays the recent input.
    d.mix = 1.0f;
    juce::AudioBuffer<float> silence (2, 4410);
    silence.clear();
    d.process (silence, 0.5);
    EXPECT_GT (silence.getMagnitude (0, 0, 4410), 0.1f);
}

TEST (Delay, PingPongCrossesSides)
{
    auto d = makeDelay (48000.0, 100.0f, 0.5f, 1.0f);
    d.pingPong = true;
    d.highCutHz = 20000.0f;
    d.lowCutHz = 10.0f;

    juce::AudioBuffer<float> buffer (2, 20000);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);   // left input only
    runInBlocks (d, buffer, 256);

    // First echo left at half level, second on the right at × feedback, third back left.
    EXPECT_NEAR (buffer.getSample (0, 4800), 0.5f, 1e-6f);
    EXPECT_NEAR (buffer.getSample (1, 4800), 0.0f, 1e-6f);
    EXPECT_NEAR (buffer.getSample (1, 9600), 0.25f, 0.03f);
    EXPECT_NEAR (buffer.getSample (0, 9600), 0.0f, 0.02f);
    EXPECT_NEAR (buffer.getSample (0, 14400), 0.125f, 0.03f);

    // On a mono buffer ping-pong is normal mode.
    auto mono = makeDelay (48000.0, 100.0f, 0.5f, 1.0f);
    mono.pingPong = true;
    auto monoBuffer = makeImpulse (1, 6000, 0);
    runInBlocks (mono, monoBuffer, 256);
    EXPECT_NEAR (monoBuffer.getSample (0, 4800), 1.0f, 1e-6f);
}

TEST (Delay, SyncedTimesAndClamp)
{
    DelayStage d;
    d.sync = true;
    d.noteValueIndex = 2; d.noteModifier = 0;     // 1/4
    EXPECT_DOUBLE_EQ (d.targetSeconds (0.5), 0.5);
    d.noteValueIndex = 0; d.noteModifier = 1;     // 1/1.
    EXPECT_DOUBLE_EQ (d.targetSeconds (1.0), 6.0);
    EXPECT_DOUBLE_EQ (d.targetSeconds (2.0), 7.95);
    d.sync = false;
    d.timeMs = 0.2f;
    EXPECT_DOUBLE_EQ (d.targetSeconds (0.5), 0.001);
}

TEST (Delay, FiltersDisableAtNyquistAndTapeWobbleStaysInRange)
{
    DelayStage d;
    d.prepare (32000.0);
    d.highCutHz = 20000.0f;
    d.highCutL.setCutoff (d.highCutHz);
    EXPECT_EQ (d.highCutL.a, 1.0f);
    EXPECT_EQ (d.highCutL.b, 0.0f);

    d.prepare (44100.0);
    d.highCutL.setCutoff (20000.0f);
    EXPECT_LT (d.highCutL.a, 1.0f);

    // Tape mode at full wow and flutter: the echo of a click moves by at most ±1.75 ms.
    auto tape = makeDelay (48000.0, 350.0f, 0.0f, 1.0f);
    tape.tapeMode = true;
    tape.wowFlutter = 1.0f;
    juce::AudioBuffer<float> buffer (2, 96000);
    buffer.clear();
    for (int n = 0; n < 96000; n += 4800)
        buffer.setSample (0, n, 1.0f);
    runInBlocks (tape, buffer, 512);

    for (int click = 0; click + 16800 + 200 < 96000; click += 4800)
    {
        int peakAt = -1;
        float peak = 0.0f;
        for (int n = click + 16800 - 120; n < click + 16800 + 120; ++n)
            if (std::abs (buffer.getSample (0, n)) > peak) { peak = std::abs (buffer.getSample (0, n)); peakAt = n; }
        EXPECT_LE (std::abs (peakAt - (click + 16800)), 85) << click;
    }
}

TEST (Delay, TimeChangesGlideWithoutClicks)
{
    auto d = makeDelay (48000.0, 300.0f, 0.0f, 1.0f);
    auto buffer = makeSine (2, 96000, 220.0, 48000.0, 0.5f);

    runInBlocks (d, buffer, 480);   // settle; the wet is the delayed sine

    auto more = makeSine (2, 96000, 220.0, 48000.0, 0.5f);
    d.timeMs = 400.0f;
    runInBlocks (d, more, 480);

    // A sine of 220 Hz at 0.5 changes by at most 2π·220/48000·0.5 ≈ 0.0144 per sample; the
    // glide bends the pitch a little but never jumps.
    float maxStep = 0.0f;
    for (int n = 1; n < 96000; ++n)
        maxStep = std::max (maxStep, std::abs (more.getSample (0, n) - more.getSample (0, n - 1)));
    EXPECT_LT (maxStep, 0.03f);
}
