/*
 * Binds plug-in parameters to three editor controls: a rotary knob with a readout that accepts
 * typing, an on/off switch and a choice box. Each outer component owns an inner JUCE control that
 * handles the keys, plus an attachment made when the state tree has the parameter. Key changes
 * reach the inner control with synchronous notification, so the attachment passes them on before
 * the key handler returns. Knob keys, typed values and accessibility writes meet in
 * setValueAsGesture; mouse drags go through JUCE's slider. Typing runs from openValueEntry to
 * commitValueEntry or closeValueEntry, and the field lives just that long.
 */
#include "ui/ParameterControls.h"

#include "ui/AccessibleControls.h"
#include "ui/ControlKeys.h"
#include "ui/HalcyneFonts.h"
#include "ui/HalcyneLookAndFeel.h"
#include "params/Parameters.h"
#include "params/KeyboardSteps.h"
#include "params/ParameterDisplay.h"
#include "params/ParameterValueText.h"

#include <cmath>

namespace halcyne
{

namespace
{
    constexpr float entryFontHeight = 10.0f;
    constexpr float refusalFontHeight = 11.0f;
    constexpr int refusalWidth = 170;
    constexpr int refusalHeight = 16;
    constexpr int longestTypedValue = 24;   // characters; "-0.000001 kHz" and some spaces
}

//==============================================================================
/** The knob's slider: the readout's text for its value, the shared reading of typed values,
    and the keys. */
class ParameterKnob::KnobSlider : public KeyboardFocusable<juce::Slider>
{
public:
    explicit KnobSlider (ParameterKnob& k) : knob (k)
    {
        setWantsKeyboardFocus (true);
    }

    // The readout label and the accessibility value both take their text from here, so they agree.
    // Without a parameter row it falls back to JUCE's own text.
    juce::String getTextFromValue (double value) override
    {
        return knob.row != nullptr ? formatReadout (*knob.row, value) : juce::Slider::getTextFromValue (value);
    }

    double getValueFromText (const juce::String& text) override
    {
        if (knob.row == nullptr)
            return juce::Slider::getValueFromText (text);

        const auto reading = readParameterValue (*knob.row, text);
        // Text that can't be read gives back the current value, so the slider stays where it is.
        return reading.isValue() ? reading.value : getValue();
    }

    // Keys that are not used return false, which lets them travel on to the parent components.
    // Without a row no key is handled, since both typing and stepping need its data.
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (knob.row == nullptr)
            return false;

        if (isUnmodifiedKey (key, juce::KeyPress::returnKey))
        {
            noteKeyboardUse();
            knob.openValueEntry();
            return true;
        }

        // The target is worked out from the slider's present value and may equal it, for instance
        // at the end of the range. The key still counts as used then, although setValueAsGesture
        // makes no change.
        if (const auto target = keyTarget (*knob.row, key, getValue(), KeyOrientation::knob))
        {
            noteKeyboardUse();
            knob.setValueAsGesture (*target);
            return true;
        }

        return false;
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<Accessibility> (*this);
    }

private:
    /** JUCE's slider handler, but with the readout's text and the keyboard's step. */
    class Accessibility : public juce::AccessibilityHandler
    {
    public:
        explicit Accessibility (KnobSlider& s)
            : juce::AccessibilityHandler (s, juce::AccessibilityRole::slider, {},
                                          Interfaces { std::make_unique<Value> (s) })
        {
        }

    private:
        // Reads come straight from the slider; writes go through the knob's setValueAsGesture, so
        // a change made by a screen reader gets the same clamping and gesture as one made by key.
        class Value : public juce::AccessibilityValueInterface
        {
        public:
            explicit Value (KnobSlider& s) : slider (s) {}

            bool isReadOnly() const override                 { return false; }
            double getCurrentValue() const override          { return slider.getValue(); }
            void setValue (double value) override            { slider.knob.setValueAsGesture (value); }
            juce::String getCurrentValueAsString() const override { return slider.getTextFromValue (slider.getValue()); }

            void setValueAsString (const juce::String& text) override
            {
                // Unreadable text is dropped without a message here; the refusal label belongs to
                // the typed entry field.
                if (slider.knob.row != nullptr)
                    if (const auto reading = readParameterValue (*slider.knob.row, text); reading.isValue())
                        slider.knob.setValueAsGesture (reading.value);
            }

