// Every stage through the same cases: a new stage is one more row in the table.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "dsp/delay/DelayStage.h"
#include "dsp/gate/RhythmGate.h"
#include "dsp/reverb/ReverbStage.h"
#include "dsp/shimmer/ShimmerStage.h"
#include "dsp/StageSleep.h"

#include <functional>
#include <memory>

using namespace halcyne;
using namespace halcyne::test;

namespace
{
// At 48 kHz a block of 480 samples lasts 10 ms, so one second is exactly 100 blocks.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

/** Both channels of two blocks hold the same samples. */
void assertSameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int block)
{
    // ASSERT_EQ leaves just this helper, not the test that called it, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop at the first differing block.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << "block " << block << ", sample " << n;
}

/** A stage behind a uniform face, so that one table drives them all. */
struct AnyStage
{
    virtual ~AnyStage() = default;
    virtual void reset() = 0;
    virtual void process (juce::AudioBuffer<float>& block) = 0;
    virtual bool isSilent() const = 0;

    /** The same, through a StageSleep of its own: the stage may sleep through silence. */
    virtual void processOrSleep (juce::AudioBuffer<float>& block) = 0;
};

// Gives a concrete stage the AnyStage face. An instance should be driven through either process or
// processOrSleep, and reset reaches the stage but not the state kept in its StageSleep.
template <typename Stage>
struct Wrapped final : AnyStage
{
    explicit Wrapped (const typename Stage::Settings& s) : settings (s)
    {
        stage.prepare (sampleRate, blockSize);
        stage.applySettings (settings);
    }

    void reset() override { stage.reset(); }

    void process (juce::AudioBuffer<float>& block) override
    {
        stage.applySettings (settings);
        // Works in place, with the same second argument as processOrSleep, so that sleeping is the
        // one difference between a stage and its awake twin.
        stage.process (blockOf (block), { 0.5 });
    }

    bool isSilent() const override { return stage.isSilent(); }

    void processOrSleep (juce::AudioBuffer<float>& block) override
    {
        stage.applySettings (settings);
        sleep.process (stage, blockOf (block), { 0.5 });
    }

    typename Stage::Settings settings;
    Stage stage;
    StageSleep sleep;
};

// One row of the table. The two flags have defaults, so a row that ends early describes a stage
// whose reset restarts everything and which may sleep.
struct StageCase
{
    const char* name;
    std::function<std::unique_ptr<AnyStage>()> make;
    float peakBound;               // for a full-scale noise input
    // Zero means that the stage must report silence directly after noise, without any silent input
    // in between.
    double secondsToFallSilent;    // after the input stops; < 0: never
    bool resetRestartsModulation = true;   // false: reset clears the sound, its slow modulators run on
    bool sleepsThroughSilence = true;      // false: it keeps time through silence and is always run
};

// Test output names the case instead of dumping its bytes.
void PrintTo (const StageCase& stageCase, std::ostream* os) { *os << stageCase.name; }

// Stage is named by the caller, Configure is deduced. Each call of the returned function starts
// from default settings and builds an independent stage, which lets the tests compare identically
// configured twins.
template <typename Stage, typename Configure>
std::function<std::unique_ptr<AnyStage>()> maker (Configure configure)
{
    return [configure]
    {
        typename Stage::Settings s;
        configure (s);
        return std::unique_ptr<AnyStage> (std::make_unique<Wrapped<Stage>> (s));
    };
}

