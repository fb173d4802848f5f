/*
 * Turns typed text into a parameter value and gives the wording for ranges and refusals.
 * readParameterValue() picks a reader by the row's kind, and each reader tries the words or units
 * it knows before settling on a value, an out-of-range result or no value at all. Range checks go
 * through inRange(), so the limits are treated alike for numbers, note indices and switches.
 * refusalText() then turns a failed reading into a message, calling rangeText() when the limits
 * are what the user needs to see.
 */
#include "params/ParameterValueText.h"

#include "params/NumberText.h"
#include "params/Parameters.h"

#include <cmath>
#include <limits>

namespace halcyne
{

namespace
{
    /** A unit a value may be typed in, and how it converts to the parameter's own unit. */
    struct TypedUnit
    {
        const char* name;    // compared ignoring case; "" for a bare number
        double multiplier;
        double divisor;      // dividing keeps "200 ms" as 0.2 exactly where multiplying by 0.001 would not
    };

    // Heads each list so that text without a unit is accepted. Its empty name matches only an
    // empty unit, so it never hides an unknown one.
    constexpr TypedUnit plainNumber { "", 1.0, 1.0 };

    // The factors lead to the parameter's own unit: for a time held in ms, "0.35 s" gives 0.35 *
    // 1000 / 1 = 350.
    constexpr TypedUnit millisecondUnits[] { plainNumber, { "ms", 1.0, 1.0 }, { "s", 1000.0, 1.0 } };
    constexpr TypedUnit secondUnits[]      { plainNumber, { "s", 1.0, 1.0 }, { "ms", 1.0, 1000.0 } };
    constexpr TypedUnit hertzUnits[]       { plainNumber, { "Hz", 1.0, 1.0 }, { "kHz", 1000.0, 1.0 } };
    constexpr TypedUnit decibelUnits[]     { plainNumber, { "dB", 1.0, 1.0 } };
    constexpr TypedUnit percentUnits[]     { plainNumber, { "%", 1.0, 1.0 } };
    constexpr TypedUnit noUnits[]          { plainNumber };

    // Lets arrays of different lengths be returned as one type and used in a range-based for. It
    // only points at the arrays and owns nothing, so they must outlive it; the constants above do.
    struct UnitList
    {
        const TypedUnit* first;
        const TypedUnit* last;

        const TypedUnit* begin() const noexcept { return first; }
        const TypedUnit* end() const noexcept   { return last; }
    };

    template <size_t n>
    UnitList span (const TypedUnit (&units)[n]) { return { units, units + n }; }

    UnitList unitsFor (ValueDisplay display)
    {
        switch (display)
        {
            case ValueDisplay::milliseconds:   return span (millisecondUnits);
            case ValueDisplay::seconds:        return span (secondUnits);
            case ValueDisplay::hertz:          return span (hertzUnits);
            case ValueDisplay::signedDecibels: return span (decibelUnits);
            case ValueDisplay::percent:        return span (percentUnits);
            case ValueDisplay::onOff:
            case ValueDisplay::division:       break;
        }

        // Switches and note divisions take no unit, so only a bare number matches.
        return span (noUnits);
    }

    /** Splits "350 ms" into "350" and "ms": the unit is the trailing run of letters and "%". */
    void splitUnit (const juce::String& text, juce::String& number, juce::String& unit)
    {
        const auto trimmed = text.trim();
        auto end = trimmed.length();

        // Walks back from the end: "350 ms" stops after the space, which the second trim removes.
        // Text made only of letters leaves an empty number.
        while (end > 0 && (juce::CharacterFunctions::isLetter (trimmed[end - 1]) || trimmed[end - 1] == '%'))
            --end;

        number = trimmed.substring (0, end).trim();
        unit = trimmed.substring (end);
    }

    /** Whether a value lies in the range once held in the parameter's own precision: the text
        "0.2" reads as a double a hair below the float 0.2f that starts reverbDecay's range. */
    bool isInRange (const ParameterRow& row, double value)
    {
        // Checked before the cast, because converting a double beyond float's range is undefined
        // behaviour.
        if (std::abs (value) > (double) std::numeric_limits<float>::max())
            return false;

        const auto asFloat = (float) value;
        return asFloat >= row.minimum && asFloat <= row.maximum;
    }

