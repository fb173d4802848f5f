#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "StageOrder.h"

#include <atomic>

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

    /** Repaints the cards if the stored order or the space card's name ("SPACE", "REVERB",
        "SHIMMER") changed since they were last painted, as after a preset load or a host's
        automation. The editor calls it once per animation frame. */
    void repaintIfChanged();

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
    /** What the cards show besides a drag: the stored order and the space card's name. */
    struct Shown
    {
        StageOrder order;
        bool shimmerOn = false;
        bool reverbOn = false;

        bool operator== (const Shown& other) const noexcept
        {
            return order == other.order && shimmerOn == other.shimmerOn && reverbOn == other.reverbOn;
        }
    };

    Shown readShown() const noexcept;

    HalcyneAudioProcessor& processor;
    std::atomic<float>* shimmerEnabled = nullptr;
    std::atomic<float>* reverbEnabled = nullptr;
    Shown shown;
    StageOrder order;
    int dragIndex = -1;
    float grabOffset = 0.0f;
    float dragX = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalChainTrainView)
};

} // namespace halcyne
