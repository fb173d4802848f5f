#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace halcyne
{

/** A rotary knob with an upper-case caption and a live value readout, bound to a float
    parameter. */
class ParameterKnob : public juce::Component
{
public:
    ParameterKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                   const juce::String& caption, bool violetAccent);
    ~ParameterKnob() override;

    void resized() override;

    /** Rewrites the readout from the slider's current value. */
    void updateReadout();

    juce::Slider& getSlider() noexcept                   { return slider; }
    const juce::Label& getCaptionLabel() const noexcept  { return captionLabel; }
    const juce::Label& getReadoutLabel() const noexcept  { return readoutLabel; }

private:
    juce::Slider slider;
    juce::Label captionLabel;
    juce::Label readoutLabel;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::String parameterID;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterKnob)
};

/** An on/off switch with an optional caption on its left, bound to a bool parameter. */
class ParameterToggle : public juce::Component
{
public:
    ParameterToggle (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                     const juce::String& caption, bool violetAccent);
    ~ParameterToggle() override;

    void resized() override;

    juce::ToggleButton& getButton() noexcept             { return button; }
    const juce::Label& getCaptionLabel() const noexcept  { return captionLabel; }

private:
    juce::Label captionLabel;
    juce::ToggleButton button;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterToggle)
};

/** A choice box with an optional caption underneath, bound to a choice parameter. */
class ParameterCombo : public juce::Component
{
public:
    ParameterCombo (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                    const juce::String& caption);
    ~ParameterCombo() override;

    void resized() override;

    juce::ComboBox& getComboBox() noexcept               { return box; }
    const juce::Label& getCaptionLabel() const noexcept  { return captionLabel; }

private:
    juce::ComboBox box;
    juce::Label captionLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterCombo)
};

} // namespace halcyne
