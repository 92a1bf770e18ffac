#pragma once
// JSON over nlohmann::json, and the rules for numbers as text.
//
// Nothing here throws: text that is not JSON parses to nothing, and invalid
// UTF-8 in strings is replaced when dumped. Dumping writes a number that has
// no fractional part without a ".0" (3.0 is written 3), as the servers and
// files of the app expect.
//
// Text from outside nests arrays and objects at most kMaxJsonDepth deep:
// parseJson takes deeper text as no JSON, and the walks over values here
// (dumping) never go deeper than that, so no input can exhaust the stack.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::codec {

using Json = nlohmann::json;

// The deepest nesting of arrays and objects accepted: "[]" is 1 deep,
// "[[1]]" 2. Real files and answers stay far below it.
inline constexpr int kMaxJsonDepth = 512;

// The JSON value of a whole text; nothing when it is not JSON (or is empty)
// or when it nests deeper than maxDepth. Every reader of outside JSON uses it.
std::optional<Json> parseJson(std::string_view text, int maxDepth = kMaxJsonDepth);

// True when no array or object in the text nests deeper than maxDepth. For
// readers that walk the text themselves (SAX) and must refuse what parseJson
// refuses; the text need not be valid JSON.
bool withinJsonDepth(std::string_view text, int maxDepth = kMaxJsonDepth);

// Compact ("{"a":1}") and indented (two spaces) text. An array or object
// nested deeper than kMaxJsonDepth (only ever built by code, never parsed)
// is written as null.
std::string dumpJson(const Json& value);
std::string dumpJsonPretty(const Json& value, int indent = 2);

// A number as text without a needless ".0": 3.0 -> "3", 2.5 -> "2.5",
// otherwise up to 14 significant digits (0.1 + 0.2 -> "0.3"); "nan", "inf", "-inf".
std::string formatNumber(double value);

// Text read as a number: surrounding white space allowed, decimal with an
// optional sign and exponent, or hexadecimal "0x1F". Nothing for anything
// else ("", "12abc", "nan", "inf", overflow).
std::optional<double> parseNumber(std::string_view text);

// Values of a JSON value, with a fallback when it has another kind.
// A number may also be given as text ("12"); a string may be a number (printed
// by formatNumber).
std::string asString(const Json& value, std::string_view fallback = "");
double asNumber(const Json& value, double fallback = 0);
std::int64_t asInt64(const Json& value, std::int64_t fallback = 0);  // truncated toward zero
bool asBool(const Json& value, bool fallback = false);

// The same for a member of an object; a missing key, or a value that is not
// an object, gives the fallback.
std::string getString(const Json& object, std::string_view key, std::string_view fallback = "");
double getNumber(const Json& object, std::string_view key, double fallback = 0);
std::int64_t getInt64(const Json& object, std::string_view key, std::int64_t fallback = 0);
bool getBool(const Json& object, std::string_view key, bool fallback = false);
// The member, or nullptr when the key or the object is missing.
const Json* findMember(const Json& object, std::string_view key);

}  // namespace engine::codec
