// halcyne-render, run as a user runs it.
#include <gtest/gtest.h>

#include "state/StateXml.h"
#include "TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace halcyne::test;

namespace
{
struct RunResult
{
    // Stays -1 when the process cannot be started, so a test expecting 0 fails. A test expecting a
    // non-zero code would still pass on this value, which is why the failure cases also check the
    // message.
    int exitCode = -1;
    juce::String output;
};

// Starts the renderer with the arguments kept as separate strings, so callers need not quote paths
// that contain spaces. Standard output and standard error end up in one string, so the checks on
// the text apply to both.
RunResult runRenderer (const juce::StringArray& args)
{
    juce::StringArray command;
    command.add (HALCYNE_RENDER_PATH);
    command.addArray (args);

    juce::ChildProcess process;
    RunResult result;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    // Reading comes before waiting: a child that fills its output pipe blocks until someone drains
    // it, and would then never exit. The exit code is asked for last, once the process has had
    // time to finish.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

/** A WAV writer that owns the stream when it could be made; otherwise the stream stays with the
    caller. JUCE 8.0.9 replaced the writer factory taking a raw stream with one taking options. */
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (std::unique_ptr<juce::OutputStream>& stream,
                                                          double rate, int channels, int bits)
{
    juce::WavAudioFormat wav;
   #if JUCE_VERSION >= 0x080009
    return wav.createWriterFor (stream, juce::AudioFormatWriterOptions{}.withSampleRate (rate)
                                                                       .withNumChannels (channels)
                                                                       .withBitsPerSample (bits));
   #else
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));

    // On success the writer deletes the raw stream itself, so the unique_ptr has to let go of it
    // or it would be deleted twice. With a null writer the unique_ptr keeps it and frees it as
    // usual.
    if (writer != nullptr)
        stream.release();

    return writer;
   #endif
}

// Returns void because the ASSERT macros need that. They leave only this function, not the calling
// test; but a fatal failure during SetUp keeps the test body from running. The writer is destroyed
// on return, which completes the file, so the renderer can open it right afterwards.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 24)
{
    // An output stream on an existing file starts at its end, so an old file has to go first or
    // the new WAV would be appended to it.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    ASSERT_NE (stream, nullptr);
    auto writer = createWavWriter (stream, rate, buffer.getNumChannels(), bits);
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Reads the whole file as float samples. A file that cannot be read gives a buffer with no
// channels and no samples and leaves rate and bits as the caller set them, so callers check the
// channel or sample count before comparing content.
juce::AudioBuffer<float> readAudio (const juce::File& file, double* rate = nullptr, int* bits = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    if (rate != nullptr) *rate = reader->sampleRate;
    if (bits != nullptr) *bits = (int) reader->bitsPerSample;
    return b;
}

class Renderer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused path and creates nothing; the next call turns that
        // path into a folder.
        dir = juce::File::createTempFile ("halcyne-render-test");
        dir.createDirectory();
        input = dir.getChildFile ("in.wav");
        writeWav (input, makeNoise (2, 24000, 0.25f), 48000.0);
        monoInput = dir.getChildFile ("mono.wav");
        writeWav (monoInput, makeNoise (1, 24000, 0.25f), 44100.0);
    }

    // Runs even when an ASSERT ended the test early, so the folder goes in that case too.
    void TearDown() override { dir.deleteRecursively(); }

    juce::File dir, input, monoInput;
};
} // namespace

