/*
 * Keeps the sound that is not on the parameter tree in otherSound and trades it with the tree's
 * own through SoundSnapshot, which also writes and reads it as XML.
 */
#include "edit/CompareSlots.h"

namespace halcyne
{

namespace
{
    const juce::Identifier activeAttribute ("active");

    const char* nameOf (CompareSlots::Slot slot) { return slot == CompareSlots::Slot::a ? "A" : "B"; }
}

CompareSlots::CompareSlots (juce::AudioProcessorValueTreeState& state)
    : parameters (state),
      otherSound (SoundSnapshot::capture (state))
{
}

void CompareSlots::switchSlots()
{
    // Must precede change(), which overwrites the tree; the same capture also limits change() to
    // the parameters where the two slots differ.
    const auto current = SoundSnapshot::capture (parameters);
    SoundSnapshot::change (parameters, current, otherSound);
    otherSound = current;
    activeSlot = activeSlot == Slot::a ? Slot::b : Slot::a;
}

void CompareSlots::copyToOtherSlot()
{
    otherSound = SoundSnapshot::capture (parameters);
}

std::unique_ptr<juce::XmlElement> CompareSlots::toXml() const
{
    auto element = otherSound.toXml (stateTag, parameters);
    element->setAttribute (activeAttribute, nameOf (activeSlot));
    return element;
}

void CompareSlots::restoreFromState (const juce::XmlElement* element)
{
    const auto current = SoundSnapshot::capture (parameters);

    if (element == nullptr)
    {
        otherSound = current;
        activeSlot = Slot::a;
        return;
    }

    otherSound = SoundSnapshot::fromXml (*element, parameters, current);
    // Text other than "B", a missing attribute included, selects A.
    activeSlot = element->getStringAttribute (activeAttribute) == nameOf (Slot::b) ? Slot::b : Slot::a;
}

} // namespace halcyne
