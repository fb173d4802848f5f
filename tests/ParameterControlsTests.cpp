/*
 * Drives the editor's knob, switch and choice box controls against a real processor, without a
 * window, and checks their text, mouse handling, layout and parameter binding. A test attaches a
 * control to one parameter of the fixture's processor, acts on one side (slider, button or a
 * hand-made mouse event, or a host-notifying parameter write) and reads the effect on the other.
 * Expectations follow each action directly, with no message loop run in between, so a control has
 * to update synchronously. Layout tests only resize a control and compare the bounds of its parts.
 */
#include <gtest/gtest.h>

#include "ui/HalcyneLookAndFeel.h"
#include "ui/ParameterControls.h"
#include "plugin/PluginProcessor.h"

namespace
{
using namespace halcyne;

// The component is both the receiver and the originator, so positions are in its own coordinates.
// The event counts as a drag only when the position differs from the press position: a press at
// (30, 30) does not, a move from there to (130, -40) does.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                             juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition, now, clicks,
                             position != downPosition);
}

struct ParameterControls : public ::testing::Test
{
    // Dereferences the lookup unchecked, so the identifier must name an existing parameter.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    // Takes the value in the parameter's own units, such as 350 for a delay time in ms, and writes
    // it normalised along the host's path, which notifies the attached controls.
    void setParameter (const char* id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // As a fixture member it outlives the controls, which are locals of the test bodies and stay
    // attached to its parameters.
    HalcyneAudioProcessor processor;
};

//==============================================================================
TEST_F (ParameterControls, ReadoutFormatsEachUnit)
{
    struct Case { const char* id; float value; const char* expected; };

    // Neighbouring rows pin the points where the format changes: 80 Hz has two decimals but 150 Hz
    // none, a time or percentage shows a decimal only when it has a fraction, and a gain carries
    // its sign even at zero.
    const Case cases[] = {
        { ParamIDs::gateRateHz,      4.0f,    "4.00 Hz" },
        { ParamIDs::delayHighCutHz,  9000.0f, "9000 Hz" },
        { ParamIDs::delayLowCutHz,   80.0f,   "80.00 Hz" },
        { ParamIDs::delayLowCutHz,   150.0f,  "150 Hz" },
        { ParamIDs::delayTimeMs,     350.0f,  "350 ms" },
        { ParamIDs::delayTimeMs,     350.5f,  "350.5 ms" },
        { ParamIDs::delayTimeMs,     99.5f,   "99.5 ms" },
        { ParamIDs::reverbDecay,     3.5f,    "3.50 s" },
        { ParamIDs::delayFeedback,   35.0f,   "35 %" },
        { ParamIDs::delayFeedback,   35.5f,   "35.5 %" },
        { ParamIDs::masterMix,       100.0f,  "100 %" },
        { ParamIDs::masterMix,       0.0f,    "0 %" },
        { ParamIDs::inputGain,       0.0f,    "+0.0 dB" },
        { ParamIDs::inputGain,       -6.0f,   "-6.0 dB" },
        { ParamIDs::outputGain,      3.3f,    "+3.3 dB" },
    };

    for (const auto& c : cases)
    {
        ParameterKnob knob (processor.parameters, c.id, "caption", false);

        // Through the user's path (slider) and through the host's (parameter).
        knob.getSlider().setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (knob.getReadoutLabel().getText(), juce::String (c.expected)) << c.id << " " << c.value;

        // The slider has already left the parameter at the expected value. Moving it to mid-range
        // first turns the next write into a real change (unless the value is itself the midpoint),
        // so the readout has to follow the host rather than keep its old text.
        setParameter (c.id, param (c.id).convertFrom0to1 (0.5f));
        setParameter (c.id, c.value);
        EXPECT_EQ (knob.getReadoutLabel().getText(), juce::String (c.expected)) << c.id << " " << c.value;
    }
}

TEST_F (ParameterControls, ValuesThatRoundToZeroNeverReadMinusZero)
{
    // A host restoring the normalised value 0.5 can land a hair below 0 dB.
    ParameterKnob gain (processor.parameters, ParamIDs::outputGain, "Output", false);
    gain.getSlider().setValue (-1.0e-6, juce::sendNotificationSync);
    EXPECT_EQ (gain.getReadoutLabel().getText(), "+0.0 dB");
    // At one decimal -0.04 rounds to zero and must lose its minus sign, while -0.06 rounds to -0.1
    // and must keep it.
    gain.getSlider().setValue (-0.04, juce::sendNotificationSync);
    EXPECT_EQ (gain.getReadoutLabel().getText(), "+0.0 dB");
    gain.getSlider().setValue (-0.06, juce::sendNotificationSync);
    EXPECT_EQ (gain.getReadoutLabel().getText(), "-0.1 dB");

    ParameterKnob mix (processor.parameters, ParamIDs::masterMix, "Mix", true);
    mix.getSlider().setValue (-1.0e-6, juce::sendNotificationSync);
    EXPECT_EQ (mix.getReadoutLabel().getText(), "0 %");
}

TEST_F (ParameterControls, KnobShowsTheCurrentValueFromTheStart)
{
    // Set before the knob exists, so the readout can only come from the value picked up at
    // construction, not from a later change.
    setParameter (ParamIDs::delayTimeMs, 99.5f);
    ParameterKnob knob (processor.parameters, ParamIDs::delayTimeMs, "Time", true);

    EXPECT_EQ (knob.getReadoutLabel().getText(), "99.5 ms");
    EXPECT_EQ (knob.getCaptionLabel().getText(), "TIME");
    EXPECT_TRUE ((bool) knob.getSlider().getProperties()[HalcyneLookAndFeel::violetAccentProperty]);
}

TEST_F (ParameterControls, DoubleClickAndAltClickReturnToTheDefault)
{
    ParameterKnob knob (processor.parameters, ParamIDs::delayTimeMs, "Time", false);
    auto& slider = knob.getSlider();
    slider.setBounds (0, 0, 58, 55);

    slider.setValue (1200.0, juce::sendNotificationSync);
    ASSERT_FLOAT_EQ (param (ParamIDs::delayTimeMs).convertFrom0to1 (param (ParamIDs::delayTimeMs).getValue()), 1200.0f);

    // The handler is called directly, with a click count of 2 and no modifiers. The slider stands
    // at 1200, far from the default of 350, so the reset is visible; the tolerance allows for the
    // trip through the normalised value.
    slider.mouseDoubleClick (mouseEvent (slider, { 20, 20 }, { 20, 20 }, {}, 2));
    EXPECT_NEAR (param (ParamIDs::delayTimeMs).convertFrom0to1 (param (ParamIDs::delayTimeMs).getValue()), 350.0f, 0.01f);
    EXPECT_EQ (knob.getReadoutLabel().getText(), "350 ms");

    // Moves off the default again, or the Alt-click would have nothing to undo.
    slider.setValue (20.0, juce::sendNotificationSync);
    const juce::ModifierKeys altClick (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    slider.mouseDown (mouseEvent (slider, { 20, 20 }, { 20, 20 }, altClick));
    slider.mouseUp (mouseEvent (slider, { 20, 20 }, { 20, 20 }, altClick));
    EXPECT_NEAR (param (ParamIDs::delayTimeMs).convertFrom0to1 (param (ParamIDs::delayTimeMs).getValue()), 350.0f, 0.01f);
}

TEST_F (ParameterControls, DragOf170PixelsSweepsTheWholeRange)
{
    ParameterKnob knob (processor.parameters, ParamIDs::reverbDecay, "Decay", false);
    auto& slider = knob.getSlider();
    slider.setBounds (0, 0, 66, 55);
    EXPECT_EQ (slider.getMouseDragSensitivity(), 170);

    // Plays a whole press, drag and release from (30, 30) and returns the value it leaves. Screen
    // y grows downwards, so an upward distance is subtracted.
    auto drag = [&] (float right, float up)
    {
        const juce::Point<float> start (30, 30), end (30 + right, 30 - up);
        slider.mouseDown (mouseEvent (slider, start, start));
        slider.mouseDrag (mouseEvent (slider, end, start));
        slider.mouseUp (mouseEvent (slider, end, start));
        return slider.getValue();
    };

    // A drag is relative to the current value, so the sweep has to start at the minimum. 100 right
    // plus 70 up makes the 170 pixels of a full sweep; the next drag covers 169 and must stop just
    // short.
    slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (drag (100.0f, 70.0f), slider.getMaximum()); // right and up add

    slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
    EXPECT_LT (drag (100.0f, 69.0f), slider.getMaximum());

    // Deliberately not reset first: the knob still stands where the 169-pixel drag left it, and 85
    // left plus 85 down takes 170 away, ending at the minimum. Starting from the minimum would
    // prove nothing.
    EXPECT_DOUBLE_EQ (drag (-85.0f, -85.0f), slider.getMinimum());
}

//==============================================================================
TEST_F (ParameterControls, KnobLayoutFollowsItsHeight)
{
    struct Size { int w, h, slider, caption, readout; };
    // In each row the three heights add up to the full height, as in 49 + 10 + 11 = 70, and the
    // slider has seven tenths of it, rounded: 78 gives 54.6, so 55. The two rows of height 78
    // differ in width only and share their heights.
    const Size sizes[] = {
        { 54, 70, 49, 10, 11 }, { 58, 78, 55, 11, 12 }, { 66, 78, 55, 11, 12 },
        { 64, 66, 46, 9, 11 },  { 58, 60, 42, 9, 9 },    { 64, 80, 56, 11, 13 },
    };

    ParameterKnob knob (processor.parameters, ParamIDs::delayMix, "Mix", false);

    // One knob goes through all the sizes, so its layout must depend on the current size alone and
    // not on the previous one.
    for (const auto& s : sizes)
    {
        knob.setSize (s.w, s.h);
        EXPECT_EQ (knob.getSlider().getBounds(), juce::Rectangle<int> (0, 0, s.w, s.slider)) << s.w << "x" << s.h;
        EXPECT_EQ (knob.getCaptionLabel().getBounds(), juce::Rectangle<int> (0, s.slider, s.w, s.caption));
        EXPECT_EQ (knob.getReadoutLabel().getBounds(), juce::Rectangle<int> (0, s.slider + s.caption, s.w, s.readout));
    }
}

TEST_F (ParameterControls, SwitchLayoutKeepsTheSwitchInItsColumn)
{
    ParameterToggle uncaptioned (processor.parameters, ParamIDs::delayEnabled, "", false);
    uncaptioned.setSize (31, 20);
    // The switch keeps its 31 by 17 size and is centred with the half pixel dropped: 20 - 17
    // leaves 3, so y is 1.
    EXPECT_EQ (uncaptioned.getButton().getBounds(), juce::Rectangle<int> (0, 1, 31, 17));
    EXPECT_TRUE (uncaptioned.getCaptionLabel().getBounds().isEmpty());

    ParameterToggle sync (processor.parameters, ParamIDs::gateSync, "Sync", true);
    sync.setSize (63, 22);
    // The caption takes 29 of the 63 pixels. The switch is centred in the other 34, where 3 are
    // spare, so it starts at 29 + 1 = 30.
    EXPECT_EQ (sync.getCaptionLabel().getBounds(), juce::Rectangle<int> (0, 0, 29, 22));
    EXPECT_EQ (sync.getButton().getBounds(), juce::Rectangle<int> (30, 2, 31, 17));
    EXPECT_EQ (sync.getCaptionLabel().getText(), "SYNC");
    EXPECT_EQ (sync.getButton().getTitle(), "Rhythm modulator sync");   // a screen reader hears the panel too

    sync.setSize (33, 16); // too narrow for a caption column
    EXPECT_EQ (sync.getCaptionLabel().getWidth(), 0);
    EXPECT_EQ (sync.getButton().getBounds(), juce::Rectangle<int> (1, 0, 31, 17));
}

TEST_F (ParameterControls, SwitchFollowsAndDrivesItsParameter)
{
    ParameterToggle toggle (processor.parameters, ParamIDs::delayPingPong, "Ping-Pong", false);
    EXPECT_FALSE (toggle.getButton().getToggleState());

    setParameter (ParamIDs::delayPingPong, 1.0f);
    EXPECT_TRUE (toggle.getButton().getToggleState());

    // The host's write left the parameter on, so a value below one half shows that the click side
    // reached it.
    toggle.getButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_LT (param (ParamIDs::delayPingPong).getValue(), 0.5f);
}

TEST_F (ParameterControls, ChoiceBoxListsTheDivisionsAndLaysOutAroundItsCaption)
{
    // Set before the box is built, so the selection below must come from the parameter's value at
    // construction.
    setParameter (ParamIDs::delayDivision, 4.0f);

    ParameterCombo box (processor.parameters, ParamIDs::delayDivision, "");
    auto& combo = box.getComboBox();
    ASSERT_EQ (combo.getNumItems(), 18);
    // Identifiers are the item index plus one, because a JUCE combo box keeps 0 for "nothing
    // selected". Division 4 is therefore item index 4 with identifier 5.
    EXPECT_EQ (combo.getItemId (0), 1);
    EXPECT_EQ (combo.getItemId (17), 18);
    EXPECT_EQ (combo.getItemText (0), getCombinedDivisionNames()[0]);
    EXPECT_EQ (combo.getSelectedItemIndex(), 4);

    box.setSize (72, 25);
    EXPECT_EQ (combo.getBounds(), juce::Rectangle<int> (0, 0, 72, 25));

    ParameterCombo captioned (processor.parameters, ParamIDs::gateDivision, "Division");
    captioned.setSize (80, 70);
    // The box stays 72 by 25 and is centred in the space above the caption: (80 - 72) / 2 = 4
    // across and (54 - 25) / 2 = 14 down, half pixel dropped.
    EXPECT_EQ (captioned.getComboBox().getBounds(), juce::Rectangle<int> (4, 14, 72, 25));
    EXPECT_EQ (captioned.getCaptionLabel().getBounds(), juce::Rectangle<int> (0, 54, 80, 11));
    EXPECT_EQ (captioned.getCaptionLabel().getText(), "DIVISION");
}

} // namespace
