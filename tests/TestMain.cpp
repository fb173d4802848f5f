#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include "PortableEnvironment.h"

// The message manager exists for the whole run so that parameter trees, timers and
// components behave as they do inside a host.
//
// Every instance reads the user's settings file; the run points the configuration folder at a
// folder of its own, so the real user's settings neither change the tests nor are changed by
// them.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto config = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("halcyne-test-config-" + juce::String (halcyne::test::processId()), {}, false);
    halcyne::test::setEnvironment ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8());
    halcyne::test::setEnvironment ("APPDATA", config.getFullPathName().toRawUTF8());   // Windows

    const auto result = RUN_ALL_TESTS();
    config.deleteRecursively();
    return result;
}
