// Switching a stage on or off, or changing the stage order, while audio plays leaves no step in
// the waveform. Measured as a click is heard: on a 220 Hz sine at -6 dBFS, the largest second
// difference from the change on over the larger of the steady signal's before and after. A step
// measures x100 and more, a linear fade's corners x3-5, a raised-cosine crossfade about x1.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "dsp/StageRunner.h"
#include "state/StageOrderText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>

using namespace halcyne;
using namespace halcyne::test;

namespace
{
constexpr double ratioLimit = 4.0;
constexpr double secondsBefore = 1.0;
constexpr double secondsAfter = 1.4;
constexpr double clickWindowSeconds = 0.06;

using Settings = std::vector<std::pair<const char*, float>>;

struct SwitchCase
{
    const char* name;
    Settings before;        // from the start
    Settings change;        // at the change
    const char* orderBefore = "GDR";
    const char* orderAfter = nullptr;
};

const Settings freeGate { { "gateEnabled", 1 }, { "gateSync", 0 }, { "gateRateHz", 3 } };
const Settings freeDelay { { "delayEnabled", 1 }, { "delaySync", 0 }, { "delayTimeMs", 50 } };

Settings with (Settings s, const Settings& more)
{
    s.insert (s.end(), more.begin(), more.end());
    return s;
}

const Settings everyStageOn = with (with (freeGate, freeDelay), { { "gateSineShape", 1 }, { "reverbEnabled", 1 } });

const std::vector<SwitchCase>& switchCases()
{
    static const std::vector<SwitchCase> cases {
        { "gate off", freeGate, { { "gateEnabled", 0 } } },
        { "gate on", {}, freeGate },
        { "delay off", freeDelay, { { "delayEnabled", 0 } } },
        { "delay on", {}, freeDelay },
        { "reverb off", { { "reverbEnabled", 1 } }, { { "reverbEnabled", 0 } } },
        { "reverb on", {}, { { "reverbEnabled", 1 } } },
        { "shimmer off", { { "shimmerEnabled", 1 } }, { { "shimmerEnabled", 0 } } },
        { "shimmer on", {}, { { "shimmerEnabled", 1 } } },
        { "reverb to shimmer", { { "reverbEnabled", 1 } }, { { "shimmerEnabled", 1 } } },
        { "order GDR to RGD", everyStageOn, {}, "GDR", "RGD" },
        { "order RGD to DGR", everyStageOn, {}, "RGD", "DGR" },
    };
    return cases;
}

void apply (HalcyneAudioProcessor& p, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setParam (p, id, value);
}

/** The click figure of the output around the change at sample `at`. What the change does may be
    heard up to two latencies and two short fades later (a new order: see OrderChange); the
    window runs on to 60 ms past that. */
double clickRatio (const juce::AudioBuffer<float>& out, int at, int latency, double fs)
{
    auto secondDifference = [&] (int from, int to)
    {
        float largest = 0.0f;
        for (int c = 0; c < out.getNumChannels(); ++c)
        {
            const auto* y = out.getReadPointer (c);
            for (int n = std::max (from, 1); n < std::min (to, out.getNumSamples() - 1); ++n)
                largest = std::max (largest, std::abs (y[n + 1] - 2.0f * y[n] + y[n - 1]));
        }
        return (double) largest;
    };

    const auto s = [fs] (double seconds) { return (int) std::lround (seconds * fs); };
    const auto heardBy = at + 2 * latency + s (0.02);
    const auto steady = std::max (secondDifference (at - s (0.6), at - s (0.02)),
                                  secondDifference (heardBy + s (0.5), heardBy + s (1.1)));
    return secondDifference (at - 1, heardBy + s (clickWindowSeconds)) / steady;
}

/** Renders the sine with the change at `at`: at a block boundary, or inside a block, which the
    host then splits there as one that automates to the sample does. */
double measure (const SwitchCase& sc, double fs, int blockSize, int at, std::function<void (HalcyneAudioProcessor&)> change = {})
{
    HalcyneAudioProcessor p;
    apply (p, sc.before);
    p.parameters.state.setProperty (stageOrderProperty, sc.orderBefore, nullptr);
    prepare (p, fs, blockSize);

    const auto total = (int) std::lround ((secondsBefore + secondsAfter) * fs);
    auto out = makeSine (2, total, 220.0, fs, 0.5f);
    juce::MidiBuffer midi;

    for (int start = 0; start < total;)
    {
        auto n = std::min (blockSize, total - start);

        if (start < at && start + n > at)
            n = at - start;

        if (start == at)
        {
            if (change)
                change (p);
            else
                apply (p, sc.change);

            if (sc.orderAfter != nullptr)
                p.parameters.state.setProperty (stageOrderProperty, sc.orderAfter, nullptr);
        }

        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, n);
        p.processBlock (block, midi);
        start += n;
    }

