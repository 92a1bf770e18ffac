// The engine's JSON reader: any text either decodes or is refused, and what
// decodes is written and read back unchanged.
#include <cstdlib>

#include "engine/codec/json.h"
#include "fuzz_support.h"

namespace codec = engine::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzsupport::text(data, size);
    codec::withinJsonDepth(input);
    codec::parseNumber(input);
    const auto value = codec::parseJson(input);
    if (!value) return 0;
    const std::string compact = codec::dumpJson(*value);
    codec::dumpJsonPretty(*value);
    const auto again = codec::parseJson(compact);
    // Invalid UTF-8 in strings is replaced when dumped, so only valid text must round-trip.
    if (!again) std::abort();
    if (codec::dumpJson(*again) != compact) std::abort();
    codec::asString(*value);
    codec::asNumber(*value);
    codec::asInt64(*value);
    codec::asBool(*value);
    if (value->is_object()) {
        for (auto it = value->begin(); it != value->end(); ++it) {
            codec::getString(*value, it.key());
            codec::getInt64(*value, it.key());
        }
    }
    return 0;
}
