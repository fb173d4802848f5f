#pragma once

#include "MeasuredFacts.h"

#include <juce_core/juce_core.h>

namespace halcyne::manual
{

/** The signal flow as an SVG picture: the chain in its default order with the dry path and
    bypass around it, and below it the inside of the space stage. */
juce::String drawSignalFlow (const MeasuredFacts& facts);

} // namespace halcyne::manual
