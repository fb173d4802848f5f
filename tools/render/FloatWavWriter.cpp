/*
 * Writes 32-bit float samples to a stream as a WAV file whose length isn't known at the start.
 * begin() puts down a header for zero frames, write() appends interleaved samples and counts them,
 * and finish() goes back to rewrite the header with the real sizes. They must be called in that
 * order, on a stream that can seek.
 */
#include "FloatWavWriter.h"

#include <cmath>
#include <cstring>

namespace halcyne::render
{

namespace
{
    constexpr juce::uint16 waveFormatIeeeFloat = 3;
    constexpr int bytesPerSample = 4;
    constexpr int bitsPerSample = 32;
    constexpr int fmtChunkBytes = 18;    // WAVEFORMATEX with cbSize
    constexpr int factChunkBytes = 4;
    constexpr int chunkHeaderBytes = 8;

    // What the RIFF size counts besides the samples: "WAVE" and the fmt, fact and data chunks.
    constexpr juce::int64 riffBytesBesidesData = 4 + chunkHeaderBytes + fmtChunkBytes
                                               + chunkHeaderBytes + factChunkBytes + chunkHeaderBytes;
    // Chunk sizes are unsigned 32-bit fields, which limits how long a file can be.
    constexpr juce::int64 maxRiffBytes = 0xffffffffLL;

    bool writeChunkHeader (juce::OutputStream& out, const char* name, juce::int64 bytes)
    {
        // Going through uint32 keeps the bit pattern of sizes above the signed range.
        return out.write (name, 4) && out.writeInt ((int) (juce::uint32) bytes);
    }
}

// Only a reference is held, so the stream must outlive this object.
FloatWavWriter::FloatWavWriter (juce::OutputStream& streamIn, double sampleRateIn, int numChannelsIn)
    : stream (streamIn), sampleRate ((juce::uint32) std::lround (sampleRateIn)), numChannels (numChannelsIn)
{
}

juce::int64 FloatWavWriter::maxFrames (int channels) noexcept
{
    // For stereo, (4294967295 - 50) / 8 gives 536870905 frames. The channel count must not be
    // zero.
    return (maxRiffBytes - riffBytesBesidesData) / ((juce::int64) channels * bytesPerSample);
}

bool FloatWavWriter::begin()
{
    headerPosition = stream.getPosition();
    framesWritten = 0;
    return writeHeader();
}

// Takes 58 bytes whatever the frame count, so rewriting it never reaches the samples behind it.
bool FloatWavWriter::writeHeader()
{
    const auto bytesPerFrame = numChannels * bytesPerSample;
    const auto dataBytes = framesWritten * bytesPerFrame;

    return writeChunkHeader (stream, "RIFF", riffBytesBesidesData + dataBytes)
        && stream.write ("WAVE", 4)
        && writeChunkHeader (stream, "fmt ", fmtChunkBytes)
        && stream.writeShort ((short) waveFormatIeeeFloat)
        && stream.writeShort ((short) numChannels)
        && stream.writeInt ((int) sampleRate)
        && stream.writeInt ((int) (sampleRate * (juce::uint32) bytesPerFrame))   // bytes per second
        && stream.writeShort ((short) bytesPerFrame)                              // block align
        && stream.writeShort ((short) bitsPerSample)
        && stream.writeShort (0)                                                  // cbSize: no extension
        && writeChunkHeader (stream, "fact", factChunkBytes)
        && stream.writeInt ((int) (juce::uint32) framesWritten)
        && writeChunkHeader (stream, "data", dataBytes);
}

bool FloatWavWriter::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (numSamples <= 0)
        return true;

    // Refuses the whole block before any of it is written, so the header sizes can't wrap.
    if (framesWritten + numSamples > maxFrames (numChannels))
        return false;

    interleaved.resize ((size_t) numSamples * (size_t) numChannels);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* source = buffer.getReadPointer (c, startSample);

        for (int n = 0; n < numSamples; ++n)
        {
            juce::uint32 bits;
            // Copies the float's bits unchanged, as the file stores them little-endian. In stereo,
            // frame 3 of channel 1 lands in slot 7.
            std::memcpy (&bits, source + n, sizeof (bits));
            interleaved[(size_t) n * (size_t) numChannels + (size_t) c] = juce::ByteOrder::swapIfBigEndian (bits);
        }
    }

    if (! stream.write (interleaved.data(), interleaved.size() * sizeof (juce::uint32)))
        return false;

    // Counted only after a successful write, since the final header is built from this number.
    framesWritten += numSamples;
    return true;
}

bool FloatWavWriter::finish()
{
    const auto end = stream.getPosition();

    // Returns to the end afterwards, so the stream isn't left just behind the header.
    if (! stream.setPosition (headerPosition) || ! writeHeader() || ! stream.setPosition (end))
        return false;

    stream.flush();
    return true;
}

} // namespace halcyne::render
