#pragma once

#include "engine/StageOrder.h"

#include <juce_core/juce_core.h>

namespace halcyne
{

// The stage order as it is stored: one letter per stage, in order; gate "G", delay "D",
// space "R".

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

} // namespace halcyne
