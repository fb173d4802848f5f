/*
 * Turns the rows of the parameter table into the JUCE layout from which the processor builds its
 * value tree state, and builds the note division list that the choice parameters share.
 */
#include "Parameters.h"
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

    // Three entries per base name, so an entry's index is 3 * base + variant: "1/8T" is 3 * 3 + 2
    // = 11. Saved choices and NoteDivision::fromChoice work with that index, so a new order or an
    // inserted name changes what they mean.
    for (const auto& base : getNoteDivisionNames())
    {
        combined.add (base);
        combined.add (base + ".");
        combined.add (base + "T");
    }

    return combined;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterTable())
    {
        const juce::ParameterID id { spec.id, 1 };

        switch (spec.kind)
        {
            case ParameterKind::toggle:
                // The table holds floats, so a default of 1 becomes true and 0 becomes false.
                layout.add (std::make_unique<juce::AudioParameterBool> (
                    id, spec.name, spec.defaultValue > 0.5f,
                    juce::AudioParameterBoolAttributes().withMeta (spec.isMeta)));
                break;

            case ParameterKind::number:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, spec.name, juce::NormalisableRange<float> (spec.minimum, spec.maximum, spec.step, spec.skew),
                    spec.defaultValue, juce::AudioParameterFloatAttributes().withLabel (spec.unit)));
                break;

            case ParameterKind::choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    id, spec.name, getCombinedDivisionNames(), (int) spec.defaultValue));
                break;
        }
    }

    return layout;
}

} // namespace halcyne
