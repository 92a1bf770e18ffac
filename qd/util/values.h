#pragma once
// The small value rules the framework relies on, in one place:
// - text read as a number (surrounding blanks allowed, nothing for anything else),
// - numbers printed without a needless ".0",
// - floored modulo (the result takes the divisor's sign),
// - splitting that keeps empty pieces,
// - 1-based positions wherever a user or a file sees a position,
// - the fields of a record read as a number, a text or a flag.
//
// Numbers as text follow engine::codec (formatNumber / parseNumber), so a value
// written to a file and read back is the same here and in the engine.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// ---- splitting ------------------------------------------------------------------

// Appends to `list` the pieces of `text` between occurrences of `separator`,
// in order, and last the piece after the last separator; empty pieces are
// kept: "a/b/" -> {"a", "b", ""}, "" -> {""}, "a//b" -> {"a", "", "b"}.
// An empty separator gives the whole text as one piece.
std::vector<std::string> split(std::string_view text, std::string_view separator,
                               std::vector<std::string> list = {});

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

}  // namespace qd::values
