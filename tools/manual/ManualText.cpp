#include "ManualText.h"

#include "params/Parameters.h"
#include "state/StageOrderText.h"
#include "dsp/delay/DelayStage.h"
#include "dsp/gate/RhythmGate.h"
#include "dsp/reverb/ReverbStage.h"
#include "dsp/shimmer/ShimmerStage.h"
#include "dsp/space/SpaceStage.h"
#include "engine/HalcyneEngine.h"
#include "dsp/NoteDivision.h"
#include "edit/EditHistory.h"
#include "params/KeyboardSteps.h"
#include "params/ParameterDescriptions.h"
#include "params/ParameterTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <vector>

namespace halcyne::manual
{

namespace
{
    constexpr ParameterSection sectionsInEditorOrder[] {
        ParameterSection::master, ParameterSection::gate, ParameterSection::delay,
        ParameterSection::reverb, ParameterSection::shimmer
    };

    constexpr double referenceBpm = 120.0;
    constexpr int beatDenominator = 48;   // every division is a whole number of 48ths of a beat

    /** The shortest text that reads back as the same float: 0.001, 4000, 0.05. */
    juce::String number (float value)
    {
        char text[32] {};
        const auto result = std::to_chars (text, text + sizeof (text) - 1, value);
        return juce::String (text, (size_t) (result.ptr - text));
    }

    juce::String withUnit (float value, const ParameterRow& row)
    {
        return *row.unit != 0 ? number (value) + " " + row.unit : number (value);
    }

    juce::String divisionName (float choice)
    {
        return getCombinedDivisionNames()[juce::roundToInt (choice)];
    }

    juce::String rangeText (const ParameterRow& row)
    {
        switch (row.kind)
        {
            case ParameterKind::toggle:
                return "off or on";
            case ParameterKind::choice:
            {
                const auto names = getCombinedDivisionNames();
                return juce::String (names.size()) + " note values, " + names[0] + " to "
                       + names[names.size() - 1] + " (see [Note divisions](#note-divisions))";
            }
            case ParameterKind::number:
                break;
        }

        return number (row.minimum) + " to " + withUnit (row.maximum, row);
    }

    juce::String defaultText (const ParameterRow& row)
    {
        switch (row.kind)
        {
            case ParameterKind::toggle: return row.defaultValue > 0.5f ? "on" : "off";
            case ParameterKind::choice: return divisionName (row.defaultValue);
            case ParameterKind::number: break;
        }

        return withUnit (row.defaultValue, row);
    }

    juce::String stepText (const ParameterRow& row)
    {
        if (row.kind != ParameterKind::number)
            return {};

        auto text = "step " + withUnit (row.step, row);
        if (row.skew < 1.0f)
            text << "; the control gives the lower part of the range more travel";
        return text;
    }

    juce::String capitals (const char* caption)
    {
        return juce::String (caption).toUpperCase();
    }

    juce::String editorPlace (const ParameterRow& row, const ParameterDescription& d)
    {
        const juce::String panel = sectionTitle (row.section);

        switch (d.control)
        {
            case EditorControl::knob:          return "**" + capitals (d.caption) + "** knob in the " + panel + " panel";
            case EditorControl::toggle:        return "**" + capitals (d.caption) + "** switch in the " + panel + " panel";
            case EditorControl::divisionBox:   return "the note-value box in the " + panel + " panel";
            case EditorControl::sectionSwitch: return "the switch beside the **" + panel.toUpperCase() + "** heading";
            case EditorControl::bypassButton:  return "the **" + capitals (d.caption) + "** button in the top bar";
        }

        return {};
    }

    juce::String shortEditorName (const ParameterDescription& d)
    {
        switch (d.control)
        {
            case EditorControl::knob:
            case EditorControl::toggle:
            case EditorControl::bypassButton:  return capitals (d.caption);
            case EditorControl::divisionBox:   return "note-value box";
            case EditorControl::sectionSwitch: return "heading switch";
        }

        return {};
    }

    juce::String beatsText (double beats)
    {
        const auto numerator = (int) std::lround (beats * beatDenominator);
        const auto divisor = std::gcd (numerator, beatDenominator);
        const auto n = numerator / divisor, d = beatDenominator / divisor;
        return d == 1 ? juce::String (n) : juce::String (n) + "/" + juce::String (d);
    }

