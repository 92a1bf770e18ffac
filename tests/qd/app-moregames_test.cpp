// The strip of the maker's other apps: its cards, the slide-in, the taps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codec/url.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/net/fake.h"
#include "engine/scene/scenes.h"
#include "qd/app-moregames.h"
#include "qd/app.h"
#include "qd/qd_test_support.h"

namespace {

namespace display = engine::display;
namespace nt = engine::native::testing;
using qd::Value;

// Every object under `root` with that name, in drawing order.
void collect(const display::DisplayObject& root, const std::string& name, std::vector<display::DisplayObject*>& out) {
    // Ends the recursion at objects without children. It must come before the cast below, which is
    // unchecked and would be undefined for anything but a group.
    if (!root.isGroup()) return;
    for (const auto& child : static_cast<const display::Group&>(root).children()) {
        // A parent is listed before its descendants, and siblings keep their order, so index 0 in
        // the tests is the first card drawn.
        if (child->name == name) out.push_back(child.get());
        collect(*child, name, out);
    }
}
std::vector<display::DisplayObject*> named(const display::DisplayObject& root, const std::string& name) {
    std::vector<display::DisplayObject*> out;
    collect(root, name, out);
    return out;
}

// Gives each test a fresh application object with test addresses for images and usage events, so
// requests can be told apart by their prefix, and a group for the strip to be inserted into.
class MoreGamesStrip : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        // Replaces the settings record as a whole, so the image address has to be set after it.
        qd::app().settings = qdtest::appSettingsRecord();
        qd::app().settings["remoteImagePath"] = "https://img.test/";
        qd::app().quendleApiURL = "https://api.test/";
        parent = display::stage().scenes().addGroup();
    }
    void TearDown() override { qd::resetApp(); }

    // The data texts of the "quendle" usage events sent so far.
    static std::vector<std::string> quendleEvents() {
        // The events are read back from the recorded requests, in the order they were sent. Each
        // address is unescaped first because the markers searched for below contain characters
        // that may be escaped in a query.
        std::vector<std::string> out;
        for (const auto& r : engine::net::fakeHttp()->requests()) {
            std::string url = engine::codec::urlUnescape(r.url);
            if (url.find("/v1/event?") == std::string::npos || url.find("&event=quendle&") == std::string::npos)
                continue;
            auto at = url.find("&data=");
            // The 6 is the length of "&data=". An address holding "&data=act:games/golf;did:..."
            // thus yields "act:games/golf", without the device part that follows.
            out.push_back(url.substr(at + 6, url.find(";did:", at) - at - 6));
        }
        return out;
    }
    // Takes the entries and the style as JSON and passes them through the same fromJson
    // conversions, so the defaults for absent fields are part of what the tests cover.
    std::shared_ptr<engine::native::ScrollView> strip(const Value& list, const Value& style = Value::object()) {
        std::vector<qd::MoreGamesEntry> entries;
        for (const auto& e : list) entries.push_back(qd::MoreGamesEntry::fromJson(e));
        return qd::app().moregames->insertSlide(*parent, entries, kTop, kWidth, kHeight, kOffset,
                                                qd::SlideStyle::fromJson(style));
    }
    static constexpr double kTop = 100, kWidth = 300, kHeight = 60, kOffset = 10;
    // Half the strip's width less 1: 300 / 2 - 1 = 149.
    static constexpr double kCardWidth = kWidth / 2 - 1;

    engine::host::TestHost host;
    std::shared_ptr<display::Group> parent;
};

// Three records give two cards. The last has no name, so it gets an icon box but no texts, and no
// link, so a tap on it takes the other path than a tap on "golf".
const Value kList = Value::array({
    {{"id", "brevola"}, {"name", "Brevola Mobile"}},  // the running app: no card
    {{"id", "golf"},
     {"name", "Golf Notes"},
     {"desc", "Scores for every hole"},
     {"flag", "NEW"},
     {"flagclr", "cc0000"},
     {"link", "https://example.test/golf"},
     {"ico", "icons/golf.png"}},
    {{"id", "quiz"}, {"desc", "not drawn without a name"}, {"ico", "../../secret.png"}},
});

