// The test programs' main: creates the Qt application object only when tests
// are going to run, not while CTest merely lists them. Started with
// "--two-client-role=...", it is a client process of a two-client test
// (support/two_clients.h) and runs that role instead of tests.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/host/shutdown.h"
#include "engine/host/test_host.h"
#include "support/two_clients.h"

int main(int argc, char** argv) {
    if (auto code = twoclients::runChild(argc, argv)) return *code;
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