    juce::String millisecondsText (double ms)
    {
        const auto whole = std::abs (ms - std::round (ms)) < 1.0e-9;
        return (whole ? juce::String ((int) std::lround (ms)) : juce::String (ms, 1)) + " ms";
    }

    juce::String anchorFor (const juce::String& heading)
    {
        return heading.toLowerCase().replaceCharacter (' ', '-').retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789-");
    }

    //==========================================================================================
    void writeIntroduction (juce::String& md)
    {
        md << "# Halcyne manual\n\n"
           << "<!-- Written by halcyne-manual from the plug-in's parameter table and parameter descriptions;\n"
           << "     do not edit by hand. Regenerate with:\n"
           << "     cmake --build build --target halcyne-manual && build/bin/halcyne-manual --write docs -->\n\n"
           << "Halcyne is a stereo audio effect: a rhythm modulator, a delay and a space stage (a reverb,\n"
           << "or a shimmer that makes notes bloom into octaves), in an order you choose. It runs as a VST3\n"
           << "or LV2 plug-in, as a Standalone application, and inside the command-line renderer\n"
           << "`halcyne-render`. It takes mono or stereo input; a mono input can feed a stereo output.\n\n"
           << "- [Signal flow](#signal-flow)\n"
           << "- [Stage order](#stage-order)\n"
           << "- [Controls that work together](#controls-that-work-together)\n"
           << "- [Keyboard and screen readers](#keyboard-and-screen-readers)\n"
           << "- [Parameters](#parameters):";

        juce::String separator = " ";
        for (const auto section : sectionsInEditorOrder)
        {
            const juce::String title = sectionTitle (section);
            md << separator << "[" << title << "](#" << anchorFor (title) << ")";
            separator = ", ";
        }

        md << "\n"
           << "- [Note divisions](#note-divisions)\n"
           << "- [Presets](#presets)\n"
           << "- [Undo and A/B compare](#undo-and-ab-compare)\n"
           << "- [Editor size](#editor-size)\n"
           << "- [Latency and bypass](#latency-and-bypass)\n"
           << "- [The renderer](#the-renderer)\n\n";
    }

    void writeSignalFlow (juce::String& md)
    {
        md << "## Signal flow\n\n"
           << "![Signal flow: input gain, the three stages in order, the master mix against the delayed dry "
              "signal, output gain; bypass around everything](" << signalFlowFileName << ")\n\n"
           << "The input gain sets the level going in. The signal then passes the three stages in the\n"
           << "order you set; a stage that is switched off passes the signal on unchanged. The master mix\n"
           << "crossfades the result against the dry signal, which is delayed by the plug-in's latency so\n"
           << "that the two stay in time, and the output gain sets the level coming out. Changes of the\n"
           << "input gain, output gain, master mix and shimmer mix glide over a few milliseconds, so they\n"
           << "never click.\n\n"
           << "Inside the space stage the reverb and the shimmer both take the stage's input: the reverb\n"
           << "mixes itself into the signal with its own MIX, and the shimmer is blended in afterwards with\n"
           << "SHIMMER MIX. At most one of the two is on at a time.\n\n";
    }

    juce::String ms (double seconds) { return juce::String (juce::roundToInt (seconds * 1000.0)) + " ms"; }

