#pragma once
// zlib streams (RFC 1950: a deflate stream with header and Adler-32 check).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::codec {

// Level 0 (store) to 9 (smallest); 6 is zlib's usual balance.
std::string zlibCompress(std::string_view bytes, int level = 6);
// What zlibDecompress inflates to at most unless told otherwise.
inline constexpr std::uint64_t kDefaultMaxInflatedBytes = 64ull << 20;

// Nothing for anything but one complete zlib stream (truncated, corrupt,
// a wrong check value, or bytes after the stream's end), and for a stream
// that inflates to more than maxBytes (inflating stops there).
std::optional<std::string> zlibDecompress(std::string_view stream, std::uint64_t maxBytes = kDefaultMaxInflatedBytes);

}  // namespace engine::codec
