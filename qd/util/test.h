#pragma once
// A developer's scratch script: a path search over four fixed points, the x
// coordinate of each point of the path printed in order. Nothing depends on it.

#include <vector>

namespace qd::test {

// Runs the search and prints; returns the x coordinates printed.
std::vector<double> run();

}  // namespace qd::test
