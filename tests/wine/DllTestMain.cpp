// DllTestMain: the Wine tests of the real DLL, with the library loaded once for the run.
#include <gtest/gtest.h>

#include "tests/wine/DllHost.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(dlltest::MakeDllEnvironment());
    return RUN_ALL_TESTS();
}
