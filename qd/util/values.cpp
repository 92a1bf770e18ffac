/*
 * Reads numbers, texts and flags out of loosely typed JSON, and holds the modulo, letter case,
 * splitting and search helpers. The field readers go through member, which turns an absent field
 * into a JSON null, so they need only test the kind of value they get. The forms with a fallback
 * wrap the optional ones, so a field of the wrong kind gives the fallback just as a missing one
 * does.
 */
#include "qd/util/values.h"

#include <cmath>

#include "engine/codec/json.h"

namespace qd::values {

std::string numberText(double value) { return engine::codec::formatNumber(value); }

std::optional<double> toNumber(std::string_view text) { return engine::codec::parseNumber(text); }

std::optional<double> toNumber(const nlohmann::json& value) {
    if (value.is_number()) return value.get<double>();
    // The explicit string_view picks the text overload; a std::string would convert equally well
    // to a JSON value and make the call ambiguous.
    if (value.is_string()) return toNumber(std::string_view(value.get_ref<const std::string&>()));
    return std::nullopt;
}

double toNumberOr(const nlohmann::json& value, double fallback) { return toNumber(value).value_or(fallback); }

const nlohmann::json& member(const nlohmann::json& record, std::string_view key) {
    // Static, so the reference returned for a missing key stays valid. A found member is a
    // reference into the record and lasts only as long as that does.
    static const nlohmann::json none;
    const nlohmann::json* m = engine::codec::findMember(record, key);
    return m ? *m : none;
}

const nlohmann::json* find(const nlohmann::json& record, std::string_view key) {
    const nlohmann::json* m = engine::codec::findMember(record, key);
    return m && !m->is_null() ? m : nullptr;
}

std::optional<double> number(const nlohmann::json& record, std::string_view key) {
    return toNumber(member(record, key));
}

double numberOr(const nlohmann::json& record, std::string_view key, double fallback) {
    return number(record, key).value_or(fallback);
}

std::optional<std::string> text(const nlohmann::json& record, std::string_view key) {
    const nlohmann::json& v = member(record, key);
    if (!v.is_string() && !v.is_number()) return std::nullopt;
    return engine::codec::asString(v);
}

std::string textOr(const nlohmann::json& record, std::string_view key, std::string_view fallback) {
    std::optional<std::string> t = text(record, key);
    return t ? std::move(*t) : std::string(fallback);
}

std::optional<bool> flag(const nlohmann::json& record, std::string_view key) {
    const nlohmann::json& v = member(record, key);
    // Tested first because get<bool> throws on another kind.
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

bool isTrue(const nlohmann::json& value) { return value.is_boolean() && value.get<bool>(); }

bool isTrue(const nlohmann::json& record, std::string_view key) { return isTrue(member(record, key)); }

std::string toText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    // Integers pass through double here, which is exact up to 2^53; text() hands the JSON value
    // itself to asString instead.
    if (value.is_number()) return numberText(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_null()) return "";
    return engine::codec::dumpJson(value);
}

double floorMod(double a, double b) {
    if (b == 0) return std::nan("");
    double r = std::fmod(a, b);
    // fmod takes the sign of a, so -1 mod 3 starts as -1 and becomes 2. The zero test keeps exact
    // multiples at 0: without it 6 mod -3 would give -3.
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

std::int64_t floorMod(std::int64_t a, std::int64_t b) {
    if (b == 0) return 0;
    if (b == -1) return 0;  // INT64_MIN % -1 would overflow
    std::int64_t r = a % b;
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of a multi-byte UTF-8 character lie outside A-Z, so they pass unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::vector<std::string> split(std::string_view text, std::string_view separator, std::vector<std::string> list) {
    // Handled apart, as an empty separator is found at every start and the loop below would never
    // advance.
    if (separator.empty()) {
        list.emplace_back(text);
        return list;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        list.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // After a trailing separator start equals the text's length, which substr accepts, giving the
    // empty last piece.
    list.emplace_back(text.substr(start));
    return list;
}

std::optional<std::size_t> indexOf(std::string_view text, std::string_view part, std::size_t from) {
    // Position 0 does not exist, and toIndex would wrap it round to the largest size_t. A from
    // beyond the end simply finds nothing.
    if (part.empty() || from == 0) return std::nullopt;
    std::size_t at = text.find(part, toIndex(from));
    if (at == std::string_view::npos) return std::nullopt;
    return toPosition(at);
}

std::optional<std::size_t> lastIndexOf(std::string_view text, std::string_view part) {
    if (part.empty()) return std::nullopt;
    std::optional<std::size_t> last;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(part, start);
        if (at == std::string_view::npos) break;
        last = toPosition(at);
        // Skipping the whole match is what leaves out overlapping ones: in "aaa" the search for
        // "aa" resumes at index 2 and finds no more.
        start = at + part.size();
    }
    return last;
}

}  // namespace qd::values
