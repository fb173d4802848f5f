#pragma once

#include "RenderOptions.h"

namespace halcyne::render
{

/** Parses the command line (without the program name). Returns false with a one-line message. */
bool parseArguments (const juce::StringArray& args, RenderOptions& options, juce::String& error);

/** Usage text. */
juce::String usage();

} // namespace halcyne::render
