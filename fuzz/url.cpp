// The engine's URL escaping: any bytes escape to letters, digits, "_" and
// "%XX" and unescape back; any text unescapes without fault.
#include <cstdlib>

#include "engine/codec/url.h"
#include "fuzz_support.h"

namespace codec = engine::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzsupport::text(data, size);
    const std::string escaped = codec::urlEscape(input);
    for (char c : escaped) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '%';
        if (!plain) std::abort();
    }
    if (codec::urlUnescape(escaped) != std::string(input)) std::abort();
    if (codec::urlUnescape(escaped, true) != std::string(input)) std::abort();
    codec::urlUnescape(input);
    codec::urlUnescape(input, true);
    const auto half = input.substr(0, input.size() / 2);
    codec::formEncode({{std::string(half), std::string(input.substr(half.size()))}});
    return 0;
}
