#pragma once
// Shared helpers of the test programs.

#include <string>

namespace testsupport {

// The folder screenshots and other files for people to look at are written to.
std::string outputDir();
// A fresh, empty folder for one test's files (under the build tree), private
// to this test process.
std::string freshDir(const std::string& name);

}  // namespace testsupport
