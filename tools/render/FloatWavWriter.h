#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace halcyne::render
{

/** Writes a 32-bit float WAV file to a seekable stream with the header audio tools expect of
    one: RIFF, an 18-byte WAVE_FORMAT_IEEE_FLOAT fmt chunk (cbSize 0), a fact chunk holding
    the frame count, then the data, little-endian. (JUCE writes a 16-byte fmt chunk for mono
    and stereo float files, which sox and others warn about.) The samples are stored bit for
    bit as given.

    begin() writes the header with no frames; finish() writes it again with the frames
    written. The stream stays with the caller. */
class FloatWavWriter
{
public:
    FloatWavWriter (juce::OutputStream& stream, double sampleRate, int numChannels);

    /** The most frames a RIFF file of this many channels can hold. */
    static juce::int64 maxFrames (int numChannels) noexcept;

    bool begin();

    /** Appends samples [startSample, startSample + numSamples) of the buffer's first
        numChannels channels. */
    bool write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Completes the header and flushes the stream. */
    bool finish();

private:
    bool writeHeader();

    juce::OutputStream& stream;
    juce::uint32 sampleRate;
    int numChannels;
    juce::int64 headerPosition = 0;
    juce::int64 framesWritten = 0;
    std::vector<juce::uint32> interleaved;
};

} // namespace halcyne::render
