#include "ParameterSettings.h"

#include "NumberText.h"
#include "PluginProcessor.h"
#include "StageOrder.h"
#include "params/ParameterTable.h"

#include <cmath>
#include <limits>

namespace halcyne::render
{

namespace
{
    bool loadPreset (HalcyneAudioProcessor& processor, const juce::File& preset, juce::String& error)
    {
        if (! preset.existsAsFile())
        {
            error = "cannot read preset '" + preset.getFullPathName() + "'";
            return false;
        }

        PresetEntry entry { preset.getFileNameWithoutExtension(), false, preset };

        if (! processor.presetManager.loadPreset (entry))
        {
            error = "cannot load preset '" + preset.getFullPathName() + "': not a Halcyne preset";
            return false;
        }

        return true;
    }

    /** Whether a value lies in the range once held in the parameter's own precision: the text
        "0.2" reads as a double a hair below the float 0.2f that starts reverbDecay's range. */
    bool isInRange (const ParameterRow& row, double value)
    {
        if (std::abs (value) > (double) std::numeric_limits<float>::max())
            return false;

        const auto asFloat = (float) value;
        return asFloat >= row.minimum && asFloat <= row.maximum;
    }

    bool applySetting (HalcyneAudioProcessor& processor, const ParameterSetting& setting, juce::String& error)
    {
        const auto* row = findParameterRow (setting.id.toRawUTF8());
        auto* parameter = processor.parameters.getParameter (setting.id);

        if (row == nullptr || parameter == nullptr)
        {
            error = "unknown parameter '" + setting.id + "' (see --list-params)";
            return false;
        }

        double value = 0.0;

        if (! parseNumber (setting.valueText, value))
        {
            error = "value '" + setting.valueText + "' for " + setting.id + " is not a number";
            return false;
        }

        if (! isInRange (*row, value))
        {
            error = "value " + setting.valueText + " for " + setting.id + " is outside its range "
                    + shortestText (row->minimum) + " .. " + shortestText (row->maximum);
            return false;
        }

        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
        return true;
    }
}

bool applySettings (HalcyneAudioProcessor& processor, const RenderOptions& options, juce::String& error)
{
    if (options.preset != juce::File() && ! loadPreset (processor, options.preset, error))
        return false;

    for (const auto& setting : options.settings)
        if (! applySetting (processor, setting, error))
            return false;

    if (options.hasOrder)
        processor.parameters.state.setProperty (stageOrderProperty, options.order, nullptr);

    return true;
}

} // namespace halcyne::render
