/*
 * Parses and writes JSON and reads values out of it with fallbacks instead of errors. Text passes
 * a depth check before the parser sees it, and values are normalised before they are dumped, so
 * whole floats print as integers. The getters look up a member and hand it to the matching
 * converter, which shares the number parsing and formatting here.
 */
#include "engine/codec/json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine::codec {

namespace {

// Up to this size a double holds every integer exactly; beyond it neighbouring integers begin to
// share a value.
constexpr double kExactIntegers = 9007199254740992.0;  // 2^53

// The size limit also keeps the casts to int64_t that follow this test within range.
bool integral(double d) { return std::isfinite(d) && std::floor(d) == d && std::fabs(d) <= kExactIntegers; }

// Floats without a fractional part become integers so they dump without ".0".
// The recursion is bounded: containers below kMaxJsonDepth become null, so
// neither this walk nor the dump of its result can run out of stack.
Json normalized(const Json& v, int depth = 0) {
    // Only containers are cut off; a plain value at this depth is kept.
    if ((v.is_array() || v.is_object()) && depth >= kMaxJsonDepth) return nullptr;
    switch (v.type()) {
        case Json::value_t::number_float: {
            double d = v.get<double>();
            // 3.0 becomes 3, and -0.0 becomes 0.
            if (integral(d)) return Json(static_cast<std::int64_t>(d));
            return v;
        }
        case Json::value_t::array: {
            Json out = Json::array();
            for (const auto& e : v) out.push_back(normalized(e, depth + 1));
            return out;
        }
        case Json::value_t::object: {
            Json out = Json::object();
            for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = normalized(it.value(), depth + 1);
            return out;
        }
        default: return v;
    }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Counts open brackets outside strings without checking that they pair up; malformed text is left
// to the parser. With maxDepth 2, "[[1]]" passes and "[[[" fails at its third bracket.
bool withinJsonDepth(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skipping the escaped character keeps \" from ending the string early, which
                // would make brackets inside it count.
                ++i;  // the escaped character, whatever it is
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth never drops below zero, so stray closing brackets cannot make room for
            // deeper nesting later.
            --depth;
        }
    }
    return true;
}

std::optional<Json> parseJson(std::string_view text, int maxDepth) {
    // The parser itself keeps its own stack, but what it builds is copied and
    // dumped by recursion: refuse deep text before building anything.
    if (!withinJsonDepth(text, maxDepth)) return std::nullopt;
    // With exceptions off, bad text gives a discarded value, which the next line turns into no
    // result.
    Json v = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (v.is_discarded()) return std::nullopt;
    return v;
}

std::string dumpJson(const Json& value) {
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the library's default would
    // throw.
    return normalized(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpJsonPretty(const Json& value, int indent) {
    // The library takes a negative indent as compact output, so it is raised to 0, which still
    // breaks lines.
    return normalized(value).dump(indent < 0 ? 0 : indent, ' ', false, Json::error_handler_t::replace);
}

std::string formatNumber(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0) return "0";  // also -0
    char buf[64];
    std::to_chars_result r;
    // Whole numbers up to 2^53 print all their digits, with no exponent.
    if (integral(value)) {
        r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(value));
    } else {
        // Fourteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3". Very
        // large values get an exponent, such as "1e+300".
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 14);
    }
    return std::string(buf, r.ptr);
}

std::optional<double> parseNumber(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // The sign is taken off by hand because from_chars does not accept a leading "+".
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    std::from_chars_result r{};
    // The prefix is removed because from_chars does not expect it: "0x1F" is read as 1F and gives
    // 31. A bare "0x" goes to the decimal branch, which stops at the x and is refused below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::hex);
    } else {
        // from_chars takes neither "inf"/"nan" we want to refuse nor a leading
        // "." or trailing "." in every library: accept the decimal forms only.
        char c = text.front();
        if (!((c >= '0' && c <= '9') || c == '.')) return std::nullopt;
        r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    }
    // The whole text must be used up, so "12px" is refused, and so is a number too large for a
    // double, such as "1e999".
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::string asString(const Json& value, std::string_view fallback) {
    if (value.is_string()) return value.get<std::string>();
    // Unsigned is tested first because is_number_integer is true for it as well, and values above
    // the int64_t maximum would come out negative. Booleans, null and containers give the
    // fallback.
    if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    if (value.is_number()) return formatNumber(value.get<double>());
    return std::string(fallback);
}

double asNumber(const Json& value, double fallback) {
    if (value.is_number()) return value.get<double>();
    // Text that parseNumber refuses gives the fallback, just like a value of another type.
    if (value.is_string()) return parseNumber(value.get_ref<const std::string&>()).value_or(fallback);
    return fallback;
}

std::int64_t asInt64(const Json& value, std::int64_t fallback) {
    // Stored integers skip the detour through double, which would round them above 2^53.
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // NaN marks "no number here", since any ordinary fallback could also be a real value.
    double d = asNumber(value, std::numeric_limits<double>::quiet_NaN());
    // The limit lies just below 2^63 (about 9.22e18), as casting a double outside the range is
    // undefined. Fractions are cut toward zero: "-2.7" gives -2.
    if (std::isnan(d) || std::fabs(d) >= 9.2e18) return fallback;
    return static_cast<std::int64_t>(d);
}

// No conversion is tried: the number 1 and the string "true" both give the fallback.
bool asBool(const Json& value, bool fallback) { return value.is_boolean() ? value.get<bool>() : fallback; }

// The result points into object, so it must not be used after object is destroyed or the member
// removed. Null covers both a missing key and a value that is not an object.
const Json* findMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string getString(const Json& object, std::string_view key, std::string_view fallback) {
    const Json* v = findMember(object, key);
    // The fallback serves twice: for a missing member and for one asString cannot convert. The
    // other getters follow the same pattern.
    return v ? asString(*v, fallback) : std::string(fallback);
}

double getNumber(const Json& object, std::string_view key, double fallback) {
    const Json* v = findMember(object, key);
    return v ? asNumber(*v, fallback) : fallback;
}

std::int64_t getInt64(const Json& object, std::string_view key, std::int64_t fallback) {
    const Json* v = findMember(object, key);
    return v ? asInt64(*v, fallback) : fallback;
}

bool getBool(const Json& object, std::string_view key, bool fallback) {
    const Json* v = findMember(object, key);
    return v ? asBool(*v, fallback) : fallback;
}

}  // namespace engine::codec
