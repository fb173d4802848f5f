#pragma once

#include "state/StateTextScanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace halcyne
{

/** The largest state or preset text accepted, in bytes. Ours are about 3 KB; anything past this
    is refused before it is read whole or turned into a string. */
constexpr int maxStateTextBytes = 1024 * 1024;

/** Replaces the parameter tree with the tree held by an XML element whose tag names the
    tree's type ignoring case. Returns false, and changes nothing, for any other element.

    A PARAM value that is not a finite decimal number is replaced by the parameter's current
    value before the tree is applied, so a damaged state or preset can never put a NaN or an
    infinity into a parameter. Out-of-range values are limited by the parameters themselves. */
bool applyStateXml (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& xml);

/** Parses the text of a state or a preset, or returns nullptr. Before the XML parser sees the
    text it is walked once by XML's lexical rules (text, references, attribute values in either
    quote, comments, CDATA sections, the leading XML declaration) and refused unless it is one
    well-formed element nested at most maxStateNestingLevels deep, with matching end tags.
    Refused as well: anything the walk cannot classify (a processing instruction after the
    declaration, which sends the parser into an endless loop; a DOCTYPE, whose entities the
    parser would expand into elements; a reference that is not a plain name or character
    number), invalid UTF-8, and a text longer than maxStateTextBytes. Our own writer produces
    none of these. */
std::unique_ptr<juce::XmlElement> parseStateText (const juce::String& text);

/** Reads the host-state blob (magic number, length, UTF-8 XML) and returns its XML, or nullptr.
    A text longer than maxStateTextBytes is refused before it is converted, and bytes that are
    not valid UTF-8 before they reach the parser, which would otherwise read past the end of the
    text. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

/** Writes the element as an XML file, replacing what the file held. False when the file cannot
    be opened or the writing fails; the callers write to a temporary file, so a failure never
    leaves a file half written in place. */
bool writeXmlFile (const juce::XmlElement& xml, const juce::File& file);

} // namespace halcyne
