// Links to the product site, the connect dialog, the welcome page and the
// small helpers the app gives the framework.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/links.h"
#include "app/main-ui.h"
#include "app_test_support.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/scene/scenes.h"
#include "qd/app-promo.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/config.h"

namespace {

namespace display = engine::display;
namespace ntest = engine::native::testing;
using apptest::textObject;

// Kept without a trailing slash, while the setting below adds one. The link table expects "main"
// to open exactly this string and "download" to open it plus "/download", so it also checks that
// the slash is neither kept nor doubled.
constexpr const char* kSite = "https://brevola.test";

// Fixture with a fresh app and shell for each test and the site address set. It uses the default
// host, and the tests read which pages opened from the native layer's record.
class Links : public ::testing::Test {
protected:
    engine::host::TestHost host;
    brevola::Shell* s = nullptr;

    void SetUp() override {
        qd::config::setServerSettings({{"web", {{"product", std::string(kSite) + "/"}}}});
        qd::resetApp();
        brevola::resetShell();
        // Taken after the reset, so the pointer is to the shell this test works with.
        s = &brevola::shell();
    }
    void TearDown() override { apptest::dropAppAndShell(); }
    // Taps an object carrying the given link field.
    std::vector<std::string> openedFor(const qd::Value& link) {
        auto& layer = display::stage().scenes();
        auto target = layer.addRect(100, 100, 20, 20);
        // A null link leaves the field off altogether, so that case stands for a tapped object
        // that carries no link.
        if (!link.is_null()) target->fields["link"] = link;
        engine::input::TapEvent e;
        e.target = target.get();
        // The record of opened addresses grows over the whole test. Its length before the tap
        // marks where this tap's own addresses begin, and a tap that opens nothing gives an empty
        // result.
        const auto before = ntest::openedUrls().size();
        // The tap counts as handled even when the link opens nothing.
        EXPECT_TRUE(s->onGoLink(e));
        target->removeSelf();
        // One local copy, so that both iterators below belong to the same container.
        auto all = ntest::openedUrls();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    // The content box of the open alert, or null. A layer that is still animating shut counts as
    // closed, so tests can check a close at once, before alertPopup itself is cleared.
    static std::shared_ptr<qd::AlertContentBox> openBox() {
        auto layer = qd::app().alertPopup;
        return (layer && !layer->closing) ? layer->cbox : nullptr;
    }
};

using Urls = std::vector<std::string>;

TEST_F(Links, LinkTableOpensTheSitePages) {
    // Two names may share a page, as "contact" and "comments" do. The upper-case scheme must be
    // recognised and the address passed on unchanged; 42 covers a link that is not a string.
    const std::pair<qd::Value, Urls> cases[] = {
        {"download", {std::string(kSite) + "/download"}},
        {"main", {kSite}},
        {"contact", {std::string(kSite) + "/contact"}},
        {"comments", {std::string(kSite) + "/contact"}},
        {"overview", {std::string(kSite) + "/features"}},
        {"https://example.test/guide?x=1", {"https://example.test/guide?x=1"}},
        {"HTTP://example.test/a", {"HTTP://example.test/a"}},
        // Anything that is no web address, and no link at all, opens nothing.
        {"javascript:alert(1)", {}},
        {"file:///etc/passwd", {}},
        {"brevola-about", {}},
        {"", {}},
        {qd::Value(), {}},
        {42, {}},
    };
    for (const auto& [link, want] : cases) EXPECT_EQ(openedFor(link), want) << link.dump();

    EXPECT_TRUE(s->goRemoteInfo());
    EXPECT_EQ(ntest::openedUrls().back(), std::string(kSite) + "/remote");
    s->onGoLinkDownload();
    EXPECT_EQ(ntest::openedUrls().back(), std::string(kSite) + "/download-gen");
}

TEST_F(Links, WithoutTheSiteSettingNoPageOpens) {
    // The shell was built while the site was set, so this passes only if the address is looked up
    // when a link is followed, not remembered from the start.
    qd::config::setServerSettings(qd::Value::object());
    EXPECT_EQ(openedFor("main"), Urls{});
    EXPECT_EQ(openedFor("contact"), Urls{});
    EXPECT_TRUE(s->goRemoteInfo());
    EXPECT_TRUE(ntest::openedUrls().empty());
    EXPECT_EQ(brevola::productPageUrl("/go"), "");
}

TEST_F(Links, ConnectDialogFollowsTheConnectionState) {
    // The absent texts matter as much as the shown ones: they prove that the two states do not mix
    // their instructions.
    struct Case {
        bool connected;
        std::vector<std::string> shown, absent;
    };
    const Case cases[] = {
        {false,
         {"Connect Brevola Mobile with your PC/MAC", "Download Brevola (PC/MAC)", "ON YOUR COMPUTER BROWSE TO",
          std::string(kSite) + "/go", "Process media & edit your video!", "START BREVOLA (PC/MAC) & SET SYNC CODE",
          "OK"},
         {"1. Start Brevola on your computer", "SYNC CODE"}},
        {true,
         {"Process media with Brevola Sequencer", "Brevola Sequencer (PC/MAC)", "1. Start Brevola on your computer",
          "2. Select media files", "3. Generate sequences/timelines", "4. Import and edit your video!", "SYNC CODE",
          "OK"},
         {"ON YOUR COMPUTER BROWSE TO", std::string(kSite) + "/go"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connected);
        // Set before the dialog is opened, because its content follows this flag.
        s->connected = c.connected;
        EXPECT_TRUE(s->syncCodeTap());
        auto box = openBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->title->text(), "Brevola (PC/MAC)");
        // The "OK" in the lists is a text inside the content, not one of the alert's own buttons.
        EXPECT_TRUE(box->buttonList.empty());
        EXPECT_DOUBLE_EQ(box->rr->width(), display::contentArea().visibleWidth - 20);
        EXPECT_GE(box->rr->height(), 430);
        for (const auto& t : c.shown) EXPECT_TRUE(textObject(t, box.get())) << t;
        for (const auto& t : c.absent) EXPECT_FALSE(textObject(t, box.get())) << t;
        // Closes this case's dialog, so that openBox finds the next one in the following round.
        qd::app().utils->closeAlertPop();
    }
}

TEST_F(Links, ConnectDialogShowsTheStoredCodeAndClosesOnATapOutsideTheDownloadBox) {
    s->connected = false;
    s->syncCodeTap();
    ASSERT_TRUE(openBox());
    // Without a code the panel holds only its caption.
    auto* caption = textObject("START BREVOLA (PC/MAC) & SET SYNC CODE", openBox().get());
    ASSERT_TRUE(caption);
    std::size_t texts = 0;
    // The comparison adds 1 for a text object and 0 for anything else, which counts the texts in
    // the dialog without a code.
    apptest::walk(*openBox(), [&](const display::DisplayObject& o) { texts += o.kind() == display::ObjectKind::Text; });

    qd::app().setProp("SYNCID", "AB12");
    // Opened again while the first dialog is still up, so the box has to be fetched anew.
    s->syncCodeTap();
    auto box = openBox();
    ASSERT_TRUE(box);
    auto* code = textObject("AB12", box.get());
    ASSERT_TRUE(code);
    std::size_t textsNow = 0;
    apptest::walk(*box, [&](const display::DisplayObject& o) { textsNow += o.kind() == display::ObjectKind::Text; });
    // The stored code adds exactly one text object; the rest of the dialog keeps its number of
    // texts.
    EXPECT_EQ(textsNow, texts + 1);

    // A tap on the download box opens the download page and keeps the dialog.
    host.advance(400);
    auto* heading = textObject("Download Brevola (PC/MAC)", box.get());
    ASSERT_TRUE(heading);
    const auto before = ntest::openedUrls().size();
    auto at = apptest::centreOf(*heading);
    // Aims 30 below the heading's centre, so the tap lands on the box around it and not just on
    // the heading's own text.
    host.tap(at.x, at.y + 30);
    EXPECT_EQ(ntest::openedUrls().size(), before + 1);
    EXPECT_TRUE(openBox());
    // Anywhere else closes it.
    auto okBar = apptest::centreOf(*textObject("OK", box.get()));
    host.tap(okBar.x, okBar.y);
    // The dialog counts as closed right after the tap, but its layer is gone only after the
    // closing time that is let pass next.
    EXPECT_FALSE(openBox());
    host.advance(250);
    EXPECT_EQ(qd::app().alertPopup, nullptr);
}

TEST_F(Links, WelcomePageLoadsAfter200msAndClosesOnAStartAddress) {
    // With no welcome page stored the call still returns true, but it opens no dialog.
    EXPECT_TRUE(s->showWelcomeScreen());
    EXPECT_FALSE(openBox());  // nothing remembered

    s->welcome = qd::Value{{"link", "https://brevola.test/welcome"}, {"title", "Hello there"}, {"height", 250}};
    s->showWelcomeScreen();
    auto box = openBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title->text(), "Brevola Mobile");
    // The box must leave room around the page: for a page height of 250 it is at least 365, which
    // is 115 more.
    EXPECT_GE(box->rr->height(), 365);
    EXPECT_TRUE(textObject("Hello there", box.get()));
    // 199 ms and then 1 ms more pin the delay to exactly 200 ms.
    host.advance(199);
    EXPECT_TRUE(ntest::webViews().empty());
    host.advance(1);
    auto view = s->welcomeWebView.lock();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parent(), box.get());
    EXPECT_FALSE(view->background());
    EXPECT_DOUBLE_EQ(view->height(), 250);
    EXPECT_EQ(ntest::webLoads(*view), (std::vector<std::string>{"https://brevola.test/welcome"}));

