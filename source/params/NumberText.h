#pragma once

#include <juce_core/juce_core.h>

// Plain decimal numbers as the renderer, the presets and the editor's value entry read them.

namespace halcyne
{

/** Reads a finite number in plain decimal notation ("350", "-4.5", "2e3"). Returns false for
    anything else, including "nan" and "inf". */
bool parseNumber (const juce::String& text, double& value);

/** Reads a finite number written in plain decimal notation only: digits, one point, an optional
    sign and exponent, surrounding white space allowed. This is how the state and preset readers
    take a stored value, through the C library's decimal reading. */
bool parseFiniteDecimal (const juce::String& text, double& value);

/** True when the text is a finite decimal number (surrounding white space allowed). */
bool isFiniteNumberText (const juce::String& text);

/** The shortest plain decimal text that reads back as exactly this float: 0.2f gives "0.2",
    4000.0f "4000", 0.05f "0.05", never "0.200000003" or "4e+03". */
juce::String shortestText (float value);

} // namespace halcyne
