/*
 * Turns one automation argument into an id with timed values, then answers what the value is at a
 * given moment. Parsing refuses an empty list and times that don't rise, and the lookup relies on
 * both, so it checks neither again.
 */
#include "Automation.h"
#include "params/NumberText.h"

namespace halcyne::render
{

namespace
{
    constexpr double longestAutomationSeconds = 86400.0;
}

bool ParameterAutomation::parse (const juce::String& text, ParameterAutomation& result, juce::String& error)
{
    const auto eq = text.indexOfChar ('=');

    // Covers a missing sign (-1) as well as an empty id (0).
    if (eq <= 0)
    {
        error = "--automate needs ID=T1:V1,T2:V2,..., got '" + text + "'";
        return false;
    }

    // Written before the points are checked, so after a failure the result can hold the id and the
    // points read so far.
    result.id = text.substring (0, eq).trim();
    result.points.clear();

    for (const auto& pointText : juce::StringArray::fromTokens (text.substring (eq + 1), ",", ""))
    {
        const auto colon = pointText.indexOfChar (':');
        Point point {};

        if (colon <= 0 || ! parseNumber (pointText.substring (0, colon), point.seconds)
            || ! parseNumber (pointText.substring (colon + 1), point.value))
        {
            error = "invalid automation point '" + pointText.trim() + "' for " + result.id + ": give SECONDS:VALUE";
            return false;
        }

        // Equal times are refused too, which keeps the divisor in valueAt above zero.
        if (point.seconds < 0.0 || point.seconds > longestAutomationSeconds
            || (! result.points.empty() && point.seconds <= result.points.back().seconds))
        {
            error = "invalid automation time '" + pointText.trim() + "' for " + result.id
                    + ": times start at 0 or later and each comes after the one before";
            return false;
        }

        result.points.push_back (point);
    }

    if (result.points.empty())
    {
        error = "--automate " + result.id + " has no points";
        return false;
    }

    return true;
}

double ParameterAutomation::valueAt (double seconds) const noexcept
{
    // Needs at least one point, since front() on an empty vector is undefined.
    if (seconds <= points.front().seconds)
        return points.front().value;

    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& a = points[i - 1];
        const auto& b = points[i];

        // With points 0:10 and 4:30, time 1 gives 10 + 20 * 1 / 4 = 15.
        if (seconds < b.seconds)
            return a.value + (b.value - a.value) * (seconds - a.seconds) / (b.seconds - a.seconds);
    }

    return points.back().value;
}

} // namespace halcyne::render
