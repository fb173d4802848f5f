/*
 * Draws the three stage cards and turns drags and key presses into a new stage order. The
 * processor holds the stored order; the view's own copy follows it at each paint, except during a
 * drag, when the copy is rearranged freely and written back on release. Both the drop and
 * moveStage() end in storeOrder(). The drawn cards are not components: invisible StageCard
 * children lie over them to carry focus and accessibility, and placeCards() keeps them over the
 * right slots. repaintIfChanged() compares the live state with what paint() last recorded, so
 * changes from elsewhere show up too.
 */
#include "ui/SignalChainTrainView.h"

#include "ui/FocusOutline.h"
#include "ui/HalcyneFonts.h"
#include "ui/HalcyneLookAndFeel.h"
#include "plugin/PluginProcessor.h"
#include "state/StageOrderText.h"
#include "params/ControlNames.h"

#include <algorithm>

namespace halcyne
{

namespace
{
    // A missing parameter counts as off. The value is a float, so anything above 0.5 counts as on.
    bool switchIsOn (const std::atomic<float>* value) noexcept
    {
        return value != nullptr && value->load() > 0.5f;
    }

    constexpr float focusMargin = 2.0f;   // the outline sits just outside the card

    constexpr StageId allStages[] { StageId::gate, StageId::delay, StageId::space };

    // Gives the slot, 0 to 2, that holds the stage, or 0 if the order does not contain it.
    int slotOf (const StageOrder& order, StageId stage) noexcept
    {
        for (int i = 0; i < 3; ++i)
            if (order[(size_t) i] == stage)
                return i;

        return 0;
    }
}

//==============================================================================
/** A card's keyboard focus and its name for a screen reader. It draws nothing: the train draws
    the cards, and the outline of the focused one. */
class SignalChainTrainView::StageCard : public KeyboardFocusable<juce::Component>
{
public:
    // The card lets mouse clicks through, so that the train beneath receives them and does its own
    // hit test for dragging.
    StageCard (SignalChainTrainView& v, StageId s) : view (v), stage (s)
    {
        setWantsKeyboardFocus (true);
        setInterceptsMouseClicks (false, false);
        setDescription ("Alt+Left and Alt+Right move this stage along the chain; Left and Right go to the next card.");
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        const auto code = key.getKeyCode();
        const auto mods = key.getModifiers();
        const int direction = code == juce::KeyPress::leftKey ? -1 : code == juce::KeyPress::rightKey ? 1 : 0;

        // Returning false passes the key on to the parent components; of the modifiers tested
        // here, only Alt is accepted.
        if (direction == 0 || mods.isCommandDown() || mods.isCtrlDown() || mods.isShiftDown())
            return false;

        noteKeyboardUse();

        if (mods.isAltDown())
        {
            // The result is ignored: at either end the key still counts as used and goes no
            // further. The focus stays with the moved stage, because a card belongs to a stage and
            // only its bounds change.
            view.moveStage (stage, direction);
            return true;
        }

        // Cards are stored by stage, so the neighbour is found through the order. With delay,
        // gate, space and the focus on gate, Right goes from slot 1 to slot 2 and focuses the
        // space card.
        const auto order = view.processor.getStageOrder();
        const auto next = slotOf (order, stage) + direction;

        if (next >= 0 && next < 3)
            view.cards[(size_t) order[(size_t) next]]->grabKeyboardFocus();

        return true;
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<Accessibility> (*this);
    }

private:
    /** A list item named for its stage, whose value is its place: "2 of 3". */
    class Accessibility : public juce::AccessibilityHandler
    {
    public:
        // The value interface is built from the parameter c, because the base class is initialised
        // before the member card is set.
        explicit Accessibility (StageCard& c)
            : juce::AccessibilityHandler (c, juce::AccessibilityRole::listItem, {},
                                          Interfaces { std::make_unique<Place> (c) }),
              card (c)
        {
        }

        // Worked out at each query, so the space card's title follows the shimmer and reverb
        // switches.
        juce::String getTitle() const override  { return card.view.spokenStageName (card.stage); }

    private:
        class Place : public juce::AccessibilityTextValueInterface
        {
        public:
            explicit Place (StageCard& c) : card (c) {}

            // The place can be read but not set through this interface; moving is left to the
            // keys.
            bool isReadOnly() const override  { return true; }
            void setValueAsString (const juce::String&) override {}

