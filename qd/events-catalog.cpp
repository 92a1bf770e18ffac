// The catalogue of dated events (declared in qd/events.h).
#include "qd/events.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/codec/date.h"
#include "engine/codec/json.h"
#include "engine/storage/files.h"
#include "engine/time/clock.h"
#include "qd/debuglog.h"
#include "qd/globalprops.h"
#include "qd/util/values.h"

namespace qd::events {
namespace {

constexpr const char* kDatePattern = "%Y%m%d";

// The date as its eight digits, or nothing.
std::optional<std::string> dateDigits(const Value& date) {
    std::string text;
    if (date.is_string()) {
        text = date.get<std::string>();
    } else if (date.is_number()) {
        const double d = date.get<double>();
        // The range is tested before the cast, as a double too big for the integer type would make
        // the cast undefined. 20260105.0 passes, 20260105.5 does not.
        if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d > 99999999) return std::nullopt;
        text = std::to_string(static_cast<std::int64_t>(d));
    } else {
        return std::nullopt;
    }
    if (text.size() != 8) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    if (!engine::codec::parseLocalTime(text, kDatePattern)) return std::nullopt;  // 20261345, 20260231
    return text;
}

std::string today() {
    const auto seconds = static_cast<std::int64_t>(std::floor(engine::time::wallSeconds()));
    return engine::codec::formatLocalTime(kDatePattern, seconds);
}

}  // namespace

std::optional<int> checkdate(const Value& date) {
    auto digits = dateDigits(date);
    if (!digits) return std::nullopt;
    // Eight digits of year, month and day sort as the days do.
    const int order = digits->compare(today());
    // A past day gives 1, today 0 and a coming day -1: with today 20260115, 20260114 gives 1 and
    // 20260116 gives -1.
    return order < 0 ? 1 : order > 0 ? -1 : 0;
}

void openevent(const Value& event) { qd::print("eventmgr opening event", event); }

bool CurrentEvent::comingSoon() const {
    const Value& v = values::member(event, "comingSoon");
    return v.is_boolean() && v.get<bool>();
}

std::optional<std::vector<CurrentEvent>> loadevents(bool announce) {
    const Value catalogue = qd::loadTable(kCatalogFile, engine::storage::Folder::ApplicationSupport);
    if (!catalogue.is_object()) return std::nullopt;
    std::vector<CurrentEvent> current;
    const Value& list = values::member(catalogue, "list");
    // A catalogue without a list gives an empty result, while an unusable catalogue gives no
    // result at all.
    if (!list.is_array()) return current;
    for (const Value& entry : list) {
        if (!entry.is_object()) continue;
        const auto first = checkdate(values::member(entry, announce ? "dateAnnounce" : "dateStart"));
        const auto last = checkdate(values::member(entry, "dateFinished"));
        // Kept while the first day is today or past and the last day is today or ahead, so both
        // end days count. An entry with a missing or unreadable date here is dropped.
        if (!first || *first < 0 || !last || *last > 0) continue;
        CurrentEvent kept{entry, nullptr};
        // Happens only with announce, when dateAnnounce has come but dateStart has not; without
        // announce such an entry was dropped above.
        if (checkdate(values::member(entry, "dateStart")) == -1) kept.event["comingSoon"] = true;
        // Copies the record after the mark is set, so openevent sees comingSoon too, and the
        // closure does not depend on kept, which is moved next.
        kept.open = [record = kept.event] { openevent(record); };
        current.push_back(std::move(kept));
    }
    return current;
}

}  // namespace qd::events