    void writeStageOrder (juce::String& md)
    {
        const auto order = stageOrderToText (defaultStageOrder);

        md << "## Stage order\n\n"
           << "The three stages have a letter each: **G** the rhythm modulator (gate), **D** the delay and\n"
           << "**R** the space stage (reverb or shimmer). The order is written as three letters, first\n"
           << "stage first; the default is **" << order << "**.\n\n"
           << "To change it, drag a card in the strip at the bottom of the editor's display (between IN\n"
           << "and OUT) to another place, or give a card the focus and press Alt+Left or Alt+Right (see\n"
           << "[Keyboard and screen readers](#keyboard-and-screen-readers)). The order is saved with the\n"
           << "host's session and in presets, and the renderer takes it with `--order` (and `--order-at`\n"
           << "during a render). Changed while audio plays, the order goes by way of the dry signal: the\n"
           << "stages fade out over " << ms (OrderChange::fadeSeconds) << ", the delay and the space stage start afresh in the new order\n"
           << "(their tails end there), and the stages fade back in once what they hear reaches the output,\n"
           << "about one latency later. No click, and the dry signal holds the level in between. What the\n"
           << "order does to the sound:\n\n"
           << "- **GDR**: the echoes and the room repeat the rhythm the gate has cut.\n"
           << "- **DGR**: the gate cuts the echoes as well, so they fall into its rhythm.\n"
           << "- **DRG** or **RDG**: the gate cuts the reverb or shimmer tail into rhythmic pulses.\n"
           << "- **GRD** or **RGD**: the delay repeats the room along with the sound.\n\n";
    }

    void writeInteractions (juce::String& md)
    {
        md << "## Controls that work together\n\n"
           << "- **Reverb or shimmer.** The switches beside the REVERB and SHIMMER headings exclude each\n"
           << "  other: switching one on switches the other off. Switching one off leaves the other alone,\n"
           << "  so both can be off. This holds whether a switch is set in the editor, by host automation\n"
           << "  or with the renderer's `--set`.\n"
           << "- **Synced or free time.** The rhythm modulator and the delay each have a SYNC switch. With\n"
           << "  SYNC on, their note-value box sets the cycle or the delay time from the host's tempo and\n"
           << "  RATE or TIME is ignored; with SYNC off, RATE (in hertz) or TIME (in milliseconds) sets it\n"
           << "  and the note value is ignored. Without a tempo from the host, synced stages count at\n"
           << "  " << juce::String ((int) referenceBpm) << " BPM.\n"
           << "- **Gate shapes.** DEPTH, SMOOTH and WIDTH shape the SINE and GATED patterns; with both\n"
           << "  switched off the gate leaves the level alone and only AUTO-PAN, if on, moves the sound.\n"
           << "- **Tape mode.** WOW/FLUTTER and SATURATION act only while TAPE is on.\n"
           << "- **Feedback colour.** LOW CUT, HIGH CUT and, in tape mode, the saturation act on the fed-back\n"
           << "  echoes only: the first echo is clean and every repeat passes them once more.\n\n";
    }

    /** The first row shown with a knob whose steps are those of this row's kind. */
    const ParameterRow& firstKnobLike (bool decibels)
    {
        for (const auto& row : parameterTable())
            if (row.kind == ParameterKind::number && (row.display == ValueDisplay::signedDecibels) == decibels)
                return row;

        return parameterTable().front();
    }

    const ParameterRow& firstChoice()
    {
        for (const auto& row : parameterTable())
            if (row.kind == ParameterKind::choice)
                return row;

        return parameterTable().front();
    }

    void writeStepRow (juce::String& md, const juce::String& what, const ParameterRow& row)
    {
        md << "| " << what << " | " << stepSizeText (row, KeyStep::normal) << " | " << stepSizeText (row, KeyStep::fine)
           << " | " << stepSizeText (row, KeyStep::coarse) << " |\n";
    }

