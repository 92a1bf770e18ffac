#pragma once
// Dates as text, with strftime patterns ("%Y-%m-%d %H:%M").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::codec {

// Unix seconds as text in the local time zone (TZ) or in UTC.
std::string formatLocalTime(std::string_view pattern, std::int64_t unixSeconds);
std::string formatUtcTime(std::string_view pattern, std::int64_t unixSeconds);

// The reverse, for patterns of numeric fields ("%Y%m%d%H%M", "%Y-%m-%d
// %H:%M:%S"): nothing unless the whole text matches. Missing fields count
// as the start of their unit (no "%S": second 0).
std::optional<std::int64_t> parseLocalTime(std::string_view text, std::string_view pattern);
std::optional<std::int64_t> parseUtcTime(std::string_view text, std::string_view pattern);

}  // namespace engine::codec
