/*
 * Builds the plug-in window and keeps its controls, zoom and fixed artwork in step. The
 * constructor turns the layout table into bound controls, then applies the zoom held by the
 * processor, which sets the window size and leads to the first layout. A zoom choice from either
 * menu is stored in the processor and then read back by applyZoom, so a restored zoom takes the
 * same path as a chosen one. Children are laid out in unzoomed design coordinates and scaled by a
 * transform, while the artwork behind them is drawn once into a cached image that layout discards
 * and paint rebuilds when needed.
 */
#include "ui/PluginEditor.h"

#include "ui/AccessibleControls.h"
#include "BinaryData.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "state/EditorZoom.h"
#include "ui/HalcyneFonts.h"
#include "ui/PlacedControls.h"
#include "params/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "state/UserSettings.h"

#include <cmath>

namespace halcyne
{

namespace
{
    constexpr const char* versionString = JucePlugin_VersionString;

    juce::Image loadImage (const void* data, int size)
    {
        // Data that cannot be decoded gives an invalid image rather than an error, so the drawing
        // code tests isValid before using a picture.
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
      bypassButton ("BYPASS"),
      zoomPercent (p.getEditorZoom())
{
    setLookAndFeel (&lookAndFeel);
    // An opaque component must cover its whole area on every paint; the panel image does this,
    // since it starts from a full background fill.
    setOpaque (true);

    backgroundImage = loadImage (BinaryData::background_png, BinaryData::background_pngSize);
    largeBackgroundImage = loadImage (BinaryData::background2x_png, BinaryData::background2x_pngSize);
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

    // The attachment takes the parameter's new value from the button's toggle state on a click, so
    // the button has to toggle itself.
    bypassButton.setClickingTogglesState (true);
    bypassButton.getProperties().set (HalcyneLookAndFeel::chromeButtonProperty, true);
    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processorRef.parameters, ParamIDs::bypass, bypassButton);
    makeSwitchButtonAccessible (bypassButton, ParamIDs::bypass);

    // Controls are added in table order and the array takes ownership of each. resized() pairs
    // controls[i] with layout::controls[i], so nothing else may be inserted into this array.
    for (const auto& place : layout::controls)
        addAndMakeVisible (controls.add (createControl (place).release()));

    addAndMakeVisible (compareBar);

    zoomMenu.onZoomChosen = [this] (int percent) { chooseZoom (percent); };
    addAndMakeVisible (zoomMenu);

    // Tab and screen readers take the controls in the layout table's reading order, then the
    // top bar and the stage train. The editor itself takes the keys no control takes (undo).
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    // Explicit focus orders count from 1, because JUCE treats 0 as no explicit order. With 20
    // controls in the table, for instance, they take 1 to 20 and the compare bar 21.
    int focusOrder = 0;
    for (auto* control : controls)
        control->setExplicitFocusOrder (++focusOrder);
    for (auto* part : std::initializer_list<juce::Component*> { &compareBar, &zoomMenu, &presetBar, &bypassButton, &signalChainView })
        part->setExplicitFocusOrder (++focusOrder);

    setResizable (false, false);
    // Comes after every child has been added, because the resize it causes is what gives each
    // child its bounds and its zoom transform.
    applyZoom();
    processorRef.editorZoomRestored.addChangeListener (this);
}

HalcyneAudioProcessorEditor::~HalcyneAudioProcessorEditor()
{
    // Unregistered before any member is destroyed, so that a late zoom notification cannot reach a
    // half-destroyed editor.
    processorRef.editorZoomRestored.removeChangeListener (this);

    // Detach first; the look and feel is the first member and is destroyed last.
    setLookAndFeel (nullptr);
}

//==============================================================================
std::unique_ptr<juce::Component> HalcyneAudioProcessorEditor::createControl (const layout::ControlPlace& place)
{
    auto& state = processorRef.parameters;

    const auto* caption = layout::captionOf (place);

    // A place whose parameter has no description still gets a control: kindOf falls back to a knob
    // and captionOf to an empty caption. The accent colour applies to knobs and toggles only.
    switch (layout::kindOf (place))
    {
        case layout::ControlKind::knob:
            return std::make_unique<ParameterKnob> (state, place.parameterID, caption, place.violetAccent);
        case layout::ControlKind::toggle:
            return std::make_unique<ParameterToggle> (state, place.parameterID, caption, place.violetAccent);
        case layout::ControlKind::choice:
        default:
            return std::make_unique<ParameterCombo> (state, place.parameterID, caption);
    }
}

//==============================================================================
bool HalcyneAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Command is Ctrl on Windows and Linux. Combinations with Alt are left alone, as are all keys
    // without Command, and returning false lets them travel on to the parent.
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();
    // The key code is compared in both letter cases, so the match does not depend on how the
    // platform reports a letter with modifiers held.
    const bool isZ = code == 'Z' || code == 'z';
    const bool isY = code == 'Y' || code == 'y';

