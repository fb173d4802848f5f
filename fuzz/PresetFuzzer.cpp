// Fuzzes preset files: the bytes become a user preset file that PresetManager::loadPreset reads
// and parses. Every input must leave finite, in-range parameters and a valid stage order; a
// rejected file changes nothing (parameters, order, current preset name); an accepted one
// names the preset; the resulting state restores itself; the text parser manages on a 128 KB
// stack.

#include "FuzzCommon.h"

#include <cstddef>
#include <cstdint>
#include <unistd.h>

using namespace halcyne;

namespace
{
    /** A private folder in memory (or the temp folder) holding the one preset file; removed
        when the process ends normally. */
    struct PresetFolder
    {
        PresetFolder()
        {
            const juce::File shm ("/dev/shm");
            const auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
            folder = base.getChildFile ("halcyne-fuzz-" + juce::String ((int) getpid()));
            folder.createDirectory();
            file = folder.getChildFile ("Fuzzed.hcnpreset");
        }

        ~PresetFolder() { folder.deleteRecursively(); }

        juce::File folder, file;
    };

    const juce::File& presetFile()
    {
        static PresetFolder presets;
        return presets.file;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::harness();
    presetFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (fuzz::skippingKnownFaults())
    {
        const auto text = juce::String::createStringFromData (data, (int) size);
        if (fuzz::reachesProcessingInstructionHang (text) || fuzz::reachesDeepNestingOverflow (text)
             || fuzz::reachesLongExponentOverflow (text))
            return -1;
    }

    // The text parser on its own, decoded as the preset loader decodes a file, on a stack as
    // small as a host thread's.
    fuzz::runOnSmallStack ([&] { parseStateText (juce::String::createStringFromData (data, (int) size)); });

    auto& h = fuzz::harness();
    h.restoreBaseline();
    auto& p = *h.processor;

    const auto& file = presetFile();
    if (! file.replaceWithData (data, size))
        fuzz::fail ("could not write the preset file", file.getFullPathName());

    const PresetEntry entry { "Fuzzed", false, file };
    p.presetManager.currentPresetName = "Before";

    const bool loaded = p.presetManager.loadPreset (entry);

    fuzz::checkInvariants (p);

    if (loaded)
    {
        if (p.presetManager.currentPresetName != "Fuzzed")
            fuzz::fail ("a loaded preset did not become the current preset");
    }
    else
    {
        if (! (fuzz::takeSnapshot (p) == h.baselineSnapshot))
            fuzz::fail ("a rejected preset changed the parameters or the order");
        if (p.presetManager.currentPresetName != "Before")
            fuzz::fail ("a rejected preset changed the current preset name");
    }

    fuzz::checkStateRoundTrip (p);
    return 0;
}
