/*
 * Escapes bytes to percent form, reads them back, and joins escaped pairs into a form body. Since
 * "&", "=" and "+" are escaped inside keys and values, the separators formEncode adds stay
 * unambiguous.
 */
#include "engine/codec/url.h"

namespace engine::codec {

namespace {

bool keeps(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string urlEscape(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    // Read as unsigned, so bytes from 128 up give c >> 4 between 8 and 15 and not a negative
    // index.
    for (unsigned char c : bytes) {
        if (keeps(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::string urlUnescape(std::string_view text, bool plusAsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must lie inside the text: "%41" becomes "A", while a trailing "%4" is copied
        // as it stands.
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else if (c == '+' && plusAsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string formEncode(const FormFields& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        // Each field adds at least "=", so out is empty just before the first one.
        if (!out.empty()) out.push_back('&');
        out += urlEscape(key);
        out.push_back('=');
        out += urlEscape(value);
    }
    return out;
}

}  // namespace engine::codec
