#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include "../PortableEnvironment.h"

// The message manager exists for the whole run so that parameter trees, timers and
// components behave as they do inside a host.
//
// JUCE's LV2 host loads every bundle in ~/.lv2 before the one a test asks for, and of two
// bundles with the same URI the first one loaded wins: a copy installed there would be tested
// in place of the bundle under test. HOME points at an empty folder for the run. The plug-in
// reads the user's settings file; the configuration folder is the run's own as well, so the
// real user's settings neither change the tests nor are changed.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("halcyne-host-tests-" + juce::String (halcyne::test::processId()), {}, false);
    const auto home = scratch.getChildFile ("home");
    home.createDirectory();
    halcyne::test::setEnvironment ("HOME", home.getFullPathName().toRawUTF8());
    halcyne::test::setEnvironment ("XDG_CONFIG_HOME", scratch.getChildFile ("config").getFullPathName().toRawUTF8());
    halcyne::test::setEnvironment ("APPDATA", scratch.getChildFile ("config").getFullPathName().toRawUTF8());   // Windows

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    scratch.deleteRecursively();
    return result;
}
