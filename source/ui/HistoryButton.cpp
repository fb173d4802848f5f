/*
 * Draws a history button: the shared button plate from the look and feel, then a curved arrow on
 * top. The arrow is laid out once and mirrored when the direction is forward, so the two buttons
 * stay exact mirror images.
 */
#include "ui/HistoryButton.h"

#include "ui/HalcyneLookAndFeel.h"

namespace halcyne
{

HistoryButton::HistoryButton (Direction arrowDirection, const juce::String& name)
    : juce::Button (name),
      direction (arrowDirection)
{
    // The button shows no text, so the title gives screen readers something to announce.
    setTitle (name);
}

void HistoryButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A disabled button does not react to the mouse. The empty colour is fine with
    // HalcyneLookAndFeel, which ignores that argument.
    getLookAndFeel().drawButtonBackground (g, *this, {}, highlighted && isEnabled(), down && isEnabled());

    // A half turn over the top with the head at the end it turns towards, drawn for "back"
    // and mirrored for "forward".
    const auto box = getLocalBounds().toFloat().withSizeKeepingCentre (10.0f, 8.0f);
    juce::Path arrow;
    arrow.startNewSubPath (box.getX() + 2.0f, box.getY() + 3.0f);
    arrow.cubicTo (box.getX() + 4.0f, box.getY(), box.getRight(), box.getY(),
                   box.getRight(), box.getY() + 4.5f);
    arrow.lineTo (box.getRight() - 1.5f, box.getBottom());

    juce::Path head;
    head.addTriangle (box.getX(), box.getY() + 0.5f, box.getX() + 4.0f, box.getY() + 4.5f,
                      box.getX(), box.getY() + 5.0f);

    if (direction == Direction::forward)
    {
        // Flips x about the centre of the box and leaves y alone: the head's tip moves from the
        // left edge to the right edge. Line and head need the same transform to stay joined.
        const auto mirror = juce::AffineTransform::scale (-1.0f, 1.0f, box.getCentreX(), 0.0f);
        arrow.applyTransform (mirror);
        head.applyTransform (mirror);
    }

    g.setColour (isEnabled() ? HalcyneLookAndFeel::textDim : HalcyneLookAndFeel::textDim.withMultipliedAlpha (0.35f));
    g.strokePath (arrow, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillPath (head);
}

} // namespace halcyne