    void writeKeyboard (juce::String& md)
    {
        const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

        juce::StringArray levelKnobs;
        for (const auto& row : parameterTable())
            if (row.display == ValueDisplay::signedDecibels)
                if (const auto* d = findParameterDescription (row.id))
                    levelKnobs.add (capitals (d->caption));

        md << "## Keyboard and screen readers\n\n"
           << "Everything in the editor can be done from the keyboard, and a screen reader names every\n"
           << "control.\n\n"
           << "- **Tab** and **Shift+Tab** go through the controls in reading order, panel by panel: the\n"
           << "  rhythm modulator, the delay, the reverb, the shimmer and the master section, each panel's own\n"
           << "  switch first and then row by row; after them the preset bar, BYPASS and the three stage\n"
           << "  cards. The control with the focus has a bright outline.\n"
           << "- **Knobs:** Up or Right raise the value by a step, Down or Left lower it; with Shift the step\n"
           << "  is fine; Page Up and Page Down take a coarse step; Home and End go to the ends of the range;\n"
           << "  Delete or Backspace return to the default. Steps land on marks of their size, so a value\n"
           << "  between marks first goes to the next mark.\n"
           << "- **Switches:** Space or Enter switch them on or off, BYPASS too.\n"
           << "- **Note-value boxes:** Up and Down (or Left and Right) choose the previous or next note value\n"
           << "  in the list, Page Up and Page Down the same kind of note one length longer or shorter, Home\n"
           << "  and End the first and last; Delete or Backspace return to the default; Enter or Space open the\n"
           << "  list.\n"
           << "- **Stage cards:** Left and Right move the focus along the train; Alt+Left and Alt+Right move\n"
           << "  the card with the focus one place towards IN or OUT, as a drag does.\n"
           << "- **Typing a value:** Enter on a knob, or a click on the value under it, opens a field in its\n"
           << "  place. Type a value in the knob's units, with or without the unit: `350`, `350 ms` or `0.35 s`\n"
           << "  for a time in milliseconds, `3.5 s` or `3500 ms` for a time in seconds, `2000 Hz` or `2 kHz`,\n"
           << "  `-6 dB`, `45 %`. Enter sets it, Escape leaves the knob as it was. A text that is not such a\n"
           << "  value, or a value outside the knob's range, is refused with a short message under the field\n"
           << "  (\"Not a time in ms\", \"Out of range: 1 " << ellipsis << " 4000 ms\") and changes nothing. The renderer's\n"
           << "  `--set` reads values by the same rules, and also takes note values by name (`1/8`, `1/8.` or\n"
           << "  `1/8D` dotted, `1/8T` triplet) and switches as `on` or `off`.\n\n"
           << "Each key press or typed value reaches the host as one complete change, as one turn of a knob\n"
           << "with the mouse does.\n\n"
           << "The steps:\n\n"
           << "| Control | Arrow | Shift+arrow | Page Up or Page Down |\n"
           << "|---|---|---|---|\n";

        writeStepRow (md, levelKnobs.joinIntoString (" and ") + " (levels)", firstKnobLike (true));
        writeStepRow (md, "every other knob", firstKnobLike (false));
        writeStepRow (md, "note-value boxes", firstChoice());

        md << "\n"
           << "A share of the turn is a share of the knob's travel: 1 % of a percentage knob is 1 %, and a\n"
           << "knob that gives the lower part of its range more travel (TIME, RATE, DECAY, LOW CUT, HIGH CUT)\n"
           << "steps finely at the low end and widely at the high end. Where a fine step is smaller than\n"
           << "the value's resolution, it moves by the resolution.\n\n"
           << "A screen reader hears each control by its panel and caption (\"Delay feedback\", \"Rhythm\n"
           << "modulator depth\"), a panel's own switch as \"Reverb on\", a note-value box as \"Delay note\n"
           << "value\"; the value as the editor shows it, with its unit; and, as the description, what the\n"
           << "control does to the sound, as under [Parameters](#parameters). The stage cards are read with\n"
           << "their place, for example \"Delay stage, 2 of 3\".\n\n";
    }

    void writeParameterEntry (juce::String& md, const ParameterRow& row)
    {
        const auto* d = findParameterDescription (row.id);
        jassert (d != nullptr);
        if (d == nullptr)
            return;

        md << "#### " << row.name << "\n\n"
           << "- **Editor:** " << editorPlace (row, *d) << "\n"
           << "- **Host name and id:** " << row.name << " (`" << row.id << "`)\n"
           << "- **Values:** " << rangeText (row) << "; default " << defaultText (row);

        const auto step = stepText (row);
        if (step.isNotEmpty())
            md << "; " << step;

        md << "\n"
           << "- **Sound:** " << d->effect << "\n";

        if (*d->interaction != 0)
            md << "- **With other controls:** " << d->interaction << "\n";

        md << "\n";
    }

