#include "state/StateXml.h"

#include "dsp/primitives/ExactlyEqual.h"
#include "params/NumberText.h"
#include "state/StateTextScanner.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace halcyne
{

std::unique_ptr<juce::XmlElement> parseStateText (const juce::String& text)
{
    auto trimmed = text.trimStart();

    if (trimmed[0] == (juce::juce_wchar) 0xfeff)   // a byte-order mark from a text editor
        trimmed = trimmed.substring (1).trimStart();

    const auto numBytes = trimmed.getNumBytesAsUTF8();
    const auto* utf8 = trimmed.toRawUTF8();

    if (numBytes > (size_t) maxStateTextBytes
        || ! juce::CharPointer_UTF8::isValidString (utf8, (int) numBytes)
        || ! isSafeStateText (utf8))
        return nullptr;

    return juce::XmlDocument::parse (trimmed);
}

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8
        || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength <= 0)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;
    auto length = juce::jmin (sizeInBytes - 8, declaredLength);

    if (text[length - 1] == 0)   // the terminating zero the framework writes
        --length;

    if (length > maxStateTextBytes || ! juce::CharPointer_UTF8::isValidString (text, length))
        return nullptr;

    return parseStateText (juce::String::fromUTF8 (text, length));
}

bool writeXmlFile (const juce::XmlElement& xml, const juce::File& file)
{
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk())
        return false;

    xml.writeTo (out);
    out.flush();

    return ! out.getStatus().failed();
}

bool applyStateXml (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& xml)
{
    const auto type = parameters.state.getType().toString();

    if (! xml.getTagName().equalsIgnoreCase (type))
        return false;

    auto tree = juce::ValueTree::fromXml (xml);

    if (! tree.isValid())
        return false;

    // Keep the tree's canonical type even when the file spelled it in another case.
    if (tree.getType().toString() != type)
    {
        juce::ValueTree renamed (parameters.state.getType());
        renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
        tree = renamed;
    }

    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (auto child : tree)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        const auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString());

        if (parameter == nullptr)
            continue;

        const auto& value = child.getProperty (valueProperty);
        double number = value.isString() ? 0.0 : (double) value;
        const bool finite = value.isString() ? parseFiniteDecimal (value.toString(), number)
                                             : std::isfinite (number);

        if (finite)
        {
            // Store the number itself, so the framework never parses the text again.
            child.setProperty (valueProperty, number, nullptr);
        }
        else
        {
            const auto* current = parameters.getRawParameterValue (parameter->paramID);
            child.setProperty (valueProperty, current != nullptr ? current->load() : 0.0f, nullptr);
        }
    }

    // A parameter the state does not mention keeps its current value. (Left to itself the
    // framework would append an empty child, which resets the parameter to its default.)
    for (auto* p : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr || tree.getChildWithProperty (idProperty, ranged->paramID).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty (idProperty, ranged->paramID, nullptr);
        child.setProperty (valueProperty, parameters.getRawParameterValue (ranged->paramID)->load(), nullptr);
        tree.appendChild (child, nullptr);
    }

    parameters.replaceState (tree);

    // A switch keeps whatever fraction a host sent it (0.137 reads as off), and the framework
    // leaves a parameter alone when its rounded value already equals the state's. The host
    // would then read the fraction back after the restore: the switch is set to what it holds.
    for (auto* p : parameters.processor.getParameters())
    {
        if (auto* onOff = dynamic_cast<juce::AudioParameterBool*> (p))
        {
            const auto held = onOff->get() ? 1.0f : 0.0f;

            if (! exactlyEqual (p->getValue(), held))
                p->setValueNotifyingHost (held);
        }
    }

    return true;
}

} // namespace halcyne
