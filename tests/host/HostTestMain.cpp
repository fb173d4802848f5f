#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The message manager exists for the whole run so that parameter trees, timers and
// components behave as they do inside a host.
//
// JUCE's LV2 host loads every bundle in ~/.lv2 before the one a test asks for, and of two
// bundles with the same URI the first one loaded wins: a copy installed there would be tested
// in place of the bundle under test. HOME points at an empty folder for the run.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("halcyne-host-tests-home", {}, false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
