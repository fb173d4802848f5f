/*
 * Turns the command line into one action and an exit code. The arguments are parsed into
 * RenderOptions, then help, version, the parameter listing and the demo phrase are tried in that
 * order, and a render runs if none of them was asked for. Errors go to stderr, with code 2 for
 * arguments that do not parse and 1 for work that failed.
 */
#include "CommandLine.h"
#include "DemoPhrase.h"
#include "ParameterListing.h"
#include "RenderJob.h"

#include <juce_events/juce_events.h>
#include <cstdio>
#include <unistd.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    using namespace halcyne::render;
    RenderOptions options;
    juce::String error;

    auto fail = [] (const juce::String& message, int code)
    {
        std::fprintf (stderr, "halcyne-render: error: %s\n", message.toRawUTF8());
        return code;
    };

    if (! parseArguments (args, options, error))
        return fail (error + " (see --help)", 2);

    if (options.help)
    {
        std::printf ("%s", usage().toRawUTF8());
        return 0;
    }

    if (options.version)
    {
        std::printf ("halcyne-render %s\n", JucePlugin_VersionString);
        return 0;
    }

    if (options.listParams)
    {
        std::printf ("%s", describeParameters().toRawUTF8());
        return 0;
    }

    if (options.makeDemo)
        return writeDemoPhrase (options.output, error) ? 0 : fail (error, 1);

    // File descriptor 2 is stderr, where the bar is drawn, so redirecting stdout alone leaves the
    // bar on.
    const bool showProgress = ! options.quiet && isatty (2) != 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    double lastDraw = 0.0;

    auto progress = [&] (double fraction)
    {
        if (! showProgress)
            return;

        const auto now = juce::Time::getMillisecondCounterHiRes();
        // Draws nothing in the first second, then at most once per 100 ms. A fraction of 1 skips
        // the 100 ms wait, so the finished bar and its newline still appear.
        if (now - start < 1000.0 || (now - lastDraw < 100.0 && fraction < 1.0))
            return;

        lastDraw = now;
        const int width = 40;
        // A fraction of 0.25 gives 10 '#', 30 '.' and 25%.
        const int filled = juce::jlimit (0, width, (int) (fraction * width));
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (width - filled), '.').c_str(), (int) (fraction * 100.0));
        if (fraction >= 1.0)
            std::fprintf (stderr, "\n");
        std::fflush (stderr);
    };

    if (! runRender (options, error, progress))
        return fail (error, 1);

    return 0;
}
