#pragma once

#include "dsp/AudioBlock.h"

namespace halcyne
{

/** Lets a stage sleep through silence.

    A stage falls asleep at the start of a block whose input is silent (every sample ±0) once
    the stage itself holds no sound (isSilent(): its output has stayed below −120 dBFS for
    longer than its longest memory). Falling asleep resets the stage. While asleep the stage
    is not run and its output is silence. It wakes at the first non-silent input sample and
    runs from there, from its reset state; the samples before that one stay silent.

    A stage whose tail never dies (a delay at full feedback) never holds no sound, so it never
    sleeps. A stage that must keep time through silence (the tempo-synced gate) is simply not
    run through here (see StageRunner). */
class StageSleep
{
public:
    /** Runs the stage on the block in place, or sleeps through it. */
    template <typename Stage>
    void process (Stage& stage, const AudioBlock& block, const BlockContext& context) noexcept
    {
        process (stage, block, [&stage, &context] (const AudioBlock& b) noexcept { stage.process (b, context); });
    }

    /** The same, with run (block) doing the stage's processing. */
    template <typename Stage, typename Run>
    void process (Stage& stage, const AudioBlock& block, Run&& run) noexcept
    {
        if (block.isEmpty())
            return;

        if (! asleep)
        {
            if (! (stage.isSilent() && firstSoundIn (block) == block.numSamples))
            {
                run (block);
                return;
            }

            stage.reset();
            asleep = true;
        }

        const auto firstSound = firstSoundIn (block);
        clear (block, firstSound);

        if (firstSound == block.numSamples)
            return;

        asleep = false;
        run (AudioBlock { block.left + firstSound, block.isStereo() ? block.right + firstSound : nullptr,
                          block.numSamples - firstSound });
    }

    /** Wakes up; for after the stage was prepared or reset from outside. */
    void reset() noexcept { asleep = false; }

private:
    static void clear (const AudioBlock& block, int numSamples) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
        {
            block.left[n] = 0.0f;
            if (block.isStereo())
                block.right[n] = 0.0f;
        }
    }

    bool asleep = false;
};

} // namespace halcyne
