/*
 * Renders one file offline by playing the host's part for the processor. Input, layout, settings
 * and automations are checked before any output file is created; then the processor is prepared
 * and its latency read. The loop feeds it blocks of input followed by silence, updates the play
 * head, automation and stage order ahead of each block, and drops the leading latency from the
 * result. Samples go to a part file that replaces the target once everything is written.
 */
#include "RenderJob.h"

#include "FloatWavWriter.h"
#include "ParameterSettings.h"
#include "PartFile.h"
#include "plugin/PluginProcessor.h"
#include "RenderPlayHead.h"
#include "params/ParameterTable.h"
#include "state/StageOrderText.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

namespace halcyne::render
{

namespace
{
    constexpr double maxSampleRateHz = 768000.0;
    constexpr double playingTempoWithoutBpm = 120.0;   // what a playing transport reports without --bpm

    juce::String cannotWrite (const RenderOptions& options, const juce::String& why)
    {
        return "cannot write output '" + options.output.getFullPathName() + "': " + why;
    }

    /** The play head the options ask for, or nullptr when the host reports nothing. */
    std::unique_ptr<RenderPlayHead> makePlayHead (const RenderOptions& options, double sampleRate)
    {
        // A start beat makes the transport play, at 120 if no tempo was given; a tempo alone is
        // reported by a stopped transport.
        if (options.startBeat.has_value())
        {
            const auto bpm = options.bpm > 0.0 ? options.bpm : playingTempoWithoutBpm;
            return std::make_unique<RenderPlayHead> (bpm, options.startBeat, sampleRate);
        }

        if (options.bpm > 0.0)
            return std::make_unique<RenderPlayHead> (options.bpm, std::nullopt, sampleRate);

        return nullptr;
    }

    /** An automation resolved against its parameter. */
    struct AutomatedParameter
    {
        // Points into the options, which must therefore outlive the render loop.
        const ParameterAutomation* automation;
        juce::RangedAudioParameter* parameter;
    };

