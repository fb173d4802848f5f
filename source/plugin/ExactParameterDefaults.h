#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace halcyne
{

/** Makes every parameter of a freshly built parameter tree hold exactly its default.

    The tree starts each parameter's raw value at the range's unsnapped mapping of the
    normalised default. On a skewed range that lands a float step or two away from the
    default (a 350 ms delay time reads 350.0000305). JUCE 7 then replaced it with the exact
    default while connecting the tree, because it compared the two values exactly; JUCE 8
    compares them within a float epsilon, treats them as equal and keeps the stray value, so
    a fresh instance would sound and save differently on the two versions.

    For each parameter whose raw value differs from its default, this moves the parameter
    away and back to its default through the parameter itself, saving the tree after each
    step, so the raw value, the parameter and the saved state all hold the default. A
    parameter already exact (every parameter on JUCE 7) is not touched.

    Call once, right after the tree is built and before any listener is attached: it
    notifies the parameters' listeners. Message thread only. */
void applyExactParameterDefaults (juce::AudioProcessorValueTreeState& parameters);

} // namespace halcyne
