// halcyne-render's command line as a user meets it: the values it accepts, the parameter
// listing, the WAV files it writes and the transport it reports.
#include <gtest/gtest.h>

#include "params/ParameterTable.h"
#include "../tools/render/RenderPlayHead.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>

namespace
{
// An exit code of -1 means the program never started, so it cannot pass for success. Since -1
// would satisfy "not 0", the tests that expect a refusal also check the message.
struct CliResult
{
    int exitCode = -1;
    juce::String output;   // stdout and stderr
};

// Takes the first list by value, so the caller's own list stays as it was.
juce::StringArray joined (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}

CliResult runCli (const juce::StringArray& args)
{
    constexpr int timeoutMs = 120000;
    juce::ChildProcess process;
    CliResult result;

    if (process.start (joined ({ HALCYNE_RENDER_PATH }, args),
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // The output is read to its end before waiting for the exit. The other way round, a child
        // with a full pipe would block on writing while this side waited for it to finish. The
        // timeout therefore covers only the time after the output has ended.
        result.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (timeoutMs);
        result.exitCode = (int) process.getExitCode();
    }

    return result;
}

/** A 16-bit PCM WAV written byte by byte, so the input does not depend on a writer under test. */
void writePcm16Wav (const juce::File& file, int channels, int rate, const std::vector<juce::int16>& interleaved)
{
    // Two bytes a sample: 256 stereo frames are 512 samples and 1024 bytes.
    const auto dataBytes = (int) interleaved.size() * 2;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes. The 36 are "WAVE" (4), the fmt chunk (8 +
    // 16) and the data chunk's header (8), so 1024 data bytes give 1060.
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    // The size of the fmt body: the six fields written next, without an extension. writeInt and
    // writeShort store the low byte first, as RIFF requires.
    out.writeInt (16);
    // Format tag 1 is integer PCM.
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
    out.writeInt (rate * channels * 2);
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (auto s : interleaved)
        out.writeShort (s);

    // An ASSERT leaves only the function it stands in, so a failed write marks the test as failed
    // while the caller goes on.
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

std::vector<juce::int16> noiseSamples (int count)
{
    // A fixed seed gives the same samples on every run. They lie between -8000 and 7999, about a
    // quarter of full scale, which leaves the effects some headroom.
    juce::Random random (7);
    std::vector<juce::int16> samples ((size_t) count);
    for (auto& s : samples)
        s = (juce::int16) random.nextInt ({ -8000, 8000 });
    return samples;
}

/** "%.9g": a text that reads back as exactly this float. */
juce::String exactText (float value)
{
    char text[32];
    // For example, 0.2f comes out as "0.200000003". Nine digits with sign, point and exponent fit
    // easily into the 32 bytes.
    std::snprintf (text, sizeof (text), "%.9g", (double) value);
    return text;
}

/** The --list-params lines by parameter id. */
std::map<juce::String, juce::String> listingById()
{
    const auto list = runCli ({ "--list-params" });
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ (list.exitCode, 0) << list.output;

    std::map<juce::String, juce::String> lines;
    // The id is the text up to the first space. If an id were listed twice, the later line would
    // replace the earlier one and the map would end up smaller than the listing.
    for (const auto& line : juce::StringArray::fromLines (list.output.trim()))
        lines[line.upToFirstOccurrenceOf (" ", false, false)] = line;
    return lines;
}

/** The word after `marker` in a listing line ("0.2" after "Reverb Decay        "). */
juce::String wordAfter (const juce::String& line, const juce::String& marker)
{
    // trimStart skips the padding that lines up the columns. With " .. " as marker, "0.05 .. 20
    // Hz" gives "20"; a marker that is not in the line gives an empty string.
    return line.fromFirstOccurrenceOf (marker, false, false).trimStart().upToFirstOccurrenceOf (" ", false, false);
}

// Gives each test a directory of its own with a noise input of 256 stereo frames at 48 kHz. The
// output is only a path at first: no file exists there until a render or the test writes one,
// which lets a test check that a refused render left nothing behind.
class RenderCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name; the directory is made by the next line.
        dir = juce::File::createTempFile ("halcyne-render-cli");
        ASSERT_TRUE (dir.createDirectory().wasOk());
        input = dir.getChildFile ("in.wav");
        writePcm16Wav (input, 2, 48000, noiseSamples (2 * 256));
        output = dir.getChildFile ("out.wav");
    }

    void TearDown() override { dir.deleteRecursively(); }

    CliResult render (const juce::StringArray& extra) const
    {
        // The extra arguments must come last: one test passes a bare --start-beat and expects to
        // be told that its value is missing, so nothing may follow it.
        return runCli (joined ({ "--in", input.getFullPathName(), "--out", output.getFullPathName(), "--quiet" }, extra));
    }

    juce::File dir, input, output;
};
} // namespace

TEST_F (RenderCli, ListingComesFromTheTableWithExactValuesAndUnits)
{
    const auto& table = halcyne::parameterTable();
    const auto lines = listingById();
    // Together with finding every id of the table below, equal sizes mean that the listing has no
    // row too many and none missing.
    ASSERT_EQ (lines.size(), table.size());

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.id);
        // Checked before at(), which would throw for an id that is not there.
        ASSERT_EQ (lines.count (row.id), 1u);
        const auto& line = lines.at (row.id);
        EXPECT_TRUE (line.contains (row.name));

