#include "PluginEditor.h"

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
      presetBar (p.presetManager),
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

    bypassButton.setClickingTogglesState (true);
    bypassButton.getProperties().set (HalcyneLookAndFeel::chromeButtonProperty, true);
    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processorRef.parameters, ParamIDs::bypass, bypassButton);

    // Rhythm gate
    gateEnabledToggle      = addToggle (ParamIDs::gateEnabled,       {},            false);
    gateSyncToggle         = addToggle (ParamIDs::gateSync,          "Sync",        false);
    gateAutoPanToggle      = addToggle (ParamIDs::gateAutoPan,       "Auto-Pan",    false);
    gateSineShapeToggle    = addToggle (ParamIDs::gateSineShape,     "Sine",        false);
    gateGatedEnabledToggle = addToggle (ParamIDs::gateGatedEnabled,  "Gated",       false);
    gateDivisionCombo      = addCombo  (ParamIDs::gateDivision,      {});
    gateRateKnob           = addKnob   (ParamIDs::gateRateHz,        "Rate",        false);
    gateDepthKnob          = addKnob   (ParamIDs::gateDepth,         "Depth",       false);
    gateSmoothKnob         = addKnob   (ParamIDs::gateSmooth,        "Smooth",      false);
    gatePulseWidthKnob     = addKnob   (ParamIDs::gatePulseWidth,    "Width",       false);
    gateAutoPanAmountKnob  = addKnob   (ParamIDs::gateAutoPanAmount, "Pan Amount",  false);

    // Delay
    delayEnabledToggle      = addToggle (ParamIDs::delayEnabled,        {},            false);
    delaySyncToggle         = addToggle (ParamIDs::delaySync,           "Sync",        false);
    delayPingPongToggle     = addToggle (ParamIDs::delayPingPong,       "Ping-Pong",   false);
    delayTapeModeToggle     = addToggle (ParamIDs::delayTapeMode,       "Tape",        false);
    delayDivisionCombo      = addCombo  (ParamIDs::delayDivision,       {});
    delayTimeKnob           = addKnob   (ParamIDs::delayTimeMs,         "Time",        false);
    delayFeedbackKnob       = addKnob   (ParamIDs::delayFeedback,       "Feedback",    false);
    delayMixKnob            = addKnob   (ParamIDs::delayMix,            "Mix",         false);
    delayTapeWowFlutterKnob = addKnob   (ParamIDs::delayTapeWowFlutter, "Wow/Flutter", false);
    delayTapeSaturationKnob = addKnob   (ParamIDs::delayTapeSaturation, "Saturation",  false);
    delayLowCutKnob         = addKnob   (ParamIDs::delayLowCutHz,       "Low Cut",     false);
    delayHighCutKnob        = addKnob   (ParamIDs::delayHighCutHz,      "High Cut",    false);

    // Reverb
    reverbEnabledToggle  = addToggle (ParamIDs::reverbEnabled,    {},           false);
    reverbSizeKnob       = addKnob   (ParamIDs::reverbSize,       "Size",       false);
    reverbDecayKnob      = addKnob   (ParamIDs::reverbDecay,      "Decay",      false);
    reverbDampingKnob    = addKnob   (ParamIDs::reverbDamping,    "Damping",    false);
    reverbPreDelayKnob   = addKnob   (ParamIDs::reverbPreDelayMs, "Pre-Delay",  false);
    reverbModulationKnob = addKnob   (ParamIDs::reverbModulation, "Modulation", false);
    reverbMixKnob        = addKnob   (ParamIDs::reverbMix,        "Mix",        false);

    // Shimmer: violet throughout
    shimmerEnabledToggle = addToggle (ParamIDs::shimmerEnabled,   {},          true);
    shimmerAirAmountKnob = addKnob   (ParamIDs::shimmerAirAmount, "Air",       true);
    shimmerAmountKnob    = addKnob   (ParamIDs::shimmerAmount,    "Amount",    true);
    shimmerCharacterKnob = addKnob   (ParamIDs::shimmerCharacter, "Character", true);
    shimmerSpaceKnob     = addKnob   (ParamIDs::shimmerSpace,     "Space",     true);
    shimmerMixKnob       = addKnob   (ParamIDs::shimmerMix,       "Mix",       true);

    // Master
    inputGainKnob  = addKnob (ParamIDs::inputGain,  "Input",  false);
    masterMixKnob  = addKnob (ParamIDs::masterMix,  "Mix",    true);
    outputGainKnob = addKnob (ParamIDs::outputGain, "Output", false);

    setResizable (false, false);
    setSize (editorWidth, editorHeight);
}

