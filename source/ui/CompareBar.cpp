/*
 * Shows which of two compare slots is in use and lets the user switch between them or copy one to
 * the other. Clicks change the slots inside editHistory.perform, never directly. The slots hold
 * the truth and the buttons only mirror it, so a switch made elsewhere shows once refreshIfChanged
 * runs.
 */
#include "ui/CompareBar.h"

namespace halcyne
{

namespace
{
    constexpr int slotButtonWidth = 26;   // points
    constexpr int gapWidth = 4;           // points
    constexpr int copyButtonWidth = 50;   // points
}

CompareBar::CompareBar (CompareSlots& slots, EditHistory& history)
    : compareSlots (slots),
      editHistory (history)
{
    // Tab reaches them and the look and feel then outlines them; a click leaves the focus alone.
    for (auto* button : { &slotAButton, &slotBButton, &copyButton })
    {
        addAndMakeVisible (button);
        button->setMouseClickGrabsKeyboardFocus (false);
    }

    // Toggleable, so that a screen reader says which slot is in use.
    slotAButton.setToggleable (true);
    slotBButton.setToggleable (true);
    slotAButton.setTitle ("Compare slot A");
    slotBButton.setTitle ("Compare slot B");
    copyButton.setTitle ("Copy to the other slot");
    slotAButton.setTooltip ("Slot A of the A/B compare");
    slotBButton.setTooltip ("Slot B of the A/B compare");
    copyButton.setTooltip ("Copy the slot in use to the other slot");

    slotAButton.onClick = [this] { choose (CompareSlots::Slot::a); };
    slotBButton.onClick = [this] { choose (CompareSlots::Slot::b); };
    copyButton.onClick = [this] { editHistory.perform ([this] { compareSlots.copyToOtherSlot(); }); };

    // Both toggles start off, which matches neither slot, so this first call always lights one.
    refreshIfChanged();
}

void CompareBar::resized()
{
    // The row needs 26 + 4 + 26 + 4 + 50 = 110 points; in 100, the copy button shrinks to 40.
    auto area = getLocalBounds();
    slotAButton.setBounds (area.removeFromLeft (slotButtonWidth));
    area.removeFromLeft (gapWidth);
    slotBButton.setBounds (area.removeFromLeft (slotButtonWidth));
    area.removeFromLeft (gapWidth);
    copyButton.setBounds (area.removeFromLeft (copyButtonWidth));
}

void CompareBar::choose (CompareSlots::Slot slot)
{
    // switchSlots takes no target, so without this test a click on the slot in use would leave it.
    if (compareSlots.getActiveSlot() != slot)
        editHistory.perform ([this] { compareSlots.switchSlots(); });

    refreshIfChanged();
}

void CompareBar::refreshIfChanged()
{
    const bool aInUse = compareSlots.getActiveSlot() == CompareSlots::Slot::a;

    // B must be the opposite of A, hence == here.
    if (slotAButton.getToggleState() != aInUse || slotBButton.getToggleState() == aInUse)
    {
        // With a notification, setToggleState would run onClick and so re-enter choose.
        slotAButton.setToggleState (aInUse, juce::dontSendNotification);
        slotBButton.setToggleState (! aInUse, juce::dontSendNotification);
    }
}

} // namespace halcyne
