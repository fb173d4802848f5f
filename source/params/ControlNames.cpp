/*
 * Builds the spoken names and descriptions of controls by joining a parameter's section from the
 * parameter table with its caption and control kind from the descriptions, both looked up by id,
 * and keeps no state.
 */
#include "params/ControlNames.h"

#include "params/ParameterDescriptions.h"

namespace halcyne
{

// "Rhythm Modulator" reads as "Rhythm modulator": the name of one thing, not a heading.
juce::String spokenPanelName (ParameterSection section)
{
    const juce::String title (sectionTitle (section));
    return title.substring (0, 1) + title.substring (1).toLowerCase();
}

juce::String controlTitle (const char* parameterID)
{
    const auto* row = findParameterRow (parameterID);
    const auto* description = findParameterDescription (parameterID);

    // An id needs a row in both tables: one gives the section, the other the caption and control
    // kind.
    if (row == nullptr || description == nullptr)
        return {};

    const auto panel = spokenPanelName (row->section);
    const auto caption = juce::String (description->caption).toLowerCase();

    switch (description->control)
    {
        case EditorControl::knob:
        // These two kinds need a caption, or the title would end in a space.
        case EditorControl::toggle:        return panel + " " + caption;
        case EditorControl::divisionBox:   return panel + " note value";
        case EditorControl::sectionSwitch: return panel + " on";
        case EditorControl::bypassButton:  return description->caption;
    }

    return {};
}

juce::String controlDescription (const char* parameterID)
{
    const auto* description = findParameterDescription (parameterID);
    return description != nullptr ? juce::String (description->effect) : juce::String();
}

} // namespace halcyne
