#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halcyne
{

/** A small button that shows a curved arrow: pointing back for undo, forward for redo. Its
    plate is drawn like every other button's. */
class HistoryButton : public juce::Button
{
public:
    enum class Direction { back, forward };

    HistoryButton (Direction direction, const juce::String& name);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    Direction direction;
};

} // namespace halcyne
