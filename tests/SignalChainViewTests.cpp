#include <gtest/gtest.h>

#include "ui/HalcyneFonts.h"
#include "ui/HalcyneLookAndFeel.h"
#include "plugin/PluginProcessor.h"
#include "state/StageOrderText.h"
#include "ui/SignalChainTrainView.h"
#include "StageCardNames.h"

#include <cmath>
#include <vector>

namespace
{
using namespace halcyne;
using namespace halcyne::test;

// Builds a single left-button event whose coordinates are relative to the component. The final
// argument marks it as a drag only when the position differs from the down position, so a press
// and an unmoved release both count as plain clicks.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition, now, 1,
                             position != downPosition);
}

struct PropertyCounter : public juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property.toString() == "stageOrder")
            ++count;
    }
    int count = 0;
};

struct SignalChainView : public ::testing::Test
{
    SignalChainView()
    {
        view.setLookAndFeel (&lnf);
        view.setBounds (378, 582, 464, 35); // its place in the editor
        state().addListener (&counter);
    }

    ~SignalChainView() override
    {
        state().removeListener (&counter);
        view.setLookAndFeel (nullptr);
    }

    juce::ValueTree state() { return processor.parameters.state; }
    juce::String storedOrder() { return state().getProperty ("stageOrder").toString(); }

    void setSwitch (const char* id, bool on)
    {
        // The parameter takes a normalised value, so the ends of the 0 to 1 range stand for off
        // and on.
        processor.parameters.getParameter (id)->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    // The default y of 17 falls inside the cards, which start at y = 4 and are 27 high, so most
    // gestures need only an x.
    void press (float x, float y = 17.0f)
    {
        downAt = { x, y };
        view.mouseDown (mouseEvent (view, downAt, downAt));
    }
    void dragTo (float x, float y = 17.0f) { view.mouseDrag (mouseEvent (view, { x, y }, downAt)); }
    void release (float x, float y = 17.0f) { view.mouseUp (mouseEvent (view, { x, y }, downAt)); }

    HalcyneAudioProcessor processor;
    HalcyneLookAndFeel lnf;
    // Declared after the processor because its initialiser uses it. Members are destroyed in
    // reverse order, so the view also goes before the look and feel and the processor.
    SignalChainTrainView view { processor };
    PropertyCounter counter;
    juce::Point<float> downAt;
};

//==============================================================================
TEST_F (SignalChainView, GeometryInTheEditorsBounds)
{
    // Cards are 106 wide with gaps of 24, so the train is 3 * 106 + 2 * 24 = 366 wide and starts
    // at (464 - 366) / 2 = 49. Slots then repeat every 130, and a centre lies 53 to the right of
    // its slot's left edge.
    EXPECT_FLOAT_EQ (view.getTrainX(), 49.0f);
    EXPECT_FLOAT_EQ (view.getCardY(), 4.0f);
    EXPECT_FLOAT_EQ (view.getSlotX (1), 179.0f);
    EXPECT_FLOAT_EQ (view.getSlotX (2), 309.0f);
    EXPECT_FLOAT_EQ (view.getSlotCentre (1), 232.0f);
    EXPECT_FLOAT_EQ (view.getSlotCentre (2), 362.0f);
    EXPECT_EQ (view.getTitle(), juce::String (juce::CharPointer_UTF8 ("Signal processing order \xe2\x80\x94 drag stages to reorder")));
}

TEST_F (SignalChainView, ADragSwapsOnceTheCardsCentrePassesTheNextOneAtMostOnePerEvent)
{
    // The dragged card's centre follows the mouse exactly (grabbed at its centre); it swaps with
    // a neighbour once its centre is past the neighbour's, never two places in one event. What
    // the drop stores is the order the drag reached.
    struct Case { const char* storedBefore; float pressAt; std::vector<float> dragTo; const char* storedAfter; };

    const Case cases[] {
        { "GDR", 102.0f, { 232.0f },          "GDR" },   // centres coincide: no swap yet
        { "GDR", 102.0f, { 232.5f },          "DGR" },
        { "GDR", 102.0f, { 232.5f, 362.0f },  "DGR" },
        { "GDR", 102.0f, { 232.5f, 362.5f },  "DRG" },
        { "GDR", 102.0f, { 362.5f },          "DGR" },   // far right in one event: one swap
        { "GDR", 102.0f, { 232.5f, 800.0f },  "DRG" },   // released outside the view: still committed
        { "DRG", 362.0f, { 0.0f },            "DGR" },   // far left in one event: one swap
        { "DRG", 362.0f, { 0.0f, -10.0f },    "GDR" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedBefore) + ", pressed at " + juce::String (c.pressAt) + ", "
                      + juce::String ((int) c.dragTo.size()) + " drag events to " + juce::String (c.dragTo.back()));
        state().setProperty ("stageOrder", c.storedBefore, nullptr);
        counter.count = 0;

        press (c.pressAt);
        for (const auto x : c.dragTo)
            dragTo (x);

        EXPECT_EQ (counter.count, 0);   // nothing is stored before the drop
        release (c.dragTo.back());
        EXPECT_EQ (storedOrder(), c.storedAfter);
        EXPECT_EQ (stageOrderToText (processor.getStageOrder()), c.storedAfter);

        // The drop ends the drag: moving on without a new press moves and stores nothing.
        const auto stores = counter.count;
        dragTo (c.pressAt);
        release (c.pressAt);
        EXPECT_EQ (counter.count, stores);
        EXPECT_EQ (storedOrder(), c.storedAfter);
    }
}

