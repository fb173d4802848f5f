// processBlock cost with 512-sample blocks, per configuration: 48 kHz stereo unless the case
// says otherwise. Reported as ns per sample frame, as the share of one core needed for real
// time, and as the memory prepareToPlay allocates.
#include <benchmark/benchmark.h>

#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <malloc.h>

using namespace halcyne;

namespace
{
/** Bytes the C heap holds in use, mapped blocks included (glibc). */
double heapBytesInUse()
{
    // Large requests get a mapping of their own, which glibc counts in hblkhd and not in uordblks,
    // so big buffers would be missing from the sum without the second term.
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}
} // namespace

namespace
{
constexpr int blockSize = 512;

struct Format
{
    double sampleRate;
    int channels;
};

constexpr Format stereo48k { 48000.0, 2 };
constexpr Format stereo96k { 96000.0, 2 };
constexpr Format mono48k { 48000.0, 1 };

void set (HalcyneAudioProcessor& p, const char* id, float value)
{
    // The value is in the parameter's own units, such as 100 for shimmerAmount; the id has to be
    // one the processor registers, since the pointer is used as it comes.
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

using Setup = void (*) (HalcyneAudioProcessor&);

void runBenchmark (benchmark::State& state, Setup setup, bool silenceAfterTail, Format format = stereo48k)
{
    const auto sampleRate = format.sampleRate;
    const auto channels = format.channels;

    // Declared before the processor so that it is destroyed after it: JUCE stays initialised for
    // the processor's whole life.
    juce::ScopedJuceInitialiser_GUI init;
    HalcyneAudioProcessor p;
    // Comes before prepareToPlay, so that the heap figure and the timed blocks belong to the
    // chosen configuration.
    setup (p);

    if (channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        if (! p.setBusesLayout (mono))
            state.SkipWithError ("mono layout refused");
    }

    // Tells the processor its rate and block size as a host would, and does so before the heap is
    // read, so that the difference below covers prepareToPlay alone.
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    const auto heapBefore = heapBytesInUse();
    p.prepareToPlay (sampleRate, blockSize);
    // A net figure: whatever prepareToPlay frees is taken off what it allocates. The audio buffer
    // comes later, so it is not counted.
    const auto prepareBytes = heapBytesInUse() - heapBefore;

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    // The fixed seed gives each run the same noise.
    juce::Random random (1);

    // nextFloat gives 0 up to but not including 1, so the samples lie from -0.25 to just under
    // 0.25. processBlock works in place, so the noise has to be written afresh for each block;
    // inside the timed loop that refill is part of the measured time.
    auto fillNoise = [&]
    {
        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < blockSize; ++n)
                buffer.setSample (c, n, (random.nextFloat() - 0.5f) * 0.5f);
    };

    if (silenceAfterTail)
    {
        // One second of sound, then 60 s of silence so every tail has died away.
        for (int i = 0; i < (int) (sampleRate / blockSize); ++i) { fillNoise(); p.processBlock (buffer, midi); }
        // At 48 kHz the warm-up is 93 blocks of noise (93.75 cut down) and then 5625 of silence,
        // none of it timed.
        for (int i = 0; i < (int) (60 * sampleRate / blockSize); ++i) { buffer.clear(); p.processBlock (buffer, midi); }
    }

    for (auto _ : state)
    {
        // The last call left its output in the buffer, so silence too has to be written again.
        if (silenceAfterTail)
            buffer.clear();
        else
            fillNoise();

        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // kIsRate divides a counter by the elapsed time and kInvert turns the result over, which
    // leaves time / value. A block that takes 5.12 us gives 5.12e-6 / (512 * 1e-9) = 10 ns per
    // sample frame, whatever the number of channels.
    const auto frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_sample"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // frames / sampleRate is the length of the audio in seconds, and the factor 0.01 makes the
    // inverted rate a percentage: 512 frames at 48 kHz last 10.67 ms, so a block that takes 0.1067
    // ms shows as 1.
    state.counters["core_share_pct"] = benchmark::Counter (frames / sampleRate * 1.0e-2,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["prepare_MB"] = prepareBytes * 1.0e-6;
}

// Changes nothing, so this case measures the processor as it is constructed.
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
// Leaves reverbEnabled alone, as reverb and shimmer are not meant to be on together (see
// checkInvariants in the fuzz targets).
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
// 512 frames last only 5.33 ms here, so the same time per block is twice the core share it is at
// 48 kHz.
BENCHMARK_CAPTURE (runBenchmark, everything_on_96k, everythingOn, false, stereo96k)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runBenchmark, everything_on_mono, everythingOn, false, mono48k)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