const std::vector<StageCase>& stageCases()
{
    // Built on the first call, so the table exists whenever the instantiation at the end of the
    // file asks for it, whatever the order of static initialisation. In the shimmer row the last
    // value, false, is resetRestartsModulation; in the gate row true, false sets both flags.
    static const std::vector<StageCase> cases {
        { "gate", maker<RhythmGate> ([] (GateSettings& s) { s.enabled = true; s.sineShape = true; s.autoPan = true; }),
          15.0f, 0.0, true, false },
        { "delay", maker<DelayStage> ([] (DelaySettings& s) { s.enabled = true; s.sync = false; s.timeMs = 120.0f; }),
          4.0f, 10.5 },
        { "delay at full feedback", maker<DelayStage> ([] (DelaySettings& s)
          { s.enabled = true; s.sync = false; s.timeMs = 120.0f; s.feedback = 1.0f; s.lowCutHz = 10.0f; s.highCutHz = 20000.0f; }),
          40.0f, -1.0 },
        { "reverb", maker<ReverbStage> ([] (ReverbStage::Settings& s) { s.enabled = true; s.network.decaySeconds = 1.0f; }),
          8.0f, 5.0 },
        { "shimmer", maker<ShimmerStage> ([] (ShimmerSettings& s) { s.enabled = true; s.amount = 0.3f; s.space = 0.0f; }),
          20.0f, 14.0, false },
    };
    return cases;
}

/** Runs seconds of input through the stage in blocks; returns the output's peak. */
float run (AnyStage& stage, double seconds, float noiseGain, int seed = 1, bool* finite = nullptr)
{
    // The seed fixes the noise, so a failing run can be repeated exactly.
    juce::Random random (seed);
    juce::AudioBuffer<float> block (2, blockSize);
    float peak = 0.0f;

    // Rounds up to whole blocks: 3.0 s gives 300 blocks, 0.01 s gives one, and 0.0 s gives none
    // and returns a peak of 0.
    for (int done = 0; done < (int) (seconds * sampleRate); done += blockSize)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                block.setSample (c, n, noiseGain * (2.0f * random.nextFloat() - 1.0f));

        stage.process (block);
        peak = std::max (peak, block.getMagnitude (0, blockSize));
        // The flag is cleared here but not set, so the caller must start it at true.
        if (finite != nullptr && ! allFinite (block))
            *finite = false;
    }

    return peak;
}

class EveryStage : public testing::TestWithParam<StageCase> {};
} // namespace

TEST_P (EveryStage, FullScaleNoiseStaysFiniteAndBounded)
{
    auto stage = GetParam().make();
    bool finite = true;
    const auto peak = run (*stage, 3.0, 1.0f, 2, &finite);
    // Checked apart from the peak because std::max (peak, NaN) keeps the old peak, so a NaN could
    // pass the bound unnoticed.
    EXPECT_TRUE (finite);
    EXPECT_LT (peak, GetParam().peakBound);
    // Rules out a stage that meets the bound by putting out nothing at all.
    EXPECT_GT (peak, 0.0f);
}

TEST_P (EveryStage, ResetSoundsLikeANewStage)
{
    auto used = GetParam().make();
    // Fills the stage with sound first, so that reset has something to clear.
    run (*used, 1.0, 0.8f, 3);
    used->reset();

    // Modulators that run on would make the output differ from a new stage's, so such a stage is
    // checked for leftover sound instead of being compared with a twin.
    if (! GetParam().resetRestartsModulation)
    {
        // Nothing of the old sound is left: silence in gives exact silence out.
        EXPECT_TRUE (used->isSilent());
        EXPECT_EQ (run (*used, 1.0, 0.0f), 0.0f);
        return;
    }

    auto fresh = GetParam().make();

    juce::Random random (4);
    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);

    // 40 blocks are 400 ms, longer than the delay rows' 120 ms, so echoes are compared as well as
    // the direct sound.
    for (int block = 0; block < 40; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                a.setSample (c, n, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        // Copied before processing, since process overwrites its input.
        b.makeCopyOf (a);
        used->process (a);
        fresh->process (b);

        ASSERT_NO_FATAL_FAILURE (assertSameSamples (a, b, block));
    }
}

