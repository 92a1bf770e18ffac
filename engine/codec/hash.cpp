/*
 * Computes SHA-2 digests and HMACs with OpenSSL and returns them as hex text. The public functions
 * pick the algorithm; two helpers run it into a stack buffer sized for OpenSSL's largest digest
 * and pass the bytes actually written to toHex.
 */
#include "engine/codec/hash.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace engine::codec {

namespace {

std::string hmacHex(const EVP_MD* md, std::string_view key, std::string_view message) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // An empty view may have a null data pointer, so an empty key or message is passed as a valid
    // address with length 0.
    static const unsigned char empty = 0;
    const unsigned char* k = key.empty() ? &empty : reinterpret_cast<const unsigned char*>(key.data());
    const unsigned char* m = message.empty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
    // An OpenSSL failure yields an empty string, which no successful call returns.
    if (!HMAC(md, k, static_cast<int>(key.size()), m, message.size(), out, &len)) return {};
    return toHex(std::string_view(reinterpret_cast<const char*>(out), len));
}

std::string digestHex(const EVP_MD* md, std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // EVP_Digest sets len to the digest's size, 32 bytes for SHA-256, so only that part of the
    // buffer becomes text.
    if (!EVP_Digest(bytes.data(), bytes.size(), out, &len, md, nullptr)) return {};
    return toHex(std::string_view(reinterpret_cast<const char*>(out), len));
}

}  // namespace

std::string hmacSha512Hex(std::string_view key, std::string_view message) {
    return hmacHex(EVP_sha512(), key, message);
}

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
    return hmacHex(EVP_sha256(), key, message);
}

std::string sha256Hex(std::string_view bytes) { return digestHex(EVP_sha256(), bytes); }
std::string sha512Hex(std::string_view bytes) { return digestHex(EVP_sha512(), bytes); }

std::string toHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Reading the bytes as unsigned keeps c >> 4 within 0 to 15; 0xAF gives "af".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace engine::codec