    return clickRatio (out, at, p.getLatencySamples(), fs);
}

struct Placement
{
    double fs;
    int blockSize;
    bool insideBlock;
};

void PrintTo (const Placement& pl, std::ostream* os)
{
    *os << pl.fs << " Hz, block " << pl.blockSize << (pl.insideBlock ? ", inside a block" : ", at a boundary");
}

class EverySwitch : public testing::TestWithParam<Placement> {};
} // namespace

TEST_P (EverySwitch, GlidesWithoutAClick)
{
    const auto pl = GetParam();
    const auto boundary = (int) (secondsBefore * pl.fs) / pl.blockSize * pl.blockSize;
    const auto at = pl.insideBlock ? boundary + pl.blockSize / 2 + 3 : boundary;

    std::ostringstream figures;
    for (const auto& sc : switchCases())
    {
        const auto ratio = measure (sc, pl.fs, pl.blockSize, at);
        figures << "  " << std::left << std::setw (20) << sc.name << " x" << std::fixed << std::setprecision (2) << ratio << "\n";
        EXPECT_LE (ratio, ratioLimit) << sc.name;
    }

    std::cout << figures.str();
}

INSTANTIATE_TEST_SUITE_P (Table, EverySwitch,
                          testing::Values (Placement { 44100.0, 32, false }, Placement { 44100.0, 32, true },
                                           Placement { 44100.0, 512, false }, Placement { 44100.0, 512, true },
                                           Placement { 48000.0, 32, false }, Placement { 48000.0, 32, true },
                                           Placement { 48000.0, 512, false }, Placement { 48000.0, 512, true },
                                           Placement { 96000.0, 32, false }, Placement { 96000.0, 32, true },
                                           Placement { 96000.0, 512, false }, Placement { 96000.0, 512, true }),
                          [] (const testing::TestParamInfo<Placement>& placementInfo)
                          {
                              const auto& pl = placementInfo.param;
                              return std::to_string ((int) pl.fs) + "Hz_block" + std::to_string (pl.blockSize)
                                   + (pl.insideBlock ? "_inside" : "_boundary");
                          });