TEST_F (SignalChainView, DraggedCardStaysInsideTheView)
{
    // Dragged far past either end, the card stops flush with the view's edge: the view shows
    // exactly what it shows with the card dragged just to that edge. The card is grabbed 11
    // points into the last slot (at 309), so 369 puts it at the right edge (464 − 106) and 11
    // at the left one.
    struct Case { float farAway, toTheEdge; };

    for (const auto& c : { Case { 2000.0f, 369.0f }, Case { -2000.0f, 11.0f } })
    {
        SCOPED_TRACE (c.farAway);
        const auto shownWhenDraggedTo = [this] (float x)
        {
            state().setProperty ("stageOrder", "DRG", nullptr);
            press (320.0f);
            dragTo (x);
            const auto picture = pixelsOf (view);
            release (x);
            return picture;
        };

        EXPECT_TRUE (shownWhenDraggedTo (c.farAway) == shownWhenDraggedTo (c.toTheEdge));
    }
}

TEST_F (SignalChainView, PressOutsideEveryCardWritesNothing)
{
    for (auto pos : { juce::Point<float> (167.0f, 17.0f),   // between cards 0 and 1
                      juce::Point<float> (20.0f, 17.0f),    // beside the train
                      juce::Point<float> (102.0f, 2.0f),    // above card 0
                      juce::Point<float> (155.0f, 17.0f) }) // right edge of card 0 is exclusive
    {
        press (pos.x, pos.y);
        dragTo (300.0f);
        release (300.0f);
    }

    EXPECT_FALSE (state().hasProperty ("stageOrder"));
    EXPECT_EQ (counter.count, 0);
}

TEST_F (SignalChainView, PressAndReleaseWithoutMovementRewritesTheSameText)
{
    state().setProperty ("stageOrder", "RGD", nullptr);
    counter.count = 0;

    press (232.0f);
    release (232.0f);

    EXPECT_EQ (storedOrder(), "RGD");
    EXPECT_EQ (counter.count, 0);

    // With nothing stored yet, the same gesture stores the default text.
    state().removeProperty ("stageOrder", nullptr);
    press (232.0f);
    release (232.0f);
    EXPECT_EQ (storedOrder(), "GDR");
}

TEST_F (SignalChainView, OrderChangedDuringADragIsOverwrittenByTheDrop)
{
    press (102.0f);
    dragTo (240.0f);   // the gate passes the delay: DGR

    state().setProperty ("stageOrder", "RDG", nullptr); // e.g. a preset load mid-drag
    EXPECT_EQ (readCardName (view, 0), "DELAY");        // the drag's order is still painted
    EXPECT_EQ (readCardName (view, 2), "SPACE");

    release (240.0f);
    EXPECT_EQ (storedOrder(), "DGR");

    // Outside a drag the view follows the stored order at the next paint.
    state().setProperty ("stageOrder", "RDG", nullptr);
    EXPECT_EQ (readCardName (view, 0), "SPACE");
    EXPECT_EQ (readCardName (view, 1), "DELAY");
    EXPECT_EQ (readCardName (view, 2), "RHYTHM");
}

//==============================================================================
TEST_F (SignalChainView, CardsNameTheirStagesAndTheSpaceCardFollowsTheSwitches)
{
    // Both switches are set explicitly so that the result doesn't depend on the parameters'
    // defaults.
    setSwitch (ParamIDs::reverbEnabled, false);
    setSwitch (ParamIDs::shimmerEnabled, false);

    EXPECT_EQ (readCardName (view, 0), "RHYTHM");
    EXPECT_EQ (readCardName (view, 1), "DELAY");
    EXPECT_EQ (readCardName (view, 2), "SPACE");

    setSwitch (ParamIDs::reverbEnabled, true);
    EXPECT_EQ (readCardName (view, 2), "REVERB");

    // Reverb is still on here, so shimmer takes precedence when both are enabled.
    setSwitch (ParamIDs::shimmerEnabled, true);
    EXPECT_EQ (readCardName (view, 2), "SHIMMER");

    // The name moves with the stage: space goes to slot 0 and delay to slot 2.
    state().setProperty ("stageOrder", "RGD", nullptr);
    EXPECT_EQ (readCardName (view, 0), "SHIMMER");
    EXPECT_EQ (readCardName (view, 2), "DELAY");
}

TEST_F (SignalChainView, SpaceCardIsOutlinedInVioletAndTheOthersInCyan)
{
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    // The outlines' left edges at x + 0.5, half-way down the card.
    auto edge = [&] (int slot) { return image.getPixelAt ((int) view.getSlotX (slot), 17); };

    // cyanHot has more green than red, violetHot more red than green.
    EXPECT_GT (edge (0).getGreen(), edge (0).getRed() + 20);
    EXPECT_GT (edge (1).getGreen(), edge (1).getRed() + 20);
    // With nothing stored the order is GDR, which puts the space card in slot 2.
    EXPECT_GT (edge (2).getRed(), edge (2).getGreen() + 10);
}

} // namespace
