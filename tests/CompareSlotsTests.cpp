#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "state/StateXml.h"
#include "TestHelpers.h"
#include "ui/CompareBar.h"

using namespace halcyne;
using namespace halcyne::test;

namespace
{
void restore (HalcyneAudioProcessor& p, const juce::MemoryBlock& state)
{
    p.setStateInformation (state.getData(), (int) state.getSize());
}

/** The parameters' values in their units, and the stage order: what a listener hears. */
struct Sound
{
    std::vector<float> values;
    juce::String order;

    bool operator== (const Sound& o) const { return values == o.values && order == o.order; }
    bool operator!= (const Sound& o) const { return ! operator== (o); }
};

Sound soundOf (HalcyneAudioProcessor& p)
{
    Sound sound;

    for (auto* param : p.getParameters())
        sound.values.push_back (dynamic_cast<juce::RangedAudioParameter*> (param)->convertFrom0to1 (param->getValue()));

    sound.order = stageOrderToText (p.getStageOrder());
    return sound;
}

/** Two different sounds: A with the delay, B with the shimmer before the gate. */
void setUpTwoSlots (HalcyneAudioProcessor& p)
{
    setParam (p, "delayEnabled", 1.0f);
    setParam (p, "delayFeedback", 62.0f);
    p.editHistory.perform ([&] { p.compareSlots.switchSlots(); });
    setParam (p, "delayEnabled", 0.0f);
    setParam (p, "shimmerEnabled", 1.0f);
    setParam (p, "shimmerAmount", 90.0f);
    p.parameters.state.setProperty (stageOrderProperty, "RGD", nullptr);
}

/** A state as 0.1.68 writes it: the root with the stage order and one PARAM per parameter. */
juce::MemoryBlock stateOfVersion0168()
{
    const auto file = juce::File (HALCYNE_SOURCE_DIR).getChildFile ("tests/data/state-0.1.68.xml");
    const auto text = file.loadFileAsString();
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
    return block;
}
} // namespace

TEST (CompareSlots, SwitchingSwapsTheWholeSoundAndBackAgain)
{
    HalcyneAudioProcessor p;
    setUpTwoSlots (p);
    const auto soundB = soundOf (p);
    EXPECT_EQ (p.compareSlots.getActiveSlot(), CompareSlots::Slot::b);

    p.compareSlots.switchSlots();
    EXPECT_EQ (p.compareSlots.getActiveSlot(), CompareSlots::Slot::a);
    EXPECT_FLOAT_EQ (getParam (p, "delayFeedback"), 62.0f);
    EXPECT_FLOAT_EQ (getParam (p, "shimmerEnabled"), 0.0f);
    EXPECT_EQ (stageOrderToText (p.getStageOrder()), "GDR");
    const auto soundA = soundOf (p);

    p.compareSlots.switchSlots();
    EXPECT_EQ (soundOf (p), soundB);

    // Copy makes the other slot this one: switching then changes nothing.
    p.compareSlots.copyToOtherSlot();
    p.compareSlots.switchSlots();
    EXPECT_EQ (soundOf (p), soundB);
    EXPECT_NE (soundOf (p), soundA);
}

TEST (CompareSlots, BothSlotsReopenWithTheSession)
{
    HalcyneAudioProcessor p;
    setUpTwoSlots (p);
    const auto soundB = soundOf (p);
    p.compareSlots.switchSlots();
    const auto soundA = soundOf (p);
    const auto state = savedState (p);

    HalcyneAudioProcessor reopened;
    restore (reopened, state);
    EXPECT_EQ (soundOf (reopened), soundA);
    EXPECT_EQ (reopened.compareSlots.getActiveSlot(), CompareSlots::Slot::a);
    reopened.compareSlots.switchSlots();
    EXPECT_EQ (soundOf (reopened), soundB);

    // A preset saved afterwards carries the sound in use only.
    EXPECT_EQ (reopened.parameters.copyState().getChildWithName (CompareSlots::stateTag).isValid(), false);
}

// 0.1.68 reads a state by replacing its tree with the root and its PARAM children; the slot
// element beside them is passed over.
TEST (CompareSlots, AStateOfThisVersionOpensInTheOldLoaderWithTheSoundInUse)
{
    HalcyneAudioProcessor p;
    setUpTwoSlots (p);
    const auto soundInUse = soundOf (p);
    const auto state = savedState (p);

    HalcyneAudioProcessor old;
    auto xml = parseStateBlob (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName (CompareSlots::stateTag), nullptr);
    ASSERT_TRUE (applyStateXml (old.parameters, *xml));
    EXPECT_EQ (soundOf (old), soundInUse);
}

TEST (CompareSlots, AnOlderStateOpensWithBothSlotsEqual)
{
    HalcyneAudioProcessor p;
    setUpTwoSlots (p);   // whatever the slots held before, the old state replaces both

    restore (p, stateOfVersion0168());
    const auto restored = soundOf (p);
    EXPECT_FLOAT_EQ (getParam (p, "delayTimeMs"), 420.0f);
    EXPECT_EQ (stageOrderToText (p.getStageOrder()), "DGR");
    EXPECT_EQ (p.compareSlots.getActiveSlot(), CompareSlots::Slot::a);

    p.compareSlots.switchSlots();
    EXPECT_EQ (soundOf (p), restored);
}

