#pragma once

namespace halcyne
{

/** A note division split into note value (0 = 1/1 … 5 = 1/32) and modifier (0 straight, 1 dotted, 2 triplet). */
struct NoteDivision
{
    /** The note value of a sixteenth note: what a synced gate or delay starts at. */
    static constexpr int sixteenth = 4;

    int noteValueIndex = sixteenth;
    int noteModifier = 0;

    /** Decodes a division choice value (0…17) as stored in the parameter. */
    static NoteDivision fromChoice (float value) noexcept
    {
        const auto d = (int) value;
        NoteDivision result;
        auto note = d < -2 ? 0 : d / 3;
        result.noteValueIndex = note < 0 ? 0 : (note > 5 ? 5 : note);
        const auto modifier = d % 3;
        result.noteModifier = modifier > 0 ? modifier : 0;
        return result;
    }

    /** Length in quarter-note beats: 4 / 2^note, × 1.5 dotted, × 2/3 triplet. */
    static double beats (int noteValueIndex, int noteModifier) noexcept
    {
        double b = 4.0 / (double) (1 << noteValueIndex);

        if (noteModifier == 1)
            b *= 1.5;
        else if (noteModifier == 2)
            b *= 2.0 / 3.0;

        return b;
    }

    /** Length in seconds at the given beat length (60 / tempo). */
    static double seconds (int noteValueIndex, int noteModifier, double beatSeconds) noexcept
    {
        return beats (noteValueIndex, noteModifier) * beatSeconds;
    }
};

} // namespace halcyne
