#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace halcyne
{

/** Gives a parameter's control its name and description for screen readers ("Delay
    feedback", and what it does to the sound). The visible caption is folded into the name. */
void describeControl (juce::Component& control, const char* parameterID);

/** A choice box's handler for screen readers: its title (not its chosen item) names it, its
    value is the chosen item, and pressing it opens the list. */
std::unique_ptr<juce::AccessibilityHandler> createChoiceBoxAccessibility (juce::ComboBox& box);

/** Gives a button bound to a switch parameter (the top bar's "BYPASS") its accessible name and
    description, and lets Space toggle it as one gesture, as Enter already does. It takes the
    focus from Tab only, and then shows it (HalcyneLookAndFeel draws the outline). */
void makeSwitchButtonAccessible (juce::Button& button, const char* parameterID);

} // namespace halcyne
