/*
 * Draws the editor's buttons, switches, combo boxes and knobs in one common style. The constructor
 * sets the colours for the parts JUCE draws itself and decodes the images once; the drawing
 * methods then only read them. A control picks its variant through flags in its component
 * properties, looked up at each draw. Where an image failed to load, plain fills take its place,
 * so a control is still drawn.
 */
#include "ui/HalcyneLookAndFeel.h"

#include "BinaryData.h"
#include "ui/FocusOutline.h"
#include "ui/HalcyneFonts.h"

#include <algorithm>

namespace halcyne
{

const juce::Colour HalcyneLookAndFeel::background  { 0xff050609 };
const juce::Colour HalcyneLookAndFeel::panel       { 0xff0b0d12 };
const juce::Colour HalcyneLookAndFeel::cyan        { 0xff42d9ff };
const juce::Colour HalcyneLookAndFeel::cyanHot     { 0xff96edff };
const juce::Colour HalcyneLookAndFeel::violet      { 0xff944cff };
const juce::Colour HalcyneLookAndFeel::violetHot   { 0xffc190ff };
const juce::Colour HalcyneLookAndFeel::textPrimary { 0xffe9ecf3 };
const juce::Colour HalcyneLookAndFeel::textDim     { 0xff7f8793 };

// Keys of the flags that drawing reads from a component's properties. Changing a property does not
// repaint the component by itself.
const juce::Identifier HalcyneLookAndFeel::chromeButtonProperty { "chromeButton" };
const juce::Identifier HalcyneLookAndFeel::violetAccentProperty { "violetAccent" };

namespace
{
    // Knob ticks beyond the current value.
    const juce::Colour tickInactive { 0xff343943 };

    // The inner brushed area of the chrome plates, without their frame.
    const juce::Rectangle<int> flatChromeSource { 40, 45, 520, 130 };

    bool readFlag (const juce::Component& c, const juce::Identifier& property)
    {
        // A component that never had the property set counts as false: no chrome plate, and the
        // cyan accent.
        return (bool) c.getProperties().getWithDefault (property, false);
    }

    // Stretches the plate's inner area over the control, cut to rounded corners. The clip does the
    // rounding, since the image is drawn as a plain rectangle.
    void drawFlatChrome (juce::Graphics& g, const juce::Image& image,
                         juce::Rectangle<float> area, float corner)
    {
        if (! image.isValid())
            return;

        juce::Path clip;
        clip.addRoundedRectangle (area, corner);

        // Puts the caller's clip back on return; otherwise outlines drawn later would be cut to
        // this shape.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip);

        // Keeps the source inside the image if the image is smaller than the area expected.
        const auto source = flatChromeSource.getIntersection (image.getBounds());
        const juce::Rectangle<int> dest ((int) area.getX(), (int) area.getY(),
                                         (int) area.getWidth(), (int) area.getHeight());

        if (g.clipRegionIntersects (dest))
            g.drawImage (image,
                         dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(),
                         source.getX(), source.getY(), source.getWidth(), source.getHeight());
    }

    /** A control that takes the focus only from the keyboard (a click leaves it where it was)
        shows the focus whenever it has it; the parameters' own controls draw theirs. */
    bool showsKeyboardFocus (const juce::Component& c)
    {
        return c.hasKeyboardFocus (false) && ! c.getMouseClickGrabsKeyboardFocus();
    }

    juce::Rectangle<float> insetArea (int width, int height)
    {
        // One pixel is left free on each side so that outlines are not cut off at the component's
        // edge. A 110 x 26 component gives 108 x 24 at (1, 1); below 2 pixels the size stops at 0
        // instead of going negative.
        return { 1.0f, 1.0f, (float) std::max (width - 2, 0), (float) std::max (height - 2, 0) };
    }
}

HalcyneLookAndFeel::HalcyneLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, background);
    setColour (juce::Label::textColourId, textPrimary);
    setColour (juce::ComboBox::backgroundColourId, panel);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::textColourId, textPrimary);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff0d0f14));
    setColour (juce::PopupMenu::textColourId, textPrimary);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, cyan.withAlpha ((juce::uint8) 0x3d));
    setColour (juce::PopupMenu::highlightedTextColourId, textPrimary);
    setColour (juce::TextButton::textColourOffId, textDim);
    setColour (juce::TextButton::textColourOnId, cyanHot);

    // An image that cannot be decoded comes back invalid, which the drawing methods test with
    // isValid before they use it.
    knobImage    = juce::ImageFileFormat::loadFrom (BinaryData::Emberlineknob_png,
                                                    (size_t) BinaryData::Emberlineknob_pngSize);
    rectOffImage = juce::ImageFileFormat::loadFrom (BinaryData::Emberlinerectoff_png,
                                                    (size_t) BinaryData::Emberlinerectoff_pngSize);
    rectOnImage  = juce::ImageFileFormat::loadFrom (BinaryData::Emberlinerecton_png,
                                                    (size_t) BinaryData::Emberlinerecton_pngSize);
}