    // Taken even when there is nothing to undo, so that the host does not act on them instead.
    if (isZ && ! mods.isShiftDown())
    {
        processorRef.editHistory.undo();
        return true;
    }

    // Redo answers to Command+Shift+Z and Command+Y; Command+Shift+Y matches neither test and is
    // passed on.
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
    // The panel never changes, and the animation repaints parts of it 30 times a second: it is
    // drawn once at the device's pixel scale (the host's and the display's, before the zoom)
    // and copied from then on, pixel for pixel, so it is never resampled.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // The cached panel is rebuilt after resized() has cleared it, or when the window meets a
    // different pixel scale, such as on moving to another display.
    if (! panelImage.isValid() || ! exactlyEqual (pixelScale, panelPixelScale))
    {
        // The image is sized in device pixels: an editor 1000 units wide at a pixel scale of 1.5
        // gets 1500 pixels. The minimum of 1 keeps the image valid if the editor has no size yet.
        panelImage = juce::Image (juce::Image::RGB,
                                  juce::jmax (1, juce::roundToInt ((float) getWidth() * pixelScale)),
                                  juce::jmax (1, juce::roundToInt ((float) getHeight() * pixelScale)), true);
        panelPixelScale = pixelScale;

        juce::Graphics panelGraphics (panelImage);
        // The image's own context starts at one unit per pixel, so both scales are applied here. A
        // pixel scale of 2 with a zoom scale of 1.5 multiplies the design coordinates by 3.
        const auto toPixels = juce::AffineTransform::scale (pixelScale * zoom::toScale (zoomPercent));

        if (! toPixels.isIdentity())
            panelGraphics.addTransform (toPixels);

        paintPanel (panelGraphics);
    }

