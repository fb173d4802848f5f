/*
 * Moves sounds between the parameter tree, an array of normalised values and XML. One visitor
 * walks the parameter table for capture, change, toXml and fromXml, and hands each a table index
 * that is also the index into normalisedValues, so two snapshots match up by position. The XML
 * carries ids and values in parameter units instead, so reading it back goes through a search by
 * id.
 */
#include "edit/SoundSnapshot.h"

#include "dsp/primitives/ExactlyEqual.h"
#include "params/NumberText.h"
#include "params/Parameters.h"
#include "state/StageOrderText.h"

#include <cstring>

namespace halcyne
{

namespace
{
    const juce::Identifier paramTag ("PARAM"), idAttribute ("id"), valueAttribute ("value");

    /** The host's bypass is the host's switch, not part of a sound. */
    bool isPartOfSound (const ParameterRow& row) noexcept
    {
        return std::strcmp (row.id, ParamIDs::bypass) != 0;
    }

    // Parameters the tree does not know are skipped, so their array entries keep what the snapshot
    // began with: 0 in capture(), the fallback's value in fromXml().
    template <typename Visit>
    void forEachSoundParameter (juce::AudioProcessorValueTreeState& parameters, Visit&& visit)
    {
        const auto& table = parameterTable();

        for (size_t i = 0; i < table.size(); ++i)
            if (isPartOfSound (table[i]))
                if (auto* parameter = parameters.getParameter (table[i].id))
                    visit (i, *parameter);
    }

    juce::String storedOrderText (juce::AudioProcessorValueTreeState& parameters)
    {
        return parameters.state.getProperty (stageOrderProperty).toString();
    }
}

bool SoundSnapshot::operator== (const SoundSnapshot& other) const noexcept
{
    const auto& table = parameterTable();

    for (size_t i = 0; i < table.size(); ++i)
        if (isPartOfSound (table[i]) && ! exactlyEqual (normalisedValues[i], other.normalisedValues[i]))
            return false;

    // Comparing parsed orders lets two texts for one order count as equal, whereas change()
    // compares the raw text.
    return parseStageOrder (stageOrderText) == parseStageOrder (other.stageOrderText);
}

SoundSnapshot SoundSnapshot::capture (juce::AudioProcessorValueTreeState& parameters)
{
    SoundSnapshot sound;

    forEachSoundParameter (parameters, [&sound] (size_t i, juce::RangedAudioParameter& parameter)
    {
        sound.normalisedValues[i] = parameter.getValue();
    });

    sound.stageOrderText = storedOrderText (parameters);
    return sound;
}

void SoundSnapshot::change (juce::AudioProcessorValueTreeState& parameters,
                            const SoundSnapshot& from, const SoundSnapshot& to)
{
    forEachSoundParameter (parameters, [&] (size_t i, juce::RangedAudioParameter& parameter)
    {
        // The test looks at the two snapshots, not at the tree: with 0.5 in both and 0.7 set by
        // the host since, the 0.7 stays.
        if (exactlyEqual (from.normalisedValues[i], to.normalisedValues[i]))
            return;

        // EditHistory hears these gestures too; its editsOfOurOwn count, raised in perform() and
        // moveBetween(), keeps them from becoming steps of their own.
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (to.normalisedValues[i]);
        parameter.endChangeGesture();
    });

    // The text goes back as it was, so a tree that had no order attribute has none again.
    if (from.stageOrderText != to.stageOrderText)
    {
        if (to.stageOrderText.isEmpty())
            parameters.state.removeProperty (stageOrderProperty, nullptr);
        else
            parameters.state.setProperty (stageOrderProperty, to.stageOrderText, nullptr);
    }
}

std::unique_ptr<juce::XmlElement> SoundSnapshot::toXml (const juce::String& tagName,
                                                        juce::AudioProcessorValueTreeState& parameters) const
{
    auto element = std::make_unique<juce::XmlElement> (tagName);

    // Like the tree: a sound that never had its order changed has no order attribute.
    if (stageOrderText.isNotEmpty())
        element->setAttribute (stageOrderProperty, stageOrderText);

    forEachSoundParameter (parameters, [&] (size_t i, juce::RangedAudioParameter& parameter)
    {
        auto* param = element->createNewChildElement (paramTag);
        param->setAttribute (idAttribute, parameter.getParameterID());
        param->setAttribute (valueAttribute, (double) parameter.convertFrom0to1 (normalisedValues[i]));
    });

    return element;
}

SoundSnapshot SoundSnapshot::fromXml (const juce::XmlElement& element,
                                      juce::AudioProcessorValueTreeState& parameters,
                                      const SoundSnapshot& fallback)
{
    auto sound = fallback;

    // A missing order becomes empty text, not the default order's text, so that change() removes
    // the property from the tree.
    sound.stageOrderText = element.hasAttribute (stageOrderProperty)
                               ? stageOrderToText (parseStageOrder (element.getStringAttribute (stageOrderProperty)))
                               : juce::String();

    forEachSoundParameter (parameters, [&] (size_t i, juce::RangedAudioParameter& parameter)
    {
        for (auto* param : element.getChildWithTagNameIterator (paramTag))
        {
            if (param->getStringAttribute (idAttribute) != parameter.getParameterID())
                continue;

            const auto text = param->getStringAttribute (valueAttribute);

            // Checked on the text, because getDoubleValue() gives 0 for words and that would pass
            // as a real setting.
            if (isFiniteNumberText (text))
                sound.normalisedValues[i] = parameter.convertTo0to1 ((float) text.getDoubleValue());

            // Leaves the visitor for this parameter only. The first child with the id decides,
            // even when its text was rejected; later duplicates are not read.
            return;
        }
    });

    return sound;
}

} // namespace halcyne
