#pragma once

#include "dsp/AudioBlock.h"
#include "dsp/StageSleep.h"
#include "dsp/SwitchFade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace halcyne
{

/** Runs one stage of the chain: its switch, its sleep and its guard, the same for every stage.

    - Switching the stage on or off crossfades, over switchFadeSeconds, between what the chain
      gives with the stage and without it (see SwitchFade for the curve); what the stage hears
      fades the same way. A stage switched on starts from its reset state and fades in;
      switched off, it fades out, its tail cut with the fade, and is then reset and no longer
      run.
    - A stage that may sleep sleeps through silence (see StageSleep); one that keeps time
      through silence (the gate) is always run while heard.
    - A stage whose output turns non-finite starts afresh, and the block falls back to the
      stage's input (or to silence, for a stage whose output is a wet signal of its own).

    In place, the runner blends the stage's output with its input itself. For a stage heard in
    parallel (the shimmer), the caller fades its input with fadeInput(), run() leaves the output
    as it is, and the caller blends it in with nextWeight() for each sample and calls
    endBlock() once it has. */
class StageRunner
{
public:
    static constexpr double switchFadeSeconds = 0.02;

    enum class OnSilence { sleep, keepTime };
    enum class OnFault { giveInput, giveSilence, cannotFail };

    StageRunner (OnSilence silence, OnFault fault) noexcept : onSilence (silence), onFault (fault) {}

    /** Allocates for blocks of up to maxBlockSize samples; rests at the given switch. */
    void prepare (double sampleRate, int maxBlockSize, bool enabled)
    {
        for (auto& k : kept)
            k.assign ((size_t) std::max (maxBlockSize, 1), 0.0f);

        fade.prepare (sampleRate, switchFadeSeconds);
        reset (enabled);
    }

    /** Rests at the given switch at once and wakes; for after the stage was reset from outside. */
    void reset (bool enabled) noexcept
    {
        fade.snap (enabled);
        sleep.reset();
    }

    /** The switch for the coming block. */
    void setEnabled (bool enabled) noexcept { fade.set (enabled); }

    /** The stage is heard, or fading: it is to be run. */
    bool isHeard() const noexcept { return ! fade.isOff(); }

    /** The switch is turning (or about to): the blend needs the weights. */
    bool isTurning() const noexcept { return ! fade.isOn(); }

    /** Runs the stage in place and blends it with its input while the switch turns. */
    template <typename Stage, typename Run>
    void process (Stage& stage, const AudioBlock& block, Run&& runStage) noexcept
    {
        if (! isHeard())
            return;

        forEachPiece (block, [&] (const AudioBlock& piece) noexcept
        {
            if (fade.isOn())
            {
                runPiece (stage, piece, runStage, false);
                return;
            }

            for (int c = 0; c < numSides (piece); ++c)
                std::copy (side (piece, c), side (piece, c) + piece.numSamples, kept[(size_t) c].data());

            fadeInput (piece);
            runPiece (stage, piece, runStage, true);

            for (int c = 0; c < numSides (piece); ++c)
            {
                // Both sides share the weights: the fade restarts from the same place for each.
                auto f = fade;
                auto* y = side (piece, c);
                const auto* x = kept[(size_t) c].data();

                for (int n = 0; n < piece.numSamples; ++n)
                    y[n] = x[n] + f.next() * (y[n] - x[n]);

                if (c == numSides (piece) - 1)
                    fade = f;
            }

            endBlock (stage);
        });
    }

    template <typename Stage>
    void process (Stage& stage, const AudioBlock& block, const BlockContext& context) noexcept
    {
        process (stage, block, [&stage, &context] (const AudioBlock& b) noexcept { stage.process (b, context); });
    }

    /** For a stage heard in parallel: runs it in place (sleep and guard), no blend. The caller
        blends with nextWeight() and then calls endBlock(). Blocks must fit the prepared size. */
    template <typename Stage>
    void run (Stage& stage, const AudioBlock& block, const BlockContext& context) noexcept
    {
        auto runStage = [&stage, &context] (const AudioBlock& b) noexcept { stage.process (b, context); };
        runPiece (stage, block, runStage, false);
    }

    /** While the switch turns, what the stage hears turns with it, so that what its memory
        holds (a delay's line, a reverb's network) starts and ends smoothly too: a delay
        switched on lets its first echo fade in rather than start at once. Scales the block by
        the weights of its samples; the fade stays where it stands. */
    void fadeInput (const AudioBlock& block) const noexcept
    {
        for (int c = 0; c < numSides (block); ++c)
        {
            auto f = fade;
            auto* y = side (block, c);

            for (int n = 0; n < block.numSamples; ++n)
                y[n] *= f.next();
        }
    }

    /** The weight of the stage in the next sample: 0 without it, 1 with it. */
    float nextWeight() noexcept { return fade.next(); }

    /** Closes a block: a stage that has faded out is reset, to start afresh when switched on. */
    template <typename Stage>
    void endBlock (Stage& stage) noexcept
    {
        if (fade.isOff())
        {
            stage.reset();
            sleep.reset();
        }
    }

private:
    static int numSides (const AudioBlock& block) noexcept { return block.isStereo() ? 2 : 1; }
    static float* side (const AudioBlock& block, int c) noexcept { return c == 0 ? block.left : block.right; }

    static bool allFinite (const float* x, int n) noexcept
    {
        bool finite = true;
        for (int i = 0; i < n; ++i)
            finite &= std::abs (x[i]) <= std::numeric_limits<float>::max();   // false for NaN and ±inf
        return finite;
    }

    /** A block longer than prepared goes through in pieces that fit. */
    template <typename Piece>
    void forEachPiece (const AudioBlock& block, Piece&& piece) noexcept
    {
        if (block.isEmpty())
            return;

        const auto capacity = (int) kept[0].size();

        for (int start = 0; start < block.numSamples; start += capacity)
            piece (AudioBlock { block.left + start, block.isStereo() ? block.right + start : nullptr,
                                std::min (capacity, block.numSamples - start) });
    }

    template <typename Stage, typename Run>
    void runPiece (Stage& stage, const AudioBlock& block, Run& runStage, bool inputKept) noexcept
    {
        const auto n = block.numSamples;

        if (! inputKept && onFault == OnFault::giveInput)
            for (int c = 0; c < numSides (block); ++c)
                std::copy (side (block, c), side (block, c) + n, kept[(size_t) c].data());

        if (onSilence == OnSilence::sleep)
            sleep.process (stage, block, runStage);
        else
            runStage (block);

        if (onFault == OnFault::cannotFail
            || (allFinite (block.left, n) && (! block.isStereo() || allFinite (block.right, n))))
            return;

        stage.reset();
        sleep.reset();

        for (int c = 0; c < numSides (block); ++c)
        {
            auto* y = side (block, c);

            if (onFault == OnFault::giveInput)
                std::copy (kept[(size_t) c].data(), kept[(size_t) c].data() + n, y);
            else
                std::fill (y, y + n, 0.0f);
        }
    }

    OnSilence onSilence;
    OnFault onFault;
    SwitchFade fade;
    StageSleep sleep;
    std::array<std::vector<float>, 2> kept;   // the stage's input, while it runs
};

} // namespace halcyne
