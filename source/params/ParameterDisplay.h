#pragma once

#include "params/ParameterTable.h"

#include <juce_core/juce_core.h>

namespace halcyne
{

/** A value as the editor's readout shows it, by the parameter's display rule: "+3.0 dB",
    "35 %", "35.5 %", "4.00 Hz", "9000 Hz", "23.0 ms", "350 ms", "3.50 s". A value that
    rounds to zero at the shown precision reads as zero, never "-0.0". */
juce::String formatReadout (const ParameterRow& row, double value);

} // namespace halcyne
