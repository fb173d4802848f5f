#pragma once

#include "dsp/SwitchFade.h"
#include "engine/StageOrder.h"

#include <algorithm>

namespace halcyne
{

/** Changes the stage order while audio plays, without a click.

    Swapping the order at once would step the output; it would also leave a jump in what every
    stage with a memory (the delay's line, the reverb, the space stage's latency line) hears,
    which comes out later as another click. So the stages' output first fades over to the
    aligned dry signal. Down there the order swaps and the stages with a memory start afresh
    (the engine resets them; their tails are not heard at that moment anyway). What they hear
    then fades in from silence, and one latency later, when that reaches the output, their
    output fades back in. The listener hears the dry signal for about a latency (40 ms) and
    the two fades. An order taken back before the swap fades back from where it stands.

    Works on plain channel pointers so that the engine's buffers need no copy. */
class OrderChange
{
public:
    static constexpr double fadeSeconds = 0.01;   // each way

    void prepare (double sampleRate, int latencySamples) noexcept
    {
        inputFade.prepare (sampleRate, fadeSeconds);
        outputFade.prepare (sampleRate, fadeSeconds);
        latency = std::max (latencySamples, 0);
    }

    /** Hears this order from now on, at once. */
    void snap (const StageOrder& order) noexcept
    {
        heard = order;
        outputTarget = true;
        inputFade.snap (true);
        outputFade.snap (true);
        outputFollowsIn = 0;
    }

    /** At the start of a block: takes the order asked for. True when the order swaps here: the
        stages with a memory are to start afresh. */
    bool beginBlock (const StageOrder& wanted) noexcept
    {
        if (wanted == heard)
        {
            if (! outputTarget && outputFollowsIn == 0)   // taken back before the swap
            {
                outputTarget = true;
                outputFade.set (true);
            }

            return false;
        }

        if (outputFade.isOff())
        {
            heard = wanted;
            inputFade.snap (false);
            inputFade.set (true);
            outputTarget = true;
            outputFollowsIn = std::max (latency, 1);   // the output follows when the fade reaches it
            return true;
        }

        outputTarget = false;
        outputFollowsIn = 0;
        outputFade.set (false);
        return false;
    }

    /** The order to run the stages in. */
    const StageOrder& heardOrder() const noexcept { return heard; }

    bool fadesInput() const noexcept { return ! inputFade.isOn(); }
    bool fadesOutput() const noexcept { return ! outputFade.isOn() || outputFollowsIn > 0; }

    /** Fades what the stages hear; every channel takes the same weights. */
    void fadeInput (float* const* channels, int numChannels, int numSamples) noexcept
    {
        auto f = inputFade;

        for (int c = 0; c < numChannels; ++c)
        {
            f = inputFade;
            for (int n = 0; n < numSamples; ++n)
                channels[c][n] *= f.next();
        }

        inputFade = f;
    }

    /** Blends what the stages give with the aligned dry signal. */
    void blendOutput (float* const* channels, const float* const* dry, int numChannels, int numSamples) noexcept
    {
        auto f = outputFade;
        auto countdown = outputFollowsIn;

        for (int c = 0; c < numChannels; ++c)
        {
            f = outputFade;
            countdown = outputFollowsIn;

            for (int n = 0; n < numSamples; ++n)
            {
                if (countdown > 0 && --countdown == 0)
                    f.set (outputTarget);

                channels[c][n] = dry[c][n] + f.next() * (channels[c][n] - dry[c][n]);
            }
        }

        outputFade = f;
        outputFollowsIn = countdown;
    }

private:
    StageOrder heard = defaultStageOrder;
    SwitchFade inputFade, outputFade;   // 1: the stages heard, 0: silence in, the dry signal out
    bool outputTarget = true;
    int outputFollowsIn = 0;            // samples until the output fade takes outputTarget
    int latency = 0;
};

} // namespace halcyne
