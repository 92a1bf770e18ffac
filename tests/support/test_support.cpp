#include "support/test_support.h"

#include <filesystem>

namespace testsupport {

std::string outputDir() {
    std::filesystem::create_directories(BREVOLA_TEST_OUTPUT);
    return BREVOLA_TEST_OUTPUT;
}

std::string freshDir(const std::string& name) {
    auto dir = std::filesystem::path(BREVOLA_TEST_OUTPUT) / "tmp" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace testsupport
