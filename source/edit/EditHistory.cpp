#include "edit/EditHistory.h"

#include "state/StageOrderText.h"

namespace halcyne
{

EditHistory::EditHistory (juce::AudioProcessorValueTreeState& state, CompareSlots& compareSlots)
    : parameters (state),
      slots (compareSlots),
      lastStageOrderText (state.state.getProperty (stageOrderProperty).toString())
{
    for (auto* parameter : parameters.processor.getParameters())
        parameter->addListener (this);

    parameters.state.addListener (this);
}

EditHistory::~EditHistory()
{
    parameters.state.removeListener (this);

    for (auto* parameter : parameters.processor.getParameters())
        parameter->removeListener (this);
}

EditHistory::Snapshot EditHistory::capture() const
{
    return { SoundSnapshot::capture (parameters), slots.getContents() };
}

void EditHistory::record (const Snapshot& before, const Snapshot& after)
{
    if (before == after)
        return;

    steps.erase (steps.begin() + (std::ptrdiff_t) position, steps.end());
    steps.push_back ({ before, after });

    if (steps.size() > maxSteps)
        steps.erase (steps.begin());

    position = steps.size();
    sendChangeMessage();
}

void EditHistory::perform (const std::function<void()>& edit)
{
    if (editsOfOurOwn > 0)
    {
        edit();
        return;
    }

    const auto before = capture();
    ++editsOfOurOwn;
    edit();
    --editsOfOurOwn;
    lastStageOrderText = parameters.state.getProperty (stageOrderProperty).toString();
    record (before, capture());
}

bool EditHistory::undo()
{
    if (! canUndo())
        return false;

    --position;
    moveBetween (steps[position].after, steps[position].before);
    return true;
}

bool EditHistory::redo()
{
    if (! canRedo())
        return false;

    moveBetween (steps[position].before, steps[position].after);
    ++position;
    return true;
}

void EditHistory::moveBetween (const Snapshot& from, const Snapshot& to)
{
    ++editsOfOurOwn;
    SoundSnapshot::change (parameters, from.sound, to.sound);
    slots.setContents (to.slots);
    --editsOfOurOwn;

    lastStageOrderText = parameters.state.getProperty (stageOrderProperty).toString();
    sendChangeMessage();
}

// Controls start and end their gestures on the message thread. A gesture started anywhere else
// is not the user's hand in our editor.
void EditHistory::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (editsOfOurOwn > 0 || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    if (gestureIsStarting)
    {
        if (openGestures++ == 0)
            gestureStart = capture();

        return;
    }

    if (openGestures == 0)
        return;

    if (--openGestures == 0 && gestureStart.has_value())
    {
        record (*gestureStart, capture());
        gestureStart.reset();
    }
}

// The stage-order view writes the order when a drag ends; that is a step of its own unless it
// happens inside a gesture, which then holds it.
void EditHistory::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != stageOrderProperty || tree != parameters.state)
        return;

    const auto previousText = std::exchange (lastStageOrderText, tree.getProperty (stageOrderProperty).toString());

    if (editsOfOurOwn > 0 || openGestures > 0 || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    auto before = capture();
    before.sound.stageOrderText = previousText;
    record (before, capture());
}

// A preset load or a state restore put a new tree in place.
void EditHistory::valueTreeRedirected (juce::ValueTree& tree)
{
    lastStageOrderText = tree.getProperty (stageOrderProperty).toString();
}

} // namespace halcyne
