#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace halcyne::render
{

/** One --automate ID=T1:V1,T2:V2,...: a parameter moved along straight lines between points
    (seconds of the output, values in the parameter's own units). Before the first point the
    value is the first point's, after the last the last point's. */
struct ParameterAutomation
{
    struct Point
    {
        double seconds;
        double value;
    };

    juce::String id;
    std::vector<Point> points;   // in time order

    /** Parses "ID=T1:V1,T2:V2,...". Times are seconds from 0, each later than the one before;
        values are plain numbers (their range is checked against the parameter later). Returns
        false with a one-line message. */
    static bool parse (const juce::String& text, ParameterAutomation& result, juce::String& error);

    /** The value at a time, on the line between the points around it. */
    double valueAt (double seconds) const noexcept;
};

} // namespace halcyne::render