    /** Finds each automated parameter and checks that its points lie in its range. A switch
        takes its values as a host sends them: on above 0.5. */
    bool resolveAutomations (HalcyneAudioProcessor& processor, const RenderOptions& options,
                             std::vector<AutomatedParameter>& resolved, juce::String& error)
    {
        for (const auto& automation : options.automations)
        {
            const auto* row = findParameterRow (automation.id.toRawUTF8());
            auto* parameter = processor.parameters.getParameter (automation.id);

            if (row == nullptr || parameter == nullptr)
            {
                error = "unknown parameter '" + automation.id + "' (see --list-params)";
                return false;
            }

            for (const auto& point : automation.points)
            {
                // Compared as floats because the parameter holds a float: a typed 0.1 is slightly
                // below 0.1f as a double and would miss a range starting there. The negated form
                // also refuses NaN.
                if (! ((float) point.value >= row->minimum && (float) point.value <= row->maximum))
                {
                    error = "automation value " + juce::String (point.value) + " for " + automation.id
                            + " is outside its range";
                    return false;
                }
            }

            // The render starts at the first point's value, set before prepare so that it does
            // not ramp in.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) automation.points.front().value));
            resolved.push_back ({ &automation, parameter });
        }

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

    // The negated comparison refuses NaN as well as zero and negative rates.
    if (! (sampleRate > 0.0) || sampleRate > maxSampleRateHz)
    {
        error = "input has an unusable sample rate";
        return false;
    }

    // --stereo-out matters for mono input alone; stereo input gives stereo output either way.
    const auto outChannels = (inChannels == 1 && options.stereoOut) ? 2 : inChannels;

    if (! options.output.getParentDirectory().isDirectory())
    {
        error = cannotWrite (options, "folder does not exist");
        return false;
    }

    if (options.output.isDirectory())
    {
        error = cannotWrite (options, "it is a folder");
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

    std::vector<AutomatedParameter> automated;
    // Runs after applySettings, so the first point of an automation overrides a preset or --set
    // value for the same parameter.
    if (! resolveAutomations (processor, options, automated, error))
        return false;

    const auto playHead = makePlayHead (options, sampleRate);
    // The processor gets a plain pointer while this function keeps ownership. It is null when
    // neither a tempo nor a start beat was given.
    processor.setPlayHead (playHead.get());

    const auto blockSize = options.blockSize;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Read after prepareToPlay, since a processor may settle its latency there. The play head gets
    // it even when the output is not compensated.
    if (playHead != nullptr)
        playHead->setLatencySamples (processor.getLatencySamples());

    const auto latency = options.latencyCompensation ? processor.getLatencySamples() : 0;
    const auto inputLength = reader->lengthInSamples;
    const auto tailLength = (juce::int64) std::llround (options.tailSeconds * sampleRate);
    const auto outputLength = inputLength + tailLength;
    // The processor must run on for its latency so that the end of the output comes out too. One
    // second of input at 48 kHz, a 0.5 s tail and a latency of 256 make 72000 output frames and
    // 72256 processed samples.
    const auto totalToProcess = outputLength + latency;

    if (outputLength > FloatWavWriter::maxFrames (outChannels))
    {
        error = cannotWrite (options, "longer than a WAV file can hold (4 GB)");
        return false;
    }

    // Declared before the stream, so on an early return the stream is closed before the part file
    // is removed.
    PartFile part (options.output);
    auto stream = part.createOutputStream();

    if (stream == nullptr)
    {
        error = cannotWrite (options, "permission denied");
        return false;
    }

    FloatWavWriter writer (*stream, sampleRate, outChannels);
    bool ok = writer.begin();

    const auto bufferChannels = juce::jmax (inChannels, outChannels);
    juce::AudioBuffer<float> buffer (bufferChannels, blockSize);
    juce::MidiBuffer midi;
    juce::int64 processed = 0, written = 0;
    auto nextOrderChange = options.orderChanges.begin();

    while (ok && processed < totalToProcess)
    {
        const auto n = (int) juce::jmin ((juce::int64) blockSize, totalToProcess - processed);
        // The last block may be shorter; the final argument lets the buffer shrink without a new
        // allocation.
        buffer.setSize (bufferChannels, n, false, false, true);
        // Whatever the read below does not fill stays silent, which supplies the tail and the
        // extra latency samples.
        buffer.clear();

        if (processed < inputLength)
        {
            const auto toRead = (int) juce::jmin ((juce::int64) n, inputLength - processed);
            reader->read (&buffer, 0, toRead, processed, true, inChannels > 1);
            // Reading a mono file into a two-channel buffer can copy it to both channels, so the
            // second is emptied and the input stays in channel 0.
            if (inChannels == 1)
                for (int c = 1; c < bufferChannels; ++c)
                    buffer.clear (c, 0, n);
        }

        if (playHead != nullptr)
            playHead->setSamplesRendered (processed);

        // Automation takes the value at the block's start, on the output's time line (where
        // the block's output is heard, one latency after its input), as a DAW sets it.
        const auto heardSeconds = (double) (processed - processor.getLatencySamples()) / sampleRate;

        for (const auto& a : automated)
            a.parameter->setValueNotifyingHost (a.parameter->convertTo0to1 ((float) a.automation->valueAt (heardSeconds)));

        // A loop, because several changes can fall due within one long block; the last of them
        // stands.
        while (nextOrderChange != options.orderChanges.end() && nextOrderChange->seconds <= heardSeconds)
        {
            processor.parameters.state.setProperty (stageOrderProperty, nextOrderChange->order, nullptr);
            ++nextOrderChange;
        }

        processor.processBlock (buffer, midi);

        // Drop the first `latency` samples so output sample n lines up with input sample n.
        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, (juce::int64) latency - processed);
        const auto keep = (int) juce::jmin ((juce::int64) (n - skip), outputLength - written);

        if (keep > 0)
        {
            ok = writer.write (buffer, skip, keep);
            written += keep;
        }

        processed += n;

        if (progress)
            progress ((double) processed / (double) juce::jmax ((juce::int64) 1, totalToProcess));
    }

    processor.setPlayHead (nullptr);

    // The header gets its frame count in finish(), and the stream status is read after that so
    // that an error during the final flush counts too.
    ok = ok && writer.finish() && stream->getStatus().wasOk();
    // Closes the file, which replaceTarget() needs before it renames it.
    stream.reset();

    if (! ok)
    {
        error = cannotWrite (options, "write failed");
        return false;
    }

    if (! part.replaceTarget())
    {
        error = cannotWrite (options, "could not replace the file");
        return false;
    }

    return true;
}

} // namespace halcyne::render
