#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "StageOrder.h"

namespace halcyne
{

class HalcyneAudioProcessor;

/** The train of three stage cards between "IN" and "OUT". Dragging a card sideways reorders
    the stages; the drop stores the new order on the parameter tree. */
class SignalChainTrainView : public juce::Component
{
public:
    explicit SignalChainTrainView (HalcyneAudioProcessor& processor);
    ~SignalChainTrainView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Card geometry
    static constexpr float cardWidth = 106.0f;
    static constexpr float cardHeight = 27.0f;
    static constexpr float slotPitch = 130.0f;
    static constexpr float trainWidth = 366.0f;

    float getTrainX() const noexcept;
    float getCardY() const noexcept;
    float getSlotX (int slot) const noexcept;
    float getSlotCentre (int slot) const noexcept;

    const StageOrder& getOrder() const noexcept { return order; }
    int getDragIndex() const noexcept           { return dragIndex; }
    float getDragX() const noexcept             { return dragX; }

private:
    HalcyneAudioProcessor& processor;
    StageOrder order;
    int dragIndex = -1;
    float grabOffset = 0.0f;
    float dragX = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalChainTrainView)
};

} // namespace halcyne