            // The reported step is the distance one normal key press would cover from the current
            // value, so it can vary along the range. It is recalculated on each call for that
            // reason.
            AccessibleValueRange getRange() const override
            {
                const auto* row = slider.knob.row;

                // An empty range is returned when there is no row to step by or the slider's
                // limits span nothing.
                if (row == nullptr || slider.getMinimum() >= slider.getMaximum())
                    return {};

                const auto value = slider.getValue();
                const auto up = steppedValue (*row, value, KeyStep::normal, 1);
                // Where a step up gains nothing, as at the maximum, the step down is measured
                // instead, so the step is not reported as zero there. For a value of 10 whose step
                // up is also 10 and whose step down is 9, the result is 1.
                const auto step = up > value ? up - value : value - steppedValue (*row, value, KeyStep::normal, -1);
                return { { slider.getMinimum(), slider.getMaximum() }, step };
            }

        private:
            KnobSlider& slider;
        };
    };

    ParameterKnob& knob;
};

//==============================================================================
/** The field that takes a typed value. Enter and Escape act at once, rather than through the
    message queue as JUCE's text editor would, so a change is done when the key returns. */
class ParameterKnob::ValueEntryField : public juce::TextEditor
{
public:
    explicit ValueEntryField (ParameterKnob& k) : knob (k) {}

    // Enter and Escape are caught before the text editor sees them; other keys, such as digits and
    // cursor movement, are left to JUCE.
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (isUnmodifiedKey (key, juce::KeyPress::returnKey))
        {
            knob.commitValueEntry();   // may delete this field: nothing of it is touched afterwards
            return true;
        }

        if (isUnmodifiedKey (key, juce::KeyPress::escapeKey))
        {
            // This deletes the field whose method is running, so nothing but the return may
            // follow.
            knob.closeValueEntry (true);
            return true;
        }

        return juce::TextEditor::keyPressed (key);
    }

    void focusLost (FocusChangeType cause) override
    {
        juce::TextEditor::focusLost (cause);

        // Clicking elsewhere leaves the value as it was. The field is closed after the focus
        // change has finished with it.
        juce::MessageManager::callAsync ([safeKnob = juce::Component::SafePointer<ParameterKnob> (&knob)]
        {
            // By the time the message arrives the knob may be gone, the field may already be
            // closed by Enter or Escape, or a field may have the focus again; in each of these
            // cases nothing is done. Passing false leaves the focus where the user has put it.
            if (safeKnob != nullptr && safeKnob->valueEntry != nullptr && ! safeKnob->valueEntry->hasKeyboardFocus (false))
                safeKnob->closeValueEntry (false);
        });
    }

private:
    ParameterKnob& knob;
};

