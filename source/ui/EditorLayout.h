#pragma once

// Where everything sits on the editor's panel, in points on the 1220 x 790 design (the window
// at 100 %; the other zoom steps scale all of it). The editor builds and places its controls
// from this table, the editor tests check the editor against it, and the art generator checks
// it against the panels it draws. Only JUCE's graphics module is needed, so the art generator
// can read it without the plug-in's code.

#include <juce_graphics/juce_graphics.h>

namespace halcyne::layout
{

inline constexpr int editorWidth = 1220;
inline constexpr int editorHeight = 790;

/** The kind of control that shows a parameter. */
enum class ControlKind { knob, toggle, choice };

/** One control: the parameter it is bound to, what it is, where it sits, its caption (shown in
    capitals; empty for none) and whether it takes the shimmer's violet accent. */
struct ControlPlace
{
    const char* parameterID;
    ControlKind kind;
    juce::Rectangle<int> bounds;
    const char* caption;
    bool violetAccent;
};

/** Every parameter's control but the bypass's, in reading order: stage by stage, the panel's
    own switch first, then row by row from the left. The editor adds them in this order (their
    order among its children) and Tab and screen readers take them in it. The background's
    panels frame these groups. */
inline const ControlPlace controls[] {
    // Rhythm gate
    { "gateEnabled",         ControlKind::toggle, { 257, 103, 31, 20 },  "",            false },
    { "gateSync",            ControlKind::toggle, { 29, 150, 63, 22 },   "Sync",        false },
    { "gateDivision",        ControlKind::choice, { 96, 149, 72, 25 },   "",            false },
    { "gateRateHz",          ControlKind::knob,   { 171, 143, 54, 70 },  "Rate",        false },
    { "gateDepth",           ControlKind::knob,   { 234, 143, 54, 70 },  "Depth",       false },
    { "gateSineShape",       ControlKind::toggle, { 29, 229, 67, 22 },   "Sine",        false },
    { "gateGatedEnabled",    ControlKind::toggle, { 29, 276, 67, 22 },   "Gated",       false },
    { "gateSmooth",          ControlKind::knob,   { 126, 266, 58, 70 },  "Smooth",      false },
    { "gatePulseWidth",      ControlKind::knob,   { 205, 266, 58, 70 },  "Width",       false },
    { "gateAutoPan",         ControlKind::toggle, { 29, 367, 91, 22 },   "Auto-Pan",    false },
    { "gateAutoPanAmount",   ControlKind::knob,   { 131, 350, 64, 66 },  "Pan Amount",  false },

    // Delay
    { "delayEnabled",        ControlKind::toggle, { 257, 434, 31, 20 },  "",            false },
    { "delaySync",           ControlKind::toggle, { 29, 464, 63, 22 },   "Sync",        false },
    { "delayPingPong",       ControlKind::toggle, { 99, 464, 91, 22 },   "Ping-Pong",   false },
    { "delayTapeMode",       ControlKind::toggle, { 197, 464, 69, 22 },  "Tape",        false },
    { "delayDivision",       ControlKind::choice, { 29, 493, 72, 25 },   "",            false },
    { "delayTimeMs",         ControlKind::knob,   { 26, 524, 58, 78 },   "Time",        false },
    { "delayFeedback",       ControlKind::knob,   { 93, 524, 58, 78 },   "Feedback",    false },
    { "delayMix",            ControlKind::knob,   { 160, 524, 58, 78 },  "Mix",         false },
    { "delayTapeWowFlutter", ControlKind::knob,   { 227, 524, 58, 78 },  "Wow/Flutter", false },
    { "delayTapeSaturation", ControlKind::knob,   { 26, 612, 58, 78 },   "Saturation",  false },
    { "delayLowCutHz",       ControlKind::knob,   { 93, 612, 58, 78 },   "Low Cut",     false },
    { "delayHighCutHz",      ControlKind::knob,   { 160, 612, 58, 78 },  "High Cut",    false },

    // Reverb
    { "reverbEnabled",       ControlKind::toggle, { 1165, 103, 31, 20 }, "",            false },
    { "reverbSize",          ControlKind::knob,   { 939, 151, 66, 78 },  "Size",        false },
    { "reverbDecay",         ControlKind::knob,   { 1018, 151, 66, 78 }, "Decay",       false },
    { "reverbDamping",       ControlKind::knob,   { 1097, 151, 66, 78 }, "Damping",     false },
    { "reverbPreDelayMs",    ControlKind::knob,   { 939, 247, 66, 78 },  "Pre-Delay",   false },
    { "reverbModulation",    ControlKind::knob,   { 1018, 247, 66, 78 }, "Modulation",  false },
    { "reverbMix",           ControlKind::knob,   { 1097, 247, 66, 78 }, "Mix",         false },

    // Shimmer: violet throughout
    { "shimmerEnabled",      ControlKind::toggle, { 1165, 434, 31, 20 }, "",            true },
    { "shimmerAmount",       ControlKind::knob,   { 932, 466, 58, 60 },  "Amount",      true },
    { "shimmerCharacter",    ControlKind::knob,   { 1000, 466, 58, 60 }, "Character",   true },
    { "shimmerSpace",        ControlKind::knob,   { 1068, 466, 58, 60 }, "Space",       true },
    { "shimmerMix",          ControlKind::knob,   { 1136, 466, 58, 60 }, "Mix",         true },
    { "shimmerAirAmount",    ControlKind::knob,   { 932, 540, 58, 60 },  "Air",         true },

    // Master
    { "inputGain",           ControlKind::knob,   { 449, 648, 64, 80 },  "Input",       false },
    { "masterMix",           ControlKind::knob,   { 578, 648, 64, 80 },  "Mix",         true },
    { "outputGain",          ControlKind::knob,   { 707, 648, 64, 80 },  "Output",      false },
};

// The window's other parts.
inline const juce::Rectangle<int> bypassButton { 1092, 24, 78, 30 };   // bound to the host's bypass parameter
inline const juce::Rectangle<int> presetBar { 650, 24, 297, 30 };    // with undo and redo
inline const juce::Rectangle<int> compareBar { 300, 26, 110, 26 };   // A, B and COPY
inline const juce::Rectangle<int> zoomMenu { 470, 26, 80, 26 };      // the editor's size
inline const juce::Rectangle<int> animation { 309, 89, 602, 539 };
inline const juce::Rectangle<int> stageTrain { 378, 582, 464, 35 };    // over the animation's lower part

} // namespace halcyne::layout
