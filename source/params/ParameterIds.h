/*
 * Defines the parameter ids as compile-time constants, with no state and no includes. The text is
 * the key, not the pointer: findParameterDescription compares with strcmp, so spelling and case
 * must match exactly, and two constants with the same text would make the later description
 * unreachable. The description rows take their ids from these constants, so a mistyped constant
 * name fails to build, while a mistyped literal merely finds nothing.
 */
#pragma once

// Kept apart from the framework's headers so that the parameter table builds without them.
namespace halcyne
{

// Parameter identifiers. The constant's name equals its text.
namespace ParamIDs
{
    // Being inline, each constant is one object however many sources include this header; being
    // constexpr, it can fill the description array at compile time.
    inline constexpr const char* bypass              = "bypass";
    inline constexpr const char* inputGain           = "inputGain";
    inline constexpr const char* outputGain          = "outputGain";
    inline constexpr const char* masterMix           = "masterMix";
    inline constexpr const char* gateEnabled         = "gateEnabled";
    inline constexpr const char* gateSync            = "gateSync";
    // The unit is part of the id here, as in delayTimeMs, while the caption is just "Rate".
    inline constexpr const char* gateRateHz          = "gateRateHz";
    inline constexpr const char* gateDivision        = "gateDivision";
    inline constexpr const char* gateDepth           = "gateDepth";
    inline constexpr const char* gateSmooth          = "gateSmooth";
    inline constexpr const char* gatePulseWidth      = "gatePulseWidth";
    inline constexpr const char* gateAutoPan         = "gateAutoPan";
    inline constexpr const char* gateAutoPanAmount   = "gateAutoPanAmount";
    inline constexpr const char* gateSineShape       = "gateSineShape";
    inline constexpr const char* gateGatedEnabled    = "gateGatedEnabled";
    inline constexpr const char* delayEnabled        = "delayEnabled";
    inline constexpr const char* delaySync           = "delaySync";
    inline constexpr const char* delayDivision       = "delayDivision";
    inline constexpr const char* delayTimeMs         = "delayTimeMs";
    inline constexpr const char* delayFeedback       = "delayFeedback";
    // Four sections caption a knob "Mix", so only the id tells them apart.
    inline constexpr const char* delayMix            = "delayMix";
    inline constexpr const char* delayPingPong       = "delayPingPong";
    inline constexpr const char* delayTapeMode       = "delayTapeMode";
    inline constexpr const char* delayTapeWowFlutter = "delayTapeWowFlutter";
    inline constexpr const char* delayTapeSaturation = "delayTapeSaturation";
    inline constexpr const char* delayHighCutHz      = "delayHighCutHz";
    inline constexpr const char* delayLowCutHz       = "delayLowCutHz";
    inline constexpr const char* reverbEnabled       = "reverbEnabled";
    inline constexpr const char* reverbSize          = "reverbSize";
    inline constexpr const char* reverbDecay         = "reverbDecay";
    inline constexpr const char* reverbDamping       = "reverbDamping";
    inline constexpr const char* reverbPreDelayMs    = "reverbPreDelayMs";
    inline constexpr const char* reverbModulation    = "reverbModulation";
    inline constexpr const char* reverbMix           = "reverbMix";
    // By their descriptions, this switch and reverbEnabled exclude each other: turning one on
    // turns the other off.
    inline constexpr const char* shimmerEnabled      = "shimmerEnabled";
    inline constexpr const char* shimmerAmount       = "shimmerAmount";
    inline constexpr const char* shimmerCharacter    = "shimmerCharacter";
    inline constexpr const char* shimmerSpace        = "shimmerSpace";
    inline constexpr const char* shimmerMix          = "shimmerMix";
    inline constexpr const char* shimmerAirAmount    = "shimmerAirAmount";
}

} // namespace halcyne
