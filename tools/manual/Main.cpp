// halcyne-manual: writes the user manual (docs/MANUAL.md) and its signal-flow picture from the
// parameter table, the parameter descriptions and a real processor, so the manual follows the code.
//
//     halcyne-manual                  prints the manual
//     halcyne-manual --write docs     writes docs/MANUAL.md and docs/signal-flow.svg
//     halcyne-manual --check docs     fails when the files in docs differ from what it would write

#include "ManualText.h"
#include "MeasuredFacts.h"
#include "SignalFlowPicture.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
const char* const usageText =
    "usage: halcyne-manual [--write FOLDER | --check FOLDER]\n"
    "\n"
    "  (no option)      print the manual (Markdown) to standard output\n"
    "  --write FOLDER   write FOLDER/MANUAL.md and FOLDER/signal-flow.svg\n"
    "  --check FOLDER   exit 1 when those files differ from what --write would write\n"
    "  --help           this text\n";

const char* const manualFileName = "MANUAL.md";

// One output of a run, held in memory, so printing, writing and checking all work from the same
// generated text.
struct GeneratedFile
{
    // Borrowed, not copied: the string must outlive this struct.
    const char* name;
    juce::String content;
};

// Compares without writing anything. The loop doesn't stop at the first mismatch, so one run names
// every stale file before returning 1.
int check (const juce::File& folder, const std::vector<GeneratedFile>& files)
{
    int stale = 0;

    for (const auto& f : files)
    {
        const auto file = folder.getChildFile (f.name);
        // A missing file counts as stale. The comparison is exact, so a difference in whitespace
        // or line endings is enough to fail.
        if (! file.existsAsFile() || file.loadFileAsString() != f.content)
        {
            std::fprintf (stderr, "halcyne-manual: %s is not what the code describes\n", file.getFullPathName().toRawUTF8());
            ++stale;
        }
    }

    if (stale == 0)
    {
        std::printf ("halcyne-manual: %s and %s are up to date\n", manualFileName, halcyne::manual::signalFlowFileName);
        return 0;
    }

    std::fprintf (stderr, "Regenerate with:\n"
                          "  cmake --build <build> --target halcyne-manual && <build>/bin/halcyne-manual --write docs\n"
                          "and commit the result.\n");
    return 1;
}

// Stops at the first failure and returns 1; files written before it stay in place, so the folder
// can then hold a mix of new and old output.
int write (const juce::File& folder, const std::vector<GeneratedFile>& files)
{
    // An existing folder also counts as success, so repeated runs pass here.
    if (! folder.createDirectory().wasOk())
    {
        std::fprintf (stderr, "halcyne-manual: error: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    for (const auto& f : files)
    {
        const auto file = folder.getChildFile (f.name);
        // UTF-8 without a byte order mark and with "\n" line endings on every platform, which
        // keeps the file equal to the string that check() compares.
        if (! file.replaceWithText (f.content, false, false, "\n"))
        {
            std::fprintf (stderr, "halcyne-manual: error: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf ("wrote %s\n", file.getFullPathName().toRawUTF8());
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Tested before the argument count, so "--write docs --help" prints the usage, writes nothing
    // and returns 0.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::printf ("%s", usageText);
        return 0;
    }

    // Both modes need exactly two arguments: "--write" without a folder falls through to the usage
    // error and exits with 2, while 1 means a stale file or a failed write.
    const bool writing = args.size() == 2 && args[0] == "--write";
    const bool checking = args.size() == 2 && args[0] == "--check";

    if (! args.isEmpty() && ! writing && ! checking)
    {
        std::fprintf (stderr, "halcyne-manual: error: unexpected arguments\n%s", usageText);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;   // the processor's parameter tree needs the framework

    using namespace halcyne::manual;
    // Measured once and passed to both generators, so the text and the picture rest on the same
    // facts.
    const auto facts = measureFacts();
    // The manual must stay first, because the print mode outputs files[0].
    const std::vector<GeneratedFile> files {
        { manualFileName, writeManual (facts) },
        { signalFlowFileName, drawSignalFlow (facts) },
    };

    if (args.isEmpty())
    {
        // Passed through "%s" because the manual itself contains percent signs, which printf would
        // read as format specifiers.
        std::printf ("%s", files[0].content.toRawUTF8());
        return 0;
    }

    // A relative folder is resolved against the working directory; an absolute path is used as it
    // is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    return writing ? write (folder, files) : check (folder, files);
}
