#pragma once

#include <juce_core/juce_core.h>

namespace halcyne::render
{

/** Writes the synthesised demo phrase (plucked chords over a drum pattern, stereo, 48 kHz,
    24-bit WAV), so that no recording needs to live in the repository. Returns false with a
    one-line message; never leaves a partial or clobbered file. */
bool writeDemoPhrase (const juce::File& output, juce::String& error);

} // namespace halcyne::render
