// halcyne-snapshot: builds the real editor for a processor in a chosen state and writes what it
// draws to a PNG file. The editor is painted offscreen, so no display is needed.
//
//   halcyne-snapshot --out docs/editor.png --set shimmerEnabled=1 --set shimmerAmount=70

#include "state/EditorZoom.h"
#include "plugin/PluginProcessor.h"
#include "state/StageOrderText.h"
#include "params/ParameterTable.h"
#include "params/ParameterValueText.h"
#include "ui/LifecycleDisplay.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

namespace
{
const char* const usageText =
    "usage: halcyne-snapshot --out FILE.png [options]\n"
    "\n"
    "  --out FILE          PNG file to write (required)\n"
    "  --set ID=VALUE      set a parameter before the editor opens, as the renderer's --set\n"
    "                      reads it: in the parameter's own units, a unit may follow (350 ms,\n"
    "                      0.35 s), switches 0/1 or on/off, note values by index or by name\n"
    "                      such as 1/8. or 1/8D; may be repeated, applied in order\n"
    "  --order XYZ         stage order, a permutation of G, D and R (e.g. RDG)\n"
    "  --ticks N           advance the animation by N frames of 1/30 s before the snapshot\n"
    "  --level L           input level (0..1) the animation sees while it advances\n"
    "  --zoom PERCENT      the editor's size: 75, 100, 125, 150 or 200 (default: the user's\n"
    "                      last choice, else 100)\n"
    "  --scale S           pixel scale of the picture (default 1), as a display's scale on top\n"
    "                      of the zoom\n"
    "  --help              this text\n";

// Returns the exit status as well as printing, so main can end with "return fail (...)" at each
// check. Errors go to stderr, leaving stdout to the help text and the final size line.
int fail (const juce::String& message)
{
    std::fprintf (stderr, "halcyne-snapshot: error: %s\n", message.toRawUTF8());
    return 2;
}

// On false, error holds the text for the user and the parameter has not been touched, because the
// value is written only after each check has passed.
bool setParameter (halcyne::HalcyneAudioProcessor& processor, const juce::String& assignment,
                   juce::String& error)
{
    // The split is at the first "=", with both sides trimmed: "shimmerAmount = 70" gives the id
    // "shimmerAmount" and the value "70". A later "=" would stay in the value.
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = assignment.fromFirstOccurrenceOf ("=", false, false).trim();

    if (! assignment.contains ("=") || id.isEmpty() || valueText.isEmpty())
    {
        error = "expected ID=VALUE, got \"" + assignment + "\"";
        return false;
    }

    // Both lookups must succeed: the processor's parameter receives the value, while the table row
    // tells readParameterValue how to read the text.
    auto* parameter = processor.parameters.getParameter (id);
    const auto* row = halcyne::findParameterRow (id.toRawUTF8());

    if (parameter == nullptr || row == nullptr)
    {
        error = "no parameter named \"" + id + "\"";
        return false;
    }

    // Read as the editor's value entry and the renderer read a typed value.
    const auto reading = halcyne::readParameterValue (*row, valueText);

    if (! reading.isValue())
    {
        error = id + "=" + valueText + ": " + halcyne::refusalText (*row, reading);
        return false;
    }

    // setValueNotifyingHost takes a normalised 0..1 value, but the reading is in the parameter's
    // own units, so it has to pass through convertTo0to1 first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) reading.value));
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last: JUCE's message manager must exist for as long
    // as the processor and the editor do.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // An empty File and a zoom of 0 mean "not given"; both are tested after parsing.
    juce::File output;
    juce::StringArray assignments;
    juce::String order;
    int ticks = 0;
    float level = 0.0f;
    float scale = 1.0f;
    int zoomPercent = 0;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();

        if (arg == "--help" || arg == "-h")
        {
            std::printf ("%s", usageText);
            return 0;
        }

        // Help is handled above because it takes no value. Every other option needs one, so an
        // option standing last on the line is refused here too.
        if (! hasValue || ! arg.startsWith ("--"))
            return fail ("unexpected argument \"" + arg + "\" (see --help)");

        // Advancing i consumes the value, so the loop never examines it as an option.
        const auto value = args[++i];

        // A relative path is resolved against the working directory. Numbers are clamped rather
        // than refused: --ticks -5 gives 0, --level 1.5 gives 1 and --scale 10 gives 4. When an
        // option is repeated the last one wins, except --set, which accumulates.
        if (arg == "--out")         output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--set")    assignments.add (value);
        else if (arg == "--order")  order = value;
        else if (arg == "--ticks")  ticks = juce::jmax (0, value.getIntValue());
        else if (arg == "--level")  level = juce::jlimit (0.0f, 1.0f, value.getFloatValue());
        else if (arg == "--scale")  scale = juce::jlimit (0.25f, 4.0f, value.getFloatValue());
        else if (arg == "--zoom")
        {
            zoomPercent = halcyne::zoom::parseStep (value);
            if (zoomPercent == 0)
                return fail ("--zoom takes 75, 100, 125, 150 or 200, got \"" + value + "\"");
        }
        else                        return fail ("unknown option \"" + arg + "\" (see --help)");
    }

    if (output == juce::File())
        return fail ("--out is required (see --help)");

    halcyne::HalcyneAudioProcessor processor;

    for (const auto& assignment : assignments)
    {
        juce::String error;
        if (! setParameter (processor, assignment, error))
            return fail (error);
    }

    if (order.isNotEmpty())
    {
        // Parsing and writing back must reproduce the input exactly; that round trip is the whole
        // validity test.
        if (halcyne::stageOrderToText (halcyne::parseStageOrder (order)) != order)
            return fail ("the order must be a permutation of G, D and R, got \"" + order + "\"");

        processor.parameters.state.setProperty (halcyne::stageOrderProperty, order, nullptr);
    }

    // Done before the editor is created, like the parameters and the order, so that it is built
    // from the finished state.
    if (zoomPercent != 0)
        processor.setEditorZoom (zoomPercent);

    // The caller owns the editor. Declared after the processor, it is also destroyed before it on
    // an early return, as JUCE requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return fail ("the processor made no editor");

    if (ticks > 0)
    {
        // The level matters only when ticks are requested; without them the meter is left alone.
        processor.getInputMeter().show (level);

        // No message loop runs here, so the animation moves only through these direct calls; 30
        // ticks stand for one second. Only immediate children of the editor are searched.
        for (auto* child : editor->getChildren())
            if (auto* display = dynamic_cast<halcyne::LifecycleDisplay*> (child))
                for (int t = 0; t < ticks; ++t)
                    display->tick();
    }

    // The scale multiplies the editor's bounds: an 800 x 600 editor at scale 2 gives a 1600 x 1200
    // image. The image holds its own pixels, so the editor can go before the file is written.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    editor.reset();

    output.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an old picture has to be removed before the
    // stream is opened.
    output.deleteFile();

    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        return fail ("could not write " + output.getFullPathName());

    // Pushes buffered bytes to disk before success is reported.
    stream.flush();
    std::printf ("%s: %d x %d\n", output.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    return 0;
}
