#pragma once
// Message digests and HMAC, as lower-case hexadecimal text.
// Inputs are byte strings (they may hold NULs).

#include <string>
#include <string_view>

namespace engine::codec {

// HMAC with SHA-512 (RFC 2104 / RFC 4231): 128 hex digits.
std::string hmacSha512Hex(std::string_view key, std::string_view message);
// HMAC with SHA-256: 64 hex digits.
std::string hmacSha256Hex(std::string_view key, std::string_view message);

std::string sha256Hex(std::string_view bytes);
std::string sha512Hex(std::string_view bytes);

// Bytes as lower-case hexadecimal text.
std::string toHex(std::string_view bytes);

}  // namespace engine::codec
