#include "plugin/ExactParameterDefaults.h"

#include <cstring>
#include <vector>

namespace halcyne
{

namespace
{
    bool sameBits (float a, float b) noexcept
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    float defaultOf (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getDefaultValue());
    }
}

void applyExactParameterDefaults (juce::AudioProcessorValueTreeState& parameters)
{
    std::vector<juce::RangedAudioParameter*> strays;

    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (auto* raw = parameters.getRawParameterValue (ranged->paramID))
                if (! sameBits (raw->load(), defaultOf (*ranged)))
                    strays.push_back (ranged);

    if (strays.empty())
        return;

    // The tree ignores a change within a float epsilon of the value it holds, both from the
    // parameter and when it saves the value into its state, so each parameter first goes to
    // the far end of its range. copyState() saves the values into the state each time.
    for (auto* parameter : strays)
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);

    parameters.copyState();

    for (auto* parameter : strays)
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    parameters.copyState();

    if (parameters.undoManager != nullptr)
        parameters.undoManager->clearUndoHistory();
}

} // namespace halcyne