TEST_P (EveryStage, SaysWhenItHoldsNoSound)
{
    const auto& stageCase = GetParam();
    auto stage = stageCase.make();
    EXPECT_TRUE (stage->isSilent()) << "a new stage holds nothing";

    run (*stage, 0.5, 0.5f, 5);
    // A row with 0.0 skips this check, as such a stage may already be silent here.
    if (stageCase.secondsToFallSilent > 0.0)
    {
        EXPECT_FALSE (stage->isSilent()) << "it just heard noise";
    }

    if (stageCase.secondsToFallSilent < 0.0)
    {
        run (*stage, 10.0, 0.0f);
        EXPECT_FALSE (stage->isSilent()) << "its tail never dies, so it never says it is silent";
        return;
    }

    // For a row with 0.0 this runs no blocks, so the next check applies straight after the noise.
    run (*stage, stageCase.secondsToFallSilent, 0.0f);
    EXPECT_TRUE (stage->isSilent()) << "the tail has died away";

    run (*stage, 0.01, 0.5f, 6);
    // The second condition makes this pass for a row with 0.0; the other stages must report sound
    // after a single block of noise.
    EXPECT_FALSE (stage->isSilent() && stageCase.secondsToFallSilent > 0.0) << "new input is sound again";
}

namespace
{
/** Half a second of noise, then silence. */
void fillSoundThenSilence (juce::AudioBuffer<float>& block, int blockIndex, juce::Random& random)
{
    // Blocks 0 to 49 carry noise, as 49 * 480 = 23520 is below 24000; block 50 starts at 24000 and
    // is silent. Silent blocks draw no random numbers.
    const bool sound = blockIndex * blockSize < (int) (0.5 * sampleRate);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            block.setSample (c, n, sound ? 0.5f * (2.0f * random.nextFloat() - 1.0f) : 0.0f);
}

// The extra block covers a remainder. An exact multiple gets one too: 0.5 s gives 24000 / 480 + 1
// = 51.
int blocksIn (double seconds) { return (int) (seconds * sampleRate) / blockSize + 1; }

// Returns a result instead of asserting, because here a difference marks the moment of falling
// asleep and is not a failure.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            if (! exactlyEqual (a.getSample (c, n), b.getSample (c, n)))
                return false;
    return true;
}

/** Runs sound then silence through the stage, letting it sleep, and through an awake twin;
    returns the first block in which the sleeper's output parts from its twin's (it fell asleep
    there), or -1. */
int blockOfFallingAsleep (AnyStage& stage, const std::function<std::unique_ptr<AnyStage>()>& make, double seconds)
{
    auto awake = make();
    juce::Random random (7);
    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);

    for (int block = 0; block < blocksIn (seconds); ++block)
    {
        fillSoundThenSilence (a, block, random);
        b.makeCopyOf (a);
        stage.processOrSleep (a);
        awake->process (b);
        // The stage has already slept through this block when its index is returned, and is left
        // asleep for the caller to wake.
        if (! sameSamples (a, b))
            return block;
    }

    return -1;
}
} // namespace

TEST_P (EveryStage, SleepingKeepsTheSoundAndThenIsSilent)
{
    const auto& stageCase = GetParam();
    if (! stageCase.sleepsThroughSilence)
        GTEST_SKIP() << "always run";

    auto sleeper = stageCase.make();
    auto awake = stageCase.make();
    // Half a second of sound, the time to fall silent and a second to spare: 0.5 + 10.5 + 1.0 = 12
    // s for the delay. A tail that never dies is watched for 10 s.
    const auto seconds = 0.5 + (stageCase.secondsToFallSilent > 0.0 ? stageCase.secondsToFallSilent + 1.0 : 10.0);

    juce::Random random (7);
    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
    int asleepFrom = -1;

    for (int block = 0; block < blocksIn (seconds); ++block)
    {
        fillSoundThenSilence (a, block, random);
        b.makeCopyOf (a);
        sleeper->processOrSleep (a);
        awake->process (b);

        // Asleep, its output is exact silence where the awake twin's still trails off.
        if (asleepFrom < 0 && ! sameSamples (a, b))
            asleepFrom = block;

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
            {
                if (asleepFrom < 0)
                {
                    ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << "awake, block " << block << ", sample " << n;
                }
                else
                {
                    // Any first difference counts as falling asleep, so a sleeper that merely
                    // sounds wrong fails here: from that block on, every sample must be exactly
                    // zero.
                    ASSERT_EQ (a.getSample (c, n), 0.0f) << "asleep, block " << block << ", sample " << n;
                    // The awake twin shows what sleep leaves out, which must stay below 1.0e-6, or
                    // -120 dB relative to full scale.
                    ASSERT_LT (std::abs (b.getSample (c, n)), 1.0e-6f) << "sleep cut off sound, block " << block;
                }
            }
    }

    if (stageCase.secondsToFallSilent < 0.0)
        EXPECT_EQ (asleepFrom, -1) << "its tail never dies, so it never sleeps";
    else
        EXPECT_GE (asleepFrom, blocksIn (0.5)) << "it fell asleep once its tail had died away";
}

