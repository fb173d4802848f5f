#include "RenderJob.h"

#include "PluginProcessor.h"
#include "StateXml.h"

#include <cmath>

namespace halcyne::render
{

namespace
{
    /** A play head that reports only a tempo, like a host that is not playing. */
    class TempoPlayHead : public juce::AudioPlayHead
    {
    public:
        explicit TempoPlayHead (double bpmIn) : bpm (bpmIn) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            return info;
        }

    private:
        double bpm;
    };

    bool parseNumber (const juce::String& text, double& value)
    {
        if (! isFiniteNumberText (text))
            return false;

        value = text.trim().getDoubleValue();
        return std::isfinite (value);
    }

    juce::String formatNumber (double v)
    {
        return juce::String (v, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }
}

juce::String usage()
{
    return "Usage:\n"
           "  halcyne-render --in IN --out OUT.wav [--preset FILE.hcnpreset] [--set ID=VALUE]...\n"
           "                 [--order XYZ] [--bpm BPM] [--block N] [--tail SECONDS]\n"
           "                 [--stereo-out] [--no-latency-compensation] [--quiet]\n"
           "  halcyne-render --list-params\n"
           "  halcyne-render --make-demo OUT.wav\n"
           "\n"
           "Runs the Halcyne processor over an audio file (WAV, AIFF, FLAC, Ogg) and writes a\n"
           "32-bit float WAV at the input's sample rate. Parameter values are given in their own\n"
           "units (gateDepth=100, delayTimeMs=350, gateDivision=12, toggles 0/1); --order takes\n"
           "three distinct letters of G (gate), D (delay) and R (space). The output is latency-\n"
           "compensated unless --no-latency-compensation is given.\n";
}

bool parseArguments (const juce::StringArray& args, RenderOptions& options, juce::String& error)
{
    auto needValue = [&] (int& i, juce::String& value) -> bool
    {
        if (i + 1 >= args.size())
        {
            error = "option " + args[i] + " needs a value";
            return false;
        }

        value = args[++i];
        return true;
    };

    bool haveIn = false, haveOut = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        juce::String value;

        if (arg == "--help" || arg == "-h")
        {
            options.help = true;
            return true;
        }
        else if (arg == "--list-params")
        {
            options.listParams = true;
        }
        else if (arg == "--make-demo")
        {
            if (! needValue (i, value)) return false;
            options.makeDemo = true;
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            haveOut = true;
        }
        else if (arg == "--in")
        {
            if (! needValue (i, value)) return false;
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            haveIn = true;
        }
        else if (arg == "--out")
        {
            if (! needValue (i, value)) return false;
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            haveOut = true;
        }
        else if (arg == "--preset")
        {
            if (! needValue (i, value)) return false;
            options.preset = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (arg == "--set")
        {
            if (! needValue (i, value)) return false;
            const auto eq = value.indexOfChar ('=');

            if (eq <= 0)
            {
                error = "--set needs ID=VALUE, got '" + value + "'";
                return false;
            }

            options.settings.add ({ value.substring (0, eq).trim(), value.substring (eq + 1).trim() });
        }
        else if (arg == "--order")
        {
            if (! needValue (i, value)) return false;
            if (stageOrderToText (parseStageOrder (value)) != value)
            {
                error = "invalid order '" + value + "': use three distinct letters of G, D and R, e.g. GDR";
                return false;
            }

            options.order = value;
            options.hasOrder = true;
        }
        else if (arg == "--bpm")
        {
            if (! needValue (i, value)) return false;
            double bpm = 0.0;
            if (! parseNumber (value, bpm) || bpm <= 1.0 || bpm > 1000.0)
            {
                error = "invalid tempo '" + value + "': give beats per minute above 1 and up to 1000";
                return false;
            }
            options.bpm = bpm;
        }
        else if (arg == "--block")
        {
            if (! needValue (i, value)) return false;
            const auto trimmed = value.trim();
            if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 6
                || trimmed.getIntValue() < 1 || trimmed.getIntValue() > 65536)
            {
                error = "invalid block size '" + value + "': give a whole number from 1 to 65536";
                return false;
            }
            options.blockSize = trimmed.getIntValue();
        }
        else if (arg == "--tail")
        {
            if (! needValue (i, value)) return false;
            double tail = 0.0;
            if (! parseNumber (value, tail) || tail < 0.0 || tail > 3600.0)
            {
                error = "invalid tail '" + value + "': give seconds from 0 to 3600";
                return false;
            }
            options.tailSeconds = tail;
        }
        else if (arg == "--stereo-out")
        {
            options.stereoOut = true;
        }
        else if (arg == "--no-latency-compensation")
        {
            options.latencyCompensation = false;
        }
        else if (arg == "--quiet" || arg == "-q")
        {
            options.quiet = true;
        }
        else
        {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }

    if (options.listParams)
        return true;

    if (options.makeDemo)
        return true;

    if (! haveIn || ! haveOut)
    {
        error = "both --in and --out are required";
        return false;
    }

    return true;
}

juce::String describeParameters()
{
    HalcyneAudioProcessor processor;
    juce::String text;

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        const auto& range = ranged->getNormalisableRange();
        const auto defaultValue = range.convertFrom0to1 (ranged->getDefaultValue());
        juce::String kind = dynamic_cast<juce::AudioParameterBool*> (p) != nullptr     ? "toggle"
                          : dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr ? "choice"
                                                                                     : "float";

        text << ranged->paramID.paddedRight (' ', 21)
             << ranged->getName (64).paddedRight (' ', 20)
             << (formatNumber (range.start) + " .. " + formatNumber (range.end)).paddedRight (' ', 17)
             << ("default " + formatNumber (defaultValue)).paddedRight (' ', 16)
             << (ranged->getLabel().isNotEmpty() ? ranged->getLabel() : kind);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
            text << " (" << choice->choices.joinIntoString (", ") << ")";

        text << "\n";
    }

