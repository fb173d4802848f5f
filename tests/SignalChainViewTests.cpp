#include <gtest/gtest.h>

#include "ui/HalcyneFonts.h"
#include "ui/HalcyneLookAndFeel.h"
#include "plugin/PluginProcessor.h"
#include "state/StageOrderText.h"
#include "ui/SignalChainTrainView.h"

#include <cmath>

namespace
{
using namespace halcyne;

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
        processor.parameters.getParameter (id)->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    void press (float x, float y = 17.0f)
    {
        downAt = { x, y };
        view.mouseDown (mouseEvent (view, downAt, downAt));
    }
    void dragTo (float x, float y = 17.0f) { view.mouseDrag (mouseEvent (view, { x, y }, downAt)); }
    void release (float x, float y = 17.0f) { view.mouseUp (mouseEvent (view, { x, y }, downAt)); }

    HalcyneAudioProcessor processor;
    HalcyneLookAndFeel lnf;
    SignalChainTrainView view { processor };
    PropertyCounter counter;
    juce::Point<float> downAt;
};

//==============================================================================
TEST_F (SignalChainView, GeometryInTheEditorsBounds)
{
    EXPECT_FLOAT_EQ (view.getTrainX(), 49.0f);
    EXPECT_FLOAT_EQ (view.getCardY(), 4.0f);
    EXPECT_FLOAT_EQ (view.getSlotX (1), 179.0f);
    EXPECT_FLOAT_EQ (view.getSlotX (2), 309.0f);
    EXPECT_FLOAT_EQ (view.getSlotCentre (1), 232.0f);
    EXPECT_FLOAT_EQ (view.getSlotCentre (2), 362.0f);
    EXPECT_EQ (view.getTitle(), juce::String (juce::CharPointer_UTF8 ("Signal processing order \xe2\x80\x94 drag stages to reorder")));
}

TEST_F (SignalChainView, DraggingTheFirstCardAcrossBothOthersStoresDRG)
{
    press (102.0f); // centre of card 0: the card's centre follows the mouse exactly
    ASSERT_EQ (view.getDragIndex(), 0);

    dragTo (232.0f); // centres coincide: no swap yet
    EXPECT_EQ (view.getDragIndex(), 0);
    EXPECT_EQ (stageOrderToText (view.getOrder()), "GDR");

    dragTo (232.5f);
    EXPECT_EQ (view.getDragIndex(), 1);
    EXPECT_EQ (stageOrderToText (view.getOrder()), "DGR");

    dragTo (362.0f);
    EXPECT_EQ (view.getDragIndex(), 1);

    dragTo (362.5f);
    EXPECT_EQ (view.getDragIndex(), 2);
    EXPECT_EQ (stageOrderToText (view.getOrder()), "DRG");

    EXPECT_EQ (counter.count, 0); // nothing is stored before the drop
    release (800.0f);             // released outside the view: still committed

    EXPECT_EQ (storedOrder(), "DRG");
    EXPECT_EQ (processor.getStageOrder(), (StageOrder { StageId::delay, StageId::space, StageId::gate }));
    EXPECT_EQ (view.getDragIndex(), -1);
}

TEST_F (SignalChainView, DraggingBackSwapsLeftOnePerEvent)
{
    state().setProperty ("stageOrder", "DRG", nullptr);
    press (362.0f); // card 2 (gate)
    ASSERT_EQ (view.getDragIndex(), 2);

    dragTo (0.0f); // far left in one event: only one swap
    EXPECT_EQ (view.getDragIndex(), 1);
    EXPECT_FLOAT_EQ (view.getDragX(), 0.0f);
    dragTo (-10.0f);
    EXPECT_EQ (view.getDragIndex(), 0);
    release (-10.0f);
    EXPECT_EQ (storedOrder(), "GDR");
}