    // The context already scales by pixelScale, so the inverse scale cancels it and one image
    // pixel lands on one device pixel.
    if (exactlyEqual (pixelScale, 1.0f))
        g.drawImageAt (panelImage, 0, 0);
    else
        g.drawImageTransformed (panelImage, juce::AffineTransform::scale (1.0f / pixelScale));
}

// Works in design coordinates and relies on the caller's transform for size. The result is cached,
// so anything drawn here that changes at run time would stay stale until the cache is cleared.
void HalcyneAudioProcessorEditor::paintPanel (juce::Graphics& g)
{
    using juce::Rectangle;
    const auto left = juce::Justification::centredLeft;

    g.fillAll (HalcyneLookAndFeel::background);

    // This context draws into the panel image, so its scale factor includes the zoom as well as
    // the display scale; a large zoom on an ordinary display can also select the larger picture.
    const bool large = g.getInternalContext().getPhysicalPixelScaleFactor() >= zoom::largePictureScale;
    const auto& background = large && largeBackgroundImage.isValid() ? largeBackgroundImage : backgroundImage;

    if (background.isValid())
        g.drawImage (background, Rectangle<float> ((float) editorWidth, (float) editorHeight),
                     juce::RectanglePlacement::stretchToFit);

    g.setColour (juce::Colour (0xffa8afbb));
    g.setFont (Fonts::uiMedium (12.0f));
    g.drawText ("V E X A   P R O D U C T I O N", Rectangle<float> (48.0f, 26.0f, 230.0f, 20.0f), left, true);

    // The offset of 23 is half the logo's width of 46, which centres it on the panel.
    if (logoImage.isValid())
        g.drawImage (logoImage, Rectangle<float> ((float) (editorWidth / 2 - 23), 17.0f, 46.0f, 35.0f),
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

    // Each marker is placed from its top edge: with y at 130, the short dash lies at 137 and the
    // full-width rule under the label at 144.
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
    // The curve starts on its centre line and takes 82 one-unit steps, ending at x = 208 back on y
    // = 239. Since y grows downwards, the negated angle makes the first half go up, to about 234
    // near x = 146.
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
    // Cleared even when the window size is unchanged, because the zoom the panel was drawn at may
    // differ.
    panelImage = {};

    for (int i = 0; i < controls.size(); ++i)
        controls[i]->setBounds (layout::controls[(size_t) i].bounds);

    bypassButton.setBounds (layout::bypassButton);
    presetBar.setBounds (layout::presetBar);
    compareBar.setBounds (layout::compareBar);
    lifecycleDisplay.setBounds (layout::animation);
    signalChainView.setBounds (layout::stageTrain);
    zoomMenu.setBounds (layout::zoomMenu);

    // Every child keeps its design bounds; the zoom scales it about the window's origin.
    const auto zoomTransform = juce::AffineTransform::scale (zoom::toScale (zoomPercent));

    // Covers every child, not just those placed above. A child with its design x at 100 appears at
    // 150 under a zoom scale of 1.5.
    for (auto* child : getChildren())
        child->setTransform (zoomTransform);
}

void HalcyneAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader ("Editor size");
    ZoomMenu::addSteps (menu, zoomPercent);

    // Aimed at the header's menu, so that it comes at the zoom's size as that menu's list does;
    // placed at the mouse.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&zoomMenu)
                             .withTargetScreenArea (juce::Rectangle<int> (event.getScreenX(), event.getScreenY(), 1, 1));

    // The menu returns at once and its callback runs later, when the host may have closed the
    // editor; the safe pointer is then null. The result is used directly as a zoom percentage, and
    // isStep filters out other values, such as the result of a dismissed menu.
    menu.showMenuAsync (options,
                        [safeThis = juce::Component::SafePointer<HalcyneAudioProcessorEditor> (this)] (int chosen)
                        {
                            if (safeThis != nullptr && zoom::isStep (chosen))
                                safeThis->chooseZoom (chosen);
                        });
}

void HalcyneAudioProcessorEditor::chooseZoom (int percent)
{
    if (! zoom::isStep (percent))
        return;

    // Must precede applyZoom, which takes the zoom from the processor and not from this argument.
    processorRef.setEditorZoom (percent);
    settings::writeDefaultZoom (percent);   // the default of the next new instance; a failure only loses that
    applyZoom();
}

void HalcyneAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A notification for the zoom already shown is ignored, which avoids a needless layout and
    // redraw of the panel.
    if (processorRef.getEditorZoom() != zoomPercent)
        applyZoom();
}

void HalcyneAudioProcessorEditor::applyZoom()
{
    // Updated before the resize, because resized() and the next paint both read zoomPercent.
    zoomPercent = processorRef.getEditorZoom();
    zoomMenu.show (zoomPercent);

    const auto width = zoom::scaledLength (editorWidth, zoomPercent);
    const auto height = zoom::scaledLength (editorHeight, zoomPercent);

    // setSize calls resized() only when the size really changes, hence the direct call. On the
    // first call, from the constructor, the editor has no size yet and setSize does the work.
    if (getWidth() == width && getHeight() == height)
        resized();   // a step of the same size still needs its transforms and panel
    else
        setSize (width, height);
}

} // namespace halcyne