        // Every printed number reads back as the table's float: no "4.000001", no "0.200000003".
        const auto rangeStart = line.fromFirstOccurrenceOf (row.name, false, false).trimStart();
        // strtof stops at the first character that cannot belong to the number, so the rest of the
        // line does not matter. The comparison is exact because the printed digits have to lead
        // back to the same float.
        EXPECT_EQ (std::strtof (rangeStart.toRawUTF8(), nullptr), row.minimum) << line;
        EXPECT_EQ (std::strtof (wordAfter (line, " .. ").toRawUTF8(), nullptr), row.maximum) << line;
        EXPECT_EQ (std::strtof (wordAfter (line, "default").toRawUTF8(), nullptr), row.defaultValue) << line;
    }

    // Spot checks for what the numbers alone do not show: the units, the names of the choices and
    // the marking of a switch.
    struct Expected { const char* id; const char* text; };
    const Expected expectations[] {
        { "gateRateHz", "0.05 .. 20 Hz" },        { "gateRateHz", "default 4 Hz" },
        { "delayTimeMs", "1 .. 4000 ms" },        { "delayTimeMs", "default 350 ms" },
        { "delayTapeWowFlutter", "default 30 %" }, { "reverbModulation", "default 30 %" },
        { "delayHighCutHz", "default 9000 Hz" },  { "inputGain", "-24 .. 24 dB" },
        { "inputGain", "default 0 dB" },          { "reverbDecay", "0.2 .. 30 s" },
        { "reverbDecay", "default 3.5 s" },       { "gateDivision", "default 12 (1/16)" },
        { "gateDivision", "0=1/1, 1=1/1., 2=1/1T" }, { "delayDivision", "12=1/16, 13=1/16., 14=1/16T, 15=1/32" },
        { "bypass", "0 .. 1" },                    { "bypass", "toggle" },
    };

    for (const auto& e : expectations)
        EXPECT_TRUE (lines.at (e.id).contains (e.text)) << "expected '" << e.text << "' in: " << lines.at (e.id);
}

TEST_F (RenderCli, BothEndsOfEveryRangeAreAcceptedAsListed)
{
    // The ends as --list-params prints them ("reverbDecay=0.2" was once refused as outside
    // 0.2 .. 30), all in one render per end.
    const auto lines = listingById();
    // Option and value pairs for one command line each, such as --set reverbDecay=0.2 in the first
    // and --set reverbDecay=30 in the second.
    juce::StringArray minimums, maximums;

    for (const auto& row : halcyne::parameterTable())
    {
        const auto& line = lines.at (row.id);
        // The number stays text from the listing to the command line. Turning it into a float and
        // printing it again would test other digits than the ones a user copies.
        const auto minText = line.fromFirstOccurrenceOf (row.name, false, false).trimStart().upToFirstOccurrenceOf (" ", false, false);
        minimums.addArray ({ "--set", juce::String (row.id) + "=" + minText });
        maximums.addArray ({ "--set", juce::String (row.id) + "=" + wordAfter (line, " .. ") });
    }

    for (const auto& settings : { minimums, maximums })
    {
        const auto r = render (settings);
        EXPECT_EQ (r.exitCode, 0) << r.output;
        EXPECT_TRUE (output.existsAsFile());
        // Removed so that the second render cannot pass on the first one's file.
        output.deleteFile();
    }
}