    return text;
}

namespace
{
    bool applySettings (HalcyneAudioProcessor& processor, const RenderOptions& options, juce::String& error)
    {
        if (options.preset != juce::File())
        {
            if (! options.preset.existsAsFile())
            {
                error = "cannot read preset '" + options.preset.getFullPathName() + "'";
                return false;
            }

            PresetEntry entry { options.preset.getFileNameWithoutExtension(), false, options.preset };

            if (! processor.presetManager.loadPreset (entry))
            {
                error = "cannot load preset '" + options.preset.getFullPathName() + "': not a Halcyne preset";
                return false;
            }
        }

        for (const auto& setting : options.settings)
        {
            auto* parameter = processor.parameters.getParameter (setting.id);

            if (parameter == nullptr)
            {
                error = "unknown parameter '" + setting.id + "' (see --list-params)";
                return false;
            }

            const auto& range = parameter->getNormalisableRange();
            double value = 0.0;

            if (! parseNumber (setting.valueText, value))
            {
                error = "value '" + setting.valueText + "' for " + setting.id + " is not a number";
                return false;
            }

            if (value < range.start || value > range.end)
            {
                error = "value " + setting.valueText + " for " + setting.id + " is outside its range "
                        + formatNumber (range.start) + " .. " + formatNumber (range.end);
                return false;
            }

            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
        }

        if (options.hasOrder)
            processor.parameters.state.setProperty (stageOrderProperty, options.order, nullptr);

        return true;
    }
}

