// halcyne-presetdoc: writes the list of factory presets (docs/PRESETS.md) from the presets compiled
// into the plug-in, so the list always says what the bank holds.
//
//     halcyne-presetdoc                  prints the list
//     halcyne-presetdoc --write docs     writes docs/PRESETS.md
//     halcyne-presetdoc --check docs     fails when docs/PRESETS.md differs from what it would write

#include "plugin/PluginProcessor.h"

#include <cstdio>

namespace
{
const char* const usageText =
    "usage: halcyne-presetdoc [--write FOLDER | --check FOLDER]\n"
    "\n"
    "  (no option)      print the preset list (Markdown) to standard output\n"
    "  --write FOLDER   write FOLDER/PRESETS.md\n"
    "  --check FOLDER   exit 1 when that file differs from what --write would write\n"
    "  --help           this text\n";

const char* const fileName = "PRESETS.md";

/** The stages a preset switches on, in the order the sound passes them: "Delay → Reverb". */
juce::String stagesInOrder (halcyne::HalcyneAudioProcessor& p)
{
    using halcyne::StageId;
    auto on = [&p] (const char* id) { return p.parameters.getRawParameterValue (id)->load() > 0.5f; };

    juce::StringArray stages;
    for (auto stage : p.getStageOrder())
    {
        if (stage == StageId::gate && on ("gateEnabled"))
            stages.add ("Rhythm");
        else if (stage == StageId::delay && on ("delayEnabled"))
            stages.add (on ("delayTapeMode") ? "Tape delay" : "Delay");
        else if (stage == StageId::space && on ("reverbEnabled"))
            stages.add ("Reverb");
        else if (stage == StageId::space && on ("shimmerEnabled"))
            stages.add ("Shimmer");
    }

    return stages.isEmpty() ? juce::String ("none") : stages.joinIntoString (" → ");
}

juce::String anchorOf (const juce::String& heading)
{
    return heading.toLowerCase().replaceCharacter (' ', '-').retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789-");
}

juce::String writeList()
{
    halcyne::HalcyneAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto& factory = manager.getFactoryPresets();

    juce::StringArray categories;
    for (const auto& entry : factory)
        if (entry.category.isNotEmpty())
            categories.addIfNotAlreadyThere (entry.category);

    juce::String md;
    md << "# Halcyne factory presets\n\n"
       << "<!-- Written by halcyne-presetdoc from the presets compiled into the plug-in (resources/presets);\n"
       << "     do not edit by hand. Regenerate with:\n"
       << "     cmake --build build --target halcyne-presetdoc && build/bin/halcyne-presetdoc --write docs -->\n\n"
       << "Halcyne comes with " << factory.size() << " factory presets. The preset bar lists \"Default\" first,\n"
       << "then the others in " << categories.size() << " categories, each a submenu; **<** and **>** step through\n"
       << "them in that order. Hosts show the same list, in the same order, as the plug-in's programs\n"
       << "(an LV2 host's preset menu, a VST3 host's program list). \"Default\" sets every parameter to\n"
       << "its default with every stage switched off; a new instance of the plug-in starts there.\n\n"
       << "The presets are tuned at 120 BPM; the synchronised ones follow the host's tempo. Each one\n"
       << "keeps the integrated loudness (ITU-R BS.1770-4) of the dry signal within 3 LU and its true\n"
       << "peaks below -0.3 dBTP for material peaking at -6 dBFS (a mixed phrase, a drum loop and a\n"
       << "held chord), and falls silent within the plug-in's stated tail of 12 seconds unless its\n"
       << "description says it is endless; an endless one holds its level within 3 dB. A note value\n"
       << "or a time in a description is what the preset measures. *Stages* lists the stages a preset\n"
       << "switches on, in the order the sound passes them.\n\n";

    juce::StringArray links;
    for (const auto& c : categories)
        links.add ("[" + c + "](#" + anchorOf (c) + ")");
    md << "- " << links.joinIntoString (", ") << "\n";

    for (const auto& category : categories)
    {
        md << "\n## " << category << "\n\n"
           << "| Preset | Stages | What it is for |\n"
           << "|---|---|---|\n";

        for (const auto& entry : factory)
        {
            if (entry.category != category || ! manager.loadPreset (entry))
                continue;

            md << "| " << entry.name << " | " << stagesInOrder (processor) << " | "
               << entry.description.replace ("|", "\\|") << " |\n";
        }
    }

    return md;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::printf ("%s", usageText);
        return 0;
    }

    const bool writing = args.size() == 2 && args[0] == "--write";
    const bool checking = args.size() == 2 && args[0] == "--check";

    if (! args.isEmpty() && ! writing && ! checking)
    {
        std::fprintf (stderr, "halcyne-presetdoc: error: unexpected arguments\n%s", usageText);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;   // the processor's parameter tree needs the framework

    const auto content = writeList();

    if (args.isEmpty())
    {
        std::printf ("%s", content.toRawUTF8());
        return 0;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]).getChildFile (fileName);

    if (checking)
    {
        if (file.existsAsFile() && file.loadFileAsString() == content)
        {
            std::printf ("halcyne-presetdoc: %s is up to date\n", fileName);
            return 0;
        }

        std::fprintf (stderr, "halcyne-presetdoc: %s is not what the factory presets describe\n"
                              "Regenerate with:\n"
                              "  cmake --build <build> --target halcyne-presetdoc && <build>/bin/halcyne-presetdoc --write docs\n"
                              "and commit the result.\n",
                      file.getFullPathName().toRawUTF8());
        return 1;
    }

    if (! file.getParentDirectory().createDirectory().wasOk() || ! file.replaceWithText (content, false, false, "\n"))
    {
        std::fprintf (stderr, "halcyne-presetdoc: error: cannot write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("wrote %s\n", file.getFullPathName().toRawUTF8());
    return 0;
}
