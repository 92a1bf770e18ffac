#pragma once
// zlib streams (RFC 1950: a deflate stream with header and Adler-32 check).

#include <optional>
#include <string>
#include <string_view>

namespace engine::codec {

// Level 0 (store) to 9 (smallest); 6 is zlib's usual balance.
std::string zlibCompress(std::string_view bytes, int level = 6);
// Nothing for anything but one complete zlib stream (truncated, corrupt,
// a wrong check value, or bytes after the stream's end).
std::optional<std::string> zlibDecompress(std::string_view stream);

}  // namespace engine::codec
