#include "plugin/PluginProcessor.h"
#include "plugin/ExactParameterDefaults.h"
#include "state/EditorZoom.h"
#include "state/StageOrderText.h"
#include "state/StateXml.h"
#include "state/UserSettings.h"
#include "ui/PluginEditor.h"

namespace halcyne
{

//==============================================================================
HalcyneAudioProcessor::HalcyneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout()),
      presetManager (parameters),
      compareSlots (parameters),
      editHistory (parameters, compareSlots),
      editorZoomPercent (settings::readDefaultZoom())
{
    applyExactParameterDefaults (parameters);
    compareSlots.restoreFromState (nullptr);   // both slots hold the exact defaults

    const auto& table = parameterTable();
    for (size_t i = 0; i < table.size(); ++i)
    {
        parameterValues[i] = parameters.getRawParameterValue (table[i].id);
        jassert (parameterValues[i] != nullptr);
    }

    parameters.addParameterListener (ParamIDs::reverbEnabled, this);
    parameters.addParameterListener (ParamIDs::shimmerEnabled, this);

    parameters.state.addListener (this);
    publishStageOrder();
}

HalcyneAudioProcessor::~HalcyneAudioProcessor()
{
    cancelPendingUpdate();
    parameters.state.removeListener (this);
    parameters.removeParameterListener (ParamIDs::shimmerEnabled, this);
    parameters.removeParameterListener (ParamIDs::reverbEnabled, this);
}

//==============================================================================
const juce::String HalcyneAudioProcessor::getName() const { return "Halcyne"; }
double HalcyneAudioProcessor::getTailLengthSeconds() const { return 12.0; }
bool HalcyneAudioProcessor::acceptsMidi() const { return false; }
bool HalcyneAudioProcessor::producesMidi() const { return false; }
bool HalcyneAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* HalcyneAudioProcessor::getBypassParameter() const
{
    // The LV2 wrapper would set this parameter from its lv2:enabled port before every block, over
    // any value the host gives the parameter itself. Without a bypass parameter the wrapper leaves
    // "bypass" to the host and calls processBlockBypassed while the port is off.
    if (wrapperType == wrapperType_LV2)
        return nullptr;

    return parameters.getParameter (ParamIDs::bypass);
}

juce::AudioProcessorEditor* HalcyneAudioProcessor::createEditor()
{
    return new HalcyneAudioProcessorEditor (*this);
}

bool HalcyneAudioProcessor::hasEditor() const { return true; }

// The host's programs are the factory presets in the preset bar's order, "Default" first, so a
// host's own preset menu (an LV2 host's, a VST3 host's program list) offers the same bank.
int HalcyneAudioProcessor::getNumPrograms()
{
    return juce::jmax (1, presetManager.getFactoryPresets().size());
}

// Derived from the last preset loaded, which restoring a state never changes: a host that asks
// after a restore gets the same answer and so never switches programs over the restored sound.
// A user preset is no program; the host then shows program 0.
int HalcyneAudioProcessor::getCurrentProgram()
{
    return juce::jmax (0, presetManager.getCurrentFactoryIndex());
}

// Loads exactly as choosing the preset in the preset bar does.
void HalcyneAudioProcessor::setCurrentProgram (int index)
{
    const auto& factory = presetManager.getFactoryPresets();

    if (juce::isPositiveAndBelow (index, factory.size()))
        editHistory.perform ([&] { presetManager.loadPreset (factory.getReference (index)); });
}

const juce::String HalcyneAudioProcessor::getProgramName (int index)
{
    const auto& factory = presetManager.getFactoryPresets();
    return juce::isPositiveAndBelow (index, factory.size()) ? factory.getReference (index).name : juce::String();
}

// Factory presets keep their names.
void HalcyneAudioProcessor::changeProgramName (int, const juce::String&) {}

void HalcyneAudioProcessor::releaseResources() {}

//==============================================================================
bool HalcyneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    if (in == out)
        return true;

    return in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo();
}

//==============================================================================
void HalcyneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    // The root holds the sound in use, as every version has saved it; the A/B compare's other
    // slot rides beside it in an element that older versions pass over.
    if (auto xml = state.createXml())
    {
        // A preset written by an older version from one of our states may have brought a stale
        // copy along into the tree.
        while (auto* stale = xml->getChildByName (CompareSlots::stateTag))
            xml->removeChildElement (stale, true);

        xml->addChildElement (compareSlots.toXml().release());

        xml->setAttribute (zoom::stateAttribute, editorZoomPercent.load());
        copyXmlToBinary (*xml, destData);
    }
}

void HalcyneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = parseStateBlob (data, sizeInBytes))
    {
        // Our writer puts the slot element last; any earlier one is a stale copy.
        std::unique_ptr<juce::XmlElement> slotsElement;

        while (auto* element = xml->getChildByName (CompareSlots::stateTag))
        {
            slotsElement = std::make_unique<juce::XmlElement> (*element);
            xml->removeChildElement (element, true);
        }

        // The zoom stays out of the parameter tree, so that presets saved from the tree, and
        // anything else that copies it, never carry it.
        const auto savedZoom = zoom::parseStep (xml->getStringAttribute (zoom::stateAttribute));
        xml->removeAttribute (zoom::stateAttribute);

        // A state from before the zoom opens at the user's default, as a new instance does.
        if (applyStateXml (parameters, *xml))
        {
            compareSlots.restoreFromState (slotsElement.get());

            const auto restoredZoom = savedZoom != 0 ? savedZoom : settings::readDefaultZoom();

            if (editorZoomPercent.exchange (restoredZoom) != restoredZoom)
                editorZoomRestored.sendChangeMessage();   // delivered on the message thread
        }
    }

    if (wrapperType == wrapperType_LV2)
        announceParameterValuesToHost();
}

