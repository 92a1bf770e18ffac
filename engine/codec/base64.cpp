/*
 * Turns bytes into padded Base64 text and back, working on groups of three bytes and four
 * characters packed into one 24-bit number. Encoding indexes the alphabet directly; decoding uses
 * a reverse table built from the same alphabet at compile time, so the two cannot drift apart.
 * Decoding gives up at the first bad character and returns no partial result.
 */
#include "engine/codec/base64.h"

#include <array>
#include <cstdint>

namespace engine::codec {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeTable() {
    std::array<int8_t, 256> t{};
    // -1 marks characters outside the alphabet, "=" among them; 0 could not serve, as it is the
    // value of "A".
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
}

constexpr auto kTable = makeTable();

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The uint8_t casts keep bytes from 0x80 up from being sign-extended where char is signed,
        // which would spoil the neighbouring bits.
        uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                     uint8_t(bytes[i + 2]);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left, and the missing ones count as zero: "M" (0x4D) gives the
        // indexes 19 and 16, so "TQ==".
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text, Base64Form form) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t pad = 0;
    if (!text.empty() && text.back() == '=') pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        uint32_t n = 0;
        for (size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            int v;
            // "=" stands for zero bits only in the last pad places of the final group; anywhere
            // else it falls through to the table and is refused.
            if (c == '=' && last && j >= 4 - pad) {
                v = 0;
            } else {
                v = kTable[static_cast<unsigned char>(c)];
                if (v < 0) return std::nullopt;
            }
            n = (n << 6) | uint32_t(v);
        }
        // The bits below the last whole byte: 8 with one "=", 16 with two.
        if (last && pad > 0 && form == Base64Form::Canonical && (n & (pad == 2 ? 0xFFFFu : 0xFFu)) != 0) {
            // "TR==" stops here: its R leaves 0x1000 in the low 16 bits. The lenient form drops
            // those bits and reads it as "M", like "TQ==".
            return std::nullopt;
        }
        out.push_back(char((n >> 16) & 0xFF));
        if (!(last && pad >= 2)) out.push_back(char((n >> 8) & 0xFF));
        if (!(last && pad >= 1)) out.push_back(char(n & 0xFF));
    }
    return out;
}

}  // namespace engine::codec
