#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/CompareBar.h"
#include "ui/EditorLayout.h"
#include "ui/HalcyneLookAndFeel.h"
#include "ui/LifecycleDisplay.h"
#include "ui/ParameterControls.h"
#include "ui/PresetBar.h"
#include "ui/SignalChainTrainView.h"
#include "ui/ZoomMenu.h"

#include <memory>

namespace halcyne
{

class HalcyneAudioProcessor;

/** The plug-in window: a 1220 x 790 brushed-metal panel with a control for every parameter,
    the "BYPASS" button, the preset bar, the stage train and the animation, placed as the layout
    table (EditorLayout.h) says.

    It is shown at one of the zoom steps: the window is the design size times the zoom, and every
    child keeps its design bounds under a scale transform, so vectors and text are drawn at the
    size they are seen. The editor's own transform is left to the host's display scale
    (setScaleFactor), which applies on top. */
class HalcyneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::ChangeListener
{
public:
    explicit HalcyneAudioProcessorEditor (HalcyneAudioProcessor& p);
    ~HalcyneAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo. */
    bool keyPressed (const juce::KeyPress&) override;

    static constexpr int editorWidth = layout::editorWidth;
    static constexpr int editorHeight = layout::editorHeight;

private:
    /** Creates the control a layout row describes, bound to its parameter. */
    std::unique_ptr<juce::Component> createControl (const layout::ControlPlace&);

    /** The panel: background picture, headings, row markers and the maker's line, in design
        points. */
    void paintPanel (juce::Graphics&);

    /** Shows the editor at a zoom step, and keeps it as the instance's and the user's choice. */
    void chooseZoom (int percent);
    void applyZoom();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;   // a restored state's zoom

    HalcyneAudioProcessor& processorRef;
    HalcyneLookAndFeel lookAndFeel;   // outlives every child below

    juce::Image backgroundImage;
    juce::Image largeBackgroundImage;   // twice the pixels, for pixel scales from zoom::largePictureScale
    juce::Image logoImage;
    juce::Image panelImage;   // paintPanel()'s result at the device's pixel scale, made on first use
    float panelPixelScale = 0.0f;

    LifecycleDisplay lifecycleDisplay;
    PresetBar presetBar;
    CompareBar compareBar;
    SignalChainTrainView signalChainView;

    juce::TextButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;

    juce::OwnedArray<juce::Component> controls;   // one per row of the layout table, in its order

    ZoomMenu zoomMenu;
    int zoomPercent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyneAudioProcessorEditor)
};

} // namespace halcyne
