#pragma once

#include <array>
#include <cstdint>

namespace halcyne
{

/** The three stages of the chain. */
enum class StageId : int
{
    gate = 0,
    delay = 1,
    space = 2
};

using StageOrder = std::array<StageId, 3>;

inline constexpr StageOrder defaultStageOrder { StageId::gate, StageId::delay, StageId::space };

/** Packs an order into one integer (two bits per slot) for lock-free exchange. */
inline uint32_t packStageOrder (const StageOrder& order) noexcept
{
    return (uint32_t) order[0] | ((uint32_t) order[1] << 2) | ((uint32_t) order[2] << 4);
}

inline StageOrder unpackStageOrder (uint32_t packed) noexcept
{
    return { (StageId) (packed & 3u), (StageId) ((packed >> 2) & 3u), (StageId) ((packed >> 4) & 3u) };
}

} // namespace halcyne
