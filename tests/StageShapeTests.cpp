// Every stage through the same cases: a new stage is one more row in the table.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "dsp/delay/DelayStage.h"
#include "dsp/gate/RhythmGate.h"
#include "dsp/reverb/ReverbStage.h"
#include "dsp/shimmer/ShimmerStage.h"

#include <functional>
#include <memory>

using namespace halcyne;
using namespace halcyne::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

/** A stage behind a uniform face, so that one table drives them all. */
struct AnyStage
{
    virtual ~AnyStage() = default;
    virtual void reset() = 0;
    virtual void process (juce::AudioBuffer<float>& block) = 0;
    virtual bool isSilent() const = 0;
};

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
        stage.process (blockOf (block), { 0.5 });
    }

    bool isSilent() const override { return stage.isSilent(); }

    typename Stage::Settings settings;
    Stage stage;
};

struct StageCase
{
    const char* name;
    std::function<std::unique_ptr<AnyStage>()> make;
    float peakBound;               // for a full-scale noise input
    double secondsToFallSilent;    // after the input stops; < 0: never
    bool resetRestartsModulation = true;   // false: reset clears the sound, its slow modulators run on
};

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
    static const std::vector<StageCase> cases {
        { "gate", maker<RhythmGate> ([] (GateSettings& s) { s.enabled = true; s.sineShape = true; s.autoPan = true; }),
          15.0f, 0.0 },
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
    juce::Random random (seed);
    juce::AudioBuffer<float> block (2, blockSize);
    float peak = 0.0f;

    for (int done = 0; done < (int) (seconds * sampleRate); done += blockSize)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                block.setSample (c, n, noiseGain * (2.0f * random.nextFloat() - 1.0f));

        stage.process (block);
        peak = std::max (peak, block.getMagnitude (0, blockSize));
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
    EXPECT_TRUE (finite);
    EXPECT_LT (peak, GetParam().peakBound);
    EXPECT_GT (peak, 0.0f);
}

TEST_P (EveryStage, ResetSoundsLikeANewStage)
{
    auto used = GetParam().make();
    run (*used, 1.0, 0.8f, 3);
    used->reset();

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

    for (int block = 0; block < 40; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                a.setSample (c, n, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        b.makeCopyOf (a);
        used->process (a);
        fresh->process (b);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << "block " << block << ", sample " << n;
    }
}

TEST_P (EveryStage, SaysWhenItHoldsNoSound)
{
    const auto& stageCase = GetParam();
    auto stage = stageCase.make();
    EXPECT_TRUE (stage->isSilent()) << "a new stage holds nothing";

    run (*stage, 0.5, 0.5f, 5);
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

    run (*stage, stageCase.secondsToFallSilent, 0.0f);
    EXPECT_TRUE (stage->isSilent()) << "the tail has died away";

    run (*stage, 0.01, 0.5f, 6);
    EXPECT_FALSE (stage->isSilent() && stageCase.secondsToFallSilent > 0.0) << "new input is sound again";
}

INSTANTIATE_TEST_SUITE_P (Table, EveryStage, testing::ValuesIn (stageCases()),
                          [] (const testing::TestParamInfo<StageCase>& stageInfo)
                          {
                              return juce::String (stageInfo.param.name).replaceCharacter (' ', '_').toStdString();
                          });