TEST_F(MoreGamesStrip, CardsSkipTheRunningAppAndStartAtTheOffset) {
    auto view = strip(kList, {{"spacing", 6}, {"radius", 5}});
    const auto& area = display::contentArea();
    auto cards = named(*view, "moregames-card");
    ASSERT_EQ(cards.size(), 2u);
    // Positions are measured from the screen's real left edge, which need not be 0 in content
    // coordinates.
    const double left = area.screenOriginX + kOffset;
    for (std::size_t k = 0; k < cards.size(); ++k) {
        SCOPED_TRACE(k);
        const auto b = cards[k]->contentBounds();
        // With spacing 6 the second card starts 149 + 6 = 155 to the right of the first.
        EXPECT_NEAR(b.xMin, left + k * (kCardWidth + 6), 1e-6);
        EXPECT_NEAR(b.width(), kCardWidth, 1e-6);
        EXPECT_NEAR(b.yMin, kTop, 1e-6);
        EXPECT_NEAR(b.height(), kHeight, 1e-6);
    }
    EXPECT_EQ(cards[0]->fields["id"], "golf");
    EXPECT_EQ(cards[0]->fields["link"], "https://example.test/golf");

    // The icon box: card height less 8, 4 in from the card's left edge.
    auto icons = named(*view, "moregames-icon");
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_NEAR(icons[0]->contentBounds().xMin, left + 4, 1e-6);
    // 60 - 8 = 52, which leaves a margin of 4 on each side of the box.
    EXPECT_NEAR(icons[0]->contentBounds().width(), kHeight - 8, 1e-6);

    // Name and description only on the card with a name, 5 right of the icon.
    auto names = named(*view, "moregames-name");
    auto descs = named(*view, "moregames-desc");
    ASSERT_EQ(names.size(), 1u);
    ASSERT_EQ(descs.size(), 1u);
    // 4 + 52 + 5 puts the name 61 from the card's left edge.
    EXPECT_NEAR(names[0]->contentBounds().xMin, left + 4 + (kHeight - 8) + 5, 1e-6);
    EXPECT_NEAR(names[0]->contentBounds().yMin, kTop + 3, 1e-6);
    // The description hangs below the name's measured height, so a change of title size moves it
    // too.
    EXPECT_NEAR(descs[0]->contentBounds().yMin, kTop + names[0]->height() + 4, 1e-6);
    EXPECT_EQ(named(*view, "moregames-ribbon").size(), 1u);

    // Icons come from the remote image base; a path leaving the caches folder is not fetched.
    std::vector<std::string> fetched;
    for (const auto& r : engine::net::fakeHttp()->requests()) {
        // A search from the end limited to position 0 matches just at the start, so usage events
        // sent to the other address are left out.
        if (r.url.rfind("https://img.test/", 0) == 0) fetched.push_back(r.url);
    }
    // One address for two cards: the base, then "quendle/", then the golf entry's own path. The
    // entry with "../../" has an icon box but causes no request.
    EXPECT_EQ(fetched, (std::vector<std::string>{"https://img.test/quendle/icons/golf.png"}));

    // The strip spans the visible screen and scrolls sideways only.
    EXPECT_NEAR(view->contentBounds().width(), area.visibleWidth, 1e-6);
    // Counted from the screen's left edge this is 10 + 2 * 149 + 6 = 314, the right edge of the
    // second card. A smaller content width would leave part of that card out of reach of
    // scrolling.
    EXPECT_GE(view->contentWidth(), left + 2 * kCardWidth + 6 - area.screenOriginX);
}

TEST_F(MoreGamesStrip, ScrollInSlidesTheCardsInAfterASecond) {
    const auto& area = display::contentArea();
    // Looks the card up anew on each call, so the position is the current one and not a copy from
    // before the clock moved.
    auto first = [&](const std::shared_ptr<engine::native::ScrollView>& v) {
        return named(*v, "moregames-card").at(0)->contentBounds().xMin;
    };
    // Both strips are made before the clock moves, so two slide-ins are pending at once. Were the
    // pending strip kept in one shared place, the second would displace the first and a would stay
    // outside.
    auto a = strip(kList, {{"transition", "scrollIn"}});
    auto b = strip(kList, {{"transition", "scrollIn"}});
    const double inPlace = area.screenOriginX + kOffset;
    // The steps add up: the checks happen at 0 and at 999 ms, both before the second is over, with
    // the first card still beyond the right edge of the screen.
    for (double t : {0.0, 999.0}) {
        host.advance(t);
        EXPECT_GE(first(a), area.screenOriginX + area.visibleWidth) << t;
    }
    // Brings the total to 2000 ms, by which time the cards must have reached their resting place.
    host.advance(1001);
    // Every strip slides in, not only the one made last.
    EXPECT_NEAR(first(a), inPlace, 1e-6);
    EXPECT_NEAR(first(b), inPlace, 1e-6);
}

TEST_F(MoreGamesStrip, TapOpensTheLinkOrTheMoreGamesOverlay) {
    auto view = strip(kList, {{"radius", 6},
                              {"titleFontSize", 12},
                              {"clrTitle", "ffcc00"},
                              {"descFontSize", 9},
                              {"descAlpha", 0.8},
                              {"clr", "2a3a4a"}});
    host.advance(100);
    auto cards = named(*view, "moregames-card");
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_FALSE(host.screenshot("moregames-strip").empty());

    auto tapOn = [&](display::DisplayObject* card) {
        const auto b = card->contentBounds();
        // The icon box begins 4 inside the card, so a point 8 in from the left and bottom edges
        // lies 4 inside the box. The tap has to pass through it to the card.
        host.tap(b.xMin + 8, b.yMax - 8);  // on the icon box, which has no tap of its own
    };
    tapOn(cards[0]);
    EXPECT_EQ(nt::openedUrls(), (std::vector<std::string>{"https://example.test/golf"}));
    // A card with a link must not open the overlay as well.
    EXPECT_EQ(engine::scene::overlayName(), "");
    tapOn(cards[1]);
    host.advance(500);
    // Still the one address from the first tap: the entry without a link leads to the overlay and
    // opens nothing outside the app.
    EXPECT_EQ(nt::openedUrls().size(), 1u);
    EXPECT_EQ(engine::scene::overlayName(), "qd.ui.overlay-moregames");
    // The event for a linked card ends in the entry's id, the one for a card without a link in
    // "all". Opening the overlay adds a visit of its own, so the second tap accounts for two
    // events.
    EXPECT_EQ(quendleEvents(), (std::vector<std::string>{"act:games/golf", "act:games/all", "act:moregames/visit"}));
}

}  // namespace
