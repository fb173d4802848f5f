#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace halcyne
{

/** One row of a preset list. */
struct PresetEntry
{
    juce::String name;
    bool isFactory = false;
    juce::File file;
};

/** Lists, loads, saves and deletes presets: the factory presets compiled into the plug-in
    and the user's preset files. Message thread only. */
class PresetManager
{
public:
    static constexpr const char* presetExtension = ".hcnpreset";

    explicit PresetManager (juce::AudioProcessorValueTreeState& state);

    juce::Array<PresetEntry> scanFactoryPresets() const;
    juce::Array<PresetEntry> scanUserPresets() const;
    juce::Array<PresetEntry> getAllPresets() const;

    static juce::File getUserPresetDirectory();
    static juce::String sanitiseFilename (const juce::String& text);

    bool loadPreset (const PresetEntry& entry);
    bool saveUserPreset (const juce::String& typedName);
    void deleteUserPreset (const PresetEntry& entry);

    juce::String currentPresetName;

private:
    juce::AudioProcessorValueTreeState& parameters;
    juce::Array<PresetEntry> factoryPresets;
};

} // namespace halcyne
