// Typed values, as the editor's value entry and the renderer's --set read them, and the steps
// the keyboard takes.
#include <gtest/gtest.h>

#include "params/KeyboardSteps.h"
#include "params/ParameterTable.h"
#include "params/ParameterValueText.h"

#include <cmath>
#include <limits>

namespace
{
using namespace halcyne;
using Outcome = ValueReading::Outcome;

// Looks a parameter up by id for every case table below. A missing id throws with the id in its
// message, so a misspelt case fails by name instead of going through a null pointer. The reference
// is to the row that the lookup found, not to a copy.
const ParameterRow& rowOf (const char* id)
{
    const auto* row = findParameterRow (id);
    if (row == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *row;
}

// Marks the literal as UTF-8. A juce::String built straight from a const char* expects plain
// ASCII, and some of the expected messages hold bytes beyond it.
const juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Readings come back in the parameter's own unit whatever unit was typed: "0.35 s" for delayTimeMs
// reads as 350, and "3500 ms" for reverbDecay as 3.5. A number outside the range is still
// converted and reported unclamped, so "5 s" gives outOfRange with 5000.
TEST (ParameterValueText, ReadsEachUnitAndRefusesWhatItIsNot)
{
    // The value is in the parameter's own unit. In notAValue rows the 0.0 only fills the field and
    // is not compared.
    struct Case { const char* id; const char* text; Outcome outcome; double value; };

    // The rows keep two refusals apart: "100 Hz" for delayHighCutHz is understood but too low,
    // while "2 k" is not understood at all. For a note value a bare number is an index, so "12"
    // and " 1/16 " both read as 12, and "18" is a number past the last index rather than
    // unreadable text.
    const Case cases[] {
        // A time in ms: bare, in ms, in s; the ends of the range are in it.
        { "delayTimeMs", "350",        Outcome::value, 350.0 },
        { "delayTimeMs", "350 ms",     Outcome::value, 350.0 },
        { "delayTimeMs", "350ms",      Outcome::value, 350.0 },
        { "delayTimeMs", " 12.5 MS ",  Outcome::value, 12.5 },
        { "delayTimeMs", "0.35 s",     Outcome::value, 350.0 },
        { "delayTimeMs", "2e3",        Outcome::value, 2000.0 },
        { "delayTimeMs", "1",          Outcome::value, 1.0 },
        { "delayTimeMs", "4 s",        Outcome::value, 4000.0 },
        { "delayTimeMs", "",           Outcome::notAValue, 0.0 },
        { "delayTimeMs", "fast",       Outcome::notAValue, 0.0 },
        { "delayTimeMs", "ms",         Outcome::notAValue, 0.0 },
        { "delayTimeMs", "350 sec",    Outcome::notAValue, 0.0 },
        { "delayTimeMs", "350 Hz",     Outcome::notAValue, 0.0 },
        { "delayTimeMs", "3,5 s",      Outcome::notAValue, 0.0 },
        { "delayTimeMs", "nan",        Outcome::notAValue, 0.0 },
        { "delayTimeMs", "inf",        Outcome::notAValue, 0.0 },
        { "delayTimeMs", "1/8",        Outcome::notAValue, 0.0 },
        { "delayTimeMs", "0.5",        Outcome::outOfRange, 0.5 },
        { "delayTimeMs", "5 s",        Outcome::outOfRange, 5000.0 },
        { "delayTimeMs", "-1",         Outcome::outOfRange, -1.0 },
        { "delayTimeMs", "1e300",      Outcome::outOfRange, 1.0e300 },

        // A time in s; "0.2" is a hair below the float the range starts at, and still in it.
        { "reverbDecay", "3.5 s",      Outcome::value, 3.5 },
        { "reverbDecay", "3500 ms",    Outcome::value, 3.5 },
        { "reverbDecay", "0.2",        Outcome::value, 0.2 },
        { "reverbDecay", "200 ms",     Outcome::value, 0.2 },
        { "reverbDecay", "30",         Outcome::value, 30.0 },
        { "reverbDecay", "3.5 Hz",     Outcome::notAValue, 0.0 },
        { "reverbDecay", "31 s",       Outcome::outOfRange, 31.0 },
        { "reverbDecay", "0.1",        Outcome::outOfRange, 0.1 },

        // A frequency.
        { "delayHighCutHz", "2 kHz",   Outcome::value, 2000.0 },
        { "delayHighCutHz", "2KHZ",    Outcome::value, 2000.0 },
        { "delayHighCutHz", "9000 Hz", Outcome::value, 9000.0 },
        { "delayHighCutHz", "9000",    Outcome::value, 9000.0 },
        { "delayHighCutHz", "2 k",     Outcome::notAValue, 0.0 },
        { "delayHighCutHz", "100 Hz",  Outcome::outOfRange, 100.0 },
        { "delayHighCutHz", "20.5 kHz", Outcome::outOfRange, 20500.0 },

        // A level.
        { "inputGain", "-6 dB",        Outcome::value, -6.0 },
        { "inputGain", "-6",           Outcome::value, -6.0 },
        { "inputGain", "+3dB",         Outcome::value, 3.0 },
        { "inputGain", "0",            Outcome::value, 0.0 },
        { "inputGain", "6 dBFS",       Outcome::notAValue, 0.0 },
        { "inputGain", "loud",         Outcome::notAValue, 0.0 },
        { "inputGain", "-30 dB",       Outcome::outOfRange, -30.0 },

        // A percentage.
        { "delayFeedback", "45 %",     Outcome::value, 45.0 },
        { "delayFeedback", "45%",      Outcome::value, 45.0 },
        { "delayFeedback", "45.5",     Outcome::value, 45.5 },
        { "delayFeedback", "100",      Outcome::value, 100.0 },
        { "delayFeedback", "45 pct",   Outcome::notAValue, 0.0 },
        { "delayFeedback", "%",        Outcome::notAValue, 0.0 },
        { "delayFeedback", "101 %",    Outcome::outOfRange, 101.0 },

        // A note value, by name or index; D and T in either case.
        { "gateDivision", "1/8",       Outcome::value, 9.0 },
        { "gateDivision", "1/8.",      Outcome::value, 10.0 },
        { "gateDivision", "1/8D",      Outcome::value, 10.0 },
        { "gateDivision", "1/8d",      Outcome::value, 10.0 },
        { "gateDivision", "1/8T",      Outcome::value, 11.0 },
        { "gateDivision", "1/8t",      Outcome::value, 11.0 },
        { "gateDivision", " 1/16 ",    Outcome::value, 12.0 },
        { "gateDivision", "12",        Outcome::value, 12.0 },
        { "gateDivision", "1/7",       Outcome::notAValue, 0.0 },
        { "gateDivision", "1/8X",      Outcome::notAValue, 0.0 },
        { "gateDivision", "eighth",    Outcome::notAValue, 0.0 },
        { "gateDivision", "18",        Outcome::outOfRange, 18.0 },

        // A switch.
        { "delayEnabled", "on",        Outcome::value, 1.0 },
        { "delayEnabled", "OFF",       Outcome::value, 0.0 },
        { "delayEnabled", "1",         Outcome::value, 1.0 },
        { "delayEnabled", "0",         Outcome::value, 0.0 },
        { "delayEnabled", "yes",       Outcome::notAValue, 0.0 },
        { "delayEnabled", "2",         Outcome::outOfRange, 2.0 },
    };

    for (const auto& c : cases)
    {
        // One test runs the whole table, so a failure has to carry the id and the typed text to
        // show which row it came from.
        SCOPED_TRACE (std::string (c.id) + " \"" + c.text + "\"");
        const auto reading = readParameterValue (rowOf (c.id), c.text);
        EXPECT_EQ (reading.outcome, c.outcome);

        // Where the text is not a value only the outcome is fixed; whatever number the reading
        // then holds is left open.
        if (c.outcome != Outcome::notAValue)
        {
            // Allows a few units in the last place of a double, enough for the rounding of a unit
            // conversion. It is still tight enough that "0.2" must read as the double 0.2, not as
            // the nearest float widened to double.
            EXPECT_DOUBLE_EQ (reading.value, c.value);
        }
    }
}

// The refusal is built from the row and the reading together. Text that could not be read is
// answered with the kind of value wanted, a number outside the range with the limits. The limits
// are in the parameter's own unit even if another was typed ("2 kHz" is answered in Hz), and for
// note values they are names, not indices. An accepted reading gives an empty text.
TEST (ParameterValueText, RefusalsSayWhatWasWantedInAFewWords)
{
    struct Case { const char* id; const char* text; juce::String message; };

    const Case cases[] {
        { "delayTimeMs",    "fast",   "Not a time in ms" },
        { "delayTimeMs",    "5000",   utf8 ("Out of range: 1 \xe2\x80\xa6 4000 ms") },
        { "reverbDecay",    "long",   "Not a time in s" },
        { "reverbDecay",    "0.1",    utf8 ("Out of range: 0.2 \xe2\x80\xa6 30 s") },
        { "gateRateHz",     "quick",  "Not a frequency in Hz" },
        { "gateRateHz",     "2 kHz",  utf8 ("Out of range: 0.05 \xe2\x80\xa6 20 Hz") },
        { "outputGain",     "loud",   "Not a level in dB" },
        { "delayMix",       "half",   "Not a percentage" },
        { "delayDivision",  "1/5",    "Not a note value" },
        { "delayDivision",  "20",     utf8 ("Out of range: 1/1 \xe2\x80\xa6 1/32T") },
        { "bypass",         "maybe",  "Not on or off" },
        { "delayTimeMs",    "350 ms", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (refusalText (rowOf (c.id), readParameterValue (rowOf (c.id), c.text)), c.message) << c.id << " " << c.text;
}

// Steps land on marks rather than adding a fixed amount: a normal step up from 35.4 goes to 36,
// not 36.4, and a coarse one from 35 goes to 40. At a limit the value stays put. A note value
// moves by whole indices even on a fine step, and by three on a coarse one, from 12 to 15, except
// that 16 stops at the last index, 17.
TEST (KeyboardSteps, StepsTakeTheSizesTheManualGives)
{
    // The direction is 1 for up and -1 for down; both values are in the parameter's own unit.
    struct Case { const char* id; double from; KeyStep step; int direction; double expected; };

    const Case cases[] {
        { "delayFeedback", 35.0, KeyStep::normal,  1, 36.0 },
        { "delayFeedback", 35.0, KeyStep::fine,    1, 35.1 },
        { "delayFeedback", 35.0, KeyStep::coarse, -1, 30.0 },   // between marks: to the next mark
        { "delayFeedback", 35.0, KeyStep::coarse,  1, 40.0 },
        { "delayFeedback", 30.0, KeyStep::coarse, -1, 20.0 },
        { "delayFeedback", 35.4, KeyStep::normal,  1, 36.0 },
        { "inputGain",     0.3, KeyStep::normal,   1, 0.5 },
        { "delayFeedback", 100.0, KeyStep::normal, 1, 100.0 },
        { "delayFeedback", 0.0, KeyStep::fine,    -1, 0.0 },
        { "reverbPreDelayMs", 15.0, KeyStep::normal, 1, 17.5 },
        { "inputGain",     0.0, KeyStep::normal,   1, 0.5 },
        { "inputGain",     0.0, KeyStep::fine,    -1, -0.1 },
        { "inputGain",     0.0, KeyStep::coarse,   1, 3.0 },
        { "inputGain",     23.0, KeyStep::coarse,  1, 24.0 },
        { "gateDivision",  12.0, KeyStep::normal,  1, 13.0 },
        { "gateDivision",  12.0, KeyStep::fine,   -1, 11.0 },
        { "gateDivision",  12.0, KeyStep::coarse,  1, 15.0 },
        { "gateDivision",  16.0, KeyStep::coarse,  1, 17.0 },
        { "gateDivision",  0.0, KeyStep::normal,  -1, 0.0 },
    };

    // The tolerance absorbs rounding in values such as 35.1, yet is a thousandth of the smallest
    // step in the table, 0.1, so it cannot hide a wrong step.
    for (const auto& c : cases)
        EXPECT_NEAR (steppedValue (rowOf (c.id), c.from, c.step, c.direction), c.expected, 1.0e-4)
            << c.id << " from " << c.from;
}

// Walks each remaining knob from its minimum to its maximum and back, once per step size, using
// only steppedValue.
TEST (KeyboardSteps, EveryKnobSweepsItsRangeInAHundredStepsOrTenCoarseOnesAndNeverSticks)
{
    for (const auto& row : parameterTable())
    {
        // Signed decibel levels are left out because their steps are set in dB, as the inputGain
        // cases above show, so the number of steps in a sweep depends on the width of the range.
        if (row.kind != ParameterKind::number || row.display == ValueDisplay::signedDecibels)
            continue;

        SCOPED_TRACE (row.id);

        // The count is the nominal length of a sweep. The extra twentieth is an integer division:
        // 100 allows 105 steps and 1000 allows 1050, but 10 / 20 is 0, so a coarse sweep has to
        // arrive within ten.
        for (const auto& [step, count] : { std::pair { KeyStep::normal, 100 }, std::pair { KeyStep::coarse, 10 },
                                           std::pair { KeyStep::fine, 1000 } })
        {
            // Where a step is finer than the resolution it moves by the resolution, so a
            // skewed knob may arrive early; it never stands still before the end. Each value is
            // held on the resolution, which may cost a step or two over the sweep.
            const int allowed = count + count / 20;
            double value = row.minimum;
            int steps = 0;

            // The step limit also ends the loop when the steps are too small; the check after it
            // then fails because the maximum was not reached.
            while (value < row.maximum && steps < allowed)
            {
                const auto next = steppedValue (row, value, step, 1);
                // A value that fails to move would stay there for the rest of the sweep, so the
                // test stops here and names the place.
                ASSERT_GT (next, value) << "step " << steps << " from " << value;
                value = next;
                ++steps;
            }

            // Compared exactly: the last step has to land on the limit itself, neither just short
            // of it nor past it.
            EXPECT_EQ (value, (double) row.maximum) << "after " << steps << " steps";
            EXPECT_EQ (steppedValue (row, value, step, 1), value);

            // The way down starts where the way up ended and gets the same allowance, counted
            // afresh.
            for (steps = 0; value > row.minimum && steps < allowed; ++steps)
            {
                const auto next = steppedValue (row, value, step, -1);
                ASSERT_LT (next, value);
                value = next;
            }

            EXPECT_EQ (value, (double) row.minimum);
        }
    }
}

// Shows that steps follow the knob's travel and not its value, which the sweep above would not
// notice.
TEST (KeyboardSteps, ASkewedKnobStepsFinelyWhereItTurnsSlowly)
{
    const auto& time = rowOf ("delayTimeMs");
    // The size in ms of one normal step up from the given time.
    const auto stepAt = [&time] (double ms) { return steppedValue (time, ms, KeyStep::normal, 1) - ms; };

    // Steps of an even hundredth of the range would be about 40 ms at both places, (4000 - 1) /
    // 100, a ratio of 1; the skew has to make the ratio more than ten.
    EXPECT_GT (stepAt (2000.0), 10.0 * stepAt (20.0));
}

} // namespace
