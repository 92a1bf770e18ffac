// The test programs' main: creates the Qt application object only when tests
// are going to run, not while CTest merely lists them.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/host/shutdown.h"
#include "engine/host/test_host.h"

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (!listing) engine::host::initQtForTests(argc, argv);
    const int result = RUN_ALL_TESTS();
    engine::host::runShutdownHooks();
    return result;
}
