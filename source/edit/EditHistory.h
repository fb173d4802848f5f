#pragma once

#include "edit/CompareSlots.h"

#include <functional>
#include <optional>
#include <vector>

namespace halcyne
{

/** The instance's undo history of what the user did in the editor: one step per gesture on a
    control (a whole knob drag, a click on a switch, a choice), per stage-order drag, per
    preset load and per A/B switch or copy. Host automation and state restores are no
    gestures of ours and are not recorded. The history is not saved. Message thread only.

    A step holds the sound and the A/B slots before and after it. Undo and redo put back only
    what the step changed, so a parameter the host automated in between keeps the host's value. */
class EditHistory : private juce::AudioProcessorParameter::Listener,
                    private juce::ValueTree::Listener,
                    public juce::ChangeBroadcaster
{
public:
    /** Steps kept; the oldest go first. */
    static constexpr size_t maxSteps = 256;

    EditHistory (juce::AudioProcessorValueTreeState& parameters, CompareSlots& slots);
    ~EditHistory() override;

    /** Runs an edit that is not a control gesture (a preset load, an A/B switch) as one step. */
    void perform (const std::function<void()>& edit);

    bool canUndo() const noexcept { return position > 0; }
    bool canRedo() const noexcept { return position < steps.size(); }

    /** Each returns false, and does nothing, when there is no step to take. */
    bool undo();
    bool redo();

private:
    struct Snapshot
    {
        SoundSnapshot sound;
        CompareSlots::Contents slots;

        bool operator== (const Snapshot& o) const noexcept { return sound == o.sound && slots == o.slots; }
    };

    struct Step
    {
        Snapshot before, after;
    };

    Snapshot capture() const;
    void record (const Snapshot& before, const Snapshot& after);
    void moveBetween (const Snapshot& from, const Snapshot& to);

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    juce::AudioProcessorValueTreeState& parameters;
    CompareSlots& slots;

    std::vector<Step> steps;
    size_t position = 0;   // steps before this index are done, the rest undone

    int openGestures = 0;
    std::optional<Snapshot> gestureStart;
    int editsOfOurOwn = 0;            // > 0 while the history itself changes the tree
    juce::String lastStageOrderText;  // the order before a drag changes it
};

} // namespace halcyne