    // Other navigation stays inside; an address with "?start=" closes the dialog.
    EXPECT_TRUE(ntest::fireUrlRequest(*view, "https://brevola.test/page2"));
    EXPECT_TRUE(openBox());
    ntest::fireUrlRequest(*view, "https://brevola.test/go?start=1");
    EXPECT_FALSE(openBox());
    host.advance(250);
    // The local view is still in scope here, yet the handle no longer locks: being removed with
    // the dialog is enough.
    EXPECT_FALSE(s->welcomeWebView.lock());  // went with the dialog
}

TEST_F(Links, WelcomeDialogClosedWithin200msGetsNoWebView) {
    s->welcome = qd::Value{{"link", "https://brevola.test/welcome"}};
    s->showWelcomeScreen();
    auto box = openBox();
    ASSERT_TRUE(box);
    // No height is given in this welcome entry, so this checks the box size that applies without
    // one.
    EXPECT_GE(box->rr->height(), 432);
    host.advance(100);
    qd::app().utils->onAlertTap(nullptr);
    host.advance(300);
    // By now 400 ms have passed since the dialog opened, well beyond the 200 ms delay, so a load
    // that had survived the close would show here.
    EXPECT_TRUE(ntest::webViews().empty());
    EXPECT_FALSE(s->welcomeWebView.lock());
}