    void writeParameters (juce::String& md)
    {
        const auto& table = parameterTable();

        md << "## Parameters\n\n"
           << "All " << (int) table.size() << " parameters can be automated by the host.\n"
           << "Hosts show them by their host name; the editor shows a caption under each knob and beside\n"
           << "each switch. Values are given in the parameter's own units, as the renderer's `--set` and\n"
           << "the preset files use them (switches 0 or 1, note values by their index).\n\n"
           << "| Panel | Editor | Host name | Id | Values | Default |\n"
           << "|---|---|---|---|---|---|\n";

        for (const auto section : sectionsInEditorOrder)
            for (const auto& row : table)
                if (row.section == section)
                    if (const auto* d = findParameterDescription (row.id))
                        md << "| " << sectionTitle (row.section) << " | " << shortEditorName (*d) << " | " << row.name
                           << " | `" << row.id << "` | "
                           << (row.kind == ParameterKind::choice ? juce::String ("note value") : rangeText (row))
                           << " | " << defaultText (row) << " |\n";

        md << "\n";

        for (const auto section : sectionsInEditorOrder)
        {
            md << "### " << sectionTitle (section) << "\n\n";

            for (const auto& row : table)
                if (row.section == section)
                    writeParameterEntry (md, row);
        }
    }

    void writeDivisions (juce::String& md)
    {
        const auto names = getCombinedDivisionNames();

        md << "## Note divisions\n\n"
           << "The note-value boxes of the rhythm modulator and the delay offer these values: straight,\n"
           << "dotted (\".\", one and a half times as long) and triplet (\"T\", two thirds as long). The\n"
           << "index is the value the renderer and preset files use.\n\n"
           << "| Index | Note value | Length in beats | At " << juce::String ((int) referenceBpm) << " BPM |\n"
           << "|---|---|---|---|\n";

        for (int i = 0; i < names.size(); ++i)
        {
            const auto division = NoteDivision::fromChoice ((float) i);
            const auto beats = NoteDivision::beats (division.noteValueIndex, division.noteModifier);
            md << "| " << i << " | " << names[i] << " | " << beatsText (beats) << " | "
               << millisecondsText (beats * 60000.0 / referenceBpm) << " |\n";
        }

        md << "\n";
    }

    void writePresets (juce::String& md)
    {
        md << "## Presets\n\n"
           << "A preset holds all parameter values and the stage order. The preset bar at the top of the\n"
           << "editor lists the factory presets (built into the plug-in; \"Default\" sets every parameter\n"
           << "to its default and the order to " << stageOrderToText (defaultStageOrder) << ", and the others come in category\n"
           << "submenus, listed with what each is for in PRESETS.md) and then your own:\n\n"
           << "- Choose a preset from the list, or step through the list with **<** and **>**.\n"
           << "- **SAVE** stores the current sound as a new user preset under the name you type. It never\n"
           << "  overwrites: if the name is taken, the preset is stored as \"Name (2)\", \"Name (3)\" and so on.\n"
           << "- Right-click the list to delete the selected user preset (factory presets cannot be deleted).\n\n"
           << "User presets are files with the extension `.hcnpreset` in\n"
           << "`~/Library/Audio/Presets/Vexa Production/Halcyne/` (if that folder cannot be created, in\n"
           << "`~/.config/Application Support/Vexa Production/Halcyne/Presets/`). To share a preset, send the\n"
           << "file; the receiver puts it into that folder, and it appears in the list the next time the editor\n"
           << "is opened. The files are plain XML with every parameter's value in its own units, so they can\n"
           << "be read and compared as text, and the renderer loads them with `--preset`.\n\n"
           << "Hosts save the plug-in's state (the same values and the stage order) with the session. They\n"
           << "also offer the factory presets in their own preset menu, as the plug-in's programs; choosing\n"
           << "one there loads it as the preset bar does, and reopening a session never changes the sound.\n\n";
    }

