#include "params/KeyboardSteps.h"

#include "params/NumberText.h"

#include <cmath>

namespace halcyne
{

namespace
{
    struct StepSizes { double fine, normal, coarse; };

    constexpr StepSizes decibelSteps { 0.1, 0.5, 3.0 };        // dB
    constexpr StepSizes turnSteps { 0.001, 0.01, 0.1 };        // shares of the knob's turn
    constexpr StepSizes divisionSteps { 1.0, 1.0, 3.0 };       // list items; three is the next note length of the same kind

    double sizeOf (const StepSizes& sizes, KeyStep step) noexcept
    {
        switch (step)
        {
            case KeyStep::fine:   return sizes.fine;
            case KeyStep::coarse: return sizes.coarse;
            case KeyStep::normal: break;
        }

        return sizes.normal;
    }

    bool stepsInDecibels (const ParameterRow& row) noexcept  { return row.display == ValueDisplay::signedDecibels; }

    juce::NormalisableRange<double> turnOf (const ParameterRow& row)
    {
        return { (double) row.minimum, (double) row.maximum, 0.0, (double) row.skew };
    }

    /** The resolution as the decimal it was written as: the float 0.01f taken as a double would
        put 100 % at 99.9999977. */
    double resolutionOf (const ParameterRow& row)
    {
        double step = 0.0;
        return parseNumber (shortestText (row.step), step) ? step : (double) row.step;
    }

    double onResolution (const ParameterRow& row, double value)
    {
        const auto step = resolutionOf (row);

        if (step <= 0.0)
            return value;

        const auto snapped = (double) row.minimum + std::round ((value - (double) row.minimum) / step) * step;
        return std::abs (snapped - (double) row.maximum) < step / 2.0 ? (double) row.maximum : snapped;
    }

    /** The next mark of a grid of this spacing in the direction of the step. A value held on the
        resolution lies a little off its mark and still counts as on it, so steps land on the
        same marks however many are taken, and a sweep never drifts. */
    double nextMark (double position, double spacing, double sign)
    {
        constexpr double onMark = 0.25;   // of the spacing
        const auto marks = position / spacing;
        return sign > 0.0 ? (std::floor (marks + onMark) + 1.0) * spacing
                          : (std::ceil (marks - onMark) - 1.0) * spacing;
    }

    juce::String shareText (double share)
    {
        return juce::String (share * 100.0, share < 0.01 ? 1 : 0) + " %";
    }
}

double steppedValue (const ParameterRow& row, double value, KeyStep step, int direction)
{
    const auto sign = direction < 0 ? -1.0 : 1.0;
    const auto minimum = (double) row.minimum;
    const auto maximum = (double) row.maximum;
    double target = value;

    if (row.kind == ParameterKind::choice)
        target = value + sign * sizeOf (divisionSteps, step);
    else if (stepsInDecibels (row))
        target = nextMark (value, sizeOf (decibelSteps, step), sign);
    else
    {
        const auto turn = turnOf (row);
        target = turn.convertFrom0to1 (juce::jlimit (0.0, 1.0, nextMark (turn.convertTo0to1 (value), sizeOf (turnSteps, step), sign)));
    }

    target = juce::jlimit (minimum, maximum, onResolution (row, target));

    // Near the bottom of a strongly skewed knob a fine step is smaller than the resolution.
    if (std::abs (target - value) < 0.5 * resolutionOf (row))
        target = juce::jlimit (minimum, maximum, onResolution (row, value + sign * resolutionOf (row)));

    return target;
}

juce::String stepSizeText (const ParameterRow& row, KeyStep step)
{
    if (row.kind == ParameterKind::choice)
        return sizeOf (divisionSteps, step) > 1.0 ? "three note values" : "one note value";

    if (stepsInDecibels (row))
        return juce::String (sizeOf (decibelSteps, step), 1) + " dB";

    return shareText (sizeOf (turnSteps, step)) + " of the turn";
}

} // namespace halcyne
