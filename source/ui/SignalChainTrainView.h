#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/StageOrder.h"

#include <array>
#include <atomic>
#include <memory>

namespace halcyne
{

class HalcyneAudioProcessor;

/** The train of three stage cards between "IN" and "OUT". Dragging a card sideways reorders
    the stages; the drop stores the new order on the parameter tree. From the keyboard each card
    takes the focus in turn: Left and Right move the focus along the train, Alt+Left and
    Alt+Right move the focused card, and store the order as a drop does. */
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

    /** Moves a stage one place towards the input (-1) or the output (+1) and stores the order.
        Returns false, storing nothing, at either end. */
    bool moveStage (StageId stage, int direction);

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

private:
    class StageCard;

    /** Writes an order to the parameter tree: the one path of a drop and a keyboard move. */
    void storeOrder (const StageOrder&);

    /** Puts each card's focus target over the slot its stage holds in the stored order. */
    void placeCards();

    /** The stage's name as a screen reader says it: "Delay stage", "Shimmer stage". */
    juce::String spokenStageName (StageId) const;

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
    std::array<std::unique_ptr<StageCard>, 3> cards;   // by StageId

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalChainTrainView)
};

} // namespace halcyne
