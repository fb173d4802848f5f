#include "PluginEditor.h"

#include "AccessibleControls.h"
#include "BinaryData.h"
#include "HalcyneFonts.h"
#include "Parameters.h"
#include "PluginProcessor.h"

#include <cmath>

namespace halcyne
{

namespace
{
    constexpr const char* versionString = JucePlugin_VersionString;

    juce::Image loadImage (const void* data, int size)
    {
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }
}

//==============================================================================
HalcyneAudioProcessorEditor::HalcyneAudioProcessorEditor (HalcyneAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      lookAndFeel(),
      lifecycleDisplay (p),
      presetBar (p.presetManager, p.editHistory),
      compareBar (p.compareSlots, p.editHistory),
      signalChainView (p),
      bypassButton ("BYPASS")
{
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);

    backgroundImage = loadImage (BinaryData::background_png, BinaryData::background_pngSize);
    logoImage = loadImage (BinaryData::vexa_logo_png, BinaryData::vexa_logo_pngSize);

    // Z-order follows the order of adding: animation lowest, the train view over its lower part.
    addAndMakeVisible (lifecycleDisplay);
    addAndMakeVisible (presetBar);
    addAndMakeVisible (signalChainView);

    // The cards follow the animation's clock rather than a timer of their own.
    lifecycleDisplay.onFrame = [this]
    {
        signalChainView.repaintIfChanged();
        compareBar.refreshIfChanged();
    };

    bypassButton.setClickingTogglesState (true);
    bypassButton.getProperties().set (HalcyneLookAndFeel::chromeButtonProperty, true);
    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processorRef.parameters, ParamIDs::bypass, bypassButton);
    makeSwitchButtonAccessible (bypassButton, ParamIDs::bypass);

    for (const auto& place : layout::controls)
        addAndMakeVisible (controls.add (createControl (place).release()));

    addAndMakeVisible (compareBar);

    // Tab and screen readers take the controls in the layout table's reading order, then the
    // top bar and the stage train. The editor itself takes the keys no control takes (undo).
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    int focusOrder = 0;
    for (auto* control : controls)
        control->setExplicitFocusOrder (++focusOrder);
    for (auto* part : std::initializer_list<juce::Component*> { &compareBar, &presetBar, &bypassButton, &signalChainView })
        part->setExplicitFocusOrder (++focusOrder);

    setResizable (false, false);
    setSize (editorWidth, editorHeight);
}

HalcyneAudioProcessorEditor::~HalcyneAudioProcessorEditor()
{
    // Detach first; the look and feel is the first member and is destroyed last.
    setLookAndFeel (nullptr);
}

//==============================================================================
std::unique_ptr<juce::Component> HalcyneAudioProcessorEditor::createControl (const layout::ControlPlace& place)
{
    auto& state = processorRef.parameters;

    switch (place.kind)
    {
        case layout::ControlKind::knob:
            return std::make_unique<ParameterKnob> (state, place.parameterID, place.caption, place.violetAccent);
        case layout::ControlKind::toggle:
            return std::make_unique<ParameterToggle> (state, place.parameterID, place.caption, place.violetAccent);
        case layout::ControlKind::choice:
        default:
            return std::make_unique<ParameterCombo> (state, place.parameterID, place.caption);
    }
}

//==============================================================================
bool HalcyneAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (! mods.isCommandDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();
    const bool isZ = code == 'Z' || code == 'z';
    const bool isY = code == 'Y' || code == 'y';

    // Taken even when there is nothing to undo, so that the host does not act on them instead.
    if (isZ && ! mods.isShiftDown())
    {
        processorRef.editHistory.undo();
        return true;
    }

    if ((isZ && mods.isShiftDown()) || (isY && ! mods.isShiftDown()))
    {
        processorRef.editHistory.redo();
        return true;
    }

    return false;
}

//==============================================================================
void HalcyneAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The panel never changes, and the animation repaints parts of it 30 times a second: at
    // one device pixel per point it is drawn once and copied from then on. Other scales draw
    // it afresh, so that it is never resampled.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        paintPanel (g);
        return;
    }

    if (! panelImage.isValid())
    {
        panelImage = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true);
        juce::Graphics panelGraphics (panelImage);
        paintPanel (panelGraphics);
    }

    g.drawImageAt (panelImage, 0, 0);
}