TEST_F (Renderer, AllStagesOffGivesTheAlignedInput)
{
    const auto out = dir.getChildFile ("out.wav");
    const auto r = runRenderer ({ "--in", input.getFullPathName(), "--out", out.getFullPathName(), "--quiet",
                                  "--set", "inputGain=6", "--set", "outputGain=-6", "--tail", "0.5" });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    double rate = 0.0;
    int bits = 0;
    const auto rendered = readAudio (out, &rate, &bits);
    // The reference is read back from the file rather than kept from makeNoise: writing at 24 bits
    // rounds the samples, and the renderer sees the rounded ones.
    const auto original = readAudio (input);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (bits, 32);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    ASSERT_EQ (rendered.getNumSamples(), 24000 + 24000);   // input plus half a second of tail

    // Latency-compensated: sample n lines up with input sample n.
    const auto gain = juce::Decibels::decibelsToGain (6.0f) * juce::Decibels::decibelsToGain (-6.0f);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 24000; ++n)
            ASSERT_NEAR (rendered.getSample (c, n), original.getSample (c, n) * gain, 1e-6f) << n;
    // With every stage off nothing may ring on, so the added half second has to be exact digital
    // silence.
    EXPECT_EQ (rendered.getMagnitude (24000, 24000), 0.0f);
}

TEST_F (Renderer, BypassedRenderIsTheInputSampleForSample)
{
    // Bypass keeps the latency, so the latency-compensated render is the input itself.
    for (const auto* in : { &input, &monoInput })
    {
        const auto out = dir.getChildFile ("bypassed.wav");
        // The enabled stages and the 12 dB of gain are there to be ignored: if any of them leaked
        // through the bypass, the exact comparison below would fail. Both passes write the same
        // file; the channel check also exposes a stale stereo result in the mono pass.
        ASSERT_EQ (runRenderer ({ "--in", in->getFullPathName(), "--out", out.getFullPathName(), "--quiet",
                                  "--set", "bypass=1", "--set", "delayEnabled=1", "--set", "shimmerEnabled=1",
                                  "--set", "inputGain=12" }).exitCode, 0);
        const auto original = readAudio (*in);
        const auto rendered = readAudio (out);
        ASSERT_EQ (rendered.getNumChannels(), original.getNumChannels());
        // No tail length is given here, so the output may be longer than the input; only the
        // input's length is compared.
        ASSERT_GE (rendered.getNumSamples(), original.getNumSamples());

        for (int c = 0; c < original.getNumChannels(); ++c)
            for (int n = 0; n < original.getNumSamples(); ++n)
                ASSERT_EQ (rendered.getSample (c, n), original.getSample (c, n)) << n;
    }
}