    void writeUndoAndCompare (juce::String& md)
    {
        md << "## Undo and A/B compare\n\n"
           << "Everything you do in the editor can be undone: a knob moved (a whole drag is one step), a\n"
           << "switch or a choice, a stage card dragged, a preset loaded, an A/B switch or copy. Press\n"
           << "**Ctrl+Z** to undo and **Ctrl+Shift+Z** or **Ctrl+Y** to redo, or use the two arrow buttons\n"
           << "beside **SAVE**. The history keeps the last " << (int) EditHistory::maxSteps << " steps of this instance while it is\n"
           << "open in the session; it is not saved. The host's automation and a session being reopened are\n"
           << "not steps, and an undo leaves a parameter that the host moved in the meantime alone. Bypass\n"
           << "belongs to the host and is not part of the history.\n\n"
           << "The **A** and **B** buttons in the header hold two sounds: all parameters but bypass and the\n"
           << "stage order. The lit one is in use; the other button switches to the other sound, which glides\n"
           << "in as automation does (see Automation). **COPY** copies the sound in use to the other slot,\n"
           << "so you can try a change on B and go back to A with one click. Both slots are saved with the\n"
           << "session; a preset saves and loads the sound in use only.\n\n";
    }

    void writeEditorSize (juce::String& md)
    {
        md << "## Editor size\n\n"
           << "The menu left of the logo shows the editor's size and offers 75, 100, 125, 150 and 200 %; a\n"
           << "right-click on the editor's background offers the same. Every size is drawn afresh, text and\n"
           << "lines at the size they are seen, and from 125 % on the panel's picture comes from a set with\n"
           << "twice the pixels, so nothing is stretched. Each instance keeps its size with the session, a\n"
           << "preset never changes it, and the last size chosen is where new instances open. That choice is\n"
           << "kept in `settings.xml` in the `halcyne` folder of your configuration folder\n"
           << "(`$XDG_CONFIG_HOME`, else `~/.config`); without it, the editor opens at 100 %. Where the host\n"
           << "scales plug-in windows for a dense display, that scale applies on top of the size chosen here.\n\n";
    }

    void writeLatencyAndBypass (juce::String& md, const MeasuredFacts& facts)
    {
        md << "## Latency and bypass\n\n"
           << "Halcyne delays its output by a fixed amount, the time the shimmer's grains need, and reports\n"
           << "it to the host so that the host can keep the track in time with the others:\n\n"
           << "| Sample rate | Latency |\n"
           << "|---|---|\n";

        for (const auto& l : facts.latencies)
            md << "| " << juce::String (l.sampleRate / 1000.0, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".")
               << " kHz | " << l.samples << " samples (" << millisecondsText (std::round (1000.0 * l.samples / l.sampleRate * 10.0) / 10.0)
               << ") |\n";

        md << "\n"
           << "The latency is the same whatever is switched on: the dry and the processed signal are both\n"
           << "delayed by it, so the mix controls never shift the sound in time. The renderer removes it\n"
           << "from its output unless it is told not to.\n\n"
           << "After the input stops, the plug-in reports a tail of " << number ((float) facts.tailSeconds)
           << " s, enough for long reverb and shimmer\n"
           << "settings to ring out when a host renders a selection.\n\n";

        md << "**Bypass** (the BYPASS button, or the host's bypass switch, which is the same parameter)\n";

        if (facts.bypassDelaySamples == 0)
            md << "lets the input through unchanged and without delay.";
        else if (facts.bypassDelaySamples > 0)
        {
            const bool sameAsLatency = std::any_of (facts.latencies.begin(), facts.latencies.end(),
                                                    [&] (const auto& l)
                                                    {
                                                        return juce::roundToInt (l.sampleRate) == juce::roundToInt (facts.bypassSampleRate)
                                                            && l.samples == facts.bypassDelaySamples;
                                                    });
            md << "lets the input through unchanged, " << (sameAsLatency ? "still delayed by the latency, so bypassing never\n"
                                                                           "moves the track against the others."
                                                                         : "delayed by " + juce::String (facts.bypassDelaySamples)
                                                                               + " samples at " + number ((float) (facts.bypassSampleRate / 1000.0)) + " kHz.");
        }
        else
            md << "takes the stages out of the signal.";

        md << "\nWhile bypassed, the stages stand still; releasing bypass carries on from where they were.\n\n";
    }

    juce::String percentText (double fraction) { return juce::String (juce::roundToInt (fraction * 100.0)) + " %"; }

