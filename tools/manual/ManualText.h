#pragma once

#include "MeasuredFacts.h"

#include <juce_core/juce_core.h>

namespace halcyne::manual
{

/** The file name of the signal-flow picture beside the manual. */
inline constexpr const char* signalFlowFileName = "signal-flow.svg";

/** The user manual as Markdown, written from the parameter table, the parameter descriptions
    and the measured facts. */
juce::String writeManual (const MeasuredFacts& facts);

} // namespace halcyne::manual