    // Keeps the value as the double that was read, even when it is refused; only the comparison
    // uses the float.
    ValueReading inRange (const ParameterRow& row, double value)
    {
        return { isInRange (row, value) ? ValueReading::Outcome::value : ValueReading::Outcome::outOfRange, value };
    }

    constexpr ValueReading notAValue { ValueReading::Outcome::notAValue, 0.0 };

    ValueReading readNumber (const ParameterRow& row, const juce::String& text)
    {
        juce::String numberText, unitText;
        splitUnit (text, numberText, unitText);

        double number = 0.0;

        if (! parseNumber (numberText, number))
            return notAValue;

        // Converts before the range check, so "2 kHz" is tested as 2000. A unit from another kind
        // of parameter, such as "5 dB" for a time, matches nothing and is refused.
        for (const auto& unit : unitsFor (row.display))
            if (unitText.equalsIgnoreCase (unit.name))
                return inRange (row, number * unit.multiplier / unit.divisor);

        return notAValue;
    }

    /** "1/8D" and "1/8d" are the dotted "1/8.", "1/8t" the triplet "1/8T". */
    juce::String divisionSpelling (const juce::String& text)
    {
        // Spaces and tabs go first, so "1/8 d" becomes "1/8D" and then "1/8.", the spelling used
        // in the name list.
        auto name = text.removeCharacters (" \t").toUpperCase();

        if (name.endsWithChar ('D'))
            name = name.dropLastCharacters (1) + ".";

        return name;
    }

    ValueReading readDivision (const ParameterRow& row, const juce::String& text)
    {
        // Names are tried before numbers; "1/8T" is found at index 3 * 3 + 2 = 11.
        const auto index = getCombinedDivisionNames().indexOf (divisionSpelling (text));

        if (index >= 0)
            return { ValueReading::Outcome::value, (double) index };

        double number = 0.0;
        return parseNumber (text, number) ? inRange (row, number) : notAValue;
    }

    ValueReading readSwitch (const ParameterRow& row, const juce::String& text)
    {
        const auto word = text.trim();

        if (word.equalsIgnoreCase ("on"))
            return { ValueReading::Outcome::value, 1.0 };

        if (word.equalsIgnoreCase ("off"))
            return { ValueReading::Outcome::value, 0.0 };

        double number = 0.0;
        return parseNumber (word, number) ? inRange (row, number) : notAValue;
    }

    // The bytes are the UTF-8 form of the "…" character, so they need CharPointer_UTF8; a String
    // made from a plain char pointer expects ASCII.
    const juce::String ellipsis = juce::String (juce::CharPointer_UTF8 (" \xe2\x80\xa6 "));
}

ValueReading readParameterValue (const ParameterRow& row, const juce::String& text)
{
    switch (row.kind)
    {
        case ParameterKind::toggle: return readSwitch (row, text);
        case ParameterKind::choice: return readDivision (row, text);
        case ParameterKind::number: break;
    }

    return readNumber (row, text);
}

juce::String rangeText (const ParameterRow& row)
{
    switch (row.kind)
    {
        case ParameterKind::toggle:
            return "off" + ellipsis + "on";
        case ParameterKind::choice:
        {
            const auto names = getCombinedDivisionNames();
            return names[0] + ellipsis + names[names.size() - 1];
        }
        case ParameterKind::number:
            break;
    }

    auto text = shortestText (row.minimum) + ellipsis + shortestText (row.maximum);

    // An empty unit would otherwise leave a trailing space.
    if (*row.unit != 0)
        text << " " << row.unit;

    return text;
}

juce::String refusalText (const ParameterRow& row, const ValueReading& reading)
{
    switch (reading.outcome)
    {
        case ValueReading::Outcome::value:      return {};
        case ValueReading::Outcome::outOfRange: return "Out of range: " + rangeText (row);
        case ValueReading::Outcome::notAValue:  break;
    }

    // Chosen by display rather than kind, since number rows need different wording for times,
    // frequencies, levels and percentages.
    switch (row.display)
    {
        case ValueDisplay::milliseconds:   return "Not a time in ms";
        case ValueDisplay::seconds:        return "Not a time in s";
        case ValueDisplay::hertz:          return "Not a frequency in Hz";
        case ValueDisplay::signedDecibels: return "Not a level in dB";
        case ValueDisplay::percent:        return "Not a percentage";
        case ValueDisplay::division:       return "Not a note value";
        case ValueDisplay::onOff:          break;
    }

    return "Not on or off";
}

} // namespace halcyne
