#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
#include <optional>

namespace halcyne::render
{

/** The host transport a render reports to the processor.

    Without a start beat it reports only a tempo, like a host that is not playing. With one it
    reports a playing transport in 4/4 at the tempo, whose input starts at that beat; the time in
    samples and seconds counts from the song's start, so the start beat lies at
    startBeat × 60 / bpm seconds.

    Like a host that compensates latency, it reports where each block's output is heard: the
    processor's latency after its input. The first block of a render from beat 0 is reported
    one latency before the song's start. Call setSamplesRendered() before each block with the
    number of samples already given to the processor. */
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    RenderPlayHead (double bpmIn, std::optional<double> startBeatIn, double sampleRateIn) noexcept
        : bpm (bpmIn), startBeat (startBeatIn), sampleRate (sampleRateIn)
    {
    }

    void setSamplesRendered (juce::int64 samples) noexcept { samplesRendered = samples; }

    /** The processor's latency: how far behind its input the reported position runs. */
    void setLatencySamples (int samples) noexcept { latencySamples = samples; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);

        if (! startBeat.has_value())
            return info;

        constexpr int beatsPerBar = 4;
        constexpr double secondsPerMinute = 60.0;
        const auto beatsPerSecond = bpm / secondsPerMinute;
        const auto startSeconds = *startBeat / beatsPerSecond;
        const auto heardSamples = samplesRendered - (juce::int64) latencySamples;
        const auto elapsedSeconds = (double) heardSamples / sampleRate;
        const auto ppq = *startBeat + elapsedSeconds * beatsPerSecond;

        info.setIsPlaying (true);
        info.setTimeSignature (TimeSignature { beatsPerBar, 4 });
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / beatsPerBar) * beatsPerBar);
        info.setTimeInSeconds (startSeconds + elapsedSeconds);
        info.setTimeInSamples (std::llround (startSeconds * sampleRate) + heardSamples);
        return info;
    }

private:
    double bpm;
    std::optional<double> startBeat;
    double sampleRate;
    juce::int64 samplesRendered = 0;
    int latencySamples = 0;
};

} // namespace halcyne::render
