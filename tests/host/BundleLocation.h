#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Where the host tests find a bundle: the one this build made, unless the environment variable
    of the same name points at another copy. The package test sets HALCYNE_VST3_BUNDLE and
    HALCYNE_LV2_BUNDLE to the bundles of an unpacked Debian package. */
inline juce::String bundleLocation (const char* environmentVariable, const char* builtBundle)
{
    if (const char* path = std::getenv (environmentVariable); path != nullptr && *path != 0)
        return juce::String::fromUTF8 (path);

    return juce::String::fromUTF8 (builtBundle);
}
