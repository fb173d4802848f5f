#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>

namespace halcyne
{

/** The three stages of the chain; the letter is the one used in the stored order text. */
enum class StageId : int
{
    gate = 0,   // "G"
    delay = 1,  // "D"
    space = 2   // "R"
};

using StageOrder = std::array<StageId, 3>;

inline constexpr StageOrder defaultStageOrder { StageId::gate, StageId::delay, StageId::space };

/** The parameter tree's property (and so the state's and preset's attribute) that holds the
    order text. */
inline const juce::Identifier stageOrderProperty { "stageOrder" };

/** Parses a stored order text. Anything but a permutation of "G", "D", "R" (case-sensitive)
    gives the default order gate, delay, space. */
inline StageOrder parseStageOrder (const juce::String& text)
{
    if (text.length() != 3)
        return defaultStageOrder;

    StageOrder result {};
    bool seen[3] { false, false, false };

    for (int i = 0; i < 3; ++i)
    {
        int stage;
        switch (text[i])
        {
            case 'G': stage = 0; break;
            case 'D': stage = 1; break;
            case 'R': stage = 2; break;
            default:  return defaultStageOrder;
        }

        if (seen[stage])
            return defaultStageOrder;

        seen[stage] = true;
        result[(size_t) i] = (StageId) stage;
    }

    return result;
}

/** The order text for a sequence of stages: gate "G", delay "D", anything else "R". */
inline juce::String stageOrderToText (const StageOrder& order)
{
    juce::String text;
    for (auto s : order)
        text << (s == StageId::gate ? "G" : s == StageId::delay ? "D" : "R");
    return text;
}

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
