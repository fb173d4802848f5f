#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HalcyneLookAndFeel.h"
#include "LifecycleDisplay.h"
#include "ParameterControls.h"
#include "PresetBar.h"
#include "SignalChainTrainView.h"

#include <memory>

namespace halcyne
{

class HalcyneAudioProcessor;

/** The plug-in window: a fixed 1220 x 790 brushed-metal panel with a control for every
    parameter, the "BYPASS" button, the preset bar, the stage train and the animation. */
class HalcyneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit HalcyneAudioProcessorEditor (HalcyneAudioProcessor& p);
    ~HalcyneAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Each creates a control bound to the parameter, keeps it, shows it as a child and
        returns it. */
    ParameterKnob* addKnob (const juce::String& parameterID, const juce::String& caption, bool violetAccent);
    ParameterToggle* addToggle (const juce::String& parameterID, const juce::String& caption, bool violetAccent);
    ParameterCombo* addCombo (const juce::String& parameterID, const juce::String& caption);

    static constexpr int editorWidth = 1220;
    static constexpr int editorHeight = 790;

private:
    /** The panel: background picture, headings, row markers and the maker's line. */
    void paintPanel (juce::Graphics&);

    HalcyneAudioProcessor& processorRef;
    HalcyneLookAndFeel lookAndFeel;   // outlives every child below

    juce::Image backgroundImage;
    juce::Image logoImage;
    juce::Image panelImage;   // paintPanel()'s result at one pixel per point, made on first use

    LifecycleDisplay lifecycleDisplay;
    PresetBar presetBar;
    SignalChainTrainView signalChainView;

    juce::TextButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;

    juce::OwnedArray<ParameterKnob> knobs;
    juce::OwnedArray<ParameterToggle> toggles;
    juce::OwnedArray<ParameterCombo> combos;

    // Rhythm gate
    ParameterToggle* gateEnabledToggle = nullptr;
    ParameterToggle* gateSyncToggle = nullptr;
    ParameterToggle* gateAutoPanToggle = nullptr;
    ParameterToggle* gateSineShapeToggle = nullptr;
    ParameterToggle* gateGatedEnabledToggle = nullptr;
    ParameterCombo* gateDivisionCombo = nullptr;
    ParameterKnob* gateRateKnob = nullptr;
    ParameterKnob* gateDepthKnob = nullptr;
    ParameterKnob* gateSmoothKnob = nullptr;
    ParameterKnob* gatePulseWidthKnob = nullptr;
    ParameterKnob* gateAutoPanAmountKnob = nullptr;

    // Delay
    ParameterToggle* delayEnabledToggle = nullptr;
    ParameterToggle* delaySyncToggle = nullptr;
    ParameterToggle* delayPingPongToggle = nullptr;
    ParameterToggle* delayTapeModeToggle = nullptr;
    ParameterCombo* delayDivisionCombo = nullptr;
    ParameterKnob* delayTimeKnob = nullptr;
    ParameterKnob* delayFeedbackKnob = nullptr;
    ParameterKnob* delayMixKnob = nullptr;
    ParameterKnob* delayTapeWowFlutterKnob = nullptr;
    ParameterKnob* delayTapeSaturationKnob = nullptr;
    ParameterKnob* delayLowCutKnob = nullptr;
    ParameterKnob* delayHighCutKnob = nullptr;

    // Reverb
    ParameterToggle* reverbEnabledToggle = nullptr;
    ParameterKnob* reverbSizeKnob = nullptr;
    ParameterKnob* reverbDecayKnob = nullptr;
    ParameterKnob* reverbDampingKnob = nullptr;
    ParameterKnob* reverbPreDelayKnob = nullptr;
    ParameterKnob* reverbModulationKnob = nullptr;
    ParameterKnob* reverbMixKnob = nullptr;

    // Shimmer
    ParameterToggle* shimmerEnabledToggle = nullptr;
    ParameterKnob* shimmerAirAmountKnob = nullptr;
    ParameterKnob* shimmerAmountKnob = nullptr;
    ParameterKnob* shimmerCharacterKnob = nullptr;
    ParameterKnob* shimmerSpaceKnob = nullptr;
    ParameterKnob* shimmerMixKnob = nullptr;

    // Master
    ParameterKnob* inputGainKnob = nullptr;
    ParameterKnob* masterMixKnob = nullptr;
    ParameterKnob* outputGainKnob = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyneAudioProcessorEditor)
};

} // namespace halcyne
