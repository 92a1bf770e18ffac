#pragma once
// Base64, the standard alphabet with "=" padding (RFC 4648 section 4).

#include <optional>
#include <string>
#include <string_view>

namespace engine::codec {

std::string base64Encode(std::string_view bytes);

// Lenient: the unused low bits of the last character before "=" may be set.
// Canonical: they must be zero, so each byte string has one text only (for
// texts whose exact form matters: frames, signatures).
enum class Base64Form { Lenient, Canonical };

// Nothing for text that is not padded Base64: a character outside the
// alphabet (white space included), a length that is not a multiple of four,
// "=" anywhere but at the end, or (canonical form) set unused bits.
std::optional<std::string> base64Decode(std::string_view text, Base64Form form = Base64Form::Lenient);

}  // namespace engine::codec
