#include "support/test_support.h"

#include <filesystem>

#include <unistd.h>

namespace testsupport {

std::string outputDir() {
    std::filesystem::create_directories(BREVOLA_TEST_OUTPUT);
    return BREVOLA_TEST_OUTPUT;
}

std::string freshDir(const std::string& name) {
    // CTest runs test programs side by side: each process gets its own folder.
    auto dir = std::filesystem::path(BREVOLA_TEST_OUTPUT) / "tmp" / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace testsupport
