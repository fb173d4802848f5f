#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "CompareBar.h"
#include "EditorLayout.h"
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
    parameter, the "BYPASS" button, the preset bar, the stage train and the animation, placed
    as the layout table (EditorLayout.h) says. */
class HalcyneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit HalcyneAudioProcessorEditor (HalcyneAudioProcessor& p);
    ~HalcyneAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo. */
    bool keyPressed (const juce::KeyPress&) override;

    static constexpr int editorWidth = layout::editorWidth;
    static constexpr int editorHeight = layout::editorHeight;

private:
    /** Creates the control a layout row describes, bound to its parameter. */
    std::unique_ptr<juce::Component> createControl (const layout::ControlPlace&);

    /** The panel: background picture, headings, row markers and the maker's line. */
    void paintPanel (juce::Graphics&);

    HalcyneAudioProcessor& processorRef;
    HalcyneLookAndFeel lookAndFeel;   // outlives every child below

    juce::Image backgroundImage;
    juce::Image logoImage;
    juce::Image panelImage;   // paintPanel()'s result at one pixel per point, made on first use

    LifecycleDisplay lifecycleDisplay;
    PresetBar presetBar;
    CompareBar compareBar;
    SignalChainTrainView signalChainView;

    juce::TextButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;

    juce::OwnedArray<juce::Component> controls;   // one per row of the layout table, in its order

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyneAudioProcessorEditor)
};

} // namespace halcyne
