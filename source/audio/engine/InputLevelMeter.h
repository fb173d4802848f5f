#pragma once

#include <atomic>

namespace halcyne
{

/** The input's peak level for the editor's animation: each block holds the block's peak if it
    is higher, otherwise decays by a fixed factor. Written by the audio thread, read anywhere. */
class InputLevelMeter
{
public:
    static constexpr float decayPerBlock = 0.86f;

    void holdPeak (float blockPeak) noexcept
    {
        const auto held = level.load (std::memory_order_relaxed);
        level.store (held < blockPeak ? blockPeak : held * decayPerBlock, std::memory_order_relaxed);
    }

    float read() const noexcept { return level.load (std::memory_order_relaxed); }

    /** Shows a level without audio: the editor snapshot tool and the display tests use it. */
    void show (float newLevel) noexcept { level.store (newLevel, std::memory_order_relaxed); }

private:
    std::atomic<float> level { 0.0f };
};

} // namespace halcyne
