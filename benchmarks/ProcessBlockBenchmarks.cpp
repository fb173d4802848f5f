// processBlock cost at 48 kHz stereo with 512-sample blocks, per configuration.
// Reported as ns per sample frame and as the share of one core needed for real time.
#include <benchmark/benchmark.h>

#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

using namespace halcyne;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void set (HalcyneAudioProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

using Setup = void (*) (HalcyneAudioProcessor&);

void runBenchmark (benchmark::State& state, Setup setup, bool silenceAfterTail)
{
    juce::ScopedJuceInitialiser_GUI init;
    HalcyneAudioProcessor p;
    setup (p);
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);

    auto fillNoise = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                buffer.setSample (c, n, (random.nextFloat() - 0.5f) * 0.5f);
    };

    if (silenceAfterTail)
    {
        // One second of sound, then 60 s of silence so every tail has died away.
        for (int i = 0; i < (int) (sampleRate / blockSize); ++i) { fillNoise(); p.processBlock (buffer, midi); }
        for (int i = 0; i < (int) (60 * sampleRate / blockSize); ++i) { buffer.clear(); p.processBlock (buffer, midi); }
    }

    for (auto _ : state)
    {
        if (silenceAfterTail)
            buffer.clear();
        else
            fillNoise();

        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_sample"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_share_pct"] = benchmark::Counter (frames / sampleRate * 1.0e-2,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void everythingOff (HalcyneAudioProcessor&) {}
void gateOnly (HalcyneAudioProcessor& p) { set (p, "gateEnabled", 1); set (p, "gateSineShape", 1); set (p, "gateAutoPan", 1); }
void tapeDelay (HalcyneAudioProcessor& p) { set (p, "delayEnabled", 1); set (p, "delayTapeMode", 1); }
void reverbOnly (HalcyneAudioProcessor& p) { set (p, "reverbEnabled", 1); }
void shimmerDefaults (HalcyneAudioProcessor& p) { set (p, "shimmerEnabled", 1); }
void shimmerFull (HalcyneAudioProcessor& p)
{
    set (p, "shimmerEnabled", 1);
    set (p, "shimmerAmount", 100);
    set (p, "shimmerCharacter", 100);
    set (p, "shimmerSpace", 100);
    set (p, "shimmerAirAmount", 100);
}
void everythingOn (HalcyneAudioProcessor& p)
{
    gateOnly (p);
    tapeDelay (p);
    set (p, "delayPingPong", 1);
    shimmerFull (p);
}
} // namespace

BENCHMARK_CAPTURE (runBenchmark, everything_off, everythingOff, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runBenchmark, gate, gateOnly, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runBenchmark, delay_tape, tapeDelay, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runBenchmark, reverb, reverbOnly, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runBenchmark, shimmer_defaults, shimmerDefaults, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runBenchmark, shimmer_full_character_and_air, shimmerFull, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runBenchmark, everything_on, everythingOn, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runBenchmark, everything_on_silence_after_tail, everythingOn, true)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
