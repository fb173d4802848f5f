/*
 * Turns the program's arguments into a RenderOptions and supplies the usage text. The arguments
 * are walked once from left to right; small lambdas fetch an option's value and move the shared
 * index past it. What the text alone can settle is checked here, such as number ranges, stage
 * order letters and rising times, while parameter ids and their values are carried along until a
 * processor exists. The first problem ends the parse with a message and leaves the options partly
 * filled, so they are not for use after a false result.
 */
#include "CommandLine.h"

#include "params/NumberText.h"
#include "state/StageOrderText.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

// Builds that leave the FLAC and Ogg Vorbis codecs out (Windows) read WAV and AIFF only.
#if JUCE_USE_FLAC && JUCE_USE_OGGVORBIS
 #define HALCYNE_RENDER_INPUT_FORMATS "WAV, AIFF, FLAC, Ogg"
#else
 #define HALCYNE_RENDER_INPUT_FORMATS "WAV, AIFF"
#endif

namespace halcyne::render
{

namespace
{
    // The range check in needNumber includes both ends, so the lower end is the next double after
    // 1: a tempo of exactly 1 is refused and 1.01 passes.
    const double minTempoBpm = std::nextafter (1.0, 2.0);   // anything above 1
    constexpr double maxTempoBpm = 1000.0;
    constexpr double maxStartBeat = 1.0e6;    // days of music; sample positions stay exact doubles
    constexpr double maxTailSeconds = 3600.0;
    constexpr int maxBlockSamples = 65536;
    // Limits the length before the text is converted, so the conversion to int cannot overflow.
    // Six digits leave room for a leading zero, as in 065536.
    constexpr int maxBlockDigits = 6;
    constexpr double maxOrderChangeSeconds = 86400.0;
}

juce::String usage()
{
    return "Usage:\n"
           "  halcyne-render --in IN --out OUT.wav [--preset FILE.hcnpreset] [--set ID=VALUE]...\n"
           "                 [--automate ID=T1:V1,T2:V2,...]... [--order XYZ]\n"
           "                 [--order-at SECONDS:XYZ]... [--bpm BPM]\n"
           "                 [--start-beat BEATS] [--block N] [--tail SECONDS] [--stereo-out]\n"
           "                 [--no-latency-compensation] [--quiet]\n"
           "  halcyne-render --list-params\n"
           "  halcyne-render --make-demo OUT.wav\n"
           "  halcyne-render --version\n"
           "\n"
           "Runs the Halcyne processor over an audio file (" HALCYNE_RENDER_INPUT_FORMATS ") and writes a\n"
           "32-bit float WAV at the input's sample rate. Parameter values are given in their own\n"
           "units (gateDepth=100, delayTimeMs=350, gateDivision=12, toggles 0/1), or as the\n"
           "editor's value entry takes them (delayTimeMs=0.35s, gateDivision=1/8D, bypass=on);\n"
           "--order takes three distinct letters of G (gate), D (delay) and R (space); --order-at\n"
           "changes the order at that time of the output. --automate moves a parameter during the\n"
           "render along straight lines between points (seconds of the output : value in its\n"
           "units), set at the start of each block as a host does; a switch is on above 0.5.\n"
           "--start-beat makes the transport play from that beat (in quarter notes) at --bpm,\n"
           "120 if not given; like a DAW, the host then reports where each block's output is\n"
           "heard. Without it the host reports only the tempo. The output is latency-compensated\n"
           "unless --no-latency-compensation is given.\n";
}

bool parseArguments (const juce::StringArray& args, RenderOptions& options, juce::String& error)
{
    // Takes the argument after args[i] and leaves i on it, so the loop's own ++i then moves to the
    // next option. The value is taken whatever it looks like: in "--tail -1" the -1 is read as the
    // value and then fails the range check.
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

    // Reads the option's value as a number from minimum to maximum, or says what is wanted.
    auto needNumber = [&] (int& i, double minimum, double maximum, const char* what, const char* wanted,
                           double& number) -> bool
    {
        juce::String value;
        if (! needValue (i, value))
            return false;

        // Both comparisons are false for NaN, so it is refused like a number out of range.
        if (parseNumber (value, number) && number >= minimum && number <= maximum)
            return true;

        error = "invalid " + juce::String (what) + " '" + value + "': " + wanted;
        return false;
    };

    // Relative paths count from the working directory; getChildFile returns an absolute path
    // unchanged.
    auto fileFrom = [] (const juce::String& value)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (value);
    };

    // Record that the options were given at all, apart from what their paths contain.
    bool haveIn = false, haveOut = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        juce::String value;

