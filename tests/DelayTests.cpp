#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "dsp/delay/DelayStage.h"

using namespace halcyne;
using namespace halcyne::test;

namespace
{
/** A delay with its settings at hand: change `settings`, then run. */
struct DelayUnderTest
{
    DelayUnderTest (double rate, float timeMs, float feedback, float mix)
    {
        settings.enabled = true;
        settings.sync = false;
        settings.timeMs = timeMs;
        settings.feedback = feedback;
        settings.mix = mix;
        delay.prepare (rate, 512);
    }

    void runInBlocks (juce::AudioBuffer<float>& buffer, int blockSize, double beat = 0.5)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            delay.applySettings (settings);
            delay.process (blockOf (block), { beat });
        }
    }

    double targetSeconds (double beat) { delay.applySettings (settings); return delay.targetSeconds (beat); }

    DelaySettings settings;
    DelayStage delay;
};

DelayUnderTest makeDelay (double rate, float timeMs, float feedback, float mix)
{
    return DelayUnderTest (rate, timeMs, feedback, mix);
}

void runInBlocks (DelayUnderTest& d, juce::AudioBuffer<float>& buffer, int blockSize, double beat = 0.5)
{
    d.runInBlocks (buffer, blockSize, beat);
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
    d.settings.mix = 1.0f;
    juce::AudioBuffer<float> silence (2, 4410);
    silence.clear();
    d.runInBlocks (silence, 4410);
    EXPECT_GT (silence.getMagnitude (0, 0, 4410), 0.1f);
}

TEST (Delay, PingPongCrossesSides)
{
    auto d = makeDelay (48000.0, 100.0f, 0.5f, 1.0f);
    d.settings.pingPong = true;
    d.settings.highCutHz = 20000.0f;
    d.settings.lowCutHz = 10.0f;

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
    mono.settings.pingPong = true;
    auto monoBuffer = makeImpulse (1, 6000, 0);
    runInBlocks (mono, monoBuffer, 256);
    EXPECT_NEAR (monoBuffer.getSample (0, 4800), 1.0f, 1e-6f);
}

TEST (Delay, SyncedTimesAndClamp)
{
    auto d = makeDelay (48000.0, 350.0f, 0.0f, 1.0f);
    d.settings.sync = true;
    d.settings.noteValueIndex = 2; d.settings.noteModifier = 0;     // 1/4
    EXPECT_DOUBLE_EQ (d.targetSeconds (0.5), 0.5);
    d.settings.noteValueIndex = 0; d.settings.noteModifier = 1;     // 1/1.
    EXPECT_DOUBLE_EQ (d.targetSeconds (1.0), 6.0);
    EXPECT_DOUBLE_EQ (d.targetSeconds (2.0), 7.95);
    d.settings.sync = false;
    d.settings.timeMs = 0.2f;
    EXPECT_DOUBLE_EQ (d.targetSeconds (0.5), 0.001);
}

TEST (Delay, FiltersDisableAtNyquistAndTapeWobbleStaysInRange)
{
    // The cuts sit in the feedback path: the second echo of a click carries them once. A high
    // cut at or above Nyquist passes everything; below it, it softens the click.
    struct Case { double rate; float expectedSecondEcho; };
    const auto lowCutGain = [] (double fs) { return (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 10.0 / fs); };
    const Case cases[] {
        { 32000.0, 0.5f * lowCutGain (32000.0) },
        { 44100.0, 0.5f * (1.0f - (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 20000.0 / 44100.0)) * lowCutGain (44100.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto d = makeDelay (c.rate, 100.0f, 0.5f, 1.0f);
        d.settings.highCutHz = 20000.0f;
        d.settings.lowCutHz = 10.0f;
        auto click = makeImpulse (2, (int) (0.25 * c.rate), 0);
        runInBlocks (d, click, 512);
        const auto secondEcho = (int) std::lround (0.2 * c.rate);
        EXPECT_NEAR (click.getSample (0, secondEcho), c.expectedSecondEcho, 2.0e-4f);
    }

    // Tape mode at full wow and flutter: the echo of a click moves by at most ±1.75 ms.
    auto tape = makeDelay (48000.0, 350.0f, 0.0f, 1.0f);
    tape.settings.tapeMode = true;
    tape.settings.wowFlutter = 1.0f;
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
    d.settings.timeMs = 400.0f;
    runInBlocks (d, more, 480);

    // A sine of 220 Hz at 0.5 changes by at most 2π·220/48000·0.5 ≈ 0.0144 per sample; the
    // glide bends the pitch a little but never jumps.
    float maxStep = 0.0f;
    for (int n = 1; n < 96000; ++n)
        maxStep = std::max (maxStep, std::abs (more.getSample (0, n) - more.getSample (0, n - 1)));
    EXPECT_LT (maxStep, 0.03f);
}
