#include "state/PresetManager.h"

#include "BinaryData.h"
#include "state/StateXml.h"

#include <algorithm>
#include <utility>

namespace halcyne
{

namespace
{
    /** Parses a preset text and, when its root is a parameter tree, replaces the tree with it.
        Presets and host state go through the same guarded path (applyStateXml). */
    bool loadStateFromXmlText (juce::AudioProcessorValueTreeState& parameters, const juce::String& text)
    {
        const auto xml = parseStateText (text);

        if (xml == nullptr)
            return false;

        // The listing's attributes describe the file, not the sound; kept in the tree they would
        // travel into the host's session and into every preset saved from this one.
        xml->removeAttribute (PresetManager::categoryAttribute);
        xml->removeAttribute (PresetManager::descriptionAttribute);

        return applyStateXml (parameters, *xml);
    }

    /** Reads a user preset file, or fails without reading it whole when it is larger than any
        real preset. Decoded as File::loadFileAsString decodes: by its byte-order mark, else as
        UTF-8, else as Windows-1252. */
    bool readPresetFile (const juce::File& file, juce::String& text)
    {
        juce::FileInputStream in (file);

        if (! in.openedOk() || in.getTotalLength() > maxStateTextBytes)
            return false;

        // The file can grow after its size was taken, and a device reports no size at all, so
        // read one byte past the limit and refuse the file if that byte arrives.
        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, maxStateTextBytes + 1);

        if (bytes.getSize() > (size_t) maxStateTextBytes)
            return false;

        text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
        return true;
    }

    /** Where a factory preset stands in the list: "Default", the other uncategorised ones, the
        known categories in their order, then any other category. */
    int listingRank (const PresetEntry& entry)
    {
        if (entry.name == PresetManager::defaultPresetName)
            return 0;

        if (entry.category.isEmpty())
            return 1;

        const auto& order = PresetManager::getCategoryOrder();
        const auto index = order.indexOf (entry.category, true);
        return 2 + (index >= 0 ? index : order.size());
    }

    void sortForListing (juce::Array<PresetEntry>& entries)
    {
        std::stable_sort (entries.begin(), entries.end(),
                          [] (const PresetEntry& a, const PresetEntry& b)
                          {
                              const auto rankA = listingRank (a), rankB = listingRank (b);

                              if (rankA != rankB)
                                  return rankA < rankB;

                              if (const auto byCategory = a.category.compareIgnoreCase (b.category); byCategory != 0)
                                  return byCategory < 0;

                              return a.name.compareIgnoreCase (b.name) < 0;
                          });
    }

    /** The category and description from a compiled-in preset's root element. Only the root's
        attributes are parsed: the list is built at every construction of the plug-in. */
    void readListingAttributes (const char* resourceName, PresetEntry& entry)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resourceName, size);

        if (data == nullptr || size <= 0 || size > maxStateTextBytes)
            return;

        juce::XmlDocument document (juce::String::fromUTF8 (data, size));

        if (const auto root = document.getDocumentElement (true))
        {
            entry.category = root->getStringAttribute (PresetManager::categoryAttribute).trim();
            entry.description = root->getStringAttribute (PresetManager::descriptionAttribute).trim();
        }
    }

    void sortByNameIgnoringCase (juce::Array<PresetEntry>& entries)
    {
        std::stable_sort (entries.begin(), entries.end(),
                          [] (const PresetEntry& a, const PresetEntry& b)
                          {
                              return a.name.compareIgnoreCase (b.name) < 0;
                          });
    }

    juce::String extension()
    {
        return PresetManager::presetExtension;
    }
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : parameters (state),
      factoryPresets (scanFactoryPresets())
{
}

juce::Array<PresetEntry> PresetManager::scanFactoryPresets() const
{
    juce::Array<PresetEntry> entries;
    const auto ext = extension();

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* original = BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]);

        if (original == nullptr)
            continue;

        const auto fileName = juce::String::fromUTF8 (original);

        if (! fileName.endsWithIgnoreCase (ext))
            continue;

        PresetEntry entry { fileName.dropLastCharacters (ext.length()), true, juce::File(), {}, {} };
        readListingAttributes (BinaryData::namedResourceList[i], entry);
        entries.add (entry);
    }

    sortForListing (entries);
    return entries;
}

const juce::StringArray& PresetManager::getCategoryOrder()
{
    // From rhythmic and plain to long and layered, ending with the presets built on the order.
    static const juce::StringArray order { "Rhythm", "Echo", "Tape", "Room", "Hall",
                                           "Shimmer", "Texture", "Chains" };
    return order;
}

