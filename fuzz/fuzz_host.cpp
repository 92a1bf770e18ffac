// The start of the targets that run inside the app: Qt without a display,
// the app's folders in memory (fsync costs nothing there), one test host.
#include <cstdlib>

#include <unistd.h>

#include "fuzz_support.h"

namespace {
engine::host::TestHost* gHost = nullptr;
}  // namespace

namespace fuzzsupport {
engine::host::TestHost& testHost() { return *gHost; }
}  // namespace fuzzsupport

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (::access("/dev/shm", W_OK) == 0) ::setenv("BREVOLA_HOME", "/dev/shm", 0);
    engine::host::initQtForTests(*argc, *argv);
    gHost = new engine::host::TestHost();  // lives for the process
    return 0;
}