void HalcyneAudioProcessor::setEditorZoom (int percent)
{
    if (zoom::isStep (percent))
        editorZoomPercent = percent;
}

// The LV2 wrapper tells its host only about values that change after it has attached its
// listener, and it does not answer patch:Get. Notifying every parameter queues a patch:Set for
// each one, which the wrapper sends on its next run. The values stay as they are: the tree's
// adapter re-reads the parameter's own value, which is the value it already holds.
void HalcyneAudioProcessor::announceParameterValuesToHost()
{
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

//==============================================================================
void HalcyneAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (newValue <= 0.5f)
        return;

    // The framework calls this while it holds the switched parameter's listener lock, and
    // switching the other parameter off takes that one's lock. Done on two threads at once
    // (host automation and a click in the editor) the two locks would deadlock, so only the
    // message thread does it; any other thread hands it over to the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        switchOffOtherSpaceSwitch (parameterID);
        return;
    }

    pendingExclusivity.store (parameterID == ParamIDs::reverbEnabled ? 1 : 2);
    triggerAsyncUpdate();
}

void HalcyneAudioProcessor::handleAsyncUpdate()
{
    const auto pending = pendingExclusivity.exchange (0);
    if (pending == 0)
        return;

    const auto* switchedOn = pending == 1 ? ParamIDs::reverbEnabled : ParamIDs::shimmerEnabled;

    // Only if that switch is still on: a later change may have settled it already.
    if (auto* p = parameters.getRawParameterValue (switchedOn); p != nullptr && p->load() > 0.5f)
        switchOffOtherSpaceSwitch (switchedOn);
}

void HalcyneAudioProcessor::switchOffOtherSpaceSwitch (const juce::String& switchedOnID)
{
    const auto* otherID = switchedOnID == ParamIDs::reverbEnabled ? ParamIDs::shimmerEnabled
                                                                   : ParamIDs::reverbEnabled;

    if (auto* other = parameters.getParameter (otherID))
    {
        other->setValue (0.0f);
        other->sendValueChangedMessageToListeners (0.0f);
    }
}

//==============================================================================
StageOrder HalcyneAudioProcessor::getStageOrder() const noexcept
{
    return unpackStageOrder (publishedStageOrder.load (std::memory_order_acquire));
}

void HalcyneAudioProcessor::publishStageOrder()
{
    const auto text = parameters.state.getProperty (stageOrderProperty, stageOrderToText (defaultStageOrder)).toString();
    publishedStageOrder.store (packStageOrder (parseStageOrder (text)), std::memory_order_release);
}

void HalcyneAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == stageOrderProperty && tree == parameters.state)
        publishStageOrder();
}

void HalcyneAudioProcessor::valueTreeRedirected (juce::ValueTree&)
{
    publishStageOrder();
}

//==============================================================================
EngineSettings HalcyneAudioProcessor::readSettings() const noexcept
{
    EngineSettings settings;
    const auto& table = parameterTable();

    for (size_t i = 0; i < table.size(); ++i)
        table[i].apply (settings, parameterValues[i]->load());

    settings.order = getStageOrder();
    return settings;
}

void HalcyneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    blockSettings = readSettings();
    engine.prepare (sampleRate, samplesPerBlock, getTotalNumOutputChannels(), blockSettings);
    setLatencySamples (engine.getLatencySamples());

    if (wrapperType == wrapperType_LV2)
        announceParameterValuesToHost();
}

void HalcyneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithEngine (buffer, false);
}

// The host's own bypass takes the same path as the parameter: latency kept, crossfaded.
void HalcyneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithEngine (buffer, true);
}

void HalcyneAudioProcessor::processWithEngine (juce::AudioBuffer<float>& buffer, bool bypassedByHost)
{
    blockSettings = readSettings();
    blockSettings.bypass = blockSettings.bypass || bypassedByHost;

    HostTransport transport;
    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            transport.bpm = position->getBpm() ? std::optional<double> (*position->getBpm()) : std::nullopt;
            transport.isPlaying = position->getIsPlaying();
            transport.beatPosition = position->getPpqPosition() ? std::optional<double> (*position->getPpqPosition()) : std::nullopt;
            transport.samplePosition = position->getTimeInSamples() ? std::optional<int64_t> (*position->getTimeInSamples()) : std::nullopt;

            if (const auto loop = position->getLoopPoints(); loop.hasValue() && position->getIsLooping() && loop->ppqEnd > loop->ppqStart)
                transport.loop = HostTransport::LoopRange { loop->ppqStart, loop->ppqEnd };
        }
    }

    engine.process (buffer, getTotalNumInputChannels(), blockSettings, transport);
    heardDelayTimeMs.store ((float) (engine.getDelayTimeSeconds() * 1000.0), std::memory_order_relaxed);
}

} // namespace halcyne

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new halcyne::HalcyneAudioProcessor();
}
