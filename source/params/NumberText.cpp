#include "params/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace halcyne
{

namespace
{
    // Enough decimals for the smallest subnormal float (1.4e-45) to read back exactly.
    constexpr int maxFloatDecimals = 50;

    // The largest float has 39 integer digits; with a sign, the point and the decimals.
    constexpr size_t maxFloatTextChars = 1 + 39 + 1 + maxFloatDecimals + 1;

    bool isSameFloat (float a, float b) noexcept
    {
        juce::uint32 bitsA, bitsB;
        std::memcpy (&bitsA, &a, sizeof (bitsA));
        std::memcpy (&bitsB, &b, sizeof (bitsB));
        return bitsA == bitsB;
    }
}

bool parseFiniteDecimal (const juce::String& text, double& result)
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
    return parseFiniteDecimal (text, ignored);
}

bool parseNumber (const juce::String& text, double& value)
{
    if (! isFiniteNumberText (text))
        return false;

    value = text.trim().getDoubleValue();
    return std::isfinite (value);
}

juce::String shortestText (float value)
{
    if (! std::isfinite (value))
        return juce::String (value);

    char text[maxFloatTextChars] {};

    for (int decimals = 0; decimals <= maxFloatDecimals; ++decimals)
    {
        std::snprintf (text, sizeof (text), "%.*f", decimals, (double) value);

        if (isSameFloat (std::strtof (text, nullptr), value))
            break;
    }

    return juce::String (text);
}

} // namespace halcyne