TEST_F (Renderer, LayoutsOrderPresetAndRawLatency)
{
    // Mono in, mono out; --stereo-out makes it mono-in/stereo-out.
    const auto monoOut = dir.getChildFile ("mono-out.wav");
    ASSERT_EQ (runRenderer ({ "--in", monoInput.getFullPathName(), "--out", monoOut.getFullPathName(), "--quiet" }).exitCode, 0);
    EXPECT_EQ (readAudio (monoOut).getNumChannels(), 1);

    const auto stereoOut = dir.getChildFile ("stereo-out.wav");
    ASSERT_EQ (runRenderer ({ "--in", monoInput.getFullPathName(), "--out", stereoOut.getFullPathName(),
                              "--stereo-out", "--quiet", "--set", "reverbEnabled=1" }).exitCode, 0);
    const auto stereo = readAudio (stereoOut);
    ASSERT_EQ (stereo.getNumChannels(), 2);
    double sideEnergy = 0.0;
    // Sums the absolute left-right differences. A mono signal merely copied to both channels would
    // give exactly 0.
    for (int n = 0; n < stereo.getNumSamples(); ++n)
        sideEnergy += std::abs (stereo.getSample (0, n) - stereo.getSample (1, n));
    EXPECT_GT (sideEnergy, 1.0);   // the reverb turns the mono input into a stereo tail

    // Without compensation the output starts with the latency's silence (1775 at 44.1 kHz).
    const auto raw = dir.getChildFile ("raw.wav");
    ASSERT_EQ (runRenderer ({ "--in", monoInput.getFullPathName(), "--out", raw.getFullPathName(),
                              "--no-latency-compensation", "--quiet" }).exitCode, 0);
    const auto rawAudio = readAudio (raw);
    // The length stays that of the input, so the last 1775 input samples are pushed past the end
    // and do not appear.
    EXPECT_EQ (rawAudio.getNumSamples(), 24000);
    EXPECT_EQ (rawAudio.getMagnitude (0, 1775), 0.0f);
    EXPECT_GT (rawAudio.getMagnitude (1775, 100), 0.0f);

    // A synced delay at a given tempo, and the stage order, reach the processor.
    juce::AudioBuffer<float> click (2, 48000);
    click.clear();
    // The click sits at sample 0, so the index of the first loud output sample is the delay time
    // itself.
    click.setSample (0, 0, 1.0f);
    click.setSample (1, 0, 1.0f);
    const auto clickFile = dir.getChildFile ("click.wav");
    writeWav (clickFile, click, 48000.0, 32);
    const auto echo = dir.getChildFile ("echo.wav");
    // A mix of 100 removes the dry click, which would otherwise be found at 0, and zero feedback
    // leaves a single echo. The block size of 17 does not divide 24000, so the echo's position
    // must not depend on block boundaries.
    ASSERT_EQ (runRenderer ({ "--in", clickFile.getFullPathName(), "--out", echo.getFullPathName(), "--quiet",
                              "--bpm", "60", "--set", "delayEnabled=1", "--set", "delayDivision=9",
                              "--set", "delayMix=100", "--set", "delayFeedback=0", "--order", "RDG", "--block", "17" }).exitCode, 0);
    EXPECT_EQ (firstAbove (readAudio (echo), 0, 0.5f), 24000);   // 1/8 at 60 BPM: 0.5 s

    // A preset file loads as the plug-in loads it.
    const auto preset = dir.getChildFile ("Echo.hcnpreset");
    preset.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMETERS stageOrder=\"DGR\">"
                            "<PARAM id=\"delayEnabled\" value=\"1\"/><PARAM id=\"delaySync\" value=\"0\"/>"
                            "<PARAM id=\"delayTimeMs\" value=\"250\"/><PARAM id=\"delayMix\" value=\"100\"/>"
                            "<PARAM id=\"delayFeedback\" value=\"0\"/></PARAMETERS>");
    const auto presetOut = dir.getChildFile ("preset.wav");
    ASSERT_EQ (runRenderer ({ "--in", clickFile.getFullPathName(), "--out", presetOut.getFullPathName(), "--quiet",
                              "--preset", preset.getFullPathName() }).exitCode, 0);
    // With sync off the time in milliseconds counts: 0.25 s × 48000 = 12000 samples.
    EXPECT_EQ (firstAbove (readAudio (presetOut), 0, 0.5f), 12000);
}

