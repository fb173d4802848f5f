/*
 * Draws the focus outline that the editor's controls share.
 */
#include "ui/FocusOutline.h"

#include "ui/HalcyneLookAndFeel.h"

namespace halcyne
{

namespace
{
    constexpr float outlineThickness = 1.5f;
    constexpr float outlineCornerSize = 4.0f;
}

void drawFocusOutline (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (HalcyneLookAndFeel::textPrimary);
    // A stroke straddles its path, so the path moves in by half the thickness, 0.75, to keep the
    // line inside the area.
    g.drawRoundedRectangle (area.reduced (outlineThickness / 2.0f), outlineCornerSize, outlineThickness);
}

} // namespace halcyne