bool runRender (const RenderOptions& options, juce::String& error, const ProgressCallback& progress)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    if (! options.input.existsAsFile())
    {
        error = "cannot read input '" + options.input.getFullPathName() + "': no such file";
        return false;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));

    if (reader == nullptr)
    {
        error = "cannot read input '" + options.input.getFullPathName() + "': not a supported audio file";
        return false;
    }

    const auto inChannels = (int) reader->numChannels;

    if (inChannels < 1 || inChannels > 2)
    {
        error = "input has " + juce::String (inChannels) + " channels; mono or stereo only";
        return false;
    }

    const auto sampleRate = reader->sampleRate;

    if (! (sampleRate > 0.0) || sampleRate > 768000.0)
    {
        error = "input has an unusable sample rate";
        return false;
    }

    const auto outChannels = (inChannels == 1 && options.stereoOut) ? 2 : inChannels;

    auto outDir = options.output.getParentDirectory();
    if (! outDir.isDirectory())
    {
        error = "cannot write output '" + options.output.getFullPathName() + "': folder does not exist";
        return false;
    }

    if (options.output.isDirectory())
    {
        error = "cannot write output '" + options.output.getFullPathName() + "': it is a folder";
        return false;
    }

    HalcyneAudioProcessor processor;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (outChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());

    if (! processor.setBusesLayout (layout))
    {
        error = "the processor refused the channel layout";
        return false;
    }

    // Like a host restoring a session: state first, then prepare, so nothing ramps.
    if (! applySettings (processor, options, error))
        return false;

    std::unique_ptr<TempoPlayHead> playHead;
    if (options.bpm > 0.0)
    {
        playHead = std::make_unique<TempoPlayHead> (options.bpm);
        processor.setPlayHead (playHead.get());
    }

    const auto blockSize = options.blockSize;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto latency = options.latencyCompensation ? processor.getLatencySamples() : 0;
    const auto inputLength = reader->lengthInSamples;
    const auto tailLength = (juce::int64) std::llround (options.tailSeconds * sampleRate);
    const auto outputLength = inputLength + tailLength;
    const auto totalToProcess = outputLength + latency;

    auto tempFile = outDir.getNonexistentChildFile ("." + options.output.getFileName() + ".part", "", false);

    {
        std::unique_ptr<juce::FileOutputStream> stream (tempFile.createOutputStream());

        if (stream == nullptr || stream->failedToOpen())
        {
            tempFile.deleteFile();
            error = "cannot write output '" + options.output.getFullPathName() + "': permission denied";
            return false;
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) outChannels, 32, {}, 0));

        if (writer == nullptr)
        {
            stream.reset();
            tempFile.deleteFile();
            error = "cannot create a WAV writer for the output";
            return false;
        }

        stream.release(); // the writer owns the stream now

        const auto bufferChannels = juce::jmax (inChannels, outChannels);
        juce::AudioBuffer<float> buffer (bufferChannels, blockSize);
        juce::MidiBuffer midi;

        juce::int64 processed = 0, written = 0;
        bool ok = true;

        while (processed < totalToProcess)
        {
            const auto n = (int) juce::jmin ((juce::int64) blockSize, totalToProcess - processed);
            buffer.setSize (bufferChannels, n, false, false, true);
            buffer.clear();

            if (processed < inputLength)
            {
                const auto toRead = (int) juce::jmin ((juce::int64) n, inputLength - processed);
                reader->read (&buffer, 0, toRead, processed, true, inChannels > 1);
                if (inChannels == 1)
                    for (int c = 1; c < bufferChannels; ++c)
                        buffer.clear (c, 0, n);
            }

            processor.processBlock (buffer, midi);

            // Drop the first `latency` samples so output sample n lines up with input sample n.
            const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, (juce::int64) latency - processed);
            const auto keep = (int) juce::jmin ((juce::int64) (n - skip), outputLength - written);

            if (keep > 0)
            {
                if (! writer->writeFromAudioSampleBuffer (buffer, skip, keep))
                {
                    ok = false;
                    break;
                }
                written += keep;
            }

            processed += n;

            if (progress)
                progress ((double) processed / (double) juce::jmax ((juce::int64) 1, totalToProcess));
        }

        if (! ok || ! writer->flush())
        {
            writer.reset();
            tempFile.deleteFile();
            error = "cannot write output '" + options.output.getFullPathName() + "': write failed";
            return false;
        }
    }

    if (! tempFile.moveFileTo (options.output))
    {
        tempFile.deleteFile();
        error = "cannot write output '" + options.output.getFullPathName() + "': could not replace the file";
        return false;
    }

    processor.setPlayHead (nullptr);
    return true;
}