TEST_P (EveryStage, WakesAtTheFirstSoundFromItsResetState)
{
    const auto& stageCase = GetParam();
    if (! stageCase.sleepsThroughSilence || stageCase.secondsToFallSilent < 0.0)
        GTEST_SKIP() << "never sleeps";

    auto sleeper = stageCase.make();
    const auto asleepAt = blockOfFallingAsleep (*sleeper, stageCase.make, 0.5 + stageCase.secondsToFallSilent + 1.0);
    ASSERT_GE (asleepAt, 0);

    // The reference hears the same blocks up to the one in which the sleeper fell asleep, is
    // reset there and hears only what follows the first sound.
    auto reference = stageCase.make();
    {
        // The same seed as in blockOfFallingAsleep, so the reference hears the very same blocks.
        juce::Random random (7);
        juce::AudioBuffer<float> block (2, blockSize);

        // Stops before asleepAt, the block the sleeper slept through. Running the reference this
        // far, instead of taking a new stage, matters where modulators run on through a reset:
        // they must have advanced equally in both.
        for (int b = 0; b < asleepAt; ++b)
        {
            fillSoundThenSilence (block, b, random);
            reference->process (block);
        }

        reference->reset();
    }

    // Puts the first sound inside a block, so the sleeper must wake at that sample and not at the
    // block's start.
    constexpr int leadingZeros = 123;
    juce::Random random (8);
    juce::AudioBuffer<float> a (2, blockSize), tail (2, blockSize - leadingZeros), b (2, blockSize);

    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                a.setSample (c, n, block == 0 && n < leadingZeros ? 0.0f : 0.5f * (2.0f * random.nextFloat() - 1.0f));

        if (block == 0)
        {
            for (int c = 0; c < 2; ++c)
                tail.copyFrom (c, 0, a, c, leadingZeros, blockSize - leadingZeros);
            sleeper->processOrSleep (a);
            // The reference gets just the 357 samples from the first sound on, as if its block
            // began there.
            reference->process (tail);

            for (int c = 0; c < 2; ++c)
            {
                for (int n = 0; n < leadingZeros; ++n)
                    ASSERT_EQ (a.getSample (c, n), 0.0f);
                // Sample 123 of the sleeper's block pairs with sample 0 of the tail, and 479 with
                // 356.
                for (int n = leadingZeros; n < blockSize; ++n)
                    ASSERT_EQ (a.getSample (c, n), tail.getSample (c, n - leadingZeros)) << "sample " << n;
            }

            continue;
        }

        // From the second block on, both have heard the same samples since the reset, so whole
        // blocks line up again.
        b.makeCopyOf (a);
        sleeper->processOrSleep (a);
        reference->process (b);

        ASSERT_NO_FATAL_FAILURE (assertSameSamples (a, b, block));
    }
}

INSTANTIATE_TEST_SUITE_P (Table, EveryStage, testing::ValuesIn (stageCases()),
                          [] (const testing::TestParamInfo<StageCase>& stageInfo)
                          {
                              // GoogleTest accepts only letters, digits and underscores in these
                              // names, so "delay at full feedback" becomes delay_at_full_feedback.
                              // Row names must stay unique.
                              return juce::String (stageInfo.param.name).replaceCharacter (' ', '_').toStdString();
                          });
