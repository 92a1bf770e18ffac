/*
 * Converts between Unix seconds and text through the C library's broken-down time. The four public
 * functions only choose local time or UTC for one shared formatter and one shared parser. The
 * parser converts the fields to seconds and then checks that the date came through unchanged.
 */
#include "engine/codec/date.h"

#include <ctime>
#include <vector>

namespace engine::codec {

namespace {

std::string format(std::string_view pattern, std::int64_t unixSeconds, bool local) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (!(local ? localtime_r(&t, &tm) : gmtime_r(&t, &tm))) return {};
    // A trailing space tells an empty result from a buffer too small.
    std::string fmt(pattern);
    fmt.push_back(' ');
    std::vector<char> buf(64 + fmt.size() * 4);
    for (int tries = 0; tries < 8; ++tries) {
        // strftime returns 0 when the buffer is too small, so it is made four times larger and
        // tried again, up to eight tries. A 14-character pattern starts with 64 + 15 * 4 = 124
        // bytes.
        size_t n = std::strftime(buf.data(), buf.size(), fmt.c_str(), &tm);
        // n - 1 cuts off the space added above.
        if (n > 0) return std::string(buf.data(), n - 1);
        buf.resize(buf.size() * 4);
    }
    return {};
}

std::optional<std::int64_t> parse(std::string_view text, std::string_view pattern, bool local) {
    std::string s(text), p(pattern);
    // strptime stops at a NUL, so text after one would go unnoticed.
    if (s.find('\0') != std::string::npos) return std::nullopt;
    std::tm tm{};
    // Days count from 1; a day of 0 would mean the last day of the month before when the pattern
    // has no day field.
    tm.tm_mday = 1;
    const char* end = strptime(s.c_str(), p.c_str(), &tm);
    if (!end || *end != '\0') return std::nullopt;
    // Kept to tell a day mktime had to normalise (31 February) from a real one.
    std::tm check = tm;
    std::time_t t;
    if (local) {
        // -1 lets mktime work out whether daylight saving applies at that date.
        tm.tm_isdst = -1;
        t = std::mktime(&tm);
    } else {
        t = timegm(&tm);
    }
    // -1 is both the error value and the real second before 1970 began, so it is accepted when the
    // parsed date is 31 December 1969 (years count from 1900, months from 0).
    if (t == static_cast<std::time_t>(-1) && !(check.tm_year == 69 && check.tm_mon == 11 && check.tm_mday == 31)) {
        return std::nullopt;
    }
    // 31 February 2023 comes back as 3 March, so the month and day differ and the text is refused.
    if (tm.tm_mday != check.tm_mday || tm.tm_mon != check.tm_mon || tm.tm_year != check.tm_year) {
        return std::nullopt;  // a day that does not exist, e.g. 31 February
    }
    return static_cast<std::int64_t>(t);
}

}  // namespace

std::string formatLocalTime(std::string_view pattern, std::int64_t unixSeconds) {
    return format(pattern, unixSeconds, true);
}

std::string formatUtcTime(std::string_view pattern, std::int64_t unixSeconds) {
    return format(pattern, unixSeconds, false);
}

std::optional<std::int64_t> parseLocalTime(std::string_view text, std::string_view pattern) {
    return parse(text, pattern, true);
}

std::optional<std::int64_t> parseUtcTime(std::string_view text, std::string_view pattern) {
    return parse(text, pattern, false);
}

}  // namespace engine::codec