        if (arg == "--help" || arg == "-h")
        {
            // Ends the parse at once, so later arguments are not looked at and --in and --out are
            // not required. A mistake earlier on the line is still reported first.
            options.help = true;
            return true;
        }
        else if (arg == "--version" || arg == "-V")
        {
            options.version = true;
            return true;
        }
        else if (arg == "--list-params")
        {
            // The loop goes on, so a mistake in a later option is still reported.
            options.listParams = true;
        }
        else if (arg == "--make-demo")
        {
            if (! needValue (i, value)) return false;
            options.makeDemo = true;
            // Shares the output field with --out; if both are given, the later one stands.
            options.output = fileFrom (value);
            haveOut = true;
        }
        else if (arg == "--in")
        {
            if (! needValue (i, value)) return false;
            options.input = fileFrom (value);
            haveIn = true;
        }
        else if (arg == "--out")
        {
            if (! needValue (i, value)) return false;
            options.output = fileFrom (value);
            haveOut = true;
        }
        else if (arg == "--preset")
        {
            if (! needValue (i, value)) return false;
            options.preset = fileFrom (value);
        }
        else if (arg == "--set")
        {
            if (! needValue (i, value)) return false;
            // Splits at the first '=', so the value itself may contain one. A position of -1 means
            // there is none and 0 means the id is empty; both are refused below.
            const auto eq = value.indexOfChar ('=');

            if (eq <= 0)
            {
                error = "--set needs ID=VALUE, got '" + value + "'";
                return false;
            }

            // Repeats are kept in the order typed. They are applied in that order, so for one id
            // the last value stands.
            options.settings.add ({ value.substring (0, eq).trim(), value.substring (eq + 1).trim() });
        }
        else if (arg == "--automate")
        {
            if (! needValue (i, value)) return false;
            ParameterAutomation automation;
            if (! ParameterAutomation::parse (value, automation, error))
                return false;
            options.automations.push_back (std::move (automation));
        }
        else if (arg == "--order")
        {
            if (! needValue (i, value)) return false;
            // The round trip is the check: the text is parsed and written back, and it is accepted
            // if it returns exactly as typed.
            if (stageOrderToText (parseStageOrder (value)) != value)
            {
                error = "invalid order '" + value + "': use three distinct letters of G, D and R, e.g. GDR";
                return false;
            }

            options.order = value;
            options.hasOrder = true;
        }
        else if (arg == "--order-at")
        {
            if (! needValue (i, value)) return false;
            // For "2.5:RGD" the colon is at 3, which gives the time "2.5" and the order "RGD". A
            // missing colon (-1) or an empty time (0) is refused before the time is parsed.
            const auto colon = value.lastIndexOfChar (':');
            const auto orderText = value.substring (colon + 1);
            double seconds = 0.0;

            // Written as a negated >= so that NaN is refused along with negative times.
            if (colon <= 0 || ! parseNumber (value.substring (0, colon), seconds) || ! (seconds >= 0.0)
                || seconds > maxOrderChangeSeconds || stageOrderToText (parseStageOrder (orderText)) != orderText)
            {
                error = "invalid order change '" + value + "': give SECONDS:XYZ, e.g. 2.5:RGD";
                return false;
            }

            // The render walks this list once, front to back, so times must rise strictly.
            // "--order-at 5:RGD --order-at 2:GDR" is refused, and so are two changes at the same
            // time.
            if (! options.orderChanges.empty() && seconds <= options.orderChanges.back().seconds)
            {
                error = "invalid order change '" + value + "': each comes after the one before";
                return false;
            }

            options.orderChanges.push_back ({ seconds, orderText });
        }
        else if (arg == "--bpm")
        {
            // Stored straight into the options, where 0 stands for no tempo. The accepted range
            // starts above 1, so a typed tempo can't be mistaken for that.
            if (! needNumber (i, minTempoBpm, maxTempoBpm, "tempo", "give beats per minute above 1 and up to 1000",
                              options.bpm))
                return false;
        }
        else if (arg == "--start-beat")
        {
            double beat = 0.0;
            if (! needNumber (i, 0.0, maxStartBeat, "start beat", "give quarter notes from 0 to 1000000", beat))
                return false;
            // Beat 0 is a valid start, so the optional itself, not a special number, tells whether
            // the transport plays.
            options.startBeat = beat;
        }
        else if (arg == "--block")
        {
            if (! needValue (i, value)) return false;
            const auto trimmed = value.trim();
            // The tests run from left to right, so getIntValue sees one to six plain digits.
            // Signs, decimals and exponents fail containsOnly.
            if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > maxBlockDigits
                || trimmed.getIntValue() < 1 || trimmed.getIntValue() > maxBlockSamples)
            {
                error = "invalid block size '" + value + "': give a whole number from 1 to 65536";
                return false;
            }
            options.blockSize = trimmed.getIntValue();
        }
        else if (arg == "--tail")
        {
            if (! needNumber (i, 0.0, maxTailSeconds, "tail", "give seconds from 0 to 3600", options.tailSeconds))
                return false;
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

    // Neither of these reads an input file, so the check for --in and --out does not apply.
    if (options.listParams || options.makeDemo)
        return true;

    if (! haveIn || ! haveOut)
    {
        error = "both --in and --out are required";
        return false;
    }

    return true;
}

} // namespace halcyne::render
