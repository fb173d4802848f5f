#pragma once

#include "params/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace halcyne
{

/** The six base note names "1/1" ... "1/32" (built once, on first use). */
const juce::StringArray& getNoteDivisionNames();

/** The eighteen division names: plain, dotted (".") and triplet ("T") for each base name. */
juce::StringArray getCombinedDivisionNames();

/** The forty host-visible parameters, in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace halcyne
