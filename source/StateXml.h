#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace halcyne
{

/** Replaces the parameter tree with the tree held by an XML element whose tag names the
    tree's type ignoring case. Returns false, and changes nothing, for any other element.

    A PARAM value that is not a finite decimal number is replaced by the parameter's current
    value before the tree is applied, so a damaged state or preset can never put a NaN or an
    infinity into a parameter. Out-of-range values are limited by the parameters themselves. */
bool applyStateXml (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& xml);

/** True when the text is a finite decimal number (surrounding white space allowed). */
bool isFiniteNumberText (const juce::String& text);

} // namespace halcyne