TEST_F (Renderer, BadInputFailsCleanlyWithoutTouchingTheOutput)
{
    const auto out = dir.getChildFile ("keep.wav");
    // Known text stands in for an earlier render; each failing run must leave it exactly as it is.
    out.replaceWithText ("precious");
    const auto notAudio = dir.getChildFile ("notes.txt");
    notAudio.replaceWithText ("not audio at all");
    const auto brokenPreset = dir.getChildFile ("broken.hcnpreset");
    brokenPreset.replaceWithText ("<PARAMETERS><PARAM id=");
    // 40 000 levels of nesting behind "/>" in text: a stack overflow in the XML parser until the
    // nesting check followed XML's lexical rules.
    const auto craftedPreset = juce::File (HALCYNE_SOURCE_DIR).getChildFile ("fuzz/regressions/preset/close-markers-in-text-deep-nesting.hcnpreset");
    // Without this check a missing file could fail to load as well and let the case pass for the
    // wrong reason.
    ASSERT_TRUE (craftedPreset.existsAsFile());
    const auto oversizedPreset = dir.getChildFile ("oversized.hcnpreset");
    const juce::String smallPreset ("<PARAMETERS><PARAM id=\"delayEnabled\" value=\"1\"/></PARAMETERS>");
    // Pads with spaces to exactly one byte over the limit; the text is plain ASCII, so characters
    // and bytes agree. Trailing spaces are legal XML, which leaves the size as the only reason to
    // refuse it.
    oversizedPreset.replaceWithText (smallPreset + juce::String::repeatedString (" ", halcyne::maxStateTextBytes + 1 - smallPreset.length()));

    struct Case { const char* name; juce::StringArray extra; const char* message; };
    // Several values slip past a simpler check: "12abc" reads as 12 to a parser that stops at the
    // first non-digit, and nan compares false against both ends of a range.
    const std::vector<Case> cases {
        { "missing input", { "--in", dir.getChildFile ("nope.wav").getFullPathName() }, "no such file" },
        { "unreadable input", { "--in", notAudio.getFullPathName() }, "not a supported audio file" },
        { "unknown parameter", { "--set", "delayTimeSec=3" }, "unknown parameter" },
        { "not a number", { "--set", "delayTimeMs=fast" }, "is not a number" },
        { "nan value", { "--set", "delayTimeMs=nan" }, "is not a number" },
        { "out of range", { "--set", "delayTimeMs=5000" }, "outside its range 1 .. 4000" },
        { "bad order", { "--order", "GDX" }, "invalid order" },
        { "lower-case order", { "--order", "gdr" }, "invalid order" },
        { "bad block", { "--block", "0" }, "invalid block size" },
        { "bad block text", { "--block", "12abc" }, "invalid block size" },
        { "bad tempo", { "--bpm", "-3" }, "invalid tempo" },
        { "bad tail", { "--tail", "-1" }, "invalid tail" },
        { "broken preset", { "--preset", brokenPreset.getFullPathName() }, "cannot load preset" },
        { "crafted preset", { "--preset", craftedPreset.getFullPathName() }, "cannot load preset" },
        { "oversized preset", { "--preset", oversizedPreset.getFullPathName() }, "cannot load preset" },
        { "unknown option", { "--loud" }, "unknown option" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args { "--in", input.getFullPathName(), "--out", out.getFullPathName(), "--quiet" };
        // The extra arguments come after the valid ones, so in the two input cases the second --in
        // has to override the first for the expected message to appear.
        args.addArray (c.extra);
        const auto r = runRenderer (args);
        EXPECT_NE (r.exitCode, 0);
        EXPECT_TRUE (r.output.contains (c.message)) << r.output;
        // trim removes the final line break, so any newline still found means a second line of
        // output.
        EXPECT_EQ (r.output.trim().indexOfChar ('\n'), -1) << "one line expected: " << r.output;
        EXPECT_EQ (out.loadFileAsString(), "precious");
    }

    // An unwritable output (its folder does not exist) fails and leaves nothing behind.
    const auto nowhere = dir.getChildFile ("missing-folder").getChildFile ("out.wav");
    const auto r = runRenderer ({ "--in", input.getFullPathName(), "--out", nowhere.getFullPathName(), "--quiet" });
    EXPECT_NE (r.exitCode, 0);
    EXPECT_TRUE (r.output.contains ("cannot write output"));
    EXPECT_FALSE (nowhere.exists());

    juce::Array<juce::File> leftovers;
    // The failing cases above wrote to this same folder, so the search covers their leftovers as
    // well as those of the last run.
    dir.findChildFiles (leftovers, juce::File::findFiles, false, "*.part*");
    EXPECT_TRUE (leftovers.isEmpty());
}

TEST_F (Renderer, ListParamsAndDemo)
{
    const auto list = runRenderer ({ "--list-params" });
    ASSERT_EQ (list.exitCode, 0);
    // The count is fixed, so adding or removing a listed line means changing this number too.
    EXPECT_EQ (juce::StringArray::fromLines (list.output.trim()).size(), 40);
    EXPECT_TRUE (list.output.contains ("delayTimeMs"));
    EXPECT_TRUE (list.output.contains ("1 .. 4000"));

    const auto demo = dir.getChildFile ("demo.wav");
    ASSERT_EQ (runRenderer ({ "--make-demo", demo.getFullPathName() }).exitCode, 0);
    const auto audio = readAudio (demo);
    EXPECT_EQ (audio.getNumChannels(), 2);
    // More than 240000 samples, which is five seconds at 48 kHz.
    EXPECT_GT (audio.getNumSamples(), 48000 * 5);
    EXPECT_NEAR (audio.getMagnitude (0, audio.getNumSamples()), 0.7f, 0.01f);
}

namespace
{
// Magnitude of one frequency over a stretch of a channel (Goertzel).
double toneLevel (const juce::AudioBuffer<float>& b, int channel, int start, int length, double freq, double rate)
{
    const auto w = juce::MathConstants<double>::twoPi * freq / rate;
    const auto coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (int n = start; n < start + length; ++n)
    {
        // Each step needs the two previous states, so s1 must move into s2 before s0 replaces it.
        const auto s0 = b.getSample (channel, n) + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The last two states are enough for the magnitude. Divided by the length, a sine of amplitude
    // A at this frequency gives about A / 2, so 0.3 comes out near 0.15.
    return std::sqrt (s1 * s1 + s2 * s2 - coeff * s1 * s2) / length;
}
} // namespace

TEST_F (Renderer, ReverbAndShimmerEndToEnd)
{
    // Reverb: a click gives a decaying stereo tail.
    juce::AudioBuffer<float> click (1, 4800);
    click.clear();
    click.setSample (0, 0, 1.0f);
    const auto clickFile = dir.getChildFile ("click-mono.wav");
    writeWav (clickFile, click, 48000.0, 32);

    const auto reverbOut = dir.getChildFile ("reverb.wav");
    ASSERT_EQ (runRenderer ({ "--in", clickFile.getFullPathName(), "--out", reverbOut.getFullPathName(), "--quiet",
                              "--stereo-out", "--set", "reverbEnabled=1", "--set", "reverbMix=100",
                              "--set", "reverbDecay=2", "--tail", "4" }).exitCode, 0);
    const auto reverb = readAudio (reverbOut);
    ASSERT_EQ (reverb.getNumChannels(), 2);
    const auto early = reverb.getRMSLevel (0, 0, 24000);
    const auto late = reverb.getRMSLevel (0, 96000, 24000);   // two to two and a half seconds
    EXPECT_GT (early, 0.001f);
    // A decay of 2 s suggests a drop of about 60 dB by this window; asking for only 20 dB leaves
    // plenty of room. The next check makes sure the tail has faded rather than been cut off.
    EXPECT_LT (late, early * 0.1f);
    EXPECT_GT (late, 0.0f);
    EXPECT_TRUE (allFinite (reverb));

    // Shimmer: a steady 440 Hz tone grows an octave above it.
    const auto tone = makeSine (2, 96000, 440.0, 48000.0, 0.3f);
    const auto toneFile = dir.getChildFile ("tone.wav");
    writeWav (toneFile, tone, 48000.0, 32);

    const auto shimmerOut = dir.getChildFile ("shimmer.wav");
    ASSERT_EQ (runRenderer ({ "--in", toneFile.getFullPathName(), "--out", shimmerOut.getFullPathName(), "--quiet",
                              "--set", "shimmerEnabled=1", "--set", "shimmerMix=100", "--set", "shimmerAmount=70",
                              "--tail", "2" }).exitCode, 0);
    const auto shimmer = readAudio (shimmerOut);
    EXPECT_TRUE (allFinite (shimmer));
    // Measures the second second, when the effect has had time to build up. The window holds 880
    // whole cycles of the octave and 440 of the tone, so the tone itself hardly leaks into the
    // result.
    const auto octave = toneLevel (shimmer, 0, 48000, 48000, 880.0, 48000.0);
    const auto octaveIn = toneLevel (tone, 0, 48000, 48000, 880.0, 48000.0);
    // The input has next to nothing at 880 Hz, so the factor of 100 alone would demand very
    // little; the added constant sets a real minimum.
    EXPECT_GT (octave, 100.0 * octaveIn + 1.0e-4);
    // The tone ends at sample 96000, so whatever sounds in the following second comes from the
    // effect alone.
    EXPECT_GT (shimmer.getRMSLevel (0, 96000, 48000), 1.0e-4f);   // the tail rings on
}