//==============================================================================
ParameterKnob::ParameterKnob (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                              const juce::String& caption, bool violetAccent)
    : row (findParameterRow (id.toRawUTF8())),
      slider (std::make_unique<KnobSlider> (*this)),
      violet (violetAccent)
{
    // This is null for an identifier the tree doesn't know. The later steps that need a parameter
    // test for it.
    parameter = state.getParameter (id);
    parameterID = id;

    slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // JUCE's own text box is switched off because readoutLabel shows the value and ValueEntryField
    // takes the typing.
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // JUCE measures these angles clockwise from the top: 1.2 pi is 216 degrees and 2.8 pi is 504,
    // that is 144 on the next turn. The knob therefore sweeps 288 degrees and leaves a 72 degree
    // gap centred at the bottom. The final true stops a drag at the ends rather than letting it
    // wrap.
    slider->setRotaryParameters (juce::MathConstants<float>::pi * 1.2f,
                                 juce::MathConstants<float>::pi * 2.8f, true);

    // getDefaultValue is normalised to 0..1, whereas the slider works in the parameter's own
    // units, hence the conversion.
    if (parameter != nullptr)
        slider->setDoubleClickReturnValue (true, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()));

    // A drag of 170 pixels covers the full range.
    slider->setMouseDragSensitivity (170);
    slider->getProperties().set (HalcyneLookAndFeel::violetAccentProperty, violetAccent);
    describeControl (*slider, id.toRawUTF8());
    addAndMakeVisible (*slider);

    captionLabel.setText (caption.toUpperCase(), juce::dontSendNotification);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setFont (Fonts::uiMedium (8.5f));
    captionLabel.setColour (juce::Label::textColourId, HalcyneLookAndFeel::textDim);
    captionLabel.setAccessible (false);
    addAndMakeVisible (captionLabel);

    readoutLabel.setJustificationType (juce::Justification::centred);
    readoutLabel.setFont (Fonts::numeric (10.0f));
    readoutLabel.setColour (juce::Label::textColourId,
                            HalcyneLookAndFeel::textPrimary.withAlpha ((juce::uint8) 0xeb));
    // The slider already reports this text as its value, so the label is kept out of the
    // accessibility tree to avoid saying it twice.
    readoutLabel.setAccessible (false);
    readoutLabel.setMouseCursor (juce::MouseCursor::IBeamCursor);
    // Clicks on the label arrive in this component's mouseUp through this registration, which the
    // destructor undoes.
    readoutLabel.addMouseListener (this, false);
    addAndMakeVisible (readoutLabel);

    // Set before the attachment is made, so that the attachment's first update of the slider also
    // reaches the readout.
    slider->onValueChange = [this] { updateReadout(); };

    // An identifier missing from the tree gets no binding (the plug-in never asks for one).
    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, *slider);

    // The callback does not run when the slider's value stays the same or there is no attachment,
    // so the first text is set explicitly.
    updateReadout();
}

ParameterKnob::~ParameterKnob()
{
    readoutLabel.removeMouseListener (this);
    // The label's parent is the editor or top-level component, not this knob, but the knob owns
    // it; deleting it takes it out of that parent.
    refusalLabel.reset();
    valueEntry.reset();
}

juce::Slider& ParameterKnob::getSlider() noexcept  { return *slider; }

std::unique_ptr<juce::AccessibilityHandler> ParameterKnob::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this);   // the control inside speaks for it
}

void ParameterKnob::updateReadout()
{
    readoutLabel.setText (slider->getTextFromValue (slider->getValue()), juce::dontSendNotification);
}

// Moves the slider as one complete gesture, as a host expects for automation. The value is in the
// parameter's units and is clamped to the slider's range first.
void ParameterKnob::setValueAsGesture (double value)
{
    const auto target = juce::jlimit (slider->getMinimum(), slider->getMaximum(), value);
    const auto interval = slider->getInterval();

    // A value the slider would snap back to its own is no change.
    if (std::abs (target - slider->getValue()) <= (interval > 0.0 ? interval / 2.0 : 0.0))
        return;

    // The gesture starts here and ends when this object leaves scope. The value must be set
    // synchronously inside that scope, or the change would fall outside the gesture.
    const juce::Slider::ScopedDragNotification gesture (*slider);
    slider->setValue (target, juce::sendNotificationSync);
}

void ParameterKnob::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The layout is designed for a height of 77: 54 for the knob, 11 for the caption and 12 for
    // the readout. At a height of 100 the parts become 70, 14 and 16; the readout takes the
    // remainder, so rounding leaves no gap.
    const float k = (float) h / 77.0f;

    const int knobHeight = juce::jmin (h, juce::roundToInt (54.0f * k));
    const int captionHeight = juce::jmin (h - knobHeight, juce::roundToInt (11.0f * k));

    slider->setBounds (0, 0, w, knobHeight);
    captionLabel.setBounds (0, knobHeight, w, captionHeight);
    readoutLabel.setBounds (0, knobHeight + captionHeight, w, h - knobHeight - captionHeight);

    // An open field covers the readout, so it has to follow when the layout changes.
    if (valueEntry != nullptr)
        valueEntry->setBounds (readoutLabel.getBounds());
}

// Drawn after the children so that the slider can't cover the outline.
void ParameterKnob::paintOverChildren (juce::Graphics& g)
{
    if (slider->showsFocusOutline())
        drawFocusOutline (g, slider->getBounds().toFloat());
}

