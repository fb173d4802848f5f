/*
 * Turns a parameter value into readout text: the display rule and the size of the value choose the
 * decimals, then formatReadout settles the sign and adds the unit.
 */
#include "params/ParameterDisplay.h"

#include <cmath>

namespace halcyne
{

namespace
{
    constexpr double wholePercentTolerance = 0.005;
    constexpr double finerBelowHz = 100.0;
    constexpr double finerBelowMs = 100.0;

    int decimalsFor (ValueDisplay display, double v) noexcept
    {
        switch (display)
        {
            case ValueDisplay::percent:      return std::abs (v - std::round (v)) < wholePercentTolerance ? 0 : 1;
            case ValueDisplay::hertz:        return v < finerBelowHz ? 2 : 0;
            // The limit is tested before rounding, so 99.97 ms still gets one decimal and reads
            // "100.0 ms".
            case ValueDisplay::milliseconds: return v < finerBelowMs ? 1 : 0;
            case ValueDisplay::seconds:      return 2;
            case ValueDisplay::signedDecibels:
            case ValueDisplay::onOff:
            case ValueDisplay::division:     break;
        }

        return 1;
    }
}

juce::String formatReadout (const ParameterRow& row, double value)
{
    const auto decimals = decimalsFor (row.display, value);
    juce::String text (value, decimals);

    // A host that restores a normalised value can land a hair below zero.
    const bool roundsToZero = juce::String (std::abs (value), decimals).removeCharacters ("0.").isEmpty();
    // With one decimal, -0.04 would print as "-0.0"; this drops the sign.
    if (roundsToZero)
        text = juce::String (0.0, decimals);

    // Testing roundsToZero as well gives -0.04 dB the text "+0.0 dB".
    if (row.display == ValueDisplay::signedDecibels && (value >= 0.0 || roundsToZero))
        text = "+" + text;

    if (*row.unit != 0)
        text << " " << row.unit;

    return text;
}

} // namespace halcyne
