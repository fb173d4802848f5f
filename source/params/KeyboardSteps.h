#pragma once

#include "params/ParameterTable.h"

#include <juce_core/juce_core.h>

namespace halcyne
{

/** How far one key press moves a control: an arrow key a normal step, with Shift a fine one,
    Page Up or Page Down a coarse one. */
enum class KeyStep { fine, normal, coarse };

/** The value one key step up (direction +1) or down (-1) from a value, held in the range and on
    the parameter's resolution. A level moves in decibels (0.5 dB, fine 0.1 dB, coarse 3 dB); any
    other number by a share of the knob's turn (1 %, fine 0.1 %, coarse 10 %), so a skewed knob
    steps finely where it turns slowly; a note value by one value (coarse: three, the next note
    length of the same kind). Steps land on marks of their size (every 1 % of the turn, every
    0.5 dB), so a value between marks goes to the next mark. A step never leaves the value where
    it was unless at an end. */
double steppedValue (const ParameterRow& row, double value, KeyStep step, int direction);

/** A step's size as the manual gives it: "0.5 dB", "1 % of the turn", "one note value". */
juce::String stepSizeText (const ParameterRow& row, KeyStep step);

} // namespace halcyne
