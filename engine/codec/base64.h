#pragma once
// Base64, the standard alphabet with "=" padding (RFC 4648 section 4).

#include <optional>
#include <string>
#include <string_view>

namespace engine::codec {

std::string base64Encode(std::string_view bytes);
// Nothing for text that is not padded Base64: a character outside the
// alphabet (white space included), a length that is not a multiple of four,
// or "=" anywhere but at the end.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace engine::codec