TEST_F (RenderCli, SetReadsValuesAsTheEditorsValueEntryDoes)
{
    // Units, note names and on/off give the very render the plain numbers give.
    const juce::StringArray plain { "--set", "delayEnabled=1", "--set", "delayTimeMs=350", "--set", "delayDivision=10",
                                    "--set", "delaySync=0", "--set", "reverbDecay=0.8", "--set", "delayHighCutHz=2000" };
    // Pair by pair the same settings: 0.35 s is 350 ms, 800ms is 0.8 s and 2 kHz is 2000 Hz. The
    // listing gives each note value three entries, plain, dotted and triplet, with 1/16 at 12, so
    // 1/8 is 9 and its dotted form 10.
    const juce::StringArray typed { "--set", "delayEnabled=on", "--set", "delayTimeMs=0.35 s", "--set", "delayDivision=1/8D",
                                    "--set", "delaySync=off", "--set", "reverbDecay=800ms", "--set", "delayHighCutHz=2 kHz" };

    ASSERT_EQ (render (plain).exitCode, 0);
    juce::MemoryBlock plainBytes;
    ASSERT_TRUE (output.loadFileAsData (plainBytes));
    // Deleted so that the second render has to write a file of its own to compare.
    output.deleteFile();

    const auto r = render (typed);
    ASSERT_EQ (r.exitCode, 0) << r.output;
    juce::MemoryBlock typedBytes;
    ASSERT_TRUE (output.loadFileAsData (typedBytes));
    // Compares the whole files, header included, so it also relies on equal settings rendering to
    // equal bytes on every run.
    EXPECT_TRUE (typedBytes == plainBytes);
    // Deleted again, so that the last check can tell that the refused render wrote nothing.
    output.deleteFile();

    // A unit the parameter is not measured in is refused, saying what was wanted.
    const auto refused = render ({ "--set", "delayTimeMs=0.35 Hz" });
    EXPECT_NE (refused.exitCode, 0);
    EXPECT_TRUE (refused.output.contains ("value '0.35 Hz' for delayTimeMs is not a number (not a time in ms)")) << refused.output;
    EXPECT_FALSE (output.exists());
}

TEST_F (RenderCli, TheNextFloatOutsideEitherEndIsRefused)
{
    // One parameter of each distinct range: the check is the same for all that share one.
    std::set<std::pair<float, float>> rangesSeen;

    for (const auto& row : halcyne::parameterTable())
    {
        // insert reports false for a pair it already holds, so the switches with a range of 0 .. 1
        // cost one pair of runs and not one for each.
        if (! rangesSeen.insert ({ row.minimum, row.maximum }).second)
            continue;

        // The smallest step out of the range. Above 30 the next float is about 30.0000019; below 0
        // it is about -1.4e-45, which must not be rounded to 0 and let through.
        const float outside[] { std::nextafter (row.minimum, -std::numeric_limits<float>::infinity()),
                                std::nextafter (row.maximum, std::numeric_limits<float>::infinity()) };

        for (auto value : outside)
        {
            const auto text = exactText (value);
            SCOPED_TRACE (juce::String (row.id) + "=" + text);
            const auto r = render ({ "--set", juce::String (row.id) + "=" + text });
            EXPECT_NE (r.exitCode, 0);
            // The message has to repeat the value with all its digits: a shortened "30" would
            // claim that 30 is outside a range ending at 30.
            EXPECT_TRUE (r.output.contains ("value " + text + " for " + row.id + " is outside its range ")) << r.output;
            EXPECT_FALSE (output.exists());
        }
    }
}

