/*
 * Builds the host's parameters from the rows of parameterTable(), choosing the JUCE parameter
 * class by each row's kind. Choice parameters take their entries from the combined division names,
 * so the order of those names gives each stored index its meaning.
 */
#include "params/Parameters.h"
#include "params/ParameterTable.h"

namespace halcyne
{

const juce::StringArray& getNoteDivisionNames()
{
    static const juce::StringArray names { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32" };
    return names;
}

juce::StringArray getCombinedDivisionNames()
{
    juce::StringArray combined;

    for (const auto& base : getNoteDivisionNames())
    {
        // Three entries per base make an index the base's position times three, plus 0, 1 or 2:
        // "1/8." is 3 * 3 + 1 = 10. Reordering these lines would change what existing indices
        // select.
        combined.add (base);
        combined.add (base + ".");
        combined.add (base + "T");
    }

    return combined;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& row : parameterTable())
    {
        // The second argument is JUCE's version hint for the parameter.
        const juce::ParameterID id { row.id, 1 };

        switch (row.kind)
        {
            case ParameterKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (
                    id, row.name, row.defaultValue > 0.5f,
                    juce::AudioParameterBoolAttributes().withMeta (row.isMeta)));
                break;

            case ParameterKind::number:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, row.name, juce::NormalisableRange<float> (row.minimum, row.maximum, row.step, row.skew),
                    row.defaultValue, juce::AudioParameterFloatAttributes().withLabel (row.unit)));
                break;

            case ParameterKind::choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    id, row.name, getCombinedDivisionNames(), (int) row.defaultValue));
                break;
        }
    }

    return layout;
}

} // namespace halcyne
