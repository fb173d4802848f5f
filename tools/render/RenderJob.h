#pragma once

#include "RenderOptions.h"

#include <functional>

namespace halcyne::render
{

using ProgressCallback = std::function<void (double fraction)>;

/** Runs the processor over the input file and writes the output as a 32-bit float WAV.
    Returns false with a one-line message; never leaves a partial or clobbered output file. */
bool runRender (const RenderOptions& options, juce::String& error, const ProgressCallback& progress);

} // namespace halcyne::render
