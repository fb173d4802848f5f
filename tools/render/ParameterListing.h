#pragma once

#include <juce_core/juce_core.h>

namespace halcyne::render
{

/** Text of --list-params, read from the parameter table: one line per parameter with its id,
    name, range, default and unit ("gateRateHz  Gate Rate  0.05 .. 20 Hz  default 4 Hz"), and
    the value of each division for the division choices. */
juce::String describeParameters();

} // namespace halcyne::render
