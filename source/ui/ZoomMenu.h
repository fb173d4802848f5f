#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace halcyne
{

/** The header's size menu: shows the editor's zoom ("100 %") and offers every zoom step. The
    background's right-click menu offers the same steps (addSteps). */
class ZoomMenu : public juce::ComboBox
{
public:
    ZoomMenu();

    /** Shows a step without reporting it as a choice. */
    void show (int percent);

    /** Called with the step the user picked. */
    std::function<void (int percent)> onZoomChosen;

    /** Adds one ticked item per step to a menu; an item's result is its percent. */
    static void addSteps (juce::PopupMenu& menu, int currentPercent);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomMenu)
};

} // namespace halcyne
