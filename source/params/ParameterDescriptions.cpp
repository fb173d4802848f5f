/*
 * Holds the fixed text that tells a player what a parameter does, and finds it by id or hands out
 * the whole list. The data is one constant array in a private namespace, filled from literals and
 * the ParamIDs constants, so it needs no setup and no order of calls, and several threads can read
 * it at once. ControlNames.cpp builds screen-reader titles and descriptions from the same rows, so
 * a change to a caption, an effect text or a section title also changes what is spoken. The
 * pointers handed out lead to static data and must not be freed.
 */
#include "params/ParameterDescriptions.h"

#include "params/Parameters.h"

#include <cstring>

namespace halcyne
{

namespace
{
    namespace P = ParamIDs;
    using C = EditorControl;

    // The rows for reverbEnabled and shimmerEnabled share this text as their interaction, so it
    // has to read correctly from either side. Adjacent literals are joined without a separator,
    // which is why the first part ends in a space: without it, "switches" and "either" would run
    // together.
    constexpr const char* spaceSwitchesExclude =
        "Switching the reverb on switches the shimmer off and the other way round; switching "
        "either off leaves the other alone.";

    // Each row follows the struct's order: id, control, caption, effect, interaction. The last
    // three have the same type, so swapping two of them still compiles. The inner braces belong to
    // the plain array inside std::array. Too many rows fail to build, but too few leave rows with
    // null pointers at the end, so a new parameter needs its row here, at its place in the table.
    // Section switches and note-value boxes have an empty caption because controlTitle names them
    // from the control kind alone; a knob or toggle needs one.
    const std::array<ParameterDescription, numParameters> descriptions {{
        // Master
        { P::bypass, C::bypassButton, "Bypass",
          "Lets the input through without the stages, which stay frozen where they are until "
          "bypass is released. Hosts use it as the plug-in's own bypass switch.",
          "" },
        { P::inputGain, C::knob, "Input",
          "Raises or lowers the level going into the chain. The dry signal for the master mix "
          "is taken after it.",
          "" },
        { P::outputGain, C::knob, "Output",
          "Sets the level of the finished signal, after the master mix.",
          "" },
        { P::masterMix, C::knob, "Mix",
          "Crossfades between the dry input and the processed chain: 0 % is dry only, 100 % is "
          "the chain only.",
          "The dry signal is delayed by the plug-in's latency, so the two stay in time at every "
          "setting." },

        // Rhythm Modulator
        { P::gateEnabled, C::sectionSwitch, "",
          "Switches the rhythm modulator on; while it is off the sound passes it unchanged.",
          "" },
        { P::gateSync, C::toggle, "Sync",
          "Ties the modulation cycle to the host's tempo: on, one cycle lasts the chosen note "
          "value; off, RATE sets the cycle in hertz.",
          "Without a tempo from the host (the Standalone, the renderer without --bpm) a synced "
          "stage counts at 120 BPM." },
        { P::gateRateHz, C::knob, "Rate",
          "How many modulation cycles per second the free-running modulator makes.",
          "Only used while SYNC is off." },
        { P::gateDivision, C::divisionBox, "",
          "The length of one modulation cycle as a note value, straight, dotted or triplet.",
          "Only used while SYNC is on." },
        { P::gateDepth, C::knob, "Depth",
          "How far the level drops in the closed part of each cycle: 0 % leaves the sound alone, "
          "100 % dips to silence. The average loudness is restored, so deep settings make the "
          "open parts louder than the input.",
          "Acts on the SINE and GATED shapes; with neither on, the level is untouched." },
        { P::gateSmooth, C::knob, "Smooth",
          "The length of the fades at the two edges of each chop pulse: low values cut hard, "
          "high values swell in and out.",
          "Only heard while GATED is on; the fades never take more than half of the open or the "
          "closed part of the cycle." },
        { P::gatePulseWidth, C::knob, "Width",
          "The share of each cycle that stays open in the chop pattern: short values give "
          "staccato stabs, long values short gaps.",
          "Only heard while GATED is on; held between 2 % and 98 %." },
        { P::gateAutoPan, C::toggle, "Auto-Pan",
          "Throws alternate cycles to the left and to the right, gliding over a short part of "
          "the cycle between the two sides.",
          "Works on stereo outputs only. With both shapes off it still swings the image every "
          "cycle." },
        { P::gateAutoPanAmount, C::knob, "Pan Amount",
          "How far the auto-pan swings: 100 % is hard left and right, lower values stay nearer "
          "the centre.",
          "Only heard while AUTO-PAN is on." },
        { P::gateSineShape, C::toggle, "Sine",
          "Adds a smooth dip to every cycle: the level is lowest at the start of the cycle and "
          "fully open at its middle.",
          "With GATED on as well, the two shapes multiply." },
        { P::gateGatedEnabled, C::toggle, "Gated",
          "Adds a chop to every cycle: the level ramps open, stays open for WIDTH and then "
          "closes to the DEPTH level for the rest of the cycle.",
          "With SINE on as well, the two shapes multiply." },

        // Delay
        { P::delayEnabled, C::sectionSwitch, "",
          "Switches the delay on, with a short crossfade: switched off, the echoes end with the "
          "fade; switched on again, the delay starts afresh.",
          "" },
        { P::delaySync, C::toggle, "Sync",
          "Ties the delay time to the host's tempo: on, the chosen note value sets it; off, TIME "
          "does.",
          "Without a tempo from the host (the Standalone, the renderer without --bpm) a synced "
          "stage counts at 120 BPM." },
        { P::delayDivision, C::divisionBox, "",
          "The delay time as a note value, straight, dotted or triplet.",
          "Only used while SYNC is on; a time longer than 7.95 s (slow tempos, long notes) is "
          "held at 7.95 s." },
        { P::delayTimeMs, C::knob, "Time",
          "The delay time in milliseconds. Changes glide, bending the pitch of the echoes "
          "instead of clicking.",
          "Only used while SYNC is off." },
        { P::delayFeedback, C::knob, "Feedback",
          "How much of each echo comes back as the next one: 0 % gives a single echo, higher "
          "values longer trails.",
          "The fed-back echoes pass LOW CUT, HIGH CUT and, in tape mode, the saturation." },
        { P::delayMix, C::knob, "Mix",
          "The balance between the signal going in and its echoes, at equal power: 0 % is dry "
          "only, 100 % echoes only.",
          "" },
        { P::delayPingPong, C::toggle, "Ping-Pong",
          "Bounces the echoes between the sides: the input, summed to mono, enters on the left "
          "and every repeat crosses to the other side.",
          "Works on stereo outputs only; on a mono output the delay runs as usual." },
        { P::delayTapeMode, C::toggle, "Tape",
          "Gives the echoes a tape machine's character: a wobble in their pitch and soft "
          "saturation in the feedback.",
          "Switches on WOW/FLUTTER and SATURATION, which do nothing without it." },
        { P::delayTapeWowFlutter, C::knob, "Wow/Flutter",
          "How much the echo time wobbles, slowly (wow, 0.6 Hz) and quickly (flutter, 5.5 Hz); "
          "the wobble grows with the delay time.",
          "Only heard while TAPE is on." },
        { P::delayTapeSaturation, C::knob, "Saturation",
          "How hard the fed-back echoes are driven into soft clipping, which warms them and "
          "tames loud repeats.",
          "Only heard while TAPE is on; tape mode rounds the repeats a little even at 0 %." },
        { P::delayHighCutHz, C::knob, "High Cut",
          "Removes the highs above this frequency from the feedback, so every repeat is darker "
          "than the one before; the first echo stays unfiltered.",
          "A setting at or above half the sample rate switches the high cut off." },
        { P::delayLowCutHz, C::knob, "Low Cut",
          "Removes the lows below this frequency from the feedback, so every repeat is thinner "
          "than the one before; the first echo stays unfiltered.",
          "" },

        // Reverb
        { P::reverbEnabled, C::sectionSwitch, "",
          "Switches the reverb on: a sixteen-line feedback network with early reflections. The "
          "switch crossfades: switched off, the tail ends with the fade; switched on again, the "
          "reverb starts afresh.",
          spaceSwitchesExclude },
        { P::reverbSize, C::knob, "Size",
          "The size of the room: it scales the lengths of the network's lines and of the early "
          "reflections.",
          "" },
        { P::reverbDecay, C::knob, "Decay",
          "How long the tail takes to fall by 60 dB.",
          "DAMPING shortens the highs' decay further." },
        { P::reverbDamping, C::knob, "Damping",
          "Darkens the tail: every pass through the network loses highs, from hardly any at 0 % "
          "to everything above about 1.2 kHz at 100 %.",
          "" },
        { P::reverbPreDelayMs, C::knob, "Pre-Delay",
          "The gap between the sound and the start of its reverb.",
          "" },
        { P::reverbModulation, C::knob, "Modulation",
          "Slowly varies the lengths of the network's lines, which smears metallic ringing into "
          "a softer, chorused tail.",
          "" },
        { P::reverbMix, C::knob, "Mix",
          "The balance between the stage's input and the reverb, at equal power: 0 % is dry "
          "only, 100 % reverb only.",
          "" },

        // Shimmer
        { P::shimmerEnabled, C::sectionSwitch, "",
          "Switches the shimmer on: a feedback network of pitch-shifted grains with its own "
          "diffusion and room, which makes notes bloom into octaves. The switch crossfades: "
          "switched off, the shimmer ends with the fade; switched on again, it starts afresh.",
          spaceSwitchesExclude },
        { P::shimmerAmount, C::knob, "Amount",
          "How much pitch-shifted feedback builds up: low values give a faint octave-up halo, "
          "higher ones add the octave down, octaves climbing above, more diffusion and a "
          "longer bloom.",
          "" },
        { P::shimmerCharacter, C::knob, "Character",
          "Blends harmonic voices (the 3rd, 5th, 7th and 9th harmonics) in beside the octaves; "
          "0 % keeps to pure octaves.",
          "" },
        { P::shimmerSpace, C::knob, "Space",
          "The size of the shimmer's own room, from a small room with a short tail to a large, "
          "brighter hall that rings for much longer.",
          "" },
        { P::shimmerMix, C::knob, "Mix",
          "Blends the shimmer into the stage's signal at equal power: 0 % leaves it out, 100 % "
          "is shimmer only.",
          "" },
        { P::shimmerAirAmount, C::knob, "Air",
          "Adds the air layer: a further octave-climbing, brightened and reverberated layer over "
          "the shimmer. 0 % leaves it out.",
          "" },
    }};
} // namespace

// Returns the array by reference, so a caller can walk it or keep pointers into it for as long as
// the program runs. Code that pairs these rows with the parameter table by index relies on the
// shared order; findParameterDescription relies only on the id.
const std::array<ParameterDescription, numParameters>& parameterDescriptions() noexcept
{
    return descriptions;
}

// Scans from the first row and stops at the first match, so a duplicate id would hide the later
// row. The id must point to a terminated string, since strcmp reads it without a null check. The
// scan neither allocates nor locks.
const ParameterDescription* findParameterDescription (const char* id) noexcept
{
    // Comparing the text rather than the pointer lets a caller pass an id held in another buffer.
    // The match includes case: "delayMix" finds its row, "delaymix" finds none. The null test
    // comes first because a row left out of the list above has a null id, which strcmp must not be
    // given. The loop variable is a reference because the address of a copy would dangle after the
    // return.
    for (const auto& d : descriptions)
        if (d.id != nullptr && std::strcmp (d.id, id) == 0)
            return &d;

    // controlTitle and controlDescription test for this and return an empty string.
    return nullptr;
}

// The result is a literal that the caller does not own. spokenPanelName keeps its first letter and
// lowers the rest, so an acronym in a title would lose its capitals when spoken. Titles should
// stay plain ASCII, as juce::String expects of a const char*.
const char* sectionTitle (ParameterSection section) noexcept
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a section is added.
    switch (section)
    {
        case ParameterSection::master:  return "Master";
        // Here the heading differs from the enumerator's name, so search for both when tracing
        // this section.
        case ParameterSection::gate:    return "Rhythm Modulator";
        case ParameterSection::delay:   return "Delay";
        case ParameterSection::reverb:  return "Reverb";
        case ParameterSection::shimmer: return "Shimmer";
    }

    // Reached only by a value outside the cases above. An empty string rather than a null pointer
    // lets callers use the result without a test.
    return "";
}

} // namespace halcyne
