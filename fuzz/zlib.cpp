// The engine's zlib streams: any bytes inflate to a whole stream or to
// nothing, and what deflates inflates back to the same bytes.
#include <cstdlib>

#include "engine/codec/compress.h"
#include "fuzz_support.h"

namespace codec = engine::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzsupport::text(data, size);
    if (auto inflated = codec::zlibDecompress(input)) {
        if (codec::zlibDecompress(codec::zlibCompress(*inflated)) != *inflated) std::abort();
    }
    const int level = size > 0 ? data[0] % 10 : 6;
    if (codec::zlibDecompress(codec::zlibCompress(input, level)) != std::string(input)) std::abort();
    return 0;
}