TEST (SwitchGlide, EveryRouteIntoTheProcessorGlides)
{
    // A switch reaches the processor as a parameter value whichever way it comes: host
    // automation, a saved state, a host's program, an A/B slot, undo and redo (and the editor's
    // clicks and keys through the same parameters). Here the reverb goes off and the shimmer on
    // at once, or a program brings other switches.
    constexpr double fs = 48000.0;
    constexpr int blockSize = 256;
    const SwitchCase reverbPlaying { "reverb playing", { { "reverbEnabled", 1 } }, {} };

    HalcyneAudioProcessor source;
    setParam (source, "shimmerEnabled", 1.0f);
    const auto shimmerState = savedState (source);

    const std::vector<std::pair<const char*, std::function<void (HalcyneAudioProcessor&)>>> routes {
        { "host automation", [] (HalcyneAudioProcessor& p) { setParam (p, "shimmerEnabled", 1.0f); } },
        { "saved state", [&shimmerState] (HalcyneAudioProcessor& p)
          { p.setStateInformation (shimmerState.getData(), (int) shimmerState.getSize()); } },
        { "host program", [] (HalcyneAudioProcessor& p)
          {
              // The first program whose stage switches differ from the reverb alone.
              for (int i = 1; i < p.getNumPrograms(); ++i)
              {
                  p.setCurrentProgram (i);
                  if (getParam (p, "reverbEnabled") < 0.5f || getParam (p, "gateEnabled") > 0.5f
                      || getParam (p, "delayEnabled") > 0.5f)
                      return;
              }
          } },
        { "A/B compare", [] (HalcyneAudioProcessor& p)
          {
              // Slot B gets the shimmer; back to A (the reverb), then B is chosen while playing.
              p.compareSlots.switchSlots();
              setParam (p, "shimmerEnabled", 1.0f);
              p.compareSlots.switchSlots();
              p.compareSlots.switchSlots();
          } },
        { "undo and redo", [] (HalcyneAudioProcessor& p)
          {
              p.editHistory.perform ([&p] { setParam (p, "shimmerEnabled", 1.0f); });
              p.editHistory.undo();
              p.editHistory.redo();
          } },
    };

    const auto at = (int) (secondsBefore * fs) / blockSize * blockSize;

    for (const auto& [route, change] : routes)
    {
        const auto ratio = measure (reverbPlaying, fs, blockSize, at, change);
        std::cout << "  " << route << " x" << ratio << "\n";
        EXPECT_LE (ratio, ratioLimit) << route;
    }
}

TEST (SwitchGlide, ASwitchedOffStageFadesItsTailOutAndStartsAfreshWhenSwitchedOn)
{
    // Noise rings the stage; switched off in the silence after it, the tail fades out with the
    // switch and nothing of it is heard after the fade. Switched on again, the stage starts from
    // its reset state: nothing of the old tail comes back.
    constexpr double fs = 48000.0;
    constexpr int blockSize = 480;
    const std::vector<std::pair<const char*, Settings>> stages {
        { "delayEnabled", { { "delaySync", 0 }, { "delayTimeMs", 100 }, { "delayFeedback", 90 }, { "delayMix", 100 } } },
        { "reverbEnabled", { { "reverbMix", 100 }, { "reverbDecay", 20 } } },
        { "shimmerEnabled", { { "shimmerMix", 100 } } },
    };

    for (const auto& [stage, settings] : stages)
    {
        SCOPED_TRACE (stage);
        HalcyneAudioProcessor p;
        apply (p, settings);
        setParam (p, stage, 1.0f);
        prepare (p, fs, blockSize);

        const auto fadeBlocks = (int) std::ceil (StageRunner::switchFadeSeconds * fs / blockSize);
        const auto latencyBlocks = (p.getLatencySamples() + blockSize - 1) / blockSize;
        juce::MidiBuffer midi;
        auto noise = makeNoise (2, blockSize * 100, 0.5f, 4);
        processInBlocks (p, noise, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        auto runSilence = [&] (int blocks, int from)
        {
            float peak = 0.0f;
            for (int b = 0; b < blocks; ++b)
            {
                block.clear();
                p.processBlock (block, midi);
                if (b >= from)
                    peak = std::max ({ peak, block.getMagnitude (0, 0, blockSize), block.getMagnitude (1, 0, blockSize) });
            }
            return peak;
        };

        EXPECT_GT (runSilence (1, 0), 1.0e-3f) << "the tail rings";
        setParam (p, stage, 0.0f);
        EXPECT_EQ (runSilence (50, fadeBlocks + latencyBlocks + 1), 0.0f) << "the tail has faded out";

        setParam (p, stage, 1.0f);
        EXPECT_EQ (runSilence (50, 0), 0.0f) << "the old tail stays gone";
    }
}