void ParameterKnob::mouseUp (const juce::MouseEvent& e)
{
    // Events from the knob's own area come here as well, so the source is checked. A drag that
    // began on the readout does not open the field.
    if (e.eventComponent == &readoutLabel && ! e.mouseWasDraggedSinceMouseDown() && e.mods.isLeftButtonDown())
        openValueEntry();
}

//==============================================================================
void ParameterKnob::openValueEntry()
{
    if (row == nullptr || parameter == nullptr)
        return;

    // When the field is already open it is kept, and its text is just reset to the current readout
    // and selected again.
    if (valueEntry == nullptr)
    {
        valueEntry = std::make_unique<ValueEntryField> (*this);
        valueEntry->setFont (Fonts::numeric (entryFontHeight));
        valueEntry->setJustification (juce::Justification::centred);
        valueEntry->setIndents (1, 0);
        valueEntry->setBorder ({});
        valueEntry->setInputRestrictions (longestTypedValue);
        valueEntry->setColour (juce::TextEditor::backgroundColourId, HalcyneLookAndFeel::background);
        valueEntry->setColour (juce::TextEditor::textColourId, HalcyneLookAndFeel::textPrimary);
        // Both outline colours are the same, so the accent stays whether or not the field has the
        // focus.
        valueEntry->setColour (juce::TextEditor::outlineColourId, violet ? HalcyneLookAndFeel::violetHot : HalcyneLookAndFeel::cyanHot);
        valueEntry->setColour (juce::TextEditor::focusedOutlineColourId, violet ? HalcyneLookAndFeel::violetHot : HalcyneLookAndFeel::cyanHot);
        valueEntry->setTitle (slider->getTitle() + " value");
        valueEntry->setDescription ("Type a value, for example " + formatReadout (*row, (double) row->defaultValue)
                                    + ", and press Enter; Escape leaves it as it was.");
        valueEntry->setBounds (readoutLabel.getBounds());
        addAndMakeVisible (*valueEntry);
    }

    // The text is set without a change message, and selecting it all lets the first typed
    // character replace it.
    valueEntry->setText (readoutLabel.getText(), false);
    valueEntry->selectAll();
    valueEntry->grabKeyboardFocus();
}

// Reads the typed text and either applies it and closes, or refuses it and stays open. On success
// the field is deleted, so a caller inside the field must not touch it afterwards.
void ParameterKnob::commitValueEntry()
{
    if (valueEntry == nullptr || row == nullptr)
        return;

    const auto reading = readParameterValue (*row, valueEntry->getText());

    if (! reading.isValue())
    {
        showRefusal (refusalText (*row, reading));
        // The refused text stays but is selected, so the user can retype at once or edit it.
        valueEntry->selectAll();
        return;
    }

    setValueAsGesture (reading.value);
    closeValueEntry (true);
}

// Ends typing without applying anything; commitValueEntry sets the value before it calls this. It
// does no harm when no field is open.
void ParameterKnob::closeValueEntry (bool returnFocusToKnob)
{
    refusalLabel.reset();

    if (valueEntry == nullptr)
        return;

    // This has to be asked before the field is deleted. The knob takes the focus just when the
    // field had it, so focus that has moved elsewhere is not pulled back.
    const auto hadFocus = valueEntry->hasKeyboardFocus (false);
    valueEntry.reset();

    if (returnFocusToKnob && hadFocus)
        slider->grabKeyboardFocus();
}