juce::Array<PresetEntry> PresetManager::scanUserPresets() const
{
    juce::Array<PresetEntry> entries;
    const auto folder = getUserPresetDirectory();

    if (! folder.isDirectory())
        return entries;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + extension()))
        if (file.existsAsFile())
            entries.add ({ file.getFileNameWithoutExtension(), false, file, {}, {} });

    sortByNameIgnoringCase (entries);
    return entries;
}

juce::Array<PresetEntry> PresetManager::getAllPresets() const
{
    auto all = factoryPresets;
    all.addArray (scanUserPresets());
    return all;
}

juce::File PresetManager::getUserPresetDirectory()
{
   #if JUCE_WINDOWS
    // Presets are the user's own documents: Documents\Vexa Production\Halcyne\Presets, where
    // Windows users look for and back up what they made; the roaming application data as the
    // fallback.
    const auto primary = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                             .getChildFile ("Vexa Production/Halcyne/Presets");
    const auto fallback = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Vexa Production/Halcyne/Presets");
   #else
    const auto primary = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile ("Library/Audio/Presets/Vexa Production/Halcyne");
    const auto fallback = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Application Support/Vexa Production/Halcyne/Presets");
   #endif

    if (primary.isDirectory())
        return primary;

    if (primary.createDirectory().wasOk() && primary.isDirectory())
        return primary;

    // Not created here: the first save makes it.
    return fallback;
}

juce::String PresetManager::sanitiseFilename (const juce::String& text)
{
    static const juce::String illegalChars ("/\\:*?\"<>|");

    auto name = text;

    for (int i = 0; i < illegalChars.length(); ++i)
        name = name.replaceCharacter (illegalChars[i], '_');

    while (name.startsWithChar ('.'))
        name = name.substring (1);

    name = name.trim();

    return name.isEmpty() ? juce::String ("Untitled") : name;
}

bool PresetManager::loadPreset (const PresetEntry& entry)
{
    juce::String text;

    if (entry.isFactory)
    {
        const auto wanted = entry.name + extension();
        bool found = false;

        for (int i = 0; i < BinaryData::namedResourceListSize && ! found; ++i)
        {
            const auto* resourceName = BinaryData::namedResourceList[i];
            const auto* original = BinaryData::getNamedResourceOriginalFilename (resourceName);

            if (original == nullptr || ! wanted.equalsIgnoreCase (juce::String::fromUTF8 (original)))
                continue;

            found = true;
            int size = 0;
            const auto* data = BinaryData::getNamedResource (resourceName, size);

            if (data == nullptr || size > maxStateTextBytes)
                return false;

            text = juce::String::fromUTF8 (data, size);
        }

        if (! found)
            return false;
    }
    else
    {
        if (! entry.file.existsAsFile() || ! readPresetFile (entry.file, text))
            return false;
    }

    if (! loadStateFromXmlText (parameters, text))
        return false;

    currentPresetName = entry.name;
    const auto previousFactoryIndex = std::exchange (currentFactoryIndex, -1);

    if (entry.isFactory)
        for (int i = 0; i < factoryPresets.size() && currentFactoryIndex < 0; ++i)
            if (factoryPresets.getReference (i).name.equalsIgnoreCase (entry.name))
                currentFactoryIndex = i;

    // The factory presets are the host's programs: a host that shows the current one follows a
    // choice made in the preset bar.
    if (currentFactoryIndex >= 0 && currentFactoryIndex != previousFactoryIndex)
        parameters.processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));

    return true;
}

bool PresetManager::saveUserPreset (const juce::String& typedName)
{
    const auto baseName = sanitiseFilename (typedName.trim());
    auto name = baseName;
    const auto folder = getUserPresetDirectory();
    auto target = folder.getChildFile (name + extension());

    // Never overwrite: count up until the name is free. A folder that happens to carry the
    // name counts as taken as well, so the move below can never replace it.
    for (int n = 2; target.exists(); ++n)
    {
        const auto candidate = baseName + " (" + juce::String (n) + ")";
        target = folder.getChildFile (candidate + extension());
        name = candidate;
    }

    const auto xml = parameters.copyState().createXml();

    if (xml == nullptr)
        return false;

    if (! target.getParentDirectory().createDirectory().wasOk())
        return false;

    // Written beside the target under a name the preset listing never matches, then moved into
    // place; the temporary file is deleted on every path out of this block.
    const auto temporary = folder.getNonexistentChildFile ("." + name + ".saving", ".tmp", false);
    const juce::TemporaryFile scratch (target, temporary);

    if (! writeXmlFile (*xml, temporary))
        return false;

    if (target.exists() || ! temporary.moveFileTo (target))
        return false;

    currentPresetName = name;
    currentFactoryIndex = -1;
    return true;
}

void PresetManager::deleteUserPreset (const PresetEntry& entry)
{
    if (! entry.isFactory && entry.file.existsAsFile())
        entry.file.deleteFile();
}

} // namespace halcyne