namespace
{
/** The chunks of a RIFF file as stored, in order. */
struct RiffChunks
{
    juce::String form;              // "WAVE"
    juce::uint32 riffSize = 0;
    std::vector<std::pair<juce::String, juce::MemoryBlock>> chunks;

    // Returns the first chunk with this id, or null if there is none. Ids have four characters, so
    // "fmt " needs its space. The pointer leads into the vector and lasts only as long as this
    // object is neither changed nor destroyed.
    const juce::MemoryBlock* find (const char* id) const
    {
        for (const auto& c : chunks)
            if (c.first == id)
                return &c.second;
        return nullptr;
    }
};

RiffChunks readRiffChunks (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // With false the stream reads straight from bytes without copying, so bytes has to outlive it.
    // The chunk bodies are copies and may be returned.
    juce::MemoryInputStream in (bytes, false);
    RiffChunks riff;

    // Five bytes, the last always zero, so that the four characters read into it form a terminated
    // string.
    char id[5] {};
    in.read (id, 4);
    // A file that is missing or not RIFF gives an empty result, which the caller notices by the
    // empty form and the chunks it cannot find.
    if (juce::String (id) != "RIFF")
        return riff;

    riff.riffSize = (juce::uint32) in.readInt();
    in.read (id, 4);
    riff.form = id;

    // A chunk starts with 8 bytes, its id and its size; fewer than that cannot hold another one.
    while (in.getNumBytesRemaining() >= 8)
    {
        in.read (id, 4);
        const auto size = (juce::uint32) in.readInt();
        juce::MemoryBlock body;
        in.readIntoMemoryBlock (body, (ssize_t) size);
        riff.chunks.emplace_back (juce::String (id), body);
        // RIFF pads a chunk of odd size with one byte that its size does not include: a body of 3
        // bytes takes up 4. Without the skip, every later id would be read one byte off.
        if ((size & 1) != 0)
            in.skipNextBytes (1);
    }

    return riff;
}

// Like le32 below, it does not check the offset. The caller must know that the block is long
// enough, which the test does by asserting the chunk sizes first.
juce::uint16 le16 (const juce::MemoryBlock& b, size_t offset)
{
    return juce::ByteOrder::littleEndianShort (static_cast<const char*> (b.getData()) + offset);
}

juce::uint32 le32 (const juce::MemoryBlock& b, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + offset);
}
} // namespace

