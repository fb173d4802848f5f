#include "state/UserSettings.h"

#include "state/EditorZoom.h"
#include "state/StateXml.h"

#include <cstdio>
#include <cstdlib>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace halcyne::settings
{

namespace
{
    const juce::Identifier rootTag { "HalcyneSettings" };
    const juce::Identifier defaultZoomAttribute { "editorZoom" };

    // The file holds one short element; anything larger is not ours and is not read.
    constexpr juce::int64 maxSettingsBytes = 16 * 1024;

    juce::File configFolder()
    {
       #if JUCE_LINUX || JUCE_BSD
        if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"))
        {
            const auto path = juce::String::fromUTF8 (xdg);

            if (juce::File::isAbsolutePath (path))
                return juce::File (path);
        }

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
       #elif JUCE_WINDOWS
        // %APPDATA% as the environment names it (programs started with another one keep their
        // settings there), else the roaming application-data folder the shell gives.
        if (const char* appData = std::getenv ("APPDATA"))
        {
            const auto path = juce::String::fromUTF8 (appData);

            if (juce::File::isAbsolutePath (path))
                return juce::File (path);
        }

        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
       #else
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
       #endif
    }

    /** The file's element, or nullptr when it is missing, too large or not ours. */
    std::unique_ptr<juce::XmlElement> readSettings()
    {
        const auto file = settingsFile();

        if (! file.existsAsFile() || file.getSize() > maxSettingsBytes)
            return nullptr;

        juce::FileInputStream in (file);
        if (! in.openedOk())
            return nullptr;

        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, (ssize_t) maxSettingsBytes + 1);

        if (bytes.getSize() > (size_t) maxSettingsBytes
            || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
            return nullptr;

        // The states' strict reader: a cut-off or otherwise malformed file is refused whole,
        // where the framework's parser would make what it could of it.
        auto xml = parseStateText (bytes.toString());

        if (xml == nullptr || ! xml->hasTagName (rootTag.toString()))
            return nullptr;

        return xml;
    }
}

juce::File settingsFile()
{
   #if JUCE_WINDOWS
    // %APPDATA%, in the maker's folder as Windows programs keep it.
    return configFolder().getChildFile ("Vexa Production").getChildFile ("Halcyne").getChildFile ("settings.xml");
   #else
    return configFolder().getChildFile ("halcyne").getChildFile ("settings.xml");
   #endif
}

int readDefaultZoom()
{
    if (const auto xml = readSettings())
        if (const auto percent = zoom::parseStep (xml->getStringAttribute (defaultZoomAttribute)); percent != 0)
            return percent;

    return zoom::defaultPercent;
}

bool writeDefaultZoom (int percent)
{
    if (! zoom::isStep (percent))
        return false;

    auto xml = readSettings();
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> (rootTag);

    xml->setAttribute (defaultZoomAttribute, percent);

    const auto file = settingsFile();
    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    // Written under a temporary name in the same folder, then renamed over the file; the
    // temporary file is removed on every way out.
    juce::TemporaryFile scratch (file);

    if (! writeXmlFile (*xml, scratch.getFile()))
        return false;

   #if JUCE_WINDOWS
    // Replaces the file in one step, as rename() does elsewhere, and refuses a folder in its
    // place; TemporaryFile's own overwrite would delete the file (or an empty folder) first.
    return ::MoveFileExW (scratch.getFile().getFullPathName().toWideCharPointer(),
                          file.getFullPathName().toWideCharPointer(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
   #else
    // rename() replaces the file in one step; File::moveFileTo would delete it first.
    return std::rename (scratch.getFile().getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
   #endif
}

} // namespace halcyne::settings
