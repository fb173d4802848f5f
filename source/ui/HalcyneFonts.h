#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halcyne
{

/** The four embedded typefaces. Each accessor returns a font of the given height in pixels;
    the typeface is created on first use and shared afterwards. */
namespace Fonts
{
    juce::Font title (float height);     // Oxanium Bold
    juce::Font uiLight (float height);   // Barlow Condensed Light
    juce::Font uiMedium (float height);  // Barlow Condensed Medium
    juce::Font numeric (float height);   // Rajdhani Medium
}

} // namespace halcyne