void ParameterKnob::showRefusal (const juce::String& message)
{
    // On the plug-in's window rather than the host's around it (a knob alone: on itself).
    juce::Component* top = findParentComponentOfClass<juce::AudioProcessorEditor>();

    // With no parent at all, getTopLevelComponent gives this knob itself, so top is not null from
    // here on.
    if (top == nullptr)
        top = getTopLevelComponent();

    // One label serves repeated refusals: it is made on the first, given new text on later ones,
    // and removed by closeValueEntry.
    if (refusalLabel == nullptr)
    {
        refusalLabel = std::make_unique<juce::Label>();
        refusalLabel->setFont (Fonts::uiMedium (refusalFontHeight));
        refusalLabel->setJustificationType (juce::Justification::centred);
        refusalLabel->setColour (juce::Label::backgroundColourId, HalcyneLookAndFeel::background.withAlpha ((juce::uint8) 0xf0));
        refusalLabel->setColour (juce::Label::textColourId, juce::Colour (0xffff8a7a));
        refusalLabel->setColour (juce::Label::outlineColourId, juce::Colour (0xffff8a7a).withAlpha ((juce::uint8) 0x80));
        // Clicks pass through to whatever control the message happens to cover.
        refusalLabel->setInterceptsMouseClicks (false, false);
        top->addAndMakeVisible (*refusalLabel);
    }

    refusalLabel->setText (message, juce::dontSendNotification);

    // Just under the field, centred on it and kept inside the window.
    const auto field = top->getLocalArea (this, readoutLabel.getBounds());
    // For a field whose bottom is at 100 the centre lands at 110, so the 16 pixel label spans 102
    // to 118, two pixels below the field. Near an edge of the window it is shifted inwards and may
    // overlap the field.
    const auto area = juce::Rectangle<int> (refusalWidth, refusalHeight)
                          .withCentre ({ field.getCentreX(), field.getBottom() + 2 + refusalHeight / 2 })
                          .constrainedWithin (top->getLocalBounds());
    refusalLabel->setBounds (area);
    // False keeps the keyboard focus in the entry field; losing it would close the field and the
    // message with it.
    refusalLabel->toFront (false);

    // The label never takes the focus, so a screen reader is told of the refusal directly.
    juce::AccessibilityHandler::postAnnouncement (message, juce::AccessibilityHandler::AnnouncementPriority::high);
}

//==============================================================================
/** The switch: Space and Enter toggle it at once, as one gesture through its attachment. */
class ParameterToggle::SwitchButton : public KeyboardFocusable<juce::ToggleButton>
{
public:
    // Synchronous notification lets the attachment write the parameter before the key returns.
    // Other keys go on to the parent.
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (isUnmodifiedKey (key, juce::KeyPress::spaceKey) || isUnmodifiedKey (key, juce::KeyPress::returnKey))
        {
            noteKeyboardUse();
            setToggleState (! getToggleState(), juce::sendNotificationSync);
            return true;
        }

        return false;
    }
};

ParameterToggle::ParameterToggle (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                                  const juce::String& caption, bool violetAccent)
    : button (std::make_unique<SwitchButton>())
{
    captionLabel.setText (caption.toUpperCase(), juce::dontSendNotification);
    captionLabel.setJustificationType (juce::Justification::centredLeft);
    captionLabel.setFont (Fonts::numeric (8.5f));
    captionLabel.setColour (juce::Label::textColourId, HalcyneLookAndFeel::textDim);
    captionLabel.setAccessible (false);
    addAndMakeVisible (captionLabel);

    button->setClickingTogglesState (true);
    button->getProperties().set (HalcyneLookAndFeel::violetAccentProperty, violetAccent);
    describeControl (*button, parameterID.toRawUTF8());

    // Where describeControl leaves no title, the caption names the switch for screen readers,
    // since the caption label itself is hidden from them.
    if (button->getTitle().isEmpty())
        button->setTitle (caption);

    addAndMakeVisible (*button);

    // Without a matching parameter the switch still works on screen but is bound to nothing.
    if (state.getParameter (parameterID) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterID, *button);
}

ParameterToggle::~ParameterToggle() = default;

juce::ToggleButton& ParameterToggle::getButton() noexcept  { return *button; }

std::unique_ptr<juce::AccessibilityHandler> ParameterToggle::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this);   // the control inside speaks for it
}

void ParameterToggle::resized()
{
    constexpr int switchWidth = 31;
    constexpr int switchHeight = 17;

    const int w = getWidth();
    const int h = getHeight();
    int switchX;

    if (captionLabel.getText().isNotEmpty())
    {
        // The caption gets the width less 34, which leaves the 31 pixel switch and 3 to spare. At
        // a width of 80 the label takes 46 and the switch starts at 47. Below 35 the label shrinks
        // to nothing and the switch is centred in the full width.
        const int labelWidth = w >= 35 ? w - 34 : 0;
        captionLabel.setBounds (0, 0, labelWidth, h);
        switchX = labelWidth + (w - labelWidth - switchWidth) / 2;
    }
    else
    {
        captionLabel.setBounds (0, 0, 0, 0);
        switchX = (w - switchWidth) / 2;
    }

    button->setBounds (switchX, (h - switchHeight) / 2, switchWidth, switchHeight);
}