void HalcyneAudioProcessorEditor::paintPanel (juce::Graphics& g)
{
    using juce::Rectangle;
    const auto left = juce::Justification::centredLeft;

    g.fillAll (HalcyneLookAndFeel::background);

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    g.setColour (juce::Colour (0xffa8afbb));
    g.setFont (Fonts::uiMedium (12.0f));
    g.drawText ("V E X A   P R O D U C T I O N", Rectangle<float> (48.0f, 26.0f, 230.0f, 20.0f), left, true);

    if (logoImage.isValid())
        g.drawImage (logoImage, Rectangle<float> ((float) (getWidth() / 2 - 23), 17.0f, 46.0f, 35.0f),
                     juce::RectanglePlacement::centred);

    g.setColour (juce::Colour (0xff727b89));
    g.setFont (Fonts::numeric (10.0f));
    g.drawText ("v" + juce::String (versionString), Rectangle<float> (960.0f, 28.0f, 76.0f, 18.0f),
                juce::Justification::centredRight, true);

    const auto drawHeading = [&g, left] (float x, float y, const juce::String& tag,
                                         const juce::String& title, bool violet)
    {
        g.setColour (violet ? HalcyneLookAndFeel::violetHot : HalcyneLookAndFeel::cyan);
        g.setFont (Fonts::numeric (10.0f));
        g.drawText (tag, Rectangle<float> (x, y, 25.0f, 20.0f), left, true);

        g.setColour (juce::Colour (0xffc9ced8));
        g.setFont (Fonts::title (13.0f));
        g.drawText (title.toUpperCase(), Rectangle<float> (x + 25.0f, y, 205.0f, 20.0f), left, true);
    };

    drawHeading (29.0f,  102.0f, "RM", "Rhythm Modulator", false);
    drawHeading (29.0f,  433.0f, "DL", "Delay",            false);
    drawHeading (937.0f, 102.0f, "RV", "Reverb",           false);
    drawHeading (937.0f, 433.0f, "SH", "Shimmer",          true);

    const auto drawRowMarker = [&g, left] (float y, const juce::String& label, juce::Colour colour)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x61));
        g.fillRoundedRectangle (Rectangle<float> (29.0f, y + 7.0f, 11.0f, 1.0f), 0.5f);

        g.setColour (juce::Colour (0xff626b78));
        g.setFont (Fonts::numeric (7.5f));
        g.drawText (label, Rectangle<float> (45.0f, y, 58.0f, 15.0f), left, true);

        g.setColour (juce::Colour (0xbd2b313a));
        g.fillRect (Rectangle<float> (29.0f, y + 14.0f, 258.0f, 1.0f));
    };

    drawRowMarker (130.0f, "CLOCK", HalcyneLookAndFeel::cyan);
    drawRowMarker (205.0f, "01",    HalcyneLookAndFeel::cyan);
    drawRowMarker (252.0f, "02",    HalcyneLookAndFeel::cyan);
    drawRowMarker (336.0f, "03",    HalcyneLookAndFeel::cyan);

    // One period of a sine beside the "Sine" switch, rising first on screen.
    juce::Path sine;
    sine.startNewSubPath (126.0f, 239.0f);

    for (int j = 1; j <= 82; ++j)
        sine.lineTo (126.0f + (float) j,
                     239.0f + 5.0f * std::sin (-juce::MathConstants<float>::twoPi * (float) j / 82.0f));

    g.setColour (HalcyneLookAndFeel::cyan.withAlpha ((juce::uint8) 0x57));
    g.strokePath (sine, juce::PathStrokeType (0.85f));

    g.setColour (juce::Colour (0xff9aa2ae));
    g.setFont (Fonts::title (11.0f));
    g.drawText ("MASTER", Rectangle<float> (329.0f, 653.0f, 82.0f, 18.0f), left, true);
}

void HalcyneAudioProcessorEditor::resized()
{
    panelImage = {};

    for (int i = 0; i < controls.size(); ++i)
        controls[i]->setBounds (layout::controls[(size_t) i].bounds);

    bypassButton.setBounds (layout::bypassButton);
    presetBar.setBounds (layout::presetBar);
    compareBar.setBounds (layout::compareBar);
    lifecycleDisplay.setBounds (layout::animation);
    signalChainView.setBounds (layout::stageTrain);
}

} // namespace halcyne