HalcyneAudioProcessorEditor::~HalcyneAudioProcessorEditor()
{
    // Detach first; the look and feel is the first member and is destroyed last.
    setLookAndFeel (nullptr);
}

//==============================================================================
ParameterKnob* HalcyneAudioProcessorEditor::addKnob (const juce::String& parameterID,
                                                     const juce::String& caption, bool violetAccent)
{
    auto* knob = knobs.add (new ParameterKnob (processorRef.parameters, parameterID, caption, violetAccent));
    addAndMakeVisible (knob);
    return knob;
}

ParameterToggle* HalcyneAudioProcessorEditor::addToggle (const juce::String& parameterID,
                                                         const juce::String& caption, bool violetAccent)
{
    auto* toggle = toggles.add (new ParameterToggle (processorRef.parameters, parameterID, caption, violetAccent));
    addAndMakeVisible (toggle);
    return toggle;
}

ParameterCombo* HalcyneAudioProcessorEditor::addCombo (const juce::String& parameterID, const juce::String& caption)
{
    auto* combo = combos.add (new ParameterCombo (processorRef.parameters, parameterID, caption));
    addAndMakeVisible (combo);
    return combo;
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

    // Fixed positions; the background picture's panels frame these groups.
    gateEnabledToggle      ->setBounds (257, 103, 31, 20);
    gateSyncToggle         ->setBounds (29, 150, 63, 22);
    gateAutoPanToggle      ->setBounds (29, 367, 91, 22);
    gateSineShapeToggle    ->setBounds (29, 229, 67, 22);
    gateGatedEnabledToggle ->setBounds (29, 276, 67, 22);
    gateDivisionCombo      ->setBounds (96, 149, 72, 25);
    gateRateKnob           ->setBounds (171, 143, 54, 70);
    gateDepthKnob          ->setBounds (234, 143, 54, 70);
    gateSmoothKnob         ->setBounds (126, 266, 58, 70);
    gatePulseWidthKnob     ->setBounds (205, 266, 58, 70);
    gateAutoPanAmountKnob  ->setBounds (131, 350, 64, 66);

    delayEnabledToggle      ->setBounds (257, 434, 31, 20);
    delaySyncToggle         ->setBounds (29, 464, 63, 22);
    delayPingPongToggle     ->setBounds (99, 464, 91, 22);
    delayTapeModeToggle     ->setBounds (197, 464, 69, 22);
    delayDivisionCombo      ->setBounds (29, 493, 72, 25);
    delayTimeKnob           ->setBounds (26, 524, 58, 78);
    delayFeedbackKnob       ->setBounds (93, 524, 58, 78);
    delayMixKnob            ->setBounds (160, 524, 58, 78);
    delayTapeWowFlutterKnob ->setBounds (227, 524, 58, 78);
    delayTapeSaturationKnob ->setBounds (26, 612, 58, 78);
    delayLowCutKnob         ->setBounds (93, 612, 58, 78);
    delayHighCutKnob        ->setBounds (160, 612, 58, 78);

    reverbEnabledToggle  ->setBounds (1165, 103, 31, 20);
    reverbSizeKnob       ->setBounds (939, 151, 66, 78);
    reverbDecayKnob      ->setBounds (1018, 151, 66, 78);
    reverbDampingKnob    ->setBounds (1097, 151, 66, 78);
    reverbPreDelayKnob   ->setBounds (939, 247, 66, 78);
    reverbModulationKnob ->setBounds (1018, 247, 66, 78);
    reverbMixKnob        ->setBounds (1097, 247, 66, 78);

    shimmerEnabledToggle ->setBounds (1165, 434, 31, 20);
    shimmerAirAmountKnob ->setBounds (932, 540, 58, 60);
    shimmerAmountKnob    ->setBounds (932, 466, 58, 60);
    shimmerCharacterKnob ->setBounds (1000, 466, 58, 60);
    shimmerSpaceKnob     ->setBounds (1068, 466, 58, 60);
    shimmerMixKnob       ->setBounds (1136, 466, 58, 60);

    inputGainKnob  ->setBounds (449, 648, 64, 80);
    masterMixKnob  ->setBounds (578, 648, 64, 80);
    outputGainKnob ->setBounds (707, 648, 64, 80);

    bypassButton.setBounds (1092, 24, 78, 30);
    presetBar.setBounds (650, 24, 297, 30);
    lifecycleDisplay.setBounds (309, 89, 602, 539);
    signalChainView.setBounds (378, 582, 464, 35);
}

} // namespace halcyne