void ParameterToggle::paintOverChildren (juce::Graphics& g)
{
    // The switch is small: the outline takes in its caption, which names it.
    if (button->showsFocusOutline())
        drawFocusOutline (g, getLocalBounds().toFloat());
}

//==============================================================================
/** The choice box: keys move through the list at once, each move one gesture through its
    attachment (JUCE's own arrows change it through the message queue). */
class ParameterCombo::ChoiceBox : public KeyboardFocusable<juce::ComboBox>
{
public:
    // The row may be null; the list keys are then off, but Space and Enter still open the popup.
    explicit ChoiceBox (const ParameterRow* r) : row (r) {}

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (row != nullptr && getNumItems() > 0)
        {
            // List positions are passed as numbers, with -1 when nothing is selected.
            if (const auto target = keyTarget (*row, key, (double) getSelectedItemIndex(), KeyOrientation::list))
            {
                noteKeyboardUse();
                // Keeps the target inside the items actually in the box: in a list of five, a
                // target of 6 becomes index 4.
                const auto index = juce::jlimit (0, getNumItems() - 1, juce::roundToInt (*target));

                if (index != getSelectedItemIndex())
                    setSelectedItemIndex (index, juce::sendNotificationSync);

                // The key is used up even when the selection did not move, so an arrow at the end
                // of the list does not act on a parent.
                return true;
            }
        }

        // Reached just when keyTarget has no target for the key, so the list keys take precedence
        // over opening the popup.
        if (isUnmodifiedKey (key, juce::KeyPress::spaceKey) || isUnmodifiedKey (key, juce::KeyPress::returnKey))
        {
            noteKeyboardUse();
            showPopup();
            return true;
        }

        return false;
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return createChoiceBoxAccessibility (*this);
    }

private:
    const ParameterRow* row;
};

ParameterCombo::ParameterCombo (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                                const juce::String& caption)
    : box (std::make_unique<ChoiceBox> (findParameterRow (parameterID.toRawUTF8())))
{
    // The items must be in place before the attachment is made, because it selects the current one
    // by index. Item IDs start at 1 since ComboBox keeps 0 for no selection.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (parameterID)))
        box->addItemList (choice->choices, 1);

    describeControl (*box, parameterID.toRawUTF8());
    addAndMakeVisible (*box);

    if (state.getParameter (parameterID) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterID, *box);

    // The caption is optional, and resized picks its layout by whether the label has text.
    if (caption.isNotEmpty())
    {
        captionLabel.setText (caption.toUpperCase(), juce::dontSendNotification);
        captionLabel.setJustificationType (juce::Justification::centred);
        captionLabel.setFont (Fonts::uiMedium (8.5f));
        captionLabel.setColour (juce::Label::textColourId, HalcyneLookAndFeel::textDim);
        captionLabel.setAccessible (false);
        addAndMakeVisible (captionLabel);
    }
}

ParameterCombo::~ParameterCombo() = default;

juce::ComboBox& ParameterCombo::getComboBox() noexcept  { return *box; }

std::unique_ptr<juce::AccessibilityHandler> ParameterCombo::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this);   // the control inside speaks for it
}

void ParameterCombo::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    if (captionLabel.getText().isNotEmpty())
    {
        // With a caption, the box is at most 72 wide and is centred in the top 54 pixels, with the
        // caption below. In an area of 90 by 65 the box sits at (9, 14) and the caption fills the
        // 11 pixels from 54 down.
        const int boxWidth = juce::jmin (w, 72);
        const int m = juce::jmin (h, 54);
        box->setBounds ((w - boxWidth) / 2, (m - 25) / 2, boxWidth, 25);
        captionLabel.setBounds (0, m, w, juce::jmin (h - m, 11));
    }
    else
    {
        box->setBounds (getLocalBounds());
    }
}

void ParameterCombo::paintOverChildren (juce::Graphics& g)
{
    // The outline follows the box alone and leaves out the caption under it.
    if (box->showsFocusOutline())
        drawFocusOutline (g, box->getBounds().toFloat());
}

} // namespace halcyne