//==============================================================================
// The demo phrase: two bars of plucked minor chords over kick, snare and hats, made here so
// that no recording needs to live in the repository.
bool writeDemoPhrase (const juce::File& output, juce::String& error)
{
    const double sr = 48000.0;
    const double bpm = 100.0;
    const double beat = 60.0 / bpm;
    const int bars = 4;
    const auto length = (int) (bars * 4 * beat * sr);

    juce::AudioBuffer<float> out (2, length);
    out.clear();

    juce::Random random (20261213);

    // Karplus-Strong pluck, panned.
    auto pluck = [&] (double startSec, double freq, float gain, float pan)
    {
        const auto period = juce::jmax (2, (int) std::round (sr / freq));
        std::vector<float> ring ((size_t) period);
        for (auto& s : ring)
            s = random.nextFloat() * 2.0f - 1.0f;

        const auto start = (int) (startSec * sr);
        const auto dur = (int) (1.6 * sr);
        float last = 0.0f;
        const auto gl = gain * std::cos (pan * juce::MathConstants<float>::halfPi);
        const auto gr = gain * std::sin (pan * juce::MathConstants<float>::halfPi);

        for (int n = 0; n < dur && start + n < length; ++n)
        {
            const auto idx = (size_t) (n % period);
            const auto y = ring[idx];
            const auto next = 0.498f * (y + last);
            last = y;
            ring[idx] = next;
            const auto env = n < 48 ? (float) n / 48.0f : 1.0f;
            out.addSample (0, start + n, y * gl * env);
            out.addSample (1, start + n, y * gr * env);
        }
    };

    auto midiHz = [] (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); };

    const int chords[4][4] = { { 57, 60, 64, 69 }, { 53, 57, 60, 65 }, { 55, 59, 62, 67 }, { 52, 56, 59, 64 } };

    for (int bar = 0; bar < bars; ++bar)
    {
        for (int hit = 0; hit < 2; ++hit)
        {
            const auto t = (bar * 4 + hit * 2.5) * beat;
            for (int k = 0; k < 4; ++k)
                pluck (t + k * 0.018, midiHz (chords[bar][k]), 0.16f, 0.2f + 0.2f * (float) k);
        }
    }

    // Drums.
    for (int step = 0; step < bars * 8; ++step)
    {
        const auto start = (int) (step * 0.5 * beat * sr);

        if (step % 4 == 0)   // kick on the beats 1 and 3
            for (int n = 0; n < (int) (0.35 * sr) && start + n < length; ++n)
            {
                const auto t = n / sr;
                const auto f = 45.0 + 90.0 * std::exp (-t * 30.0);
                const auto phase = juce::MathConstants<double>::twoPi * (45.0 * t + 90.0 * (1.0 - std::exp (-t * 30.0)) / 30.0);
                juce::ignoreUnused (f);
                const auto s = (float) (0.55 * std::sin (phase) * std::exp (-t * 9.0));
                out.addSample (0, start + n, s);
                out.addSample (1, start + n, s);
            }

        if (step % 4 == 2)   // snare on 2 and 4
            for (int n = 0; n < (int) (0.2 * sr) && start + n < length; ++n)
            {
                const auto t = n / sr;
                const auto s = (float) ((random.nextFloat() * 2.0f - 1.0f) * 0.25 * std::exp (-t * 22.0)
                                        + 0.15 * std::sin (juce::MathConstants<double>::twoPi * 190.0 * t) * std::exp (-t * 30.0));
                out.addSample (0, start + n, s);
                out.addSample (1, start + n, s);
            }

        // hats on every eighth
        for (int n = 0; n < (int) (0.05 * sr) && start + n < length; ++n)
        {
            const auto t = n / sr;
            const auto s = (float) ((random.nextFloat() * 2.0f - 1.0f) * 0.06 * std::exp (-t * 90.0));
            out.addSample (0, start + n, s * 0.7f);
            out.addSample (1, start + n, s);
        }
    }

    const auto peak = out.getMagnitude (0, length);
    if (peak > 0.0f)
        out.applyGain (0.7f / peak);

    auto dir = output.getParentDirectory();
    if (! dir.isDirectory() && ! dir.createDirectory().wasOk())
    {
        error = "cannot create folder '" + dir.getFullPathName() + "'";
        return false;
    }

    auto tempFile = dir.getNonexistentChildFile ("." + output.getFileName() + ".part", "", false);
    {
        std::unique_ptr<juce::FileOutputStream> stream (tempFile.createOutputStream());
        if (stream == nullptr || stream->failedToOpen())
        {
            tempFile.deleteFile();
            error = "cannot write '" + output.getFullPathName() + "'";
            return false;
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sr, 2, 24, {}, 0));
        if (writer == nullptr)
        {
            stream.reset();
            tempFile.deleteFile();
            error = "cannot create a WAV writer";
            return false;
        }
        stream.release();

        if (! writer->writeFromAudioSampleBuffer (out, 0, length))
        {
            writer.reset();
            tempFile.deleteFile();
            error = "write failed";
            return false;
        }
    }

    if (! tempFile.moveFileTo (output))
    {
        tempFile.deleteFile();
        error = "cannot replace '" + output.getFullPathName() + "'";
        return false;
    }

    return true;
}

} // namespace halcyne::render
