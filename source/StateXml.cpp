#include "StateXml.h"

#include <cmath>
#include <cstdlib>

namespace halcyne
{

std::unique_ptr<juce::XmlElement> parseStateText (const juce::String& text)
{
    auto trimmed = text.trimStart();

    if (trimmed[0] == (juce::juce_wchar) 0xfeff)   // a byte-order mark from a text editor
        trimmed = trimmed.substring (1).trimStart();

    const auto searchFrom = trimmed.startsWith ("<?") ? trimmed.indexOf ("?>") : 0;

    if (searchFrom < 0 || trimmed.indexOf (searchFrom, "<?") >= 0)
        return nullptr;

    // The parser recurses once per element level; a state is two levels deep. Refuse deep
    // nesting before it can exhaust the stack.
    int depth = 0;
    for (auto p = trimmed.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p == '/' && *(p + 1) == '>')   // an empty element closes itself
        {
            --depth;
            continue;
        }

        if (*p != '<')
            continue;

        const auto next = *(p + 1);
        if (next == '/')
            --depth;
        else if (next != '?' && next != '!' && ++depth > 16)
            return nullptr;
    }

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
    const auto length = juce::jmin (sizeInBytes - 8, declaredLength);

    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return nullptr;

    return parseStateText (juce::String::fromUTF8 (text, length));
}

static bool parseFiniteNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return false;

    // Plain decimal notation only: digits, one point, an optional sign and exponent.
    if (! trimmed.containsOnly ("0123456789+-.eE"))
        return false;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    if (end == utf8.c_str() || *end != '\0')
        return false;

    result = value;
    return std::isfinite (value);
}

bool isFiniteNumberText (const juce::String& text)
{
    double ignored = 0.0;
    return parseFiniteNumber (text, ignored);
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
        const bool finite = value.isString() ? parseFiniteNumber (value.toString(), number)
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
    return true;
}

} // namespace halcyne
