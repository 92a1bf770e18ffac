#pragma once
// The small value rules the framework relies on, in one place:
// - text read as a number (surrounding blanks allowed, nothing for anything else),
// - numbers printed without a needless ".0",
// - floored modulo (the result takes the divisor's sign),
// - splitting that keeps empty pieces,
// - 1-based positions wherever a user or a file sees a position,
// - the fields of a record read as a number, a text or a flag,
// - an outside number turned into an integer with its range checked.
//
// Numbers as text follow engine::codec (formatNumber / parseNumber), so a value
// written to a file and read back is the same here and in the engine.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qd {

// A JSON value: records, settings, messages and files as the framework holds them.
using Value = nlohmann::json;

}  // namespace qd

namespace qd::values {

// ---- numbers and text -------------------------------------------------------

// A number as text: 3.0 -> "3", 2.5 -> "2.5", 0.1 + 0.2 -> "0.3".
std::string numberText(double value);

// Text read as a number: " 12 " -> 12, "0x1F" -> 31; nothing for "", "12abc".
std::optional<double> toNumber(std::string_view text);
// A JSON value read as a number: a number as it is, a text as above, a
// boolean or anything else gives nothing.
std::optional<double> toNumber(const nlohmann::json& value);
// The same with a fallback.
double toNumberOr(const nlohmann::json& value, double fallback);

// An outside number (a JSON number, or text read as above) as an integer of
// type T: its floor, when that lies within [min, max]; nothing otherwise (a
// fraction is floored; 1e300, NaN, a boolean or an integer out of range give
// nothing). Whole JSON numbers are taken exactly, unsigned ones above the
// signed range included.
template <class T = std::int64_t>
std::optional<T> toInteger(const nlohmann::json& value, T min = std::numeric_limits<T>::min(),
                           T max = std::numeric_limits<T>::max());
// The same for a number already read.
template <class T = std::int64_t>
std::optional<T> toInteger(double value, T min = std::numeric_limits<T>::min(), T max = std::numeric_limits<T>::max());

// A JSON value shown as text: a text as it is, a number by numberText,
// true/false as "true"/"false", null as "", anything else as compact JSON.
std::string toText(const nlohmann::json& value);

// ---- fields of a record ------------------------------------------------------
// A record is a JSON object. A missing key, a null member and a record that is
// not an object all read as an absent field.

// The member `key` of a record; null when the key is missing or the value is
// not an object.
const nlohmann::json& member(const nlohmann::json& record, std::string_view key);
// The same as a pointer: nullptr when the field is absent (missing or null).
const nlohmann::json* find(const nlohmann::json& record, std::string_view key);

// The field as a number: a number, or a text that reads as one by toNumber
// (" 12 " -> 12); nothing when absent or of another kind.
std::optional<double> number(const nlohmann::json& record, std::string_view key);
double numberOr(const nlohmann::json& record, std::string_view key, double fallback);

// The field as a text: a text as it is, a number by its digits (integers
// exactly, others by numberText); nothing when absent or of another kind
// (true, a list, an object).
std::optional<std::string> text(const nlohmann::json& record, std::string_view key);
std::string textOr(const nlohmann::json& record, std::string_view key, std::string_view fallback = "");

// The field as a flag: true or false only, so absent, false and true stay
// three things; nothing when absent or of another kind ("true", 1).
std::optional<bool> flag(const nlohmann::json& record, std::string_view key);
// True only for the JSON value true (the value itself, or the field).
bool isTrue(const nlohmann::json& value);
bool isTrue(const nlohmann::json& record, std::string_view key);

// ---- floored modulo -----------------------------------------------------------

// a - floor(a / b) * b: -1 mod 3 = 2, 1 mod -3 = -2. b == 0 gives NaN for
// doubles and 0 for integers (never a crash).
double floorMod(double a, double b);
std::int64_t floorMod(std::int64_t a, std::int64_t b);

// ---- letter case -----------------------------------------------------------------

// The text with A-Z turned to a-z and every other byte as it is, whatever the
// locale: e-mail addresses, user names, keys and platform names compare so.
std::string lowerAscii(std::string_view text);
// The text with a-z turned to A-Z and every other byte as it is (match codes, card letters).
std::string upperAscii(std::string_view text);

// ---- splitting ------------------------------------------------------------------

// Appends to `list` the pieces of `text` between occurrences of `separator`,
// in order, and last the piece after the last separator; empty pieces are
// kept: "a/b/" -> {"a", "b", ""}, "" -> {""}, "a//b" -> {"a", "", "b"}.
// An empty separator gives the whole text as one piece.
std::vector<std::string> split(std::string_view text, std::string_view separator, std::vector<std::string> list = {});

// ---- 1-based positions ----------------------------------------------------------

// Where `part` first occurs in `text` at or after position `from` (1-based),
// as a 1-based position; nothing when it does not occur or `part` is empty.
std::optional<std::size_t> indexOf(std::string_view text, std::string_view part, std::size_t from = 1);

// Where the last occurrence of `part` begins (1-based). The search runs from
// the left and continues behind each occurrence found, so overlapping
// occurrences do not count: ("aaa", "aa") -> 1. Nothing when `part` does not
// occur or is empty.
std::optional<std::size_t> lastIndexOf(std::string_view text, std::string_view part);

// A 0-based index as the 1-based position shown to a user or written to a file, and back.
constexpr std::size_t toPosition(std::size_t index) { return index + 1; }
constexpr std::size_t toIndex(std::size_t position) { return position - 1; }

// ---- implementation of the integer conversions ------------------------------------

template <class T>
std::optional<T> toInteger(double value, T min, T max) {
    static_assert(std::is_integral_v<T>);
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::floor(value);
    // Compared as doubles: max + 1 is a power of two, so exact for every T.
    const double above = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
    if (whole < static_cast<double>(std::numeric_limits<T>::min()) || whole >= above) return std::nullopt;
    const T n = static_cast<T>(whole);
    if (n < min || n > max) return std::nullopt;
    return n;
}

template <class T>
std::optional<T> toInteger(const nlohmann::json& value, T min, T max) {
    static_assert(std::is_integral_v<T>);
    if (value.is_number_unsigned()) {
        const std::uint64_t u = value.get<std::uint64_t>();
        if (!std::in_range<T>(u) || static_cast<T>(u) < min || static_cast<T>(u) > max) return std::nullopt;
        return static_cast<T>(u);
    }
    if (value.is_number_integer()) {
        const std::int64_t i = value.get<std::int64_t>();
        if (!std::in_range<T>(i) || static_cast<T>(i) < min || static_cast<T>(i) > max) return std::nullopt;
        return static_cast<T>(i);
    }
    if (auto d = toNumber(value)) return toInteger<T>(*d, min, max);
    return std::nullopt;
}

}  // namespace qd::values
