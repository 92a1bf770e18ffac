#pragma once
// URL escaping as the platform's escape does it, and form encoding.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::codec {

// Every byte but the ASCII letters, the digits and "_" becomes "%XX"
// (upper-case hex): "a b-c" -> "a%20b%2Dc".
std::string urlEscape(std::string_view bytes);

// The reverse: "%XX" (either case) becomes its byte; with plusAsSpace, "+"
// becomes a space. A "%" not followed by two hex digits stays as it is.
std::string urlUnescape(std::string_view text, bool plusAsSpace = false);

// "k1=v1&k2=v2", keys and values escaped by urlEscape, in the order given.
using FormFields = std::vector<std::pair<std::string, std::string>>;
std::string formEncode(const FormFields& fields);

}  // namespace engine::codec
