#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>

namespace halcyne::render
{

struct ParameterSetting
{
    juce::String id;
    juce::String valueText;
};

struct RenderOptions
{
    juce::File input, output, preset;
    juce::Array<ParameterSetting> settings;
    juce::String order;
    bool hasOrder = false;
    double bpm = 0.0;            // 0: the host reports no tempo
    int blockSize = 512;
    double tailSeconds = 0.0;
    bool stereoOut = false;
    bool latencyCompensation = true;
    bool quiet = false;
    bool listParams = false;
    bool makeDemo = false;       // write the synthesised demo phrase to `output`
    bool help = false;
};

/** Parses the command line (without the program name). Returns false with a one-line message. */
bool parseArguments (const juce::StringArray& args, RenderOptions& options, juce::String& error);

/** Text of --list-params: one line per parameter. */
juce::String describeParameters();

/** Usage text. */
juce::String usage();

using ProgressCallback = std::function<void (double fraction)>;

/** Runs the processor over the input file and writes the output. Returns false with a
    one-line message; never leaves a partial or clobbered output file. */
bool runRender (const RenderOptions& options, juce::String& error, const ProgressCallback& progress);

/** Writes the synthesised demo phrase (plucked chords over a drum pattern, stereo, 48 kHz). */
bool writeDemoPhrase (const juce::File& output, juce::String& error);

} // namespace halcyne::render
