#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "edit/CompareSlots.h"
#include "edit/EditHistory.h"

namespace halcyne
{

/** The A/B compare in the header: "A" and "B" show the slot in use and switch to the other,
    "COPY" copies the slot in use to the other one. Each is one step of the edit history. */
class CompareBar : public juce::Component
{
public:
    CompareBar (CompareSlots& slots, EditHistory& history);

    void resized() override;

    /** Shows the slot in use if it changed (after an undo, or a host restoring its state). */
    void refreshIfChanged();

private:
    void choose (CompareSlots::Slot slot);

    CompareSlots& compareSlots;
    EditHistory& editHistory;

    juce::TextButton slotAButton { "A" };
    juce::TextButton slotBButton { "B" };
    juce::TextButton copyButton { "COPY" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompareBar)
};

} // namespace halcyne
