/*
 * Puts the processor into the state the options ask for before it is prepared. The preset comes
 * first, then the single settings, then the stage order, so each step can override the one before.
 * It stops at the first failure and leaves earlier changes in place, so the caller should drop the
 * processor after a false result.
 */
#include "ParameterSettings.h"

#include "params/NumberText.h"
#include "plugin/PluginProcessor.h"
#include "state/StageOrderText.h"
#include "params/ParameterTable.h"
#include "params/ParameterValueText.h"

namespace halcyne::render
{

namespace
{
    bool loadPreset (HalcyneAudioProcessor& processor, const juce::File& preset, juce::String& error)
    {
        // Checked apart from loading so that a missing file and a file with the wrong content get
        // different messages.
        if (! preset.existsAsFile())
        {
            error = "cannot read preset '" + preset.getFullPathName() + "'";
            return false;
        }

        PresetEntry entry { preset.getFileNameWithoutExtension(), false, preset, {}, {} };

        if (! processor.presetManager.loadPreset (entry))
        {
            error = "cannot load preset '" + preset.getFullPathName() + "': not a Halcyne preset";
            return false;
        }

        return true;
    }

    bool applySetting (HalcyneAudioProcessor& processor, const ParameterSetting& setting, juce::String& error)
    {
        // Both lookups must succeed: the row supplies the range and unit for reading the text, and
        // the parameter is the object that takes the value.
        const auto* row = findParameterRow (setting.id.toRawUTF8());
        auto* parameter = processor.parameters.getParameter (setting.id);

        if (row == nullptr || parameter == nullptr)
        {
            error = "unknown parameter '" + setting.id + "' (see --list-params)";
            return false;
        }

        // The editor's value entry reads values the same way.
        const auto reading = readParameterValue (*row, setting.valueText);

        if (reading.outcome == ValueReading::Outcome::notAValue)
        {
            const auto hint = refusalText (*row, reading);
            // Lowers the hint's first letter so that it reads on inside the parentheses.
            error = "value '" + setting.valueText + "' for " + setting.id + " is not a number ("
                    + hint.substring (0, 1).toLowerCase() + hint.substring (1) + ")";
            return false;
        }

        if (reading.outcome == ValueReading::Outcome::outOfRange)
        {
            error = "value " + setting.valueText + " for " + setting.id + " is outside its range "
                    + shortestText (row->minimum) + " .. " + shortestText (row->maximum)
                    + (*row->unit != 0 ? juce::String (" ") + row->unit : juce::String());
            return false;
        }

        // JUCE takes normalised values from 0 to 1 here, so the value in the parameter's own units
        // is converted first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) reading.value));
        return true;
    }
}

bool applySettings (HalcyneAudioProcessor& processor, const RenderOptions& options, juce::String& error)
{
    // A default-constructed File means that no preset was asked for.
    if (options.preset != juce::File() && ! loadPreset (processor, options.preset, error))
        return false;

    for (const auto& setting : options.settings)
        if (! applySetting (processor, setting, error))
            return false;

    // The stage order is a property of the state tree, not a parameter, so it is set directly and
    // without an undo manager.
    if (options.hasOrder)
        processor.parameters.state.setProperty (stageOrderProperty, options.order, nullptr);

    return true;
}

} // namespace halcyne::render
