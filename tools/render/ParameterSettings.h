#pragma once

#include "RenderOptions.h"

namespace halcyne
{
class HalcyneAudioProcessor;
}

namespace halcyne::render
{

/** Loads the options' preset, then applies each --set in order and the stage order, the way a
    host restores a session. A value is read as the editor's value entry reads it: in the
    parameter's own units, a unit may follow ("0.35 s" for a time in ms), a note value may be
    named ("1/8D") and a switch be "on" or "off". It must lie in the parameter's range as the
    parameter holds it (a float), so both ends of every range are accepted. Returns false with
    a one-line message. */
bool applySettings (HalcyneAudioProcessor& processor, const RenderOptions& options, juce::String& error);

} // namespace halcyne::render