HalcyneLookAndFeel::~HalcyneLookAndFeel() = default;

//==============================================================================
void HalcyneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour&, bool highlighted, bool down)
{
    const bool on = button.getToggleState();
    const bool chrome = readFlag (button, chromeButtonProperty);

    const auto area = insetArea (button.getWidth(), button.getHeight());
    // The corner follows the height: a 26 pixel button has an area 24 high and a corner of 5.28.
    // Combo boxes use the same factor, so the two match side by side.
    const float corner = 0.22f * area.getHeight();

    const auto& plate = on ? rectOnImage : rectOffImage;

    if (chrome && plate.isValid())
    {
        drawFlatChrome (g, plate, area, corner);
    }
    else
    {
        g.setColour (juce::Colour (0xff08090c));
        g.fillRoundedRectangle (area, corner);
    }

    if (highlighted || down)
    {
        // The veil lies over the plate but under the outline, and is stronger while the button is
        // held down than under a resting mouse.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (down ? 0x17 : 0x0d)));
        g.fillRoundedRectangle (area, corner);
    }

    if (on)
    {
        g.setColour (cyanHot.withAlpha ((juce::uint8) 0xdb));
        g.drawRoundedRectangle (area, corner, 1.5f);
    }
    else
    {
        g.setColour (cyan.withAlpha ((juce::uint8) 0x6b));
        g.drawRoundedRectangle (area, corner, 1.0f);
    }

    // Comes last, and on the full bounds instead of the inset area, so that the focus outline lies
    // over the button's own.
    if (showsKeyboardFocus (button))
        drawFocusOutline (g, button.getLocalBounds().toFloat());
}

juce::Font HalcyneLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Must stay equal to the size used in drawButtonText: JUCE asks here when it measures a
    // button's text, while the drawing sets its own font.
    return Fonts::uiMedium (0.43f * (float) buttonHeight);
}

void HalcyneLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.getToggleState() ? cyanHot : textDim);
    g.setFont (Fonts::uiMedium (0.43f * (float) button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

void HalcyneLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                           bool highlighted, bool)
{
    const bool on = button.getToggleState();
    // Toggles differ only in accent. The focus is not drawn here, unlike for buttons and combo
    // boxes.
    const auto accent = readFlag (button, violetAccentProperty) ? violet : cyan;

    const float w = (float) button.getWidth();
    const float h = (float) button.getHeight();
    // The track is at most 31 x 17 and sits in the middle of the button, so a larger button only
    // gains room to click. In a 31 x 20 button the track starts at y = 1.5.
    const float tw = std::min (w, 31.0f);
    const float th = std::min (h, 17.0f);
    const juce::Rectangle<float> track (w / 2.0f - tw / 2.0f, h / 2.0f - th / 2.0f, tw, th);
    const float corner = th / 2.0f;

    g.setColour (juce::Colour (0xff050609));
    g.fillRoundedRectangle (track, corner);

    g.setColour (on ? accent.withAlpha ((juce::uint8) 0xad) : juce::Colour (0xff30363f));
    // Moved in by half a pixel so that the 1 pixel line falls inside the track.
    g.drawRoundedRectangle (track.getX() + 0.5f, track.getY() + 0.5f,
                            std::max (tw - 1.0f, 0.0f), std::max (th - 1.0f, 0.0f), corner, 1.0f);

    // The thumb keeps 2.5 pixels from the track all round. For a track of 31 x 17 it is 12 wide
    // and starts at 2.5 when off, and at 31 - 12 - 2.5 = 16.5 when on.
    const float d = th - 5.0f;
    const float thumbX = on ? track.getX() + tw - d - 2.5f : track.getX() + 2.5f;
    const float thumbY = track.getY() + th / 2.0f - d / 2.0f;
    const juce::Rectangle<float> thumb (thumbX, thumbY, d, d);

    g.setColour (on ? accent : juce::Colour (0xff555d68));
    g.fillEllipse (thumb);

    if (on)
    {
        // Only a switch that is on glows, in its own accent; the shadow has no offset, so it
        // spreads evenly around the thumb.
        juce::Path thumbPath;
        thumbPath.addEllipse (thumb);
        juce::DropShadow (accent.withAlpha ((juce::uint8) 0x57), 7, { 0, 0 }).drawForPath (g, thumbPath);
    }

    if (highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
        g.fillRoundedRectangle (track, corner);
    }
}

//==============================================================================
juce::Font HalcyneLookAndFeel::getPopupMenuFont()
{
    return Fonts::uiLight (15.0f);
}

//==============================================================================
void HalcyneLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                       int, int, int, int, juce::ComboBox& box)
{
    const auto area = insetArea (width, height);
    const float corner = 0.22f * area.getHeight();

    // A combo box has no on state, so it takes the same plate as a button that is off.
    if (rectOffImage.isValid())
    {
        drawFlatChrome (g, rectOffImage, area, corner);
    }
    else
    {
        g.setColour (juce::Colour (0xff08090c));
        g.fillRoundedRectangle (area, corner);
    }

    // Disabled wins over pressed, so a disabled box is dim whatever the mouse does.
    const juce::uint8 outlineAlpha = ! box.isEnabled() ? 0x4c : (isButtonDown ? 0xf2 : 0xad);
    g.setColour (cyanHot.withAlpha (outlineAlpha));
    g.drawRoundedRectangle (area, corner, 1.1f);

    const float fw = (float) width;
    const float midY = (float) height / 2.0f;

    juce::Path arrow;
    // The arrow is placed from the right edge, 13 to 7 pixels in. positionComboBoxText relies on
    // this to keep the text clear of it.
    arrow.startNewSubPath (fw - 13.0f, midY - 1.5f);
    arrow.lineTo (fw - 10.0f, midY + 1.7f);
    arrow.lineTo (fw - 7.0f, midY - 1.5f);

    g.setColour (cyanHot);
    g.strokePath (arrow, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));

    if (showsKeyboardFocus (box))
        drawFocusOutline (g, box.getLocalBounds().toFloat());
}

