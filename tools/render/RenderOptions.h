#pragma once

#include "Automation.h"

#include <juce_core/juce_core.h>
#include <optional>

namespace halcyne::render
{

/** One --set ID=VALUE, as typed; checked against the parameter when the render starts. */
struct ParameterSetting
{
    juce::String id;
    juce::String valueText;
};

/** One --order-at SECONDS:XYZ: the stage order from that time of the output on. */
struct OrderChange
{
    double seconds;
    juce::String order;
};

/** Everything the command line asks for. */
struct RenderOptions
{
    juce::File input, output, preset;
    juce::Array<ParameterSetting> settings;
    std::vector<ParameterAutomation> automations;
    juce::String order;
    bool hasOrder = false;
    std::vector<OrderChange> orderChanges;   // in time order
    double bpm = 0.0;                   // 0: the host reports no tempo
    std::optional<double> startBeat;    // set: the transport plays from this beat
    int blockSize = 512;
    double tailSeconds = 0.0;
    bool stereoOut = false;
    bool latencyCompensation = true;
    bool quiet = false;
    bool listParams = false;
    bool makeDemo = false;              // write the synthesised demo phrase to `output`
    bool help = false;
    bool version = false;
};

} // namespace halcyne::render