TEST (CompareSlots, SwitchingAndCopyingAreUndoable)
{
    HalcyneAudioProcessor p;
    setUpTwoSlots (p);
    const auto soundB = soundOf (p);
    const auto stateBefore = savedState (p);

    p.editHistory.perform ([&] { p.compareSlots.switchSlots(); });
    p.editHistory.perform ([&] { p.compareSlots.copyToOtherSlot(); });
    ASSERT_TRUE (p.editHistory.undo());
    ASSERT_TRUE (p.editHistory.undo());
    EXPECT_EQ (soundOf (p), soundB);
    EXPECT_EQ (p.compareSlots.getActiveSlot(), CompareSlots::Slot::b);
    EXPECT_EQ (savedState (p), stateBefore);
}

// The switch moves parameters as automation does, so the output glides instead of jumping.
TEST (CompareSlots, SwitchingGlidesLikeAutomation)
{
    constexpr double sampleRate = 48000.0;
    HalcyneAudioProcessor p;
    prepare (p, sampleRate, 512);
    setParam (p, "outputGain", -24.0f);
    p.compareSlots.switchSlots();
    setParam (p, "outputGain", 0.0f);
    p.compareSlots.switchSlots();

    // One continuous sine, the second half played after the switch.
    const auto input = makeSine (2, 8192, 50.0, sampleRate, 0.5f);
    juce::AudioBuffer<float> firstHalf (2, 4096), secondHalf (2, 4096);

    for (int c = 0; c < 2; ++c)
    {
        firstHalf.copyFrom (c, 0, input, c, 0, 4096);
        secondHalf.copyFrom (c, 0, input, c, 4096, 4096);
    }

    const auto first = processInBlocks (p, firstHalf, 512);
    p.compareSlots.switchSlots();
    const auto second = processInBlocks (p, secondHalf, 512);

    // A 50 Hz sine at 0.5 moves at most 0.0033 per sample; a 24 dB jump in gain would move it
    // by up to 0.47 at once.
    float largestStep = 0.0f;
    float previous = first.getSample (0, 4095);

    for (int n = 0; n < second.getNumSamples(); ++n)
    {
        largestStep = std::max (largestStep, std::abs (second.getSample (0, n) - previous));
        previous = second.getSample (0, n);
    }

    EXPECT_LT (largestStep, 0.01f);
    EXPECT_GT (second.getMagnitude (0, 3584, 512), 0.45f);
}

TEST (CompareSlots, TheHeadersButtonsSwitchCopyAndShowTheSlotInUse)
{
    ScopedTemporaryHome home;
    HalcyneAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());

    CompareBar* bar = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* found = dynamic_cast<CompareBar*> (child))
            bar = found;
    ASSERT_NE (bar, nullptr);

    auto& a = *dynamic_cast<juce::Button*> (bar->getChildComponent (0));
    auto& b = *dynamic_cast<juce::Button*> (bar->getChildComponent (1));
    auto& copy = *dynamic_cast<juce::Button*> (bar->getChildComponent (2));
    EXPECT_EQ (a.getButtonText(), "A");
    EXPECT_EQ (b.getButtonText(), "B");
    EXPECT_EQ (copy.getButtonText(), "COPY");
    EXPECT_TRUE (a.getToggleState());
    EXPECT_FALSE (b.getToggleState());

    setParam (p, "reverbMix", 75.0f);
    copy.onClick();
    b.onClick();
    EXPECT_TRUE (b.getToggleState());
    EXPECT_FALSE (a.getToggleState());
    EXPECT_FLOAT_EQ (getParam (p, "reverbMix"), 75.0f);

    setParam (p, "reverbMix", 10.0f);
    a.onClick();
    EXPECT_FLOAT_EQ (getParam (p, "reverbMix"), 75.0f);
    b.onClick();
    EXPECT_FLOAT_EQ (getParam (p, "reverbMix"), 10.0f);

    // An undo switches back, and the header follows on its next frame.
    ASSERT_TRUE (p.editHistory.undo());
    bar->refreshIfChanged();
    EXPECT_TRUE (a.getToggleState());
    EXPECT_FLOAT_EQ (getParam (p, "reverbMix"), 75.0f);
}

// 0.1.68 keeps the slot element in its tree when it opens one of our states, and a preset it
// saves then carries it. Loaded here and saved again, the state holds one slot element, ours.
TEST (CompareSlots, AStaleSlotBroughtInByAPresetIsReplaced)
{
    HalcyneAudioProcessor p;
    p.compareSlots.switchSlots();
    setParam (p, "reverbMix", 20.0f);   // B
    p.compareSlots.switchSlots();

    const auto stalePreset = juce::String ("<PARAMETERS><PARAM id=\"reverbMix\" value=\"30.0\"/>"
                                           "<COMPARE active=\"B\"><PARAM id=\"reverbMix\" value=\"90.0\"/></COMPARE>"
                                           "</PARAMETERS>");
    auto xml = juce::parseXML (stalePreset);
    ASSERT_TRUE (applyStateXml (p.parameters, *xml));
    setParam (p, "reverbMix", 45.0f);   // the sound in use, A

    const auto state = savedState (p);
    const auto text = juce::String::fromUTF8 ((const char*) state.getData() + 8, (int) state.getSize() - 9);
    EXPECT_EQ (text.indexOf ("<COMPARE"), text.lastIndexOf ("<COMPARE"));

    HalcyneAudioProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (getParam (reopened, "reverbMix"), 45.0f);
    EXPECT_EQ (reopened.compareSlots.getActiveSlot(), CompareSlots::Slot::a);
    reopened.compareSlots.switchSlots();
    EXPECT_FLOAT_EQ (getParam (reopened, "reverbMix"), 20.0f);
}
