#include "SignalChainTrainView.h"

#include "HalcyneFonts.h"
#include "HalcyneLookAndFeel.h"
#include "PluginProcessor.h"

#include <algorithm>

namespace halcyne
{

namespace
{
    bool switchIsOn (const std::atomic<float>* value) noexcept
    {
        return value != nullptr && value->load() > 0.5f;
    }
}

SignalChainTrainView::SignalChainTrainView (HalcyneAudioProcessor& p)
    : processor (p),
      shimmerEnabled (p.parameters.getRawParameterValue (ParamIDs::shimmerEnabled)),
      reverbEnabled (p.parameters.getRawParameterValue (ParamIDs::reverbEnabled)),
      order (p.getStageOrder())
{
    shown = readShown();
    setInterceptsMouseClicks (true, false);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setTitle (juce::CharPointer_UTF8 ("Signal processing order \xe2\x80\x94 drag stages to reorder"));
}

SignalChainTrainView::~SignalChainTrainView() = default;

SignalChainTrainView::Shown SignalChainTrainView::readShown() const noexcept
{
    return { processor.getStageOrder(), switchIsOn (shimmerEnabled), switchIsOn (reverbEnabled) };
}

void SignalChainTrainView::repaintIfChanged()
{
    if (! (readShown() == shown))
        repaint();
}

float SignalChainTrainView::getTrainX() const noexcept   { return ((float) getWidth() - trainWidth) / 2.0f; }
float SignalChainTrainView::getCardY() const noexcept    { return ((float) getHeight() - cardHeight) / 2.0f; }
float SignalChainTrainView::getSlotX (int slot) const noexcept      { return getTrainX() + slotPitch * (float) slot; }
float SignalChainTrainView::getSlotCentre (int slot) const noexcept { return getSlotX (slot) + cardWidth / 2.0f; }

void SignalChainTrainView::resized() {}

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

        if (slotX <= mx && mx < slotX + cardWidth && cardY <= my && my < cardY + cardHeight)
        {
            dragIndex = i;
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
    dragX = x < 0.0f ? 0.0f : std::min (x, (float) getWidth() - cardWidth);

    const float c = dragX + cardWidth / 2.0f;
    const int i = dragIndex;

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

    processor.parameters.state.setProperty (stageOrderProperty, stageOrderToText (order), nullptr);

    dragIndex = -1;
    repaint();
}

//==============================================================================
void SignalChainTrainView::paint (juce::Graphics& g)
{
    shown = readShown();

    if (dragIndex < 0)
        order = shown.order;

    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float trainX = getTrainX();
    const float cardY = getCardY();

    // Frame
    const juce::Rectangle<float> frame (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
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
    drawArrow (trainX + 110.0f, trainX + 126.0f);
    drawArrow (trainX + 240.0f, trainX + 256.0f);

    // Cards, in slot order; the dragged one in its own turn
    for (int i = 0; i < 3; ++i)
    {
        const StageId stage = order[(size_t) i];
        const bool dragged = (i == dragIndex);
        const float x = dragged ? dragX : getSlotX (i);
        const auto accent = stage == StageId::space ? HalcyneLookAndFeel::violetHot
                                                    : HalcyneLookAndFeel::cyanHot;

        if (dragged)
            juce::DropShadow (accent.withAlpha ((juce::uint8) 0x38), 8, { 0, 2 })
                .drawForRectangle (g, { juce::roundToInt (x), juce::roundToInt (cardY), 106, 27 });

        juce::ColourGradient body (juce::Colour (0xff151a22), x, cardY,
                                   juce::Colour (0xff080a0e), x + cardWidth, cardY + cardHeight, false);
        body.addColour (0.55, juce::Colour (0xff0d1117));
        g.setGradientFill (body);
        g.fillRoundedRectangle (x, cardY, cardWidth, cardHeight, 4.0f);

        g.setColour (accent.withAlpha ((juce::uint8) (dragged ? 0xeb : 0x7a)));
        g.drawRoundedRectangle (x + 0.5f, cardY + 0.5f, 105.0f, 26.0f, 4.0f, dragged ? 1.4f : 0.9f);

        g.setColour (accent.withAlpha ((juce::uint8) 0xb2));
        g.setFont (Fonts::numeric (7.0f));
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
                name = shown.shimmerOn ? "SHIMMER" : shown.reverbOn ? "REVERB" : "SPACE";
                break;
        }

        g.setColour (HalcyneLookAndFeel::textPrimary);
        g.setFont (Fonts::uiMedium (9.0f));
        g.drawText (name, juce::Rectangle<float> (x + 24.0f, cardY, 58.0f, cardHeight),
                    juce::Justification::centred, true);

        g.setColour (HalcyneLookAndFeel::textDim.withAlpha ((juce::uint8) 0xb2));
        for (float dy : { -3.8f, -0.8f, 2.2f })
            g.fillEllipse (x + 94.0f, cardY + 13.5f + dy, 1.6f, 1.6f);
    }
}

} // namespace halcyne
