// The catalogue of dated events: dates against today's local date.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/events.h"
#include "qd/globalprops.h"

namespace {

using qd::Value;
namespace events = qd::events;
using engine::storage::Folder;

// Noon of 2026-12-22 (UTC): the same day in every time zone a few hours away.
constexpr double kNoonMs = 1797940800000.0;

class EventCatalog : public ::testing::Test {
protected:
    // The clock is set before the reset, so the new application object already starts on the fixed
    // day.
    void SetUp() override {
        host.setWallClock(kNoonMs);
        qd::resetApp();
    }
    void TearDown() override { qd::resetApp(); }

    // The folder is made first because the catalogue file lies inside it. ASSERT returns from this
    // helper only, so a failed save marks the test as failed but does not stop it.
    static void writeCatalog(const Value& catalog) {
        engine::storage::makeDirectory(engine::storage::folderPath(Folder::ApplicationSupport) + "/gameTypes");
        ASSERT_TRUE(qd::saveTable(catalog, events::kCatalogFile, Folder::ApplicationSupport));
    }
    // Turns a list into ids with "*" after those still to come, so that one comparison covers the
    // selection, the order and the coming-soon state.
    static std::vector<std::string> ids(const std::vector<events::CurrentEvent>& list) {
        std::vector<std::string> out;
        for (const auto& e : list) out.push_back(e.event.value("id", "?") + (e.comingSoon() ? "*" : ""));
        return out;
    }

    engine::host::TestHost host;
};

// The result is the sign of today minus the date: 0 for today, 1 for a past day, -1 for a future
// one, and nullopt for what is not a date.
TEST_F(EventCatalog, CheckdateAgainstToday) {
    const struct {
        Value date;
        std::optional<int> expected;
    } cases[] = {
        {"20261222", 0},
        {20261222, 0},
        {20261221, 1},
        {"20251231", 1},
        {"20261223", -1},
        {20270101, -1},
        {20261222.0, 0},
        {20261222.5, std::nullopt},
        {"2026122", std::nullopt},
        {"202612220", std::nullopt},
        {"2026-1-22", std::nullopt},
        {"20261345", std::nullopt},
        {"20260231", std::nullopt},
        {Value(), std::nullopt},
        {true, std::nullopt},
    };
    // Text and whole numbers count alike, 20261222.0 included. Seven or nine digits, a fraction,
    // month 13 and 31 February are refused, not rounded to a near date.
    for (const auto& c : cases) EXPECT_EQ(events::checkdate(c.date), c.expected) << c.date.dump();

    // The clock moves without a reset, so the same date turning from 0 to 1 shows that today is
    // read on each call.
    host.setWallClock(kNoonMs + 24 * 3600 * 1000.0);  // the next day
    EXPECT_EQ(events::checkdate("20261222"), 1);
}

TEST_F(EventCatalog, CurrentEventsByStartOrByAnnouncement) {
    // Today is 22 December for all entries. The first and last days belong to an event, so
    // "lastDay" still counts and "over", finished on the 21st, does not.
    writeCatalog(
        {{"list",
          {
              {{"id", "soon"}, {"dateAnnounce", 20261221}, {"dateStart", "20261223"}, {"dateFinished", 20261230}},
              {{"id", "lastDay"}, {"dateAnnounce", 20261201}, {"dateStart", 20261210}, {"dateFinished", "20261222"}},
              {{"id", "over"}, {"dateAnnounce", 20261201}, {"dateStart", 20261210}, {"dateFinished", 20261221}},
              {{"id", "later"}, {"dateAnnounce", 20261223}, {"dateStart", 20261224}, {"dateFinished", 20261230}},
              {{"id", "noEnd"}, {"dateAnnounce", 20261201}, {"dateStart", 20261210}},
              {{"id", "noAnnounce"}, {"dateStart", 20261222}, {"dateFinished", 20261222}},
              "not an event",
          }}});
    auto byStart = events::loadevents(false);
    ASSERT_TRUE(byStart);
    // "soon" has not started, "noEnd" is left out for lack of a finish date, and the entry that is
    // no object is skipped. "noAnnounce" passes because this mode does not need that date.
    EXPECT_EQ(ids(*byStart), (std::vector<std::string>{"lastDay", "noAnnounce"}));

    auto byAnnouncement = events::loadevents(true);
    ASSERT_TRUE(byAnnouncement);
    // Now the announcement date decides: "soon" was announced on the 21st and starts on the 23rd,
    // so it is listed as coming, while "noAnnounce" drops out.
    EXPECT_EQ(ids(*byAnnouncement), (std::vector<std::string>{"soon*", "lastDay"}));
    EXPECT_EQ((*byAnnouncement)[0].event["comingSoon"], true);
    // The key is added just to events that have not begun; it is absent, not false, on the others.
    EXPECT_FALSE((*byAnnouncement)[1].event.contains("comingSoon"));
}

TEST_F(EventCatalog, OpenLogsTheEvent) {
    writeCatalog({{"list", {{{"id", "e1"}, {"dateStart", 20261222}, {"dateFinished", 20261222}, {"prize", 5}}}}});
    std::vector<std::string> lines;
    // Set before loading, so the single line expected below also proves that loading logs nothing.
    qd::app().debuglog->setConsole([&](const std::string& line) { lines.push_back(line); });
    auto list = events::loadevents(false);
    ASSERT_TRUE(list && list->size() == 1);
    ASSERT_TRUE((*list)[0].open);
    (*list)[0].open();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("eventmgr opening event"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("id":"e1")"), std::string::npos) << lines[0];
    // A field of the test's own making shows that the logged event is the full catalogue entry.
    EXPECT_NE(lines[0].find(R"("prize":5)"), std::string::npos) << lines[0];
}

TEST_F(EventCatalog, UnreadableCatalogues) {
    // No catalogue file reads as an empty table, so no events.
    auto none = events::loadevents(false);
    // An empty list and a missing result mean different things: no events here, an unusable
    // catalogue further down.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    writeCatalog(Value::object());
    auto noList = events::loadevents(true);
    ASSERT_TRUE(noList);
    EXPECT_TRUE(noList->empty());

    // Written as raw text because saveTable would produce valid JSON. The folder exists from the
    // writeCatalog call above.
    ASSERT_TRUE(engine::storage::writeFileAtomic(events::kCatalogFile, Folder::ApplicationSupport, "{not json"));
    EXPECT_FALSE(events::loadevents(false));
    // Repeated on purpose: a failed load must not leave something behind that makes the next one
    // succeed.
    EXPECT_FALSE(events::loadevents(false));
    // Valid JSON, but an array at the top where a table is needed, gives no result either.
    writeCatalog(Value::array({1, 2}));
    EXPECT_FALSE(events::loadevents(false));
}

}  // namespace