            juce::String getCurrentValueAsString() const override
            {
                return juce::String (slotOf (card.view.processor.getStageOrder(), card.stage) + 1) + " of 3";
            }

        private:
            StageCard& card;
        };

        StageCard& card;
    };

    SignalChainTrainView& view;
    const StageId stage;
};

SignalChainTrainView::SignalChainTrainView (HalcyneAudioProcessor& p)
    : processor (p),
      shimmerEnabled (p.parameters.getRawParameterValue (ParamIDs::shimmerEnabled)),
      reverbEnabled (p.parameters.getRawParameterValue (ParamIDs::reverbEnabled)),
      order (p.getStageOrder())
{
    // Needs the two switch pointers, which the initialiser list has set by now.
    shown = readShown();
    setInterceptsMouseClicks (true, false);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setTitle (juce::CharPointer_UTF8 ("Signal processing order \xe2\x80\x94 drag stages to reorder"));

    for (const auto stage : allStages)
    {
        // The stage's value is the array index, so the three enumerators must cast to 0, 1 and 2.
        cards[(size_t) stage] = std::make_unique<StageCard> (*this, stage);
        addAndMakeVisible (*cards[(size_t) stage]);
    }
}

// Defined here because deleting the cards needs the complete StageCard type, which the header only
// declares.
SignalChainTrainView::~SignalChainTrainView() = default;

juce::String SignalChainTrainView::spokenStageName (StageId stage) const
{
    switch (stage)
    {
        case StageId::gate:  return spokenPanelName (ParameterSection::gate) + " stage";
        case StageId::delay: return spokenPanelName (ParameterSection::delay) + " stage";
        case StageId::space:
        default:
            break;
    }

    // Shimmer wins over reverb when both are on. paint() picks the drawn name in the same order,
    // and the two must stay in step.
    return switchIsOn (shimmerEnabled) ? "Shimmer stage" : switchIsOn (reverbEnabled) ? "Reverb stage" : "Space stage";
}

void SignalChainTrainView::placeCards()
{
    // Uses the stored order, not the one being dragged, so focus targets stay put until the drop.
    // Bounds are rounded outwards to whole points: in a 500 x 40 view the first card at (67, 6.5),
    // 106 x 27, gets the target (67, 6), 106 x 28.
    const auto stored = processor.getStageOrder();

    for (int i = 0; i < 3; ++i)
        cards[(size_t) stored[(size_t) i]]->setBounds (juce::Rectangle<float> (getSlotX (i), getCardY(), cardWidth, cardHeight)
                                                           .getSmallestIntegerContainer());
}

void SignalChainTrainView::storeOrder (const StageOrder& newOrder)
{
    // The null undo manager keeps this write out of any ValueTree undo. placeCards() reads the
    // order back through the processor, so it has to come after the write.
    processor.parameters.state.setProperty (stageOrderProperty, stageOrderToText (newOrder), nullptr);
    placeCards();
}

bool SignalChainTrainView::moveStage (StageId stage, int direction)
{
    // For gate, delay, space, moving space by -1 swaps slots 2 and 1, giving gate, space, delay,
    // and announces "2 of 3".
    auto stored = processor.getStageOrder();
    const auto from = slotOf (stored, stage);
    const auto to = from + (direction < 0 ? -1 : 1);

    if (to < 0 || to > 2)
        return false;

    std::swap (stored[(size_t) from], stored[(size_t) to]);
    storeOrder (stored);
    repaint();

    // The focus does not change with a move, so the new place is announced explicitly.
    juce::AccessibilityHandler::postAnnouncement (spokenStageName (stage) + ", " + juce::String (to + 1) + " of 3",
                                                  juce::AccessibilityHandler::AnnouncementPriority::medium);
    return true;
}

SignalChainTrainView::Shown SignalChainTrainView::readShown() const noexcept
{
    return { processor.getStageOrder(), switchIsOn (shimmerEnabled), switchIsOn (reverbEnabled) };
}

void SignalChainTrainView::repaintIfChanged()
{
    // shown is left alone here, since paint() records it when the change is really drawn.
    if (! (readShown() == shown))
    {
        placeCards();
        repaint();
    }
}

// The train is centred. Its width is two pitches plus a card, 2 * 130 + 106 = 366, so these
// constants must change together. In a view 500 wide the slots start at 67, 197 and 327, and the
// middle slot's centre is 250.
float SignalChainTrainView::getTrainX() const noexcept   { return ((float) getWidth() - trainWidth) / 2.0f; }
float SignalChainTrainView::getCardY() const noexcept    { return ((float) getHeight() - cardHeight) / 2.0f; }
float SignalChainTrainView::getSlotX (int slot) const noexcept      { return getTrainX() + slotPitch * (float) slot; }
float SignalChainTrainView::getSlotCentre (int slot) const noexcept { return getSlotX (slot) + cardWidth / 2.0f; }

void SignalChainTrainView::resized()
{
    placeCards();
}

//==============================================================================
void SignalChainTrainView::mouseDown (const juce::MouseEvent& e)
{
    // Take the stored order afresh so that a preset load since the last paint is not undone.
    order = processor.getStageOrder();

    const float mx = e.position.x;
    const float my = e.position.y;
    const float cardY = getCardY();

    for (int i = 0; i < 3; ++i)
    {
        const float slotX = getSlotX (i);

        // The far edges are excluded. A press in the 24-point gap between cards matches nothing
        // and leaves dragIndex at -1, which makes the drag and release handlers return at once.
        if (slotX <= mx && mx < slotX + cardWidth && cardY <= my && my < cardY + cardHeight)
        {
            dragIndex = i;
            // Keeps the card under the pointer at the point where it was grabbed; dragX starts at
            // the slot, so the card does not jump.
            grabOffset = mx - slotX;
            dragX = slotX;
            break;
        }
    }
}

void SignalChainTrainView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragIndex < 0)
        return;

    const float x = e.position.x - grabOffset;
    // The card may travel past the train's ends, but not out of the view.
    dragX = x < 0.0f ? 0.0f : std::min (x, (float) getWidth() - cardWidth);

    const float c = dragX + cardWidth / 2.0f;
    const int i = dragIndex;

    // A swap happens once the dragged card's centre passes the neighbour's slot centre. In a view
    // 500 wide, the card from slot 0 swaps when its centre passes 250. Swapping back then needs a
    // centre below 120, so a small tremble of the pointer does not flip the cards to and fro. Each
    // event moves the card by one slot at most.
    if (i > 0 && getSlotCentre (i - 1) > c)
    {
        std::swap (order[(size_t) i], order[(size_t) (i - 1)]);
        dragIndex = i - 1;
    }
    else if (i < 2 && c > getSlotCentre (i + 1))
    {
        std::swap (order[(size_t) i], order[(size_t) (i + 1)]);
        dragIndex = i + 1;
    }

    repaint();
}

