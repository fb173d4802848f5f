#pragma once

namespace halcyne
{

/** Direct-form-I biquad: y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2, with coefficients already
    divided by a0. The owner writes the coefficients; the defaults pass the signal through. */
struct Biquad
{
    double sampleRate = 44100.0;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    float process (float x) noexcept
    {
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
};

} // namespace halcyne