    /** How a change reaches the sound, in the manual's words, from a parameter's glide. */
    juce::String glideText (const ParameterGlide& glide)
    {
        juce::String text;

        switch (glide.shape)
        {
            case GlideShape::line:        text << "in a straight line over " << ms (glide.seconds); break;
            case GlideShape::exponential: text << "with a time constant of " << ms (glide.seconds); break;
            case GlideShape::cycleShare:  text << "over " << percentText (glide.cycles) << " of a cycle, at least "
                                               << ms (glide.seconds); break;
            case GlideShape::crossfade:   text << "crossfades over " << ms (glide.seconds); break;
            case GlideShape::atOnce:      text << "at the next block"; break;
        }

        if (glide.note != nullptr)
            text << (glide.shape == GlideShape::atOnce ? ": " : "; ") << glide.note;

        return text;
    }

    void writeAutomation (juce::String& md)
    {
        md << "## Automation\n\n"
           << "Every control can be automated, and no change clicks: a knob moved by the host glides to its\n"
           << "new value within the block, sample by sample, instead of jumping once a block. How long each\n"
           << "takes:\n\n"
           << "| Controls | A change reaches the sound |\n"
           << "|---|---|\n";

        // Section by section, the controls whose changes reach the sound alike share a line.
        const auto& table = parameterTable();
        std::vector<bool> written (table.size(), false);

        for (size_t i = 0; i < table.size(); ++i)
        {
            if (written[i])
                continue;

            const auto text = glideText (table[i].glide);
            juce::StringArray names;

            for (size_t j = i; j < table.size(); ++j)
            {
                if (! written[j] && table[j].section == table[i].section && glideText (table[j].glide) == text)
                {
                    names.add (table[j].name);
                    written[j] = true;
                }
            }

            md << "| " << names.joinIntoString (", ") << " | " << text << " |\n";
        }

        md << "\nA stage switched off fades out with its tail: the echoes of a delay and the tail of a reverb\n"
           << "or shimmer end with the fade rather than ring on, and the stage starts afresh, with nothing\n"
           << "of the old tail, when it is switched on again. Switching from the reverb to the shimmer\n"
           << "(or back) is one crossfade: the one fades out while the other fades in.\n\n"
           << "A preset, a session reopened or the renderer's `--set` start at their values without a glide.\n\n";
    }

    void writeRenderer (juce::String& md)
    {
        md << "## The renderer\n\n"
           << "`halcyne-render` runs the same processor over an audio file and writes the result as a WAV\n"
           << "file, with the parameters, a preset, the stage order and a tempo given on the command line.\n"
           << "It is the way to batch-process files, compare settings, or check a preset without a host.\n\n"
           << "- `halcyne-render --help` lists its options (with the Debian package: `man halcyne-render`).\n"
           << "- `halcyne-render --list-params` lists every parameter id with its range and default, the\n"
           << "  names and units that `--set ID=VALUE` takes.\n"
           << "- Parameters are set before processing starts, as when a host restores a session, so nothing\n"
           << "  ramps, and switching the reverb on switches the shimmer off, as in the plug-in.\n"
           << "- `--automate ID=T1:V1,T2:V2,...` moves a parameter during the render along straight lines\n"
           << "  between points (seconds of the output, values in its units), set at the start of each\n"
           << "  block as a host sets automation; the plug-in glides between the blocks' values as above.\n"
           << "  A switch is on above 0.5, as a host sends it, and crossfades as it does in a session.\n"
           << "- `--order-at SECONDS:XYZ` changes the stage order at that time of the output, as a drag in\n"
           << "  the editor does while audio plays.\n"
           << "- With `--start-beat` the renderer reports a playing transport the way a DAW does (see \"In a\n"
           << "  session\" in the README), so the synced gate lands on the same grid as in a session.\n";
    }
}

juce::String writeManual (const MeasuredFacts& facts)
{
    juce::String md;
    writeIntroduction (md);
    writeSignalFlow (md);
    writeStageOrder (md);
    writeInteractions (md);
    writeKeyboard (md);
    writeParameters (md);
    writeAutomation (md);
    writeDivisions (md);
    writePresets (md);
    writeUndoAndCompare (md);
    writeEditorSize (md);
    writeLatencyAndBypass (md, facts);
    writeRenderer (md);
    return md;
}

} // namespace halcyne::manual