TEST_F (SignalChainView, DraggedCardStaysInsideTheView)
{
    press (60.0f);
    dragTo (2000.0f);
    EXPECT_FLOAT_EQ (view.getDragX(), 464.0f - 106.0f);
    dragTo (-2000.0f);
    EXPECT_FLOAT_EQ (view.getDragX(), 0.0f);
}

TEST_F (SignalChainView, PressOutsideEveryCardWritesNothing)
{
    for (auto pos : { juce::Point<float> (167.0f, 17.0f),   // between cards 0 and 1
                      juce::Point<float> (20.0f, 17.0f),    // beside the train
                      juce::Point<float> (102.0f, 2.0f),    // above card 0
                      juce::Point<float> (155.0f, 17.0f) }) // right edge of card 0 is exclusive
    {
        press (pos.x, pos.y);
        EXPECT_EQ (view.getDragIndex(), -1);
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
    dragTo (240.0f);
    ASSERT_EQ (stageOrderToText (view.getOrder()), "DGR");

    state().setProperty ("stageOrder", "RDG", nullptr); // e.g. a preset load mid-drag
    (void) view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (stageOrderToText (view.getOrder()), "DGR");

    release (240.0f);
    EXPECT_EQ (storedOrder(), "DGR");

    // Outside a drag the view follows the stored order at the next paint.
    state().setProperty ("stageOrder", "RDG", nullptr);
    (void) view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (stageOrderToText (view.getOrder()), "RDG");
}

//==============================================================================
// Renders a text alone as the view would draw a stage name, for comparison with a card.
juce::Image renderName (const juce::String& name, juce::Rectangle<float> area, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setColour (HalcyneLookAndFeel::textPrimary);
    g.setFont (Fonts::uiMedium (9.0f));
    g.drawText (name, area, juce::Justification::centred, true);
    return image;
}

// Correlation between the brightness of a rendered card and the coverage of a text.
float textMatch (const juce::Image& view, const juce::Image& text, juce::Rectangle<int> area)
{
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const double a = view.getPixelAt (x, y).getBrightness();
            const double b = text.getPixelAt (x, y).getFloatAlpha();
            n += 1; sa += a; sb += b; saa += a * a; sbb += b * b; sab += a * b;
        }
    const double cov = sab - sa * sb / n;
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? (float) (cov / std::sqrt (va * vb)) : 0.0f;
}

juce::String readCardName (SignalChainTrainView& view, int slot)
{
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    const juce::Rectangle<float> nameArea (view.getSlotX (slot) + 24.0f, view.getCardY(), 58.0f, 27.0f);

    juce::String best;
    float bestScore = 0.0f;
    for (auto candidate : { "RHYTHM", "DELAY", "SPACE", "REVERB", "SHIMMER" })
    {
        const float score = textMatch (image, renderName (candidate, nameArea, image.getWidth(), image.getHeight()),
                                       nameArea.reduced (0.0f, 3.0f).getSmallestIntegerContainer()); // clear of the outline
        if (score > bestScore)
        {
            bestScore = score;
            best = candidate;
        }
    }
    return bestScore > 0.9f ? best : juce::String ("?");
}

TEST_F (SignalChainView, CardsNameTheirStagesAndTheSpaceCardFollowsTheSwitches)
{
    setSwitch (ParamIDs::reverbEnabled, false);
    setSwitch (ParamIDs::shimmerEnabled, false);

    EXPECT_EQ (readCardName (view, 0), "RHYTHM");
    EXPECT_EQ (readCardName (view, 1), "DELAY");
    EXPECT_EQ (readCardName (view, 2), "SPACE");

    setSwitch (ParamIDs::reverbEnabled, true);
    EXPECT_EQ (readCardName (view, 2), "REVERB");

    setSwitch (ParamIDs::shimmerEnabled, true);
    EXPECT_EQ (readCardName (view, 2), "SHIMMER");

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
    EXPECT_GT (edge (2).getRed(), edge (2).getGreen() + 10);
}

} // namespace
