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

/** Parses the text of a state or a preset. Text the XML parser would mishandle is refused
    (nullptr): a processing instruction anywhere but in the leading XML declaration sends the
    parser into an endless loop when text follows it, and our own writer never produces one. */
std::unique_ptr<juce::XmlElement> parseStateText (const juce::String& text);

/** Reads the host-state blob (magic number, length, UTF-8 XML) and returns its XML, or nullptr.
    Bytes that are not valid UTF-8 are refused before they reach the parser, which would
    otherwise read past the end of the text. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

/** True when the text is a finite decimal number (surrounding white space allowed). */
bool isFiniteNumberText (const juce::String& text);

} // namespace halcyne
