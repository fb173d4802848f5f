#pragma once

#include "edit/SoundSnapshot.h"

namespace halcyne
{

/** The two sounds of the A/B compare. The parameter tree always holds the sound of the slot in
    use; this keeps the other slot's sound and which of the two is in use. Message thread only. */
class CompareSlots
{
public:
    enum class Slot { a, b };

    /** The element the other slot is saved in, a child of the state's root. Its attribute
        "active" names the slot the root's own sound belongs to. */
    static constexpr const char* stateTag = "COMPARE";

    explicit CompareSlots (juce::AudioProcessorValueTreeState& parameters);

    Slot getActiveSlot() const noexcept { return activeSlot; }

    /** Puts the other slot's sound on the tree and keeps the current one in its place. */
    void switchSlots();

    /** Makes the slot not in use a copy of the current sound. */
    void copyToOtherSlot();

    /** The state of both slots, to put back with restore(). */
    struct Contents
    {
        SoundSnapshot otherSound;
        Slot activeSlot = Slot::a;

        bool operator== (const Contents& o) const noexcept { return otherSound == o.otherSound && activeSlot == o.activeSlot; }
    };

    Contents getContents() const { return { otherSound, activeSlot }; }
    void setContents (const Contents& contents) { otherSound = contents.otherSound; activeSlot = contents.activeSlot; }

    /** The other slot as an element for the saved state. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** Reads the slots after the tree has been restored from a state: from the state's element
        if it has one, and otherwise (a state from a version without A/B) as two equal slots,
        A in use. */
    void restoreFromState (const juce::XmlElement* element);

private:
    juce::AudioProcessorValueTreeState& parameters;
    SoundSnapshot otherSound;
    Slot activeSlot = Slot::a;
};

} // namespace halcyne
