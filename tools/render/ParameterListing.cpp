#include "ParameterListing.h"

#include "NumberText.h"
#include "Parameters.h"
#include "params/ParameterTable.h"

namespace halcyne::render
{

namespace
{
    constexpr int idColumnChars = 21;
    constexpr int nameColumnChars = 20;
    constexpr int rangeColumnChars = 18;
    constexpr int defaultColumnChars = 19;

    /** The text padded to a column, with at least one space after it. */
    juce::String column (const juce::String& text, int width)
    {
        return (text + " ").paddedRight (' ', width);
    }

    juce::String withUnit (const juce::String& text, const ParameterSpec& spec)
    {
        return *spec.unit != 0 ? text + " " + spec.unit : text;
    }

    juce::String divisionName (float choice)
    {
        const auto names = getCombinedDivisionNames();
        return names[juce::roundToInt (choice)];
    }

    juce::String describeDefault (const ParameterSpec& spec)
    {
        auto text = "default " + withUnit (shortestText (spec.defaultValue), spec);

        if (spec.display == ValueDisplay::division)
            text << " (" << divisionName (spec.defaultValue) << ")";

        return text;
    }

    juce::String describeValues (const ParameterSpec& spec)
    {
        if (spec.kind == ParameterKind::toggle)
            return "toggle: 0 off, 1 on";

        if (spec.display != ValueDisplay::division)
            return {};

        juce::StringArray values;
        const auto names = getCombinedDivisionNames();

        for (int i = 0; i < names.size(); ++i)
            values.add (juce::String (i) + "=" + names[i]);

        return "division: " + values.joinIntoString (", ");
    }
}

juce::String describeParameters()
{
    juce::String text;

    for (const auto& spec : parameterTable())
    {
        const auto range = shortestText (spec.minimum) + " .. " + shortestText (spec.maximum);

        const auto line = column (spec.id, idColumnChars)
                        + column (spec.name, nameColumnChars)
                        + column (withUnit (range, spec), rangeColumnChars)
                        + column (describeDefault (spec), defaultColumnChars)
                        + describeValues (spec);

        text << line.trimEnd() << "\n";
    }

    return text;
}

} // namespace halcyne::render
