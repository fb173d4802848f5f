#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/ParameterTable.h"

#include <array>

namespace halcyne
{

/** Everything that makes up a sound on the parameter tree: every parameter but the bypass, held
    as the parameter's own normalised value (so a sound put back is the same to the bit), and
    the stage order text. */
struct SoundSnapshot
{
    std::array<float, numParameters> normalisedValues {};
    juce::String stageOrderText;

    bool operator== (const SoundSnapshot& other) const noexcept;
    bool operator!= (const SoundSnapshot& other) const noexcept { return ! operator== (other); }

    /** The sound the tree holds now. */
    static SoundSnapshot capture (juce::AudioProcessorValueTreeState& parameters);

    /** Moves the tree from the sound `from` to the sound `to`, touching only what differs
        between the two, so that anything changed in between by someone else (the host's
        automation of another parameter) stays as it is. Each parameter is set as one
        complete gesture, so that the host hears of it as of a change made by hand. */
    static void change (juce::AudioProcessorValueTreeState& parameters,
                        const SoundSnapshot& from, const SoundSnapshot& to);

    /** The sound as an element of the state: the stage order as an attribute and a PARAM
        child (id, value in the parameter's units) per parameter, as the tree itself is saved. */
    std::unique_ptr<juce::XmlElement> toXml (const juce::String& tagName,
                                             juce::AudioProcessorValueTreeState& parameters) const;

    /** Reads an element written by toXml. Values that are missing, unknown or not finite
        numbers keep the ones of `fallback`; a missing order is the default order. */
    static SoundSnapshot fromXml (const juce::XmlElement& element,
                                  juce::AudioProcessorValueTreeState& parameters,
                                  const SoundSnapshot& fallback);
};

} // namespace halcyne
