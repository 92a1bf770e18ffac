/*
 * Packs bytes into a zlib stream in one call and unpacks a stream in 64 KiB pieces. Unpacking
 * checks the running total against the caller's limit before each piece is kept, so the output
 * never grows past it.
 */
#include "engine/codec/compress.h"

#include <zlib.h>

#include <algorithm>

namespace engine::codec {

std::string zlibCompress(std::string_view bytes, int level) {
    level = std::clamp(level, 0, 9);
    uLongf bound = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(bound, '\0');
    // An empty view may have a null data pointer; zlib gets a valid address with length 0 instead.
    static const Bytef empty = 0;
    const Bytef* src = bytes.empty() ? &empty : reinterpret_cast<const Bytef*>(bytes.data());
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, src, static_cast<uLong>(bytes.size()), level) != Z_OK) {
        // Empty means failure: even empty input compresses to a stream with a header and check
        // value.
        return {};
    }
    // compress2 has replaced the upper bound with the real length.
    out.resize(bound);
    return out;
}

std::optional<std::string> zlibDecompress(std::string_view stream, std::uint64_t maxBytes) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    zs.avail_in = static_cast<uInt>(stream.size());
    std::string out;
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = sizeof buf - zs.avail_out;
        if (out.size() + produced > maxBytes) {
            rc = Z_MEM_ERROR;  // over the bound: not one more byte
            break;
        }
        out.append(buf, produced);
        // Z_BUF_ERROR with input left means no progress was possible: corrupt.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
    }
    // Z_STREAM_END alone is not enough, as input left over means bytes after the stream. A
    // truncated stream leaves the loop with Z_BUF_ERROR and fails here as well.
    bool complete = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    if (!complete) return std::nullopt;
    return out;
}

}  // namespace engine::codec
