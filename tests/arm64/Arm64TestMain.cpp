#include <gtest/gtest.h>

// No message manager: nothing built here needs one.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
