#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/FocusOutline.h"
#include "params/ParameterTable.h"

#include <memory>

namespace halcyne
{

/** A rotary knob with an upper-case caption and a live value readout, bound to a float
    parameter. From the keyboard: arrows step it (Shift: a fine step), Page Up and Page Down by a
    coarse step, Home and End go to the ends of the range, Delete and Backspace to the default;
    Enter, or a click on the readout, opens a field over the readout that takes a value in the
    parameter's units. Each change from the keyboard is one gesture to the host. */
class ParameterKnob : public juce::Component
{
public:
    ParameterKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                   const juce::String& caption, bool violetAccent);
    ~ParameterKnob() override;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Rewrites the readout from the slider's current value. */
    void updateReadout();

    /** Opens the value entry over the readout, holding the value as the readout shows it. */
    void openValueEntry();

    juce::Slider& getSlider() noexcept;
    const juce::Label& getCaptionLabel() const noexcept  { return captionLabel; }
    const juce::Label& getReadoutLabel() const noexcept  { return readoutLabel; }

private:
    class KnobSlider;
    class ValueEntryField;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Sets the value as one gesture; a value the knob already holds sends nothing. */
    void setValueAsGesture (double value);

    void commitValueEntry();
    void closeValueEntry (bool returnFocusToKnob);
    void showRefusal (const juce::String& message);

    const ParameterRow* row = nullptr;
    std::unique_ptr<KnobSlider> slider;
    juce::Label captionLabel;
    juce::Label readoutLabel;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::String parameterID;
    bool violet = false;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    std::unique_ptr<ValueEntryField> valueEntry;
    std::unique_ptr<juce::Label> refusalLabel;   // on the plug-in's window, so it may be wider than the knob

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterKnob)
};

/** An on/off switch with an optional caption on its left, bound to a bool parameter. Space or
    Enter toggles it. */
class ParameterToggle : public juce::Component
{
public:
    ParameterToggle (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                     const juce::String& caption, bool violetAccent);
    ~ParameterToggle() override;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    juce::ToggleButton& getButton() noexcept;
    const juce::Label& getCaptionLabel() const noexcept  { return captionLabel; }

private:
    class SwitchButton;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::Label captionLabel;
    std::unique_ptr<SwitchButton> button;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterToggle)
};

/** A choice box with an optional caption underneath, bound to a choice parameter. Arrows move
    one item (Down and Right to the next, as in the list), Page Up and Page Down three (the next
    note length of the same kind), Home and End to the first and last, Delete and Backspace to
    the default; Enter or Space opens the list. Each change is one gesture to the host. */
class ParameterCombo : public juce::Component
{
public:
    ParameterCombo (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                    const juce::String& caption);
    ~ParameterCombo() override;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    juce::ComboBox& getComboBox() noexcept;
    const juce::Label& getCaptionLabel() const noexcept  { return captionLabel; }

private:
    class ChoiceBox;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    std::unique_ptr<ChoiceBox> box;
    juce::Label captionLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterCombo)
};

} // namespace halcyne
