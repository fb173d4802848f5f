#pragma once

// Where everything sits on the editor's panel, in points on the 1220 x 790 design (the window
// at 100 %; the other zoom steps scale all of it). The editor builds and places its controls
// from this table, the editor tests check the editor against it, and the art generator checks
// it against the panels it draws. It holds places and sizes only: a control's kind and caption
// come with its parameter's description. Only JUCE's graphics module is needed here.

#include <juce_graphics/juce_graphics.h>

namespace halcyne::layout
{

inline constexpr int editorWidth = 1220;
inline constexpr int editorHeight = 790;

/** One control: the parameter it is bound to, where it sits and whether it takes the shimmer's
    violet accent. What kind of control it is and its caption are the parameter's own, in its
    description (params/ParameterDescriptions.h). */
struct ControlPlace
{
    const char* parameterID;
    juce::Rectangle<int> bounds;
    bool violetAccent;
};

/** Every parameter's control but the bypass's, in reading order: stage by stage, the panel's
    own switch first, then row by row from the left. The editor adds them in this order (their
    order among its children) and Tab and screen readers take them in it. The background's
    panels frame these groups. */
inline const ControlPlace controls[] {
    // Rhythm gate
    { "gateEnabled",         { 257, 103, 31, 20 },  false },
    { "gateSync",            { 29, 150, 63, 22 },   false },
    { "gateDivision",        { 96, 149, 72, 25 },   false },
    { "gateRateHz",          { 171, 143, 54, 70 },  false },
    { "gateDepth",           { 234, 143, 54, 70 },  false },
    { "gateSineShape",       { 29, 229, 67, 22 },   false },
    { "gateGatedEnabled",    { 29, 276, 67, 22 },   false },
    { "gateSmooth",          { 126, 266, 58, 70 },  false },
    { "gatePulseWidth",      { 205, 266, 58, 70 },  false },
    { "gateAutoPan",         { 29, 367, 91, 22 },   false },
    { "gateAutoPanAmount",   { 131, 350, 64, 66 },  false },

    // Delay
    { "delayEnabled",        { 257, 434, 31, 20 },  false },
    { "delaySync",           { 29, 464, 63, 22 },   false },
    { "delayPingPong",       { 99, 464, 91, 22 },   false },
    { "delayTapeMode",       { 197, 464, 69, 22 },  false },
    { "delayDivision",       { 29, 493, 72, 25 },   false },
    { "delayTimeMs",         { 26, 524, 58, 78 },   false },
    { "delayFeedback",       { 93, 524, 58, 78 },   false },
    { "delayMix",            { 160, 524, 58, 78 },  false },
    { "delayTapeWowFlutter", { 227, 524, 58, 78 },  false },
    { "delayTapeSaturation", { 26, 612, 58, 78 },   false },
    { "delayLowCutHz",       { 93, 612, 58, 78 },   false },
    { "delayHighCutHz",      { 160, 612, 58, 78 },  false },

    // Reverb
    { "reverbEnabled",       { 1165, 103, 31, 20 }, false },
    { "reverbSize",          { 939, 151, 66, 78 },  false },
    { "reverbDecay",         { 1018, 151, 66, 78 }, false },
    { "reverbDamping",       { 1097, 151, 66, 78 }, false },
    { "reverbPreDelayMs",    { 939, 247, 66, 78 },  false },
    { "reverbModulation",    { 1018, 247, 66, 78 }, false },
    { "reverbMix",           { 1097, 247, 66, 78 }, false },

    // Shimmer: violet throughout
    { "shimmerEnabled",      { 1165, 434, 31, 20 }, true },
    { "shimmerAmount",       { 932, 466, 58, 60 },  true },
    { "shimmerCharacter",    { 1000, 466, 58, 60 }, true },
    { "shimmerSpace",        { 1068, 466, 58, 60 }, true },
    { "shimmerMix",          { 1136, 466, 58, 60 }, true },
    { "shimmerAirAmount",    { 932, 540, 58, 60 },  true },

    // Master
    { "inputGain",           { 449, 648, 64, 80 },  false },
    { "masterMix",           { 578, 648, 64, 80 },  true },
    { "outputGain",          { 707, 648, 64, 80 },  false },
};

// The window's other parts.
inline const juce::Rectangle<int> bypassButton { 1092, 24, 78, 30 };   // bound to the host's bypass parameter
inline const juce::Rectangle<int> presetBar { 650, 24, 297, 30 };    // with undo and redo
inline const juce::Rectangle<int> compareBar { 300, 26, 110, 26 };   // A, B and COPY
inline const juce::Rectangle<int> zoomMenu { 470, 26, 80, 26 };      // the editor's size
inline const juce::Rectangle<int> animation { 309, 89, 602, 539 };
inline const juce::Rectangle<int> stageTrain { 378, 582, 464, 35 };    // over the animation's lower part

} // namespace halcyne::layout
