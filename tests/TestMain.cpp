#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The message manager exists for the whole run so that parameter trees, timers and
// components behave as they do inside a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
