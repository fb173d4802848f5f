#pragma once

#include "params/ParameterTable.h"

#include <juce_core/juce_core.h>

namespace halcyne
{

/** What a typed value came to: a value in the parameter's own units, or why it was refused. */
struct ValueReading
{
    enum class Outcome { value, notAValue, outOfRange };

    Outcome outcome = Outcome::notAValue;
    double value = 0.0;   // in the parameter's units; meaningful only for Outcome::value

    bool isValue() const noexcept { return outcome == Outcome::value; }
};

/** Reads a value typed for a parameter, the one reading the editor's value entry and the
    renderer's --set share. A bare number is in the parameter's own units ("350", "-6",
    a note value by its index "12", a switch 0 or 1); a unit may follow, with or without a
    space and in any case: "350 ms" or "0.35 s" for times in ms, "3.5 s" or "3500 ms" for
    times in s, "2 kHz" or "2000 Hz", "-6 dB", "45 %". A note value is also read by its name
    ("1/8", "1/8." or "1/8D" dotted, "1/8T" triplet), a switch by "on" or "off". A value must
    lie in the range as the parameter holds it (a float), so both ends are accepted. */
ValueReading readParameterValue (const ParameterRow& row, const juce::String& text);

/** The parameter's range as a user reads it: "1 … 4000 ms", "1/1 … 1/32T", "off … on". */
juce::String rangeText (const ParameterRow& row);

/** A short message for a refused reading, to show beside the field: "Not a time in ms",
    "Out of range: 1 … 4000 ms". Empty for a value. */
juce::String refusalText (const ParameterRow& row, const ValueReading& reading);

} // namespace halcyne
