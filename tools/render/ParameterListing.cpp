/*
 * Builds the --list-params text by walking the parameter table and joining padded columns into one
 * line per row. Small helpers format the unit, the default and the possible values, so the listing
 * follows the table when a row changes.
 */
#include "ParameterListing.h"

#include "params/NumberText.h"
#include "params/Parameters.h"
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
        // Longer text is not cut; it pushes the later columns right. With width 21, "gateRateHz"
        // gets 11 spaces, while a 21-character id takes 22 characters.
        return (text + " ").paddedRight (' ', width);
    }

    juce::String withUnit (const juce::String& text, const ParameterRow& row)
    {
        // An empty unit string means the parameter has none; the pointer itself must not be null.
        return *row.unit != 0 ? text + " " + row.unit : text;
    }

    juce::String divisionName (float choice)
    {
        // The choice is an index held as a float, so it is rounded to the nearest whole number
        // before the lookup.
        const auto names = getCombinedDivisionNames();
        return names[juce::roundToInt (choice)];
    }

    juce::String describeDefault (const ParameterRow& row)
    {
        auto text = "default " + withUnit (shortestText (row.defaultValue), row);

        if (row.display == ValueDisplay::division)
            text << " (" << divisionName (row.defaultValue) << ")";

        return text;
    }

    juce::String describeValues (const ParameterRow& row)
    {
        if (row.kind == ParameterKind::toggle)
            return "toggle: 0 off, 1 on";

        if (row.display != ValueDisplay::division)
            return {};

        juce::StringArray values;
        const auto names = getCombinedDivisionNames();

        // The number printed before each name is its index in the list, the same numbering
        // divisionName uses.
        for (int i = 0; i < names.size(); ++i)
            values.add (juce::String (i) + "=" + names[i]);

        return "division: " + values.joinIntoString (", ");
    }
}

juce::String describeParameters()
{
    juce::String text;

    for (const auto& row : parameterTable())
    {
        const auto range = shortestText (row.minimum) + " .. " + shortestText (row.maximum);

        const auto line = column (row.id, idColumnChars)
                        + column (row.name, nameColumnChars)
                        + column (withUnit (range, row), rangeColumnChars)
                        + column (describeDefault (row), defaultColumnChars)
                        + describeValues (row);

        // Rows without a value description would otherwise end in the padding of the default
        // column.
        text << line.trimEnd() << "\n";
    }

    return text;
}

} // namespace halcyne::render
