// The engine's Base64: any text decodes or is refused; what decodes encodes
// back to the same text, and any bytes survive encoding and decoding.
#include <cstdlib>

#include "engine/codec/base64.h"
#include "fuzz_support.h"

namespace codec = engine::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzsupport::text(data, size);
    if (codec::base64Decode(codec::base64Encode(input)) != std::string(input)) std::abort();
    if (auto decoded = codec::base64Decode(input)) {
        // Padded text: encoding what it decodes to gives text of the same
        // length, differing at most in the unused bits before the padding.
        const std::string encoded = codec::base64Encode(*decoded);
        if (encoded.size() != input.size() || codec::base64Decode(encoded) != decoded) std::abort();
        if (encoded.compare(0, encoded.size() > 4 ? encoded.size() - 4 : 0, input, 0,
                            encoded.size() > 4 ? encoded.size() - 4 : 0) != 0) {
            std::abort();
        }
    }
    return 0;
}
