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

    /** Factory presets only: the group the preset is listed under (empty for "Default") and one
        sentence on what it is for. Read from the file's root element. */
    juce::String category;
    juce::String description;
};

/** Lists, loads, saves and deletes presets: the factory presets compiled into the plug-in
    and the user's preset files. Message thread only. */
class PresetManager
{
public:
    static constexpr const char* presetExtension = ".hcnpreset";

    /** The factory preset that a fresh instance equals; always the first entry of every list. */
    static constexpr const char* defaultPresetName = "Default";

    /** Attributes of a preset's root element that describe the file for the listing. They are
        not part of the sound: loading leaves them out of the parameter tree. */
    static constexpr const char* categoryAttribute = "category";
    static constexpr const char* descriptionAttribute = "description";

    explicit PresetManager (juce::AudioProcessorValueTreeState& state);

    /** The compiled-in presets: "Default" first, then the other uncategorised ones by name, then
        by category in the order of getCategoryOrder() (any other category after those,
        alphabetically), and by name within a category. */
    juce::Array<PresetEntry> scanFactoryPresets() const;
    juce::Array<PresetEntry> scanUserPresets() const;
    juce::Array<PresetEntry> getAllPresets() const;

    /** The list scanned once at construction; its indices are the host's program numbers. */
    const juce::Array<PresetEntry>& getFactoryPresets() const noexcept { return factoryPresets; }

    /** The factory categories in the order in which they are listed. */
    static const juce::StringArray& getCategoryOrder();

    static juce::File getUserPresetDirectory();
    static juce::String sanitiseFilename (const juce::String& text);

    bool loadPreset (const PresetEntry& entry);
    bool saveUserPreset (const juce::String& typedName);
    void deleteUserPreset (const PresetEntry& entry);

    /** Index in getFactoryPresets() of the preset last loaded, or -1 when the last preset loaded
        or saved was a user preset, or none has been. */
    int getCurrentFactoryIndex() const noexcept { return currentFactoryIndex; }

    juce::String currentPresetName;

private:
    juce::AudioProcessorValueTreeState& parameters;
    juce::Array<PresetEntry> factoryPresets;
    int currentFactoryIndex = -1;
};

} // namespace halcyne
