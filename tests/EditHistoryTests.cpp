#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "TestHelpers.h"
#include "ui/SignalChainTrainView.h"

using namespace halcyne;
using namespace halcyne::test;

namespace
{
/** What a control's attachment does for one drag: one gesture around any number of values. */
void dragParameter (HalcyneAudioProcessor& p, const char* id, std::initializer_list<float> values)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->beginChangeGesture();

    for (auto value : values)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    parameter->endChangeGesture();
}

int undoAll (HalcyneAudioProcessor& p)
{
    int steps = 0;
    while (p.editHistory.undo())
        ++steps;
    return steps;
}

int redoAll (HalcyneAudioProcessor& p)
{
    int steps = 0;
    while (p.editHistory.redo())
        ++steps;
    return steps;
}

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downPosition, now, 1, false);
}

/** Drags the stage train's first card (centre x 102) to the far right, as a user does. */
void dragFirstStageToTheEnd (HalcyneAudioProcessor& p)
{
    SignalChainTrainView view (p);
    view.setBounds (0, 0, 464, 35);
    const juce::Point<float> down { 102.0f, 17.0f };
    view.mouseDown (mouseAt (view, down, down));
    view.mouseDrag (mouseAt (view, { 233.0f, 17.0f }, down));
    view.mouseDrag (mouseAt (view, { 363.0f, 17.0f }, down));
    view.mouseUp (mouseAt (view, { 363.0f, 17.0f }, down));
}

const PresetEntry& factoryPreset (HalcyneAudioProcessor& p, const char* name)
{
    for (const auto& entry : p.presetManager.getFactoryPresets())
        if (entry.name == name)
            return entry;

    throw std::runtime_error (std::string ("no factory preset ") + name);
}
} // namespace

// Gestures, a switch that turns another off, a preset load, a stage drag and an A/B switch, each
// one step: undone they give back the start to the bit, redone the end.
TEST (EditHistory, EverythingTheUserDidUndoesToTheStartAndRedoesToTheEnd)
{
    HalcyneAudioProcessor p;
    const auto start = savedState (p);
    EXPECT_FALSE (p.editHistory.canUndo());

    dragParameter (p, "delayFeedback", { 36.0f, 41.0f, 47.0f, 52.5f });   // a whole knob drag
    dragParameter (p, "shimmerEnabled", { 1.0f });
    dragParameter (p, "reverbEnabled", { 1.0f });                         // switches the shimmer off
    ASSERT_EQ (getParam (p, "shimmerEnabled"), 0.0f);
    p.editHistory.perform ([&] { p.presetManager.loadPreset (factoryPreset (p, "Eighth Note Ping-Pong")); });
    dragFirstStageToTheEnd (p);
    dragParameter (p, "outputGain", { -3.0f });
    p.editHistory.perform ([&] { p.compareSlots.switchSlots(); });
    dragParameter (p, "gateDepth", { 20.0f });

    const auto end = savedState (p);
    ASSERT_NE (start, end);

    EXPECT_EQ (undoAll (p), 8);
    EXPECT_EQ (savedState (p), start);
    EXPECT_FALSE (p.editHistory.canUndo());

    EXPECT_EQ (redoAll (p), 8);
    EXPECT_EQ (savedState (p), end);

    // One step back undoes the last drag only.
    ASSERT_TRUE (p.editHistory.undo());
    EXPECT_FLOAT_EQ (getParam (p, "gateDepth"), 100.0f);
}

TEST (EditHistory, HostAutomationStateRestoresAndEmptyGesturesAreNotSteps)
{
    HalcyneAudioProcessor p;
    const auto defaults = savedState (p);

    setParam (p, "delayMix", 80.0f);           // the host automating: no gesture of ours
    dragParameter (p, "delayFeedback", {});    // a click on a knob that moves nothing
    dragParameter (p, "delayFeedback", { 35.0f });   // a drag back to where it was

    std::thread hostThread ([&] { dragParameter (p, "reverbMix", { 12.0f }); });
    hostThread.join();

    p.setStateInformation (defaults.getData(), (int) defaults.getSize());
    EXPECT_FALSE (p.editHistory.canUndo());

    // A step undone keeps what the host automated in the meantime on other parameters.
    dragParameter (p, "delayFeedback", { 60.0f });
    setParam (p, "delayMix", 10.0f);
    ASSERT_TRUE (p.editHistory.undo());
    EXPECT_FLOAT_EQ (getParam (p, "delayFeedback"), 35.0f);
    EXPECT_FLOAT_EQ (getParam (p, "delayMix"), 10.0f);
}

TEST (EditHistory, HoldsTheLast256StepsAndANewEditDropsWhatWasUndone)
{
    HalcyneAudioProcessor p;

    for (int i = 1; i <= 300; ++i)
        dragParameter (p, "delayTimeMs", { (float) i });

    EXPECT_EQ (undoAll (p), 256);
    EXPECT_FLOAT_EQ (getParam (p, "delayTimeMs"), 44.0f);

    ASSERT_TRUE (p.editHistory.redo());
    dragParameter (p, "delayMix", { 5.0f });
    EXPECT_FALSE (p.editHistory.canRedo());
    EXPECT_EQ (undoAll (p), 2);
    EXPECT_FLOAT_EQ (getParam (p, "delayTimeMs"), 44.0f);
}

TEST (EditHistory, TheEditorsKeysUndoAndRedo)
{
    ScopedTemporaryHome home;
    HalcyneAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());

    dragParameter (p, "delayMix", { 70.0f });
    dragParameter (p, "delayMix", { 20.0f });

    const auto press = [&] (int key, juce::ModifierKeys::Flags mods)
    {
        return editor->keyPressed (juce::KeyPress (key, juce::ModifierKeys (mods), 0));
    };
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    EXPECT_TRUE (press ('z', command));
    EXPECT_FLOAT_EQ (getParam (p, "delayMix"), 70.0f);
    EXPECT_TRUE (press ('Z', command));
    EXPECT_FLOAT_EQ (getParam (p, "delayMix"), 35.0f);
    EXPECT_TRUE (press ('Z', (juce::ModifierKeys::Flags) (command | shift)));
    EXPECT_FLOAT_EQ (getParam (p, "delayMix"), 70.0f);
    EXPECT_TRUE (press ('y', command));
    EXPECT_FLOAT_EQ (getParam (p, "delayMix"), 20.0f);

    // Nothing left to redo: the key is still ours, and nothing changes.
    EXPECT_TRUE (press ('y', command));
    EXPECT_FLOAT_EQ (getParam (p, "delayMix"), 20.0f);

    // Plain letters are not ours.
    EXPECT_FALSE (press ('z', juce::ModifierKeys::noModifiers));
}
