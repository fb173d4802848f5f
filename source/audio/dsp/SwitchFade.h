#pragma once

#include "dsp/primitives/FastSine.h"

#include <algorithm>
#include <cmath>

namespace halcyne
{

/** The weight of a switch as it turns over: 0 off, 1 on, and in between a raised cosine,
    sin²(π/2 · t/T), over a fixed time T.

    The raised cosine, not an equal-power curve, because what a switch fades between is
    correlated: a stage's output carries its own input (the dry share of a delay or a reverb, a
    gate's gain on the signal), and for correlated signals weights that sum to one keep the level
    where equal-power ones bulge by up to 3 dB. Its slope is zero at both ends, so the fade has
    no corner for the waveform to show.

    A switch flipped back while it turns goes back from where it stands. */
class SwitchFade
{
public:
    /** Sets the fade's length, ⌊seconds × sampleRate⌋ samples (at least 1), and rests at the
        end the switch points to. */
    void prepare (double sampleRate, double seconds) noexcept
    {
        length = std::max (1, (int) std::floor (seconds * sampleRate));
        snap (on);
    }

    /** Jumps to rest at on or off. */
    void snap (bool shouldBeOn) noexcept
    {
        on = shouldBeOn;
        position = on ? length : 0;
    }

    /** Points the switch on or off; it turns over from the next sample. */
    void set (bool shouldBeOn) noexcept { on = shouldBeOn; }

    bool isOn() const noexcept { return on && position == length; }
    bool isOff() const noexcept { return ! on && position == 0; }
    bool isTurning() const noexcept { return ! isOn() && ! isOff(); }

    /** The weight of the next sample. */
    float next() noexcept
    {
        position += on ? (position < length ? 1 : 0) : (position > 0 ? -1 : 0);
        return weight();
    }

    /** The weight where the fade stands. */
    float weight() const noexcept
    {
        if (position >= length)
            return 1.0f;
        if (position <= 0)
            return 0.0f;

        constexpr double quarterTurn = 1.5707963267948966;
        const auto s = sineToFloat (quarterTurn * (double) position / (double) length);
        return s * s;
    }

private:
    int length = 1;
    int position = 0;
    bool on = false;
};

} // namespace halcyne
