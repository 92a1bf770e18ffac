#pragma once
// Short wav files for tests of the framework's sound users.

#include <cstdint>
#include <fstream>
#include <string>

namespace qdtest {

// A valid, very short 8 kHz mono 16-bit silent wav file at path.
inline std::string writeWav(const std::string& path) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t samples = 80;
    f.write("RIFF", 4);
    u32(36 + samples * 2);
    f.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
    f.write("data", 4);
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i) u16(0);
    return path;
}

}  // namespace qdtest
