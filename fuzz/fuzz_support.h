#pragma once
// Shared by the fuzz targets: the engine's test host for the readers that run
// inside the app (properties, the configuration answer, the channel, the
// gateway answers, the remote), and a way to cut one input into parts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/test_host.h"

namespace fuzzsupport {

// The input as text.
inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at each "\n---\n" (so a seed can hold several parts).
inline std::vector<std::string> parts(std::string_view input) {
    std::vector<std::string> out;
    constexpr std::string_view cut = "\n---\n";
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = input.find(cut, start);
        if (at == std::string_view::npos) {
            out.emplace_back(input.substr(start));
            return out;
        }
        out.emplace_back(input.substr(start, at - start));
        start = at + cut.size();
    }
}

// The test host of the targets that run inside the app (fuzz_host.cpp, which
// also starts Qt without a display and puts the app's folders in memory).
engine::host::TestHost& testHost();

}  // namespace fuzzsupport