juce::Font HalcyneLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return Fonts::uiMedium (0.43f * (float) box.getHeight());
}

void HalcyneLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends at width - 14, one pixel before the arrow starts. For a box 80 wide it runs
    // from 6 to 66 and the arrow starts at 67.
    label.setBounds (6, 1, box.getWidth() - 20, box.getHeight() - 2);
    label.setFont (Fonts::uiMedium (0.43f * (float) box.getHeight()));
}

//==============================================================================
void HalcyneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float position, float startAngle, float endAngle,
                                           juce::Slider& slider)
{
    const auto accent = readFlag (slider, violetAccentProperty) ? violet : cyan;
    const bool enabled = slider.isEnabled();

    // Everything is measured from the smaller side, so the knob stays round in an area that is not
    // square. The knob takes 82 % of the diameter and the ticks lie from 0.9 r to r, outside it.
    const float r = (float) std::min (width, height) / 2.0f;
    const float cx = (float) x + (float) width / 2.0f;
    const float cy = (float) y + (float) height / 2.0f;
    // Angles run clockwise from the top, as JUCE's rotary angles do, hence sine for x and minus
    // cosine for y in the ticks below.
    const float angle = startAngle + position * (endAngle - startAngle);
    const float D = 2.0f * 0.82f * r;
    const juce::Rectangle<float> knobSquare (cx - D / 2.0f, cy - D / 2.0f, D, D);

    // 21 ticks divide the travel into 20 equal steps, with one at each end.
    for (int i = 0; i <= 20; ++i)
    {
        const float t = startAngle + ((float) i / 20.0f) * (endAngle - startAngle);
        const float s = std::sin (t);
        const float c = std::cos (t);

        // The small tolerance keeps rounding from dropping the tick exactly at the value. At
        // position 0.5 ticks 0 to 10 are lit; at 0 the first one still is. A disabled knob lights
        // none.
        g.setColour (t <= angle + 0.001f && enabled ? accent : tickInactive);
        g.drawLine (cx + 0.9f * r * s, cy - 0.9f * r * c, cx + r * s, cy - r * c, 1.35f);
    }

    if (knobImage.isValid())
    {
        juce::Graphics::ScopedSaveState saved (g);

        juce::Path clip;
        // Cuts 2 % off each side of the image, so its outer rim does not show.
        clip.addEllipse (cx - D / 2.0f + 0.02f * D, cy - D / 2.0f + 0.02f * D, 0.96f * D, 0.96f * D);
        g.reduceClipRegion (clip);
        // The image is turned from the middle of the travel: at position 0.5 it is drawn
        // unrotated. The saved state undoes the turn before the ring below is drawn.
        g.addTransform (juce::AffineTransform::rotation (angle - (startAngle + endAngle) / 2.0f, cx, cy));
        g.setOpacity (enabled ? 0.96f : 0.48f);
        g.drawImage (knobImage, knobSquare, juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b4048), cx, cy - D / 2.0f,
                                                 juce::Colour (0xff0d0f13), cx, cy + D / 2.0f, false));
        g.fillEllipse (knobSquare);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x94));
    g.drawEllipse (cx - D / 2.0f + 0.5f, cy - D / 2.0f + 0.5f,
                   std::max (D - 1.0f, 0.0f), std::max (D - 1.0f, 0.0f), 1.0f);
}

} // namespace halcyne
