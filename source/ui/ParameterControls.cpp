#include "ParameterControls.h"

#include "HalcyneFonts.h"
#include "HalcyneLookAndFeel.h"
#include "Parameters.h"
#include "params/ParameterDisplay.h"

#include <cmath>

namespace halcyne
{

//==============================================================================
ParameterKnob::ParameterKnob (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                              const juce::String& caption, bool violetAccent)
{
    parameter = state.getParameter (id);
    parameterID = id;

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f,
                                juce::MathConstants<float>::pi * 2.8f, true);

    if (parameter != nullptr)
        slider.setDoubleClickReturnValue (true, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()));

    slider.setMouseDragSensitivity (170);
    slider.getProperties().set (HalcyneLookAndFeel::violetAccentProperty, violetAccent);
    addAndMakeVisible (slider);

    captionLabel.setText (caption.toUpperCase(), juce::dontSendNotification);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setFont (Fonts::uiMedium (8.5f));
    captionLabel.setColour (juce::Label::textColourId, HalcyneLookAndFeel::textDim);
    addAndMakeVisible (captionLabel);

    readoutLabel.setJustificationType (juce::Justification::centred);
    readoutLabel.setFont (Fonts::numeric (10.0f));
    readoutLabel.setColour (juce::Label::textColourId,
                            HalcyneLookAndFeel::textPrimary.withAlpha ((juce::uint8) 0xeb));
    addAndMakeVisible (readoutLabel);

    slider.onValueChange = [this] { updateReadout(); };

    // An identifier missing from the tree gets no binding (the plug-in never asks for one).
    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);

    updateReadout();
}

ParameterKnob::~ParameterKnob() = default;

void ParameterKnob::updateReadout()
{
    const auto* row = findParameterRow (parameterID.toRawUTF8());
    const auto text = row != nullptr ? formatReadout (*row, slider.getValue()) : juce::String (slider.getValue(), 1);
    readoutLabel.setText (text, juce::dontSendNotification);
}

void ParameterKnob::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const float k = (float) h / 77.0f;

    const int knobHeight = juce::jmin (h, juce::roundToInt (54.0f * k));
    const int captionHeight = juce::jmin (h - knobHeight, juce::roundToInt (11.0f * k));

    slider.setBounds (0, 0, w, knobHeight);
    captionLabel.setBounds (0, knobHeight, w, captionHeight);
    readoutLabel.setBounds (0, knobHeight + captionHeight, w, h - knobHeight - captionHeight);
}

//==============================================================================
ParameterToggle::ParameterToggle (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                                  const juce::String& caption, bool violetAccent)
{
    captionLabel.setText (caption.toUpperCase(), juce::dontSendNotification);
    captionLabel.setJustificationType (juce::Justification::centredLeft);
    captionLabel.setFont (Fonts::numeric (8.5f));
    captionLabel.setColour (juce::Label::textColourId, HalcyneLookAndFeel::textDim);
    addAndMakeVisible (captionLabel);

    button.setClickingTogglesState (true);
    button.getProperties().set (HalcyneLookAndFeel::violetAccentProperty, violetAccent);
    button.setTitle (caption);
    addAndMakeVisible (button);

    if (state.getParameter (parameterID) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterID, button);
}

ParameterToggle::~ParameterToggle() = default;

void ParameterToggle::resized()
{
    constexpr int switchWidth = 31;
    constexpr int switchHeight = 17;

    const int w = getWidth();
    const int h = getHeight();
    int switchX;

    if (captionLabel.getText().isNotEmpty())
    {
        const int labelWidth = w >= 35 ? w - 34 : 0;
        captionLabel.setBounds (0, 0, labelWidth, h);
        switchX = labelWidth + (w - labelWidth - switchWidth) / 2;
    }
    else
    {
        captionLabel.setBounds (0, 0, 0, 0);
        switchX = (w - switchWidth) / 2;
    }

    button.setBounds (switchX, (h - switchHeight) / 2, switchWidth, switchHeight);
}

//==============================================================================
ParameterCombo::ParameterCombo (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                                const juce::String& caption)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (parameterID)))
        box.addItemList (choice->choices, 1);

    addAndMakeVisible (box);

    if (state.getParameter (parameterID) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterID, box);

    if (caption.isNotEmpty())
    {
        captionLabel.setText (caption.toUpperCase(), juce::dontSendNotification);
        captionLabel.setJustificationType (juce::Justification::centred);
        captionLabel.setFont (Fonts::uiMedium (8.5f));
        captionLabel.setColour (juce::Label::textColourId, HalcyneLookAndFeel::textDim);
        addAndMakeVisible (captionLabel);
    }
}

ParameterCombo::~ParameterCombo() = default;

void ParameterCombo::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    if (captionLabel.getText().isNotEmpty())
    {
        const int boxWidth = juce::jmin (w, 72);
        const int m = juce::jmin (h, 54);
        box.setBounds ((w - boxWidth) / 2, (m - 25) / 2, boxWidth, 25);
        captionLabel.setBounds (0, m, w, juce::jmin (h - m, 11));
    }
    else
    {
        box.setBounds (getLocalBounds());
    }
}

} // namespace halcyne
