// The app's hooks: the configuration's app keys, the full-screen panel page,
// the settings overlay's own controls; account deletion against the
// stand-in gateway over loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/main-ui.h"
#include "app/settingsHooks.h"
#include "app_test_support.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/net/http.h"
#include "engine/storage/files.h"
#include "gateway_test_support.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/appdata.h"
#include "qd/config.h"
#include "qd/game-ui.h"
#include "qd/gamedata.h"

namespace {

namespace display = engine::display;
namespace storage = engine::storage;
namespace ntest = engine::native::testing;
using apptest::textObject;

// Joined with "/contact" further down to form the expected contact link, so it must not end in a
// slash.
constexpr const char* kSite = "https://brevola.test";

// Style that the tests register as "b1". columnCaptions() picks the captions out by the font size
// 14, so this size and the filter there must change together.
const qd::Value kB1 = {{"height", 40},
                       {"radius", 4},
                       {"color", "1b47c2"},
                       {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", 14}, {"color", "ffffff"}}}};

// Fixture for the hooks that need no gateway server. The host is a member, so it exists before
// SetUp() runs and is destroyed only after TearDown() has dropped the app and the shell.
class SettingsHooks : public ::testing::Test {
protected:
    engine::host::TestHost host;
    // Borrowed from brevola::shell(), not owned. It must be fetched again after each resetShell(),
    // as the restart test does.
    brevola::Shell* s = nullptr;
    std::shared_ptr<display::Container> container;

    // Server settings go in first, then the app and the shell are made anew, so every test starts
    // without state from the one before.
    void SetUp() override {
        qd::config::setServerSettings({{"web", {{"product", kSite}}}, {"gateway", {{"url", "https://gateway.test/"}}}});
        qd::resetApp();
        brevola::resetShell();
        s = &brevola::shell();
        // Set after resetApp(), since the style belongs to the app object. A test that resets the
        // app itself has to set it again.
        qd::app().style["button"]["b1"] = kB1;
    }
    void TearDown() override { apptest::dropAppAndShell(); }
    // Builds the app's controls as the settings overlay does: into a fresh
    // container, the first slot at y 40, rows 42 apart.
    void build() {
        // Tests call build() several times. Taking the old container off the stage first keeps its
        // controls from lying under the new ones and catching taps.
        if (container) container->removeSelf();
        container = display::stage().scenes().addContainer(320, 480);
        // Half of 320 and 240 as half of 480: a container's origin is its centre, so this one
        // covers the area from 0,0 to 320,480.
        container->x = 160;
        container->y = 240;
        qd::SettingsPlacement at;
        at.width = 280;
        at.x = 0;
        at.y = 40;
        // With the b1 height of 40, a step of 42 leaves a gap of 2 between two rows.
        at.btnspace = 42;
        // The hook puts its controls straight into the container and is expected to hand nothing
        // back.
        EXPECT_EQ(s->settingsExtraButtons(*container, at), nullptr);
    }
    // Taps through the host at stage coordinates, so the hit test and the event path run too. The
    // object must be on the stage and not covered by another one that takes taps.
    void tapOn(const display::DisplayObject& o) {
        auto c = apptest::centreOf(o);
        host.tap(c.x, c.y);
    }
    // The captions of the buttons in the column, top to bottom.
    std::vector<std::string> columnCaptions() {
        std::vector<const display::Text*> texts;
        apptest::walk(*container, [&](const display::DisplayObject& o) {
            if (o.kind() != display::ObjectKind::Text) return;
            auto& t = static_cast<const display::Text&>(o);
            if (t.fontSize() == 14) texts.push_back(&t);
        });
        // Sorted by upper edge, because the order of the walk is that of the tree and need not be
        // the order on the screen.
        std::sort(texts.begin(), texts.end(),
                  [](auto* a, auto* b) { return a->contentBounds().yMin < b->contentBounds().yMin; });
        std::vector<std::string> out;
        for (auto* t : texts) out.push_back(t->text());
        return out;
    }
    // The handle is weak, so the icon may be gone. "(none)" then gives a readable mismatch where a
    // dereference would crash the test.
    std::string iconPath(const display::WeakHandle<display::Image>& icon) {
        auto i = icon.lock();
        return i ? i->path() : "(none)";
    }
};

// Follows a switch through its three places: the stored property, the flag on the shell and the
// icon's image. All three have to agree after each tap.
TEST_F(SettingsHooks, SwitchesFlipAndStoreOnOrOffAndSurviveARestart) {
    build();
    // Nothing is stored yet, and an unset property shows as off.
    EXPECT_EQ(iconPath(s->shakeIcon), "img/vibrate-off.png");
    EXPECT_EQ(iconPath(s->vibrateIcon), "img/vibrate-off.png");
    EXPECT_TRUE(textObject("Shake to cut", container.get()));
    EXPECT_TRUE(textObject("Vibrate", container.get()));

    // This strong reference keeps the first icon alive after a tap replaces it, so the test can
    // still look at it below.
    auto first = s->shakeIcon.lock();
    const double x = first->x, y = first->y;
    // From unset the taps give ON, OFF, ON. The round ends on ON, and the stale tap and the
    // restart below rely on that.
    for (const char* want : {"ON", "OFF", "ON"}) {
        SCOPED_TRACE(want);
        // Locked anew in each round, because a tap puts a new icon in place of the old one.
        tapOn(*s->shakeIcon.lock());
        EXPECT_EQ(qd::app().getProp("shake"), want);
        EXPECT_EQ(s->shake, std::string(want) == "ON");
        auto icon = s->shakeIcon.lock();
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->path(), std::string("img/vibrate-") + (std::string(want) == "ON" ? "on" : "off") + ".png");
        // The new icon has to sit exactly where the first one was, or the control would wander
        // with each tap.
        EXPECT_DOUBLE_EQ(icon->x, x);
        EXPECT_DOUBLE_EQ(icon->y, y);
    }
    // The two switches are independent: three taps on the first leave the second unset, not even
    // stored as "OFF".
    EXPECT_TRUE(qd::app().getProp("vibrate").is_null());
    EXPECT_FALSE(s->vibrate);
    // The icon that was replaced takes no more taps.
    EXPECT_TRUE(first->removed());
    // Delivered directly to the object, past the hit test, which no longer finds a removed icon.
    // If its handler were still live, "shake" would flip from ON to OFF.
    engine::input::TapEvent stale;
    stale.target = first.get();
    first->deliverTap(stale);
    EXPECT_EQ(qd::app().getProp("shake"), "ON");

    tapOn(*s->vibrateIcon.lock());
    EXPECT_EQ(qd::app().getProp("vibrate"), "ON");
    EXPECT_TRUE(s->vibrate);

    // A value other than "ON" or "OFF" flips to "OFF".
    qd::app().setProp("vibrate", "maybe");
    // Rebuilt because the property was changed behind the control's back, and the icon is chosen
    // when the controls are built.
    build();
    EXPECT_EQ(iconPath(s->vibrateIcon), "img/vibrate-off.png");
    tapOn(*s->vibrateIcon.lock());
    EXPECT_EQ(qd::app().getProp("vibrate"), "OFF");
    // Flips OFF to ON, so both switches are stored as ON when the restart comes.
    tapOn(*s->vibrateIcon.lock());

    // A restart reads the stored switches back from the property file.
    container->removeSelf();
    // Let go before the shell and the app are reset. It also makes build() below skip its removal
    // step.
    container.reset();
    // Only the objects in memory are dropped here. The user data folder stays, which is what makes
    // this a restart and not a fresh installation.
    brevola::resetShell();
    qd::resetApp();
    s = &brevola::shell();
    qd::app().style["button"]["b1"] = kB1;
    EXPECT_EQ(qd::app().getProp("shake"), "ON");
    EXPECT_EQ(qd::app().getProp("vibrate"), "ON");
    build();
    EXPECT_EQ(iconPath(s->shakeIcon), "img/vibrate-on.png");
    EXPECT_EQ(iconPath(s->vibrateIcon), "img/vibrate-on.png");
}

TEST_F(SettingsHooks, ButtonColumnShowsTheRemoteAndTheVideoOverviewWhenThereIsOne) {
    // The order is part of the expectation: it is compared from top to bottom, and the overview
    // button comes last when it is there.
    const std::vector<std::string> plain = {"About Brevola", "Set Remote", "Comments / Questions / Problems",
                                            "Delete Account"};
    build();
    EXPECT_EQ(columnCaptions(), plain);

    s->setRemoteType("zxbox", true);
    build();
    // Index 1 is the "Set Remote" row of the list above.
    EXPECT_EQ(columnCaptions()[1], "Set Remote / XBOX");
    // Active without being stored (as at start): the caption follows the property.
    qd::app().setProp("bvremote", nullptr);
    build();
    EXPECT_EQ(columnCaptions()[1], "Set Remote");

    qd::app().appSettings = {{"welcome", {{"link", "https://brevola.test/w"}, {"title", "Hi"}}}};
    // The configuration is read from appSettings, so a null reply is enough to apply it.
    s->procConfig(nullptr);
    build();
    auto withVideo = plain;
    withVideo.push_back("Brevola Video Overview");
    EXPECT_EQ(columnCaptions(), withVideo);
    // A later configuration without `welcome` keeps it.
    qd::app().appSettings = {{"disp", {{"title2", "x"}}}};
    s->procConfig(nullptr);
    build();
    EXPECT_EQ(columnCaptions(), withVideo);

    // The links of the column.
    tapOn(*textObject("About Brevola", container.get()));
    tapOn(*textObject("Comments / Questions / Problems", container.get()));
    // Opened addresses are recorded in the order of the taps, so the site comes before the contact
    // page.
    EXPECT_EQ(ntest::openedUrls(), (std::vector<std::string>{kSite, std::string(kSite) + "/contact"}));
    // The link table was rebuilt for the overlay.
    EXPECT_TRUE(qd::app().appLinks.has_value());
}

TEST_F(SettingsHooks, ButtonsOfTheColumnOpenTheirDialogs) {
    build();
    struct Case {
        const char* caption;
        const char* title;
    };
    // Both rows share the same steps: tap the caption, then tell the dialogs apart by their
    // titles.
    for (const Case& c : {Case{"Set Remote", "Brevola Remote"}, Case{"Delete Account", "Brevola"}}) {
        SCOPED_TRACE(c.caption);
        tapOn(*textObject(c.caption, container.get()));
        auto layer = qd::app().alertPopup;
        ASSERT_TRUE(layer && layer->cbox);
        EXPECT_EQ(layer->cbox->title->text(), c.title);
        // Closed in each round, so the next round's check cannot be met by a dialog left over from
        // this one.
        qd::app().utils->closeAlertPop();
    }
}

// The same box has two states. With a stored code it shows that code, and without one it shows a
// placeholder and asks the gateway.
TEST_F(SettingsHooks, SyncCodeBoxShowsTheCodeOrAsksForOne) {
    qd::app().setProp("SYNCID", "QX81");
    build();
    EXPECT_TRUE(textObject("SYNC CODE", container.get()));
    EXPECT_TRUE(textObject("QX81", container.get()));
    // A stored code is shown without going to the network.
    EXPECT_EQ(engine::net::pendingRequests(), 0u);

    // A tap on the box opens the connect dialog.
    tapOn(*textObject("SYNC CODE", container.get()));
    auto layer = qd::app().alertPopup;
    ASSERT_TRUE(layer && layer->cbox);
    EXPECT_EQ(layer->cbox->title->text(), "Brevola (PC/MAC)");
    qd::app().utils->closeAlertPop();

    qd::app().setProp("SYNCID", nullptr);
    build();
    EXPECT_TRUE(textObject("...", container.get()));
    EXPECT_EQ(engine::net::pendingRequests(), 1u);  // the gateway is asked for a code
}

TEST_F(SettingsHooks, ConfigurationAppliesEachDispKeyByItself) {
    // One configuration and what it leaves behind, on the screen and in the properties. A null
    // property means that nothing was stored.
    struct Case {
        const char* name;
        qd::Value config;
        bool homeShowing;
        std::string text;             // the second title's text afterwards
        display::Color colour;        // and its colour
        qd::Value title2, title2clr;  // the properties afterwards
    };
    // Each title starts out white, so a colour that was applied (red) can be told from one that
    // was left alone.
    const display::Color white{1, 1, 1, 1}, red = qd::AppUtils::getClr("ff0000");
    // Storing and showing are separate steps. With the home screen gone, "New" and "ff0000" are
    // still stored while the text stays "Old" and white; an empty title is stored as "" but never
    // replaces the text.
    const Case cases[] = {
        {"colour only", {{"disp", {{"title2clr", "ff0000"}}}}, true, "Old", red, nullptr, "ff0000"},
        {"empty title is stored, not shown", {{"disp", {{"title2", ""}}}}, true, "Old", white, "", nullptr},
        {"both", {{"disp", {{"title2", "New"}, {"title2clr", "ff0000"}}}}, true, "New", red, "New", "ff0000"},
        {"home not showing",
         {{"disp", {{"title2", "New"}, {"title2clr", "ff0000"}}}},
         false,
         "Old",
         white,
         "New",
         "ff0000"},
        {"no disp", {{"other", 1}}, true, "Old", white, nullptr, nullptr},
        {"not JSON left nothing", nullptr, true, "Old", white, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Properties outlast a round. Without this, a row that expects null would find the value
        // of the row before.
        qd::app().setProp("title2", nullptr);
        qd::app().setProp("title2clr", nullptr);
        display::TextOptions o;
        o.text = "Old";
        auto title = display::stage().scenes().addText(o);
        title->setFillColor(white);
        // The shell reaches the title through this member, while the local pointer keeps the text
        // readable after it has left the stage.
        s->txtitle2 = title;
        if (!c.homeShowing) title->removeSelf();
        qd::app().appSettings = c.config;
        engine::net::HttpReply reply;
        s->procConfig(&reply);
        EXPECT_EQ(title->text(), c.text);
        EXPECT_EQ(title->fill.color, c.colour);
        EXPECT_EQ(qd::app().getProp("title2"), c.title2);
        EXPECT_EQ(qd::app().getProp("title2clr"), c.title2clr);
        title->removeSelf();
    }

    // The welcome page is remembered only with an http(s) link.
    for (const char* link : {"javascript:alert(1)", "file:///x.htm", ""}) {
        qd::app().appSettings = {{"welcome", {{"link", link}}}};
        s->procConfig(nullptr);
        EXPECT_FALSE(s->welcome) << link;
    }
    qd::app().appSettings = {{"welcome", {{"title", "no link"}}}};
    s->procConfig(nullptr);
    EXPECT_FALSE(s->welcome);
    qd::app().appSettings = {{"welcome", {{"link", "https://brevola.test/w"}, {"height", 300}}}};
    s->procConfig(nullptr);
    ASSERT_TRUE(s->welcome);
    // The whole `welcome` object is kept, not just its link.
    EXPECT_EQ((*s->welcome)["height"], 300);
}

TEST_F(SettingsHooks, EveryFrameworkPanelBecomesAFullScreenPage) {
    // Installs the app's builder as the framework's custom panel, so the ui->newPanel() calls
    // below end up in it.
    qd::app().custui.newPanel = s->newPanel;
    const auto& area = display::contentArea();
    // The page is 10 narrower and 40 lower than the visible area. In an area of 320 by 480 that
    // gives 310 by 440, and from it a plain body of 300 by 385.
    const double pw = area.visibleWidth - 10, ph = area.visibleHeight - 40;
    struct Case {
        const char* name;
        bool full, store;
        double w, h, dy;
    };
    // `store` wins over `full`: the third row sets both and gets the plain size without the shift.
    // Only `full` alone gives the larger body, moved down by 22.
    const Case cases[] = {
        {"plain", false, false, pw - 10, ph - 55, 0},
        {"full", true, false, pw - 5, ph - 28, 22},
        {"store", true, true, pw - 10, ph - 55, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = display::stage().scenes().addGroup();
        qd::PanelOptions options;
        options.width = 200;  // ignored: the page fills the screen
        options.height = 100;
        options.full = c.full;
        options.store = c.store;
        bool closed = false;
        // Captures a local of this round by reference, so the close function has to run before the
        // round ends.
        options.onClose = [&] { closed = true; };
        qd::PanelBody body = qd::app().ui->newPanel(*group, "Pause", qd::PanelStyle{}, options);
        ASSERT_TRUE(body.container);
        EXPECT_DOUBLE_EQ(body.container->width(), c.w);
        EXPECT_DOUBLE_EQ(body.container->height(), c.h);
        EXPECT_DOUBLE_EQ(body.container->y, area.centerY() + c.dy);
        // Measured from the body's centre. A height of 385 gives a top of -172.5, which is 20
        // below the upper edge, and a bottom of 192.5, right at the lower edge.
        EXPECT_DOUBLE_EQ(body.top, -c.h / 2 + 20);
        EXPECT_DOUBLE_EQ(body.bottom, c.h / 2);
        ASSERT_TRUE(body.textTitle);
        EXPECT_EQ(body.textTitle->text(), "Pause");
        // The caption is set but the object is invisible. The heading that can be seen is the
        // fixed one checked next.
        EXPECT_EQ(body.textTitle->alpha, 0);
        EXPECT_TRUE(textObject("Brevola Settings", group.get()));
        EXPECT_TRUE(qd::app().ui->panelCloseFunc);
        // Closing through the framework's function has to reach the onClose that was passed in the
        // options.
        qd::app().ui->panelCloseFunc();
        EXPECT_TRUE(closed);
        group->removeSelf();
    }
    // A panel without closing clears nothing and closes nothing.
    auto group = display::stage().scenes().addGroup();
    // Cleared first, so that a function left by the panels above cannot be taken for one set by
    // this panel.
    qd::app().ui->panelCloseFunc = nullptr;
    qd::PanelOptions fixed;
    fixed.close = false;
    qd::app().ui->newPanel(*group, "Fixed", qd::PanelStyle{}, fixed);
    EXPECT_FALSE(qd::app().ui->panelCloseFunc);
}

// ---- account deletion over loopback ----------------------------------------------------------

class AccountDeletion : public gwtest::GatewayTest {
protected:
    std::string folder() const { return qd::app().userDataDirectory; }
    // Creates the parent folder first, so "img/set1/a.png" works in an empty folder. A failed
    // assertion here ends only this helper, not the test that called it.
    void write(const std::string& name, const std::string& bytes) {
        const std::string path = folder() + "/" + name;
        const auto slash = path.rfind('/');
        storage::makeDirectory(path.substr(0, slash));
        ASSERT_TRUE(storage::writeFileAtomic(path, bytes));
    }
    // A folder that cannot be listed counts as empty.
    std::vector<std::string> names() const {
        return storage::listDirectory(folder()).value_or(std::vector<std::string>{});
    }
};

// Puts down one piece of each kind of user data first (properties, a saved table, loose and nested
// files, both stores), so that a kind the wipe missed would show up in the listing.
TEST_F(AccountDeletion, WipesTheUserDataAndTellsTheGateway) {
    auto& app = qd::app();
    storeCode("SC77");
    app.setProp("shake", "ON");
    app.saveTable({{"a", 1}}, "history.json");
    write("editSession.json", "{}");
    write("img/set1/a.png", "png");
    ASSERT_TRUE(app.gameData->setGameData("ns", "k", "v"));
    ASSERT_TRUE(app.appData->set("key", qd::Value{{"x", 1}}));
    // The installation's server settings file is no user data.
    const std::string settingsFile = qd::config::settingsFilePath();
    // True when the path starts with the folder. The file then has to survive the wipe and is
    // added to the expected names below.
    const bool settingsInFolder = settingsFile.rfind(folder() + "/", 0) == 0;
    if (settingsInFolder) {
        ASSERT_TRUE(storage::writeFileAtomic(settingsFile, "{}"));
    }

    shell->deleteAccount();
    auto asked = openAlert();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, "Brevola");
    EXPECT_EQ(asked->text, "Delete account.  Are you sure you want to delete your account?");
    EXPECT_EQ(asked->buttons, (std::vector<std::string>{"YES, DELETE ACCOUNT", "Cancel"}));
    // Button 0 is the one that deletes, and it is marked in red.
    EXPECT_EQ(app.alertPopup->cbox->buttonList[0]->fill.color, qd::AppUtils::getClr("ff0000"));
    tapAlertButton("YES, DELETE ACCOUNT");
    ASSERT_TRUE(waitFor([] { return openAlert().has_value(); }));
    auto done = openAlert();
    EXPECT_EQ(done->title, "Brevola");
    EXPECT_EQ(done->text, "Account Deleted");
    EXPECT_EQ(done->buttons, (std::vector<std::string>{"OK"}));

    // The gateway got the unsigned delete request with the code.
    auto sent = gateway.requestsTo("genaccount");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].param("delete"), "SC77");
    EXPECT_FALSE(gateway.hasAccount("SC77"));

    // Only the reopened, empty stores (and the settings file) are left.
    std::vector<std::string> left;
    for (const auto& n : names()) {  // SQLite's own companion files of the reopened stores aside
        if (!n.ends_with("-wal") && !n.ends_with("-shm") && !n.ends_with("-journal")) left.push_back(n);
    }
    // The comparison depends on order: the expected names are sorted here, while those in `left`
    // keep the order of the directory listing.
    std::vector<std::string> want = {qd::AppData::kFile, qd::GameData::kFile};
    // The extra 1 skips the slash after the folder, which leaves the path as the listing shows it.
    if (settingsInFolder) want.push_back(settingsFile.substr(folder().size() + 1));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
    EXPECT_TRUE(app.gameData->isOpen());
    EXPECT_TRUE(app.appData->isOpen());
    // The stores have to be usable again, not just gone: the old keys read as missing and a new
    // write succeeds.
    EXPECT_EQ(app.gameData->getGameData("ns", "k"), std::nullopt);
    EXPECT_TRUE(app.appData->get("key").is_null());
    EXPECT_TRUE(app.gameData->setGameData("ns", "k", "again"));

    // The properties are gone, and a later write does not bring them back.
    EXPECT_TRUE(app.getProp("SYNCID").is_null());
    EXPECT_TRUE(app.getProp("shake").is_null());
    // This write saves the properties again. If the old ones were still in memory, they would
    // return to the file here, so its content has to be exactly the new key.
    ASSERT_TRUE(app.setProp("fresh", 1));
    auto text = storage::readFile(folder() + "/globalProperties.json");
    ASSERT_TRUE(text);
    EXPECT_EQ(nlohmann::json::parse(*text), (nlohmann::json{{"fresh", 1}}));
}

// Starts at the step behind the confirmation, so no question has to be answered in each round.
TEST_F(AccountDeletion, EndsInAccountDeletedWhateverTheGatewayDoes) {
    struct Case {
        const char* name;
        const char* code;  // nullptr: no code stored
        fixtures::SyncGatewayStandIn::Fault fault;
        // Without a code there is no account to name, so no request goes out.
        std::size_t requests;
    };
    using Fault = fixtures::SyncGatewayStandIn::Fault;
    const Case cases[] = {
        {"no code stored", nullptr, Fault::None, 0},
        {"server error", "SC1", Fault::ServerError, 1},
        {"HTML page", "SC2", Fault::HtmlPage, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the count below that of this round alone.
        gateway.clearRequests();
        gateway.setFault(fixtures::SyncGatewayStandIn::Route::GenAccount, c.fault);
        if (c.code) storeCode(c.code);
        qd::app().setProp("other", "x");
        qd::AlertOption yes;
        shell->deleteAccountGo(nullptr, yes);
        ASSERT_TRUE(waitFor([] { return openAlert().has_value(); }));
        EXPECT_EQ(openAlert()->text, "Account Deleted");
        EXPECT_EQ(gateway.requestsTo("genaccount").size(), c.requests);
        // The local data is wiped even when the gateway answers with an error.
        EXPECT_TRUE(qd::app().getProp("other").is_null());
        // An alert left open would satisfy the next round's wait at once, before its deletion had
        // finished.
        qd::app().utils->closeAlertPop();
    }
}

// The answer is held back for 300 ms and the shell is dropped meanwhile, so the reply arrives with
// no shell left to report to.
TEST_F(AccountDeletion, AnAnswerAfterTheShellIsGoneShowsNothing) {
    storeCode("SC9");
    gateway.setFault(fixtures::SyncGatewayStandIn::Route::GenAccount, fixtures::SyncGatewayStandIn::Fault::TooLate);
    gateway.setLateDelay(300);
    shell->deleteAccountGo(nullptr, qd::AlertOption{});
    brevola::resetShell();
    // Waits for the late exchange to end. Checking for the alert earlier would prove nothing.
    ASSERT_TRUE(settle());
    EXPECT_FALSE(openAlert());
}

}  // namespace