void SignalChainTrainView::mouseUp (const juce::MouseEvent&)
{
    if (dragIndex < 0)
        return;

    // Also runs for a plain click, which writes the order just as mouseDown() read it.
    storeOrder (order);

    dragIndex = -1;
    repaint();
}

//==============================================================================
void SignalChainTrainView::paint (juce::Graphics& g)
{
    // Records what this paint shows, for repaintIfChanged() to compare against.
    shown = readShown();

    // During a drag the working order is kept, or the cards would spring back to their stored
    // places.
    if (dragIndex < 0)
        order = shown.order;

    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float trainX = getTrainX();
    const float cardY = getCardY();

    // Frame
    const juce::Rectangle<float> frame (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
    // The half-point inset leaves room for the outline, whose 0.8 stroke reaches 0.4 beyond the
    // frame's edge. The size is held at zero or more for a very small view.
    g.setColour (juce::Colour (0xe606080c));
    g.fillRoundedRectangle (frame, 5.0f);
    g.setColour (juce::Colour (0xc7303742));
    g.drawRoundedRectangle (frame, 5.0f, 0.8f);

    // End labels
    const int trainLeft = juce::roundToInt (trainX);
    const int trainRight = juce::roundToInt (trainX + trainWidth);
    g.setFont (Fonts::numeric (7.5f));
    g.setColour (HalcyneLookAndFeel::textDim.withAlpha ((juce::uint8) 0xd1));
    g.drawText ("IN", 10, 0, trainLeft - 18, getHeight(), juce::Justification::centredRight, true);
    g.drawText ("OUT", trainRight + 18, 0, getWidth() - trainRight - 28, getHeight(),
                juce::Justification::centredLeft, true);

    // Arrows
    const float arrowY = 0.5f + (h - 1.0f) / 2.0f;
    auto drawArrow = [&g, arrowY] (float x1, float x2)
    {
        g.setColour (HalcyneLookAndFeel::cyan.withAlpha ((juce::uint8) 0x3d));
        g.drawLine (x1, arrowY, x2, arrowY, 0.8f);

        juce::Path head;
        head.startNewSubPath (x2 - 4.0f, arrowY - 2.5f);
        head.lineTo (x2, arrowY);
        head.lineTo (x2 - 4.0f, arrowY + 2.5f);
        g.strokePath (head, juce::PathStrokeType (0.9f, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    };

    drawArrow (trainX - 20.0f, trainX - 5.0f);
    drawArrow (trainX + trainWidth + 5.0f, trainX + trainWidth + 20.0f);
    // These two sit in the gaps between cards with 4 points free on each side: the first gap runs
    // from 106 to 130, the second from 236 to 260. The numbers are fixed and must follow any
    // change of card width or pitch.
    drawArrow (trainX + 110.0f, trainX + 126.0f);
    drawArrow (trainX + 240.0f, trainX + 256.0f);

    // Cards, in slot order; the dragged one in its own turn
    for (int i = 0; i < 3; ++i)
    {
        const StageId stage = order[(size_t) i];
        // While nothing is dragged, dragIndex is -1 and matches no slot. A dragged card is drawn
        // in its slot's turn, so cards in later slots cover it where they overlap.
        const bool dragged = (i == dragIndex);
        const float x = dragged ? dragX : getSlotX (i);
        const auto accent = stage == StageId::space ? HalcyneLookAndFeel::violetHot
                                                    : HalcyneLookAndFeel::cyanHot;

        // Drawn before the body, which then covers the shadow's inner part.
        if (dragged)
            juce::DropShadow (accent.withAlpha ((juce::uint8) 0x38), 8, { 0, 2 })
                .drawForRectangle (g, { juce::roundToInt (x), juce::roundToInt (cardY), 106, 27 });

        juce::ColourGradient body (juce::Colour (0xff151a22), x, cardY,
                                   juce::Colour (0xff080a0e), x + cardWidth, cardY + cardHeight, false);
        body.addColour (0.55, juce::Colour (0xff0d1117));
        g.setGradientFill (body);
        g.fillRoundedRectangle (x, cardY, cardWidth, cardHeight, 4.0f);

        g.setColour (accent.withAlpha ((juce::uint8) (dragged ? 0xeb : 0x7a)));
        // Inset by half a point on each side, hence 105 x 26 for a 106 x 27 card; both literals
        // depend on the card size.
        g.drawRoundedRectangle (x + 0.5f, cardY + 0.5f, 105.0f, 26.0f, 4.0f, dragged ? 1.4f : 0.9f);

        g.setColour (accent.withAlpha ((juce::uint8) 0xb2));
        g.setFont (Fonts::numeric (7.0f));
        // The number belongs to the slot, not the stage, so it changes as soon as a drag swaps two
        // cards.
        g.drawText (juce::String (i + 1).paddedLeft ('0', 2),
                    juce::Rectangle<float> (x + 6.0f, cardY, 18.0f, cardHeight),
                    juce::Justification::centredLeft, false);

        juce::String name;
        switch (stage)
        {
            case StageId::gate:  name = "RHYTHM"; break;
            case StageId::delay: name = "DELAY"; break;
            case StageId::space:
            default:
                // Reads the recorded switches rather than the live ones, so the name drawn is the
                // one repaintIfChanged() compares.
                name = shown.shimmerOn ? "SHIMMER" : shown.reverbOn ? "REVERB" : "SPACE";
                break;
        }

        g.setColour (HalcyneLookAndFeel::textPrimary);
        g.setFont (Fonts::uiMedium (9.0f));
        g.drawText (name, juce::Rectangle<float> (x + 24.0f, cardY, 58.0f, cardHeight),
                    juce::Justification::centred, true);

        g.setColour (HalcyneLookAndFeel::textDim.withAlpha ((juce::uint8) 0xb2));
        // Three grip dots, 3 points apart and 1.6 across. They span 9.7 to 17.3 from the card's
        // top, centred on 13.5, half its height.
        for (float dy : { -3.8f, -0.8f, 2.2f })
            g.fillEllipse (x + 94.0f, cardY + 13.5f + dy, 1.6f, 1.6f);

        // The train draws the outline because it lies 2 points outside the card, where the card's
        // own painting would be clipped. A dragged card goes without it.
        if (! dragged && cards[(size_t) stage]->showsFocusOutline())
            drawFocusOutline (g, juce::Rectangle<float> (x, cardY, cardWidth, cardHeight).expanded (focusMargin));
    }
}

} // namespace halcyne
