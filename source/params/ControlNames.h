#pragma once

#include "params/ParameterTable.h"

#include <juce_core/juce_core.h>

namespace halcyne
{

/** The name a screen reader gives a parameter's control, from its panel and caption:
    "Delay feedback", "Rhythm modulator depth"; a panel's own switch is "Reverb on", a note-value
    box "Delay note value", and the top bar's button its caption alone, "Bypass". Empty for an
    unknown id. */
juce::String controlTitle (const char* parameterID);

/** A panel's name as a screen reader says it: "Rhythm modulator", "Delay". */
juce::String spokenPanelName (ParameterSection section);

/** What the control does to the sound, for a screen reader's description; empty for an unknown
    id. */
juce::String controlDescription (const char* parameterID);

} // namespace halcyne
