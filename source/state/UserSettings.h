#pragma once

// The user's own settings, shared by every instance of the plug-in: a small XML file in the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), halcyne/settings.xml (on
// Windows %APPDATA%\Vexa Production\Halcyne\settings.xml). Only
// the editor's last zoom is kept there. A missing, unreadable or damaged file means the
// defaults.

#include <juce_core/juce_core.h>

namespace halcyne::settings
{

/** Where the settings live. The environment only chooses the folder; the file's name within it
    is fixed. XDG_CONFIG_HOME (on Windows APPDATA) counts only when it is an absolute path, as the
    XDG rules ask. */
juce::File settingsFile();

/** The zoom the user chose last, or zoom::defaultPercent when there is none to read. */
int readDefaultZoom();

/** Keeps a zoom step as the default for new instances; other settings in the file are kept.
    Written beside the file and moved over it, so a reader sees the old file or the new one.
    Returns false, changing nothing, when the step is not a zoom step or the file cannot be
    written. */
bool writeDefaultZoom (int percent);

} // namespace halcyne::settings
