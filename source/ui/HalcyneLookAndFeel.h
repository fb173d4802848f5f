/*
 * Declares the look and feel that JUCE calls back whenever a component using it paints, picks a
 * font or places its text. The overrides take their state from the component passed in, and share
 * the static palette and the pictures loaded by the constructor. Other widgets can use the palette
 * without an instance.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halcyne
{

/** The editor's look: palette, chrome plates, knob picture and the custom drawing of knobs,
    switches, text buttons and choice boxes. */
class HalcyneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HalcyneLookAndFeel();
    // JUCE components do not own their look and feel, so this object must outlive those it is set
    // on.
    ~HalcyneLookAndFeel() override;

    // Palette
    static const juce::Colour background;
    static const juce::Colour panel;
    static const juce::Colour cyan;
    // Marks what is on: the text and outline of a lit button. Choice boxes use it at all times.
    static const juce::Colour cyanHot;
    static const juce::Colour violet;
    static const juce::Colour violetHot;
    static const juce::Colour textPrimary;
    static const juce::Colour textDim;

    /** Boolean component properties that select drawing variants (absent reads as false). */
    static const juce::Identifier chromeButtonProperty;  // "chromeButton"
    // Read for switches and knobs; text buttons stay cyan.
    static const juce::Identifier violetAccentProperty;  // "violetAccent"

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Popup menus
    juce::Font getPopupMenuFont() override;

    // Choice boxes
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Sliders
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    // Any of these may be invalid if decoding failed; check isValid() before drawing.
    juce::Image knobImage;
    juce::Image rectOffImage;
    juce::Image rectOnImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyneLookAndFeel)
};

} // namespace halcyne