TEST_F(Links, PromoAnswersAndSceneEntry) {
    for (const char* check : {"", "stars", "anything"}) EXPECT_FALSE(s->promoPopupCheck(check)) << check;

    bool created = false;
    // The factory sets a flag, so the test can tell a scene that was never built from one that was
    // built and left.
    engine::scene::registerScene("main-intro", [&] {
        created = true;
        return std::make_unique<engine::scene::Scene>();
    });
    // A name that is not registered and an empty one must both be ignored; the 500 ms that follow
    // outlast the 200 ms transition.
    brevola::qdShowOverlay("not-a-scene", "fade", 200);
    brevola::qdShowOverlay("", "fade", 200);
    host.advance(500);
    EXPECT_FALSE(created);
    EXPECT_EQ(engine::scene::currentSceneName(), "");

    // Through the hook table, as the promo box calls it for a card naming a scene.
    brevola::installLinkHooks(qd::app().custui);
    ASSERT_TRUE(qd::app().custui.promoPopupCheck);
    EXPECT_FALSE(qd::app().custui.promoPopupCheck("x"));
    const qd::Value unknown = {{"scene", "not-a-scene"}};
    // The unknown scene goes first through the same route as the real card, so the current scene
    // is still empty when the valid one is tried.
    qd::app().promo->goPromo(&unknown);
    host.advance(500);
    EXPECT_EQ(engine::scene::currentSceneName(), "");
    const qd::Value card = {{"scene", "main-intro"}};
    qd::app().promo->goPromo(&card);
    host.advance(500);
    EXPECT_TRUE(created);
    EXPECT_EQ(engine::scene::currentSceneName(), "main-intro");
}

TEST_F(Links, SmallHelpers) {
    // Only the ends are trimmed: the space inside "a b" stays, and a string of nothing but spaces
    // becomes empty.
    const std::pair<const char*, const char*> trims[] = {
        {"  a b  ", "a b"}, {"\t\r\nx\n", "x"}, {"", ""}, {"   ", ""}, {"abc", "abc"}};
    for (auto [in, out] : trims) EXPECT_EQ(brevola::Shell::trimString(in), out) << in;

    auto& layer = display::stage().scenes();
    auto rect = layer.addRect(0, 0, 10, 10);
    engine::input::TapEvent e;
    // The event holds a plain pointer. The local rect keeps the object alive after its removal,
    // which makes the second call below valid.
    e.target = rect.get();
    EXPECT_TRUE(brevola::Shell::removeSelfTarget(e));
    EXPECT_TRUE(rect->removed());
    EXPECT_TRUE(brevola::Shell::removeSelfTarget(e));  // already gone: nothing happens

    auto other = layer.addRect(0, 0, 10, 10);
    display::WeakHandle<display::DisplayObject> weak = other;
    brevola::Shell::removeSelf(weak);
    EXPECT_TRUE(other->removed());
    // A second call on an object already removed must do nothing, since a delayed removal may come
    // after its object has gone.
    brevola::Shell::removeSelf(weak);
    EXPECT_TRUE(brevola::Shell::doNothing());
}

}  // namespace