TEST_F (RenderCli, WritesAFloatWavHeaderThatToolsAcceptAndJuceReadsBitExactly)
{
    constexpr juce::uint16 waveFormatIeeeFloat = 3;
    const auto monoInput = dir.getChildFile ("mono.wav");
    // An odd number of frames at another rate than the fixture's input, so neither the length nor
    // the rate can come out right by chance.
    writePcm16Wav (monoInput, 1, 44100, noiseSamples (999));

    struct Case { const char* name; juce::File in; juce::StringArray extra; int channels; juce::uint32 rate; juce::int64 frames; };
    // A tail of 0.01 s at 48000 Hz adds 480 frames to the 256 of the input. Without --tail the
    // output is as long as the input.
    const Case cases[] {
        { "stereo with a reverb tail", input, { "--set", "reverbEnabled=1", "--tail", "0.01" }, 2, 48000, 256 + 480 },
        { "mono", monoInput, { "--set", "delayEnabled=1" }, 1, 44100, 999 },
        { "mono to stereo", monoInput, { "--stereo-out", "--set", "gateEnabled=1" }, 2, 44100, 999 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Calls runCli directly, because render() would always use the fixture's stereo input.
        const auto r = runCli (joined ({ "--in", c.in.getFullPathName(), "--out", output.getFullPathName(), "--quiet" }, c.extra));
        ASSERT_EQ (r.exitCode, 0) << r.output;

        const auto riff = readRiffChunks (output);
        EXPECT_EQ (riff.form, "WAVE");
        // The size field leaves out the 8 bytes of "RIFF" and the field itself.
        EXPECT_EQ ((juce::int64) riff.riffSize, output.getSize() - 8);

        const auto* fmt = riff.find ("fmt ");
        const auto* fact = riff.find ("fact");
        const auto* data = riff.find ("data");
        ASSERT_NE (fmt, nullptr);
        ASSERT_NE (fact, nullptr);
        ASSERT_NE (data, nullptr);

        // Four bytes for each float sample: 8 a frame in stereo, which makes 384000 bytes a second
        // at 48000 Hz.
        const auto blockAlign = (juce::uint32) c.channels * 4;
        ASSERT_EQ (fmt->getSize(), 18u);   // WAVEFORMATEX with cbSize
        EXPECT_EQ (le16 (*fmt, 0), waveFormatIeeeFloat);
        EXPECT_EQ (le16 (*fmt, 2), c.channels);
        EXPECT_EQ (le32 (*fmt, 4), c.rate);
        EXPECT_EQ (le32 (*fmt, 8), c.rate * blockAlign);
        EXPECT_EQ (le16 (*fmt, 12), blockAlign);
        EXPECT_EQ (le16 (*fmt, 14), 32);
        EXPECT_EQ (le16 (*fmt, 16), 0);    // cbSize: no extension follows
        ASSERT_EQ (fact->getSize(), 4u);
        // fact counts frames, not single samples: 736 for the stereo case, although its data holds
        // 1472 floats.
        EXPECT_EQ ((juce::int64) le32 (*fact, 0), c.frames);
        ASSERT_EQ ((juce::int64) data->getSize(), c.frames * blockAlign);

        // JUCE reads every sample back exactly as stored.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
        ASSERT_NE (reader, nullptr);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        ASSERT_EQ (reader->lengthInSamples, c.frames);
        juce::AudioBuffer<float> audio (c.channels, (int) c.frames);
        reader->read (&audio, 0, (int) c.frames, 0, true, true);
        // Silence would pass the bit comparison below without showing much, so there has to be
        // some sound.
        EXPECT_GT (audio.getMagnitude (0, (int) c.frames), 0.0f);

        for (int n = 0; n < (int) c.frames; ++n)
            for (int ch = 0; ch < c.channels; ++ch)
            {
                juce::uint32 readBits;
                const auto sample = audio.getSample (ch, n);
                // Compares bit patterns, as comparing floats would take -0 for 0 and never find a
                // NaN equal to itself.
                std::memcpy (&readBits, &sample, sizeof (readBits));
                // The samples are interleaved: frame 2, channel 1 of a stereo file is at byte (2 *
                // 2 + 1) * 4 = 20.
                ASSERT_EQ (readBits, le32 (*data, ((size_t) n * (size_t) c.channels + (size_t) ch) * 4)) << n;
            }
    }
}

TEST_F (RenderCli, StartBeatTakesAFiniteBeatFromZero)
{
    for (const char* beat : { "0", "3.5", "16", "1e3" })
    {
        SCOPED_TRACE (beat);
        // A start beat has to work with a tempo given and without one.
        for (const auto& tempo : { juce::StringArray(), juce::StringArray { "--bpm", "96" } })
        {
            const auto r = render (joined ({ "--start-beat", beat }, tempo));
            EXPECT_EQ (r.exitCode, 0) << r.output;
        }
    }

    // Stands for a file the user already has. A refused command must leave it as it is, so the
    // arguments have to be checked before the output is opened for writing.
    output.replaceWithText ("precious");

    // Besides negative values and text that is no finite number, this has 1e400, which is too
    // large for a double, and 2000000, which is finite but beyond the accepted limit.
    for (const char* beat : { "-1", "-0.5", "nan", "inf", "-inf", "1e400", "four", "2000000" })
    {
        SCOPED_TRACE (beat);
        const auto r = render ({ "--start-beat", beat });
        EXPECT_NE (r.exitCode, 0);
        EXPECT_TRUE (r.output.contains ("invalid start beat '" + juce::String (beat) + "'")) << r.output;
        // trim removes the final newline, so one that is still there means a second line.
        EXPECT_EQ (r.output.trim().indexOfChar ('\n'), -1) << "one line expected: " << r.output;
        EXPECT_EQ (output.loadFileAsString(), "precious");
    }

    const auto missing = render ({ "--start-beat" });
    EXPECT_NE (missing.exitCode, 0);
    EXPECT_TRUE (missing.output.contains ("option --start-beat needs a value")) << missing.output;
}

TEST (RenderPlayHead, StoppedWithATempoOrPlayingFromTheStartBeat)
{
    // (Without a latency set, the reported position is the input's; see the next test.)
    using halcyne::render::RenderPlayHead;

    // Without a start beat: a tempo and nothing else, as every render before --start-beat.
    RenderPlayHead stopped (96.0, std::nullopt, 48000.0);
    // Moves the count on first, to show that progress alone does not make a stopped transport
    // report a position.
    stopped.setSamplesRendered (4096);
    const auto still = stopped.getPosition();
    ASSERT_TRUE (still.hasValue());
    EXPECT_FALSE (still->getIsPlaying());
    EXPECT_EQ (*still->getBpm(), 96.0);
    EXPECT_FALSE (still->getPpqPosition().hasValue());
    EXPECT_FALSE (still->getTimeInSamples().hasValue());

    // Playing from beat 6.5 at 90 BPM (1.5 beats a second), 48 kHz, blocks of 400 samples.
    constexpr double rate = 48000.0, bpm = 90.0, startBeat = 6.5;
    constexpr int blockSize = 400;
    RenderPlayHead playing (bpm, startBeat, rate);
    // 6.5 beats at 1.5 a second are 4.3333 s, times 48000 samples.
    const auto startSample = (juce::int64) std::llround (startBeat / 1.5 * rate);   // 208000

    // The blocks run from beat 6.5 to about 10.24, so the bar line at beat 8 is crossed on the
    // way.
    for (int block = 0; block < 300; ++block)
    {
        SCOPED_TRACE (block);
        const auto rendered = (juce::int64) block * blockSize;
        playing.setSamplesRendered (rendered);
        const auto position = playing.getPosition();
        ASSERT_TRUE (position.hasValue());
        EXPECT_TRUE (position->getIsPlaying());
        EXPECT_EQ (*position->getBpm(), bpm);

        const auto expectedPpq = startBeat + (double) rendered / rate * 1.5;
        EXPECT_NEAR (*position->getPpqPosition(), expectedPpq, 1e-12);
        EXPECT_EQ (*position->getTimeInSamples(), startSample + rendered);
        EXPECT_NEAR (*position->getTimeInSeconds(), (double) (startSample + rendered) / rate, 1e-12);
        // Bars have four beats, so the last bar starts at 4 until beat 8. Block 120 begins 48000
        // samples in, exactly on beat 8, and must already report 8.
        EXPECT_EQ (*position->getPpqPositionOfLastBarStart(), 4.0 * std::floor (expectedPpq / 4.0));
        EXPECT_EQ (position->getTimeSignature()->numerator, 4);
    }
}

TEST_F (RenderCli, PrintsItsVersion)
{
    for (const char* flag : { "--version", "-V" })
    {
        const auto r = runCli ({ flag });
        EXPECT_EQ (r.exitCode, 0) << r.output;
        EXPECT_EQ (r.output.trim(), juce::String ("halcyne-render ") + JucePlugin_VersionString);
    }
}

TEST_F (RenderCli, AutomationRefusesWhatItCannotPlay)
{
    output.replaceWithText ("precious");

    // Pairs an argument with a part of the message it must bring. Points are TIME:VALUE, separated
    // by commas, with times that start at 0 and rise; the values must lie within the parameter's
    // own range, which for a switch ends at 1.
    const std::vector<std::pair<const char*, const char*>> refused {
        { "outputGain", "needs ID=T1:V1" },
        { "outputGain=", "has no points" },
        { "outputGain=0:0,1", "invalid automation point '1'" },
        { "outputGain=0:0,x:3", "invalid automation point 'x:3'" },
        { "outputGain=1:0,0.5:3", "each comes after the one before" },
        { "outputGain=-1:0", "times start at 0" },
        { "outputGain=0:0,1:30", "outside its range" },
        { "nosuchParameter=0:1", "unknown parameter 'nosuchParameter'" },
        { "reverbEnabled=0:0,1:2", "outside its range" },
    };

    for (const auto& [automation, message] : refused)
    {
        SCOPED_TRACE (automation);
        const auto r = render ({ "--automate", automation });
        EXPECT_NE (r.exitCode, 0);
        EXPECT_TRUE (r.output.contains (message)) << r.output;
        EXPECT_EQ (r.output.trim().indexOfChar ('\n'), -1) << "one line expected: " << r.output;
        EXPECT_EQ (output.loadFileAsString(), "precious");
    }
}

TEST_F (RenderCli, AutomationMovesAParameterSmoothlyDuringTheRender)
{
    // A steady level through the chain with every stage off, the output gain automated from 0 dB
    // down to -24 dB between 0.2 s and 0.25 s of the output, at the host's block of 1024.
    constexpr int rate = 48000, frames = rate / 2;
    constexpr juce::int16 level = 8000;
    writePcm16Wav (input, 1, rate, std::vector<juce::int16> ((size_t) frames, level));

    // The gain falls by 24 dB in 0.05 s, which is 2400 samples or little more than two blocks of
    // 1024. A gain that changed only once a block would show up as a few large steps.
    const auto r = render ({ "--automate", "outputGain=0:0,0.2:0,0.25:-24", "--block", "1024" });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (1, frames);
    reader->read (&audio, 0, frames, 0, true, false);

    // 16-bit samples are scaled by 32768, so 8000 becomes about 0.244.
    const auto in = (float) level / 32768.0f;
    EXPECT_FLOAT_EQ (audio.getSample (0, rate / 10), in);                                       // before the ramp
    // -24 dB is a factor of about 0.063, which leaves about 0.0154.
    EXPECT_NEAR (audio.getSample (0, frames - 1), in * juce::Decibels::decibelsToGain (-24.0f), 1.0e-6f);   // after it

    // It falls all the way, never by more than 1 % of the level in one sample, and only around
    // the automated stretch.
    float largestStep = 0.0f;
    int firstMove = -1;
    for (int n = 1; n < frames; ++n)
    {
        // Previous minus current, so a fall is positive. A flat stretch gives 0 and is allowed; a
        // rise of any size fails.
        const auto step = audio.getSample (0, n - 1) - audio.getSample (0, n);
        EXPECT_GE (step, 0.0f) << n;
        largestStep = std::max (largestStep, step);
        if (step > 0.0f && firstMove < 0)
            firstMove = n;
    }
    // An even fall takes 0.01 dB, or about 0.12 % of the level, from one sample to the next, so
    // the limit leaves room for smoothing but none for a jump.
    EXPECT_LT (largestStep, 0.01f * in);
    // The ramp starts at sample 9600. The window reaches from 0.01 s before it to 0.03 s after it,
    // and a firstMove still at -1, for a gain that never moved, fails here as well.
    EXPECT_GE (firstMove, (int) (0.19 * rate));
    EXPECT_LE (firstMove, (int) (0.23 * rate));
}

TEST_F (RenderCli, SwitchesAndTheOrderChangeMidRenderWithoutAClick)
{
    // A stereo 220 Hz sine; the gate and the delay are on, the reverb switches on at 0.3 s and
    // the order changes at 0.6 s. Up to the first change the render is the plain one; after it
    // the sound changes, and nowhere does the waveform step.
    constexpr int rate = 48000, frames = rate;
    std::vector<juce::int16> samples;
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < 2; ++c)
            samples.push_back ((juce::int16) std::lround (16384.0 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * n / rate)));
    writePcm16Wav (input, 2, rate, samples);

    // An output that cannot be read comes back as silence instead of crashing the test. Two silent
    // results do not differ, so the check on the difference then fails.
    auto readOutput = [this]
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
        juce::AudioBuffer<float> audio (2, frames);
        audio.clear();
        if (reader != nullptr)
            reader->read (&audio, 0, frames, 0, true, true);
        return audio;
    };

    const juce::StringArray stages { "--set", "gateEnabled=1", "--set", "gateSync=0", "--set", "delayEnabled=1" };
    auto plainArgs = stages;
    ASSERT_EQ (render (plainArgs).exitCode, 0);
    // Has to be read before the next render, which writes to the same path.
    const auto plain = readOutput();

    auto changingArgs = stages;
    // The reverb goes from 0 to 1 within 0.0005 s, 24 samples, so the automation itself does next
    // to nothing to soften the switch. The order changes a second time at 0.8 s.
    changingArgs.addArray ({ "--automate", "reverbEnabled=0:0,0.3:0,0.3005:1", "--order-at", "0.6:RGD", "--order-at", "0.8:DGR" });
    const auto r = render (changingArgs);
    ASSERT_EQ (r.exitCode, 0) << r.output;
    const auto changing = readOutput();

    float largestBefore = 0.0f, largestAfter = 0.0f, difference = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int n = 1; n + 1 < frames; ++n)
        {
            // The second difference is small on a smooth curve and large at a step: a bare sine of
            // 220 Hz at half scale stays near 0.0004, while a jump of 0.1 would give about 0.1.
            const auto d2 = std::abs (changing.getSample (c, n + 1) - 2.0f * changing.getSample (c, n) + changing.getSample (c, n - 1));

            if (n < (int) (0.3 * rate))
            {
                // Exact equality: an automated parameter resting at 0 and order changes still to
                // come must not alter a single sample before sample 14400.
                ASSERT_EQ (changing.getSample (c, n), plain.getSample (c, n)) << n;
                largestBefore = std::max (largestBefore, d2);
            }
            else
            {
                largestAfter = std::max (largestAfter, d2);
                difference = std::max (difference, std::abs (changing.getSample (c, n) - plain.getSample (c, n)));
            }
        }

    EXPECT_GT (difference, 0.05f) << "the switch and the order change are heard";
    // Measured against the same render before the change, because the gate and the delay bend the
    // waveform too; a fixed limit would have to guess by how much.
    EXPECT_LE (largestAfter, 4.0f * largestBefore) << "no step in the waveform";

    // In turn: no order given, a time that is not a number, a stage named twice and a negative
    // time.
    for (const char* wrong : { "0.6", "x:GDR", "0.6:GGR", "-1:GDR" })
    {
        SCOPED_TRACE (wrong);
        const auto refused = render ({ "--order-at", wrong });
        EXPECT_NE (refused.exitCode, 0);
        EXPECT_TRUE (refused.output.contains ("invalid order change")) << refused.output;
    }
}

TEST (RenderPlayHead, ReportsWhereTheOutputIsHeardLikeADaw)
{
    // With the processor's latency set, the position runs that latency behind the input, so the
    // input of a render from beat 0 lands on beat 0 when the plug-in adds its latency back.
    using halcyne::render::RenderPlayHead;
    constexpr double rate = 48000.0, bpm = 120.0;
    constexpr int latency = 1932;
    RenderPlayHead head (bpm, 0.0, rate);
    head.setLatencySamples (latency);

    // At 0 rendered samples the position is -1932, about -0.08 beats: it may be negative and is
    // not held at 0. At 1932 it reaches beat 0, and at 48000 it is sample 46068.
    for (const juce::int64 rendered : { (juce::int64) 0, (juce::int64) 1932, (juce::int64) 48000 })
    {
        head.setSamplesRendered (rendered);
        const auto position = head.getPosition();
        ASSERT_TRUE (position.hasValue());
        EXPECT_EQ (*position->getTimeInSamples(), rendered - latency);
        // 120 BPM are two beats a second, so sample 46068 is at beat 1.9195.
        EXPECT_NEAR (*position->getPpqPosition(), (double) (rendered - latency) / rate * 2.0, 1e-12);
    }
}
