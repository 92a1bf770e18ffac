#pragma once
// Shared set-up of the account screen tests: the app's styles with an input
// style, the server channel connected to the loopback stand-in, lookups of
// native fields and alerts, and screenshots that show the native fields.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qd/util/values.h"

#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "fixtures/product_api.h"
#include "fixtures/server_channel.h"
#include "qd/account/account.h"
#include "qd/account/screens.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/gameNet/activity.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/servercomms.h"
#include "qd/ui/ui_test_support.h"

namespace accounttest {

using namespace uitest;
namespace display = engine::display;
namespace nt = engine::native::testing;
namespace native = engine::native;
namespace scene = engine::scene;

inline Value accountStyle() {
    Value s = appStyle();
    s["input"] = {{"b1",
                   {{"height", 30},
                    {"radius", 4},
                    {"border", {{"color", "6a6a6a"}, {"size", 2}}},
                    {"color", "ffffff"},
                    {"tx", {{"font", "Roboto-Regular.ttf"}, {"size", 14}, {"color", "222222"}}}}}};
    return s;
}

inline engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

// The native fields and boxes on the display now.
inline std::vector<native::TextField*> liveFields() {
    std::vector<native::TextField*> out;
    for (native::TextField* f : nt::textFields()) {
        if (!f->removed()) out.push_back(f);
    }
    return out;
}

// True when the field is where the user can see it (visible, on the screen).
inline bool onScreen(const display::DisplayObject& o) {
    if (!o.effectivelyVisible()) return false;
    const display::ContentArea& area = display::contentArea();
    const display::Point c = centre(o);
    return c.x > area.screenOriginX && c.x < area.screenOriginX + area.visibleWidth && c.y > area.screenOriginY &&
           c.y < area.screenOriginY + area.visibleHeight;
}

// The live field with that placeholder: the one in sight, else the last made.
inline native::TextField* fieldWith(const std::string& placeholder) {
    native::TextField* found = nullptr;
    for (native::TextField* f : liveFields()) {
        if (f->look().placeholder == placeholder && (!found || !onScreen(*found))) found = f;
    }
    return found;
}

// The texts of the modal alert showing now ("" when none).
struct ModalAlert {
    std::string title, text;
    std::vector<std::string> buttons;
};
inline std::optional<ModalAlert> modalAlert() {
    qd::App& a = qd::app();
    if (!a.alertPopup || a.alertPopup->closing || !a.alertPopup->cbox) return std::nullopt;
    ModalAlert m;
    const auto& box = *a.alertPopup->cbox;
    if (box.title) m.title = box.title->text();
    if (box.text) m.text = box.text->text();
    for (const auto& b : box.buttonList) m.buttons.push_back(b->fields["alertOption"].value("t", ""));
    return m;
}

// Writes a screenshot with the native fields painted in as the platform draws
// them above the canvas (the engine's picture leaves them out).
inline std::string screenshotWithFields(engine::host::TestHost& host, const std::string& name) {
    auto& top = display::stage().top();
    std::vector<display::Handle> added;
    for (native::TextField* f : liveFields()) {
        if (!onScreen(*f)) continue;
        const display::Bounds b = f->contentBounds();
        const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
        if (f->look().background) {
            auto frame = top.addRoundedRect(cx, cy, b.xMax - b.xMin, b.yMax - b.yMin, 3);
            frame->setFillColor(1, 1, 1);
            frame->stroke = display::Color{0.6, 0.6, 0.6, 1};
            frame->strokeWidth = 1;
            added.push_back(frame);
        }
        const bool empty = f->text().empty();
        const std::string shown = empty ? f->look().placeholder
                                        : (f->look().secure ? std::string(f->text().size(), '*') : f->text());
        display::TextOptions o;
        o.text = shown;
        o.font = f->look().font;
        o.fontSize = f->look().fontSize;
        auto text = top.addText(o);
        text->anchorX = 0;
        text->x = b.xMin + 4;
        text->y = cy;
        if (empty) text->setFillColor(0.6, 0.6, 0.6);
        else text->setFillColor(f->look().color);
        added.push_back(text);
    }
    const std::string path = host.screenshot(name);
    for (auto& o : added) o->removeSelf();
    return path;
}

// Cases of the checks of a new password account, with the message each gets.
struct RegisterCase {
    const char* name;
    std::string email, password, verify;
    std::string message;  // "" = passes
};
inline std::vector<RegisterCase> registerCases() {
    const std::string at50 = std::string(38, 'a') + "@example.com";  // 50 characters
    return {
        {"no address", "", "pw", "pw", "Please enter your email address/password."},
        {"no password", "ann@example.com", "", "pw", "Please enter your email address/password."},
        {"no verify", "ann@example.com", "pw", "", "Please enter your email address/password."},
        {"51 characters", "a" + at50, "pw", "pw", "Your email address is too long."},
        {"51 characters, no address", std::string(51, 'a'), "pw", "pw", "Your email address is too long."},
        {"no dot after the at sign", "ann@example", "pw", "pw", "Please enter a valid email address"},
        {"one letter ending", "ann@example.c", "pw", "pw", "Please enter a valid email address"},
        {"passwords differ", "ann@example.com", "pw", "pW", "Password and confirm password do not match."},
        {"50 characters", at50, "pw", "pw", ""},
        {"words around the address", "mail: ann@example.com thanks", "pw", "pw", ""},
    };
}

// The framework with the channel connected to the stand-in and the app's styles.
class AccountScreens : public ::testing::Test {
protected:
    void SetUp() override {
        engine::storage::resetBackend();
        Value settings = baseSettings();
        settings["apiServer"] = server.url();
        settings["remoteImageBasePath"] = server.imageUrl();
        qd::App& a = freshApp(settings);
        a.setStyles(accountStyle());
        a.quendleApiURL = api.apiUrl();
        a.qdapiname = "brevola";
        api.setAccounts(server.sharedAccounts());
        qd::acc();
        qd::gameSystem().start(server.url(), "brevola");
        ASSERT_TRUE(pump([] { return qd::servercomms().isConnected; }));
    }
    void TearDown() override { qd::resetApp(); }

    // Runs the event loop, moving the engine clock 10 ms a turn.
    bool pump(const std::function<bool()>& pred, int timeoutMs = 5000) {
        return host.pumpUntil(
            [&] {
                host.advance(10);
                return pred();
            },
            timeoutMs);
    }
    void settle(double ms = 300) {
        for (double t = 0; t < ms; t += 10) {
            host.pumpUntil([] { return true; }, 1);
            host.advance(10);
        }
    }
    std::string overlay() const { return scene::overlayName(); }
    display::Group& overlayView() { return scene::shownOverlay()->view(); }
    display::Group& sceneView() { return scene::currentScene()->view(); }

    void tapOn(display::DisplayObject* o) {
        ASSERT_NE(o, nullptr);
        auto c = centre(*o);
        host.tap(c.x, c.y);
        settle(50);
    }
    // Taps the text `caption` in sight in the overlay (else the scene).
    void tapText(const std::string& caption) {
        display::Text* t = nullptr;
        for (display::Group* root : {scene::shownOverlay() ? &overlayView() : nullptr, &sceneView()}) {
            if (!root || t) continue;
            for (display::Text* each : findTexts(*root, caption)) {
                if (!t && onScreen(*each)) t = each;
            }
        }
        ASSERT_NE(t, nullptr) << caption;
        tapOn(t);
    }
    void type(const std::string& placeholder, const std::string& text) {
        native::TextField* f = fieldWith(placeholder);
        ASSERT_NE(f, nullptr) << placeholder;
        nt::typeText(*f, text);
    }
    // Presses the modal alert's button `caption` (its only button when none is named).
    void pressModal(const std::string& caption = "") {
        settle(300);  // the alert's opening animation
        qd::App& a = qd::app();
        ASSERT_TRUE(a.alertPopup && a.alertPopup->cbox);
        display::DisplayObject* button = nullptr;
        for (const auto& b : a.alertPopup->cbox->buttonList) {
            if (caption.empty() || b->fields["alertOption"].value("t", "") == caption) button = b.get();
        }
        ASSERT_NE(button, nullptr) << caption;
        tapOn(button);
        settle(300);
    }
    // The newest native alert's texts, and a press of its button `index` (1-based).
    std::optional<nt::AlertRecord> native() const { return nt::topAlert(); }
    void pressNative(int index = 1) {
        auto top = nt::topAlert();
        ASSERT_TRUE(top.has_value());
        ASSERT_TRUE(nt::pressAlertButton(top->id, index));
        settle(50);
    }

    std::string prop(const std::string& key) const { return qd::values::toText(qd::app().getProp(key)); }
    // The pages of the overlay whose containers are in sight, by name.
    std::string page() {
        std::string shown;
        for (const auto& c : overlayView().children()) {
            const std::string& n = c->name;
            if ((n == "choice" || n == "login" || n == "register" || n == "recoverstart" || n == "reccode") &&
                c->x == display::contentArea().centerX()) {
                shown += (shown.empty() ? "" : ",") + n;
            }
        }
        return shown;
    }
    // True when the overlay's panel carries that title.
    bool titled(const std::string& title) {
        for (auto* t : findTexts(overlayView(), title)) {
            if (t->parent() == &overlayView()) return true;
        }
        return false;
    }
    // The placeholders of the native fields in sight, in creation order.
    std::vector<std::string> fieldsInSight() const {
        std::vector<std::string> seen;
        for (auto* f : liveFields()) {
            if (onScreen(*f)) seen.push_back(f->look().placeholder);
        }
        return seen;
    }
    // The native alert open now with that title and text.
    bool nativeSays(const std::string& title, const std::string& text) const {
        auto top = nt::topAlert();
        return top && top->title == title && top->text == text;
    }

    // Each mode `open` takes shows its first page, its title and that page's
    // fields, and is used up (goMode empty after); a screenshot of the choice page.
    void checkModes(const std::function<void(const std::string& mode)>& open, const std::string& goMode,
                    const std::string& choiceShot) {
        struct Case {
            const char* mode;
            std::string title, page;
            std::vector<std::string> fields;  // placeholders in sight
        };
        const Case cases[] = {
            {"", "My Account", "choice", {}},
            {"login", "Account Login", "login", {"email address", "password"}},
            {"reg", "Create Account", "register", {"email address", "password", "verify password"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mode);
            open(c.mode);
            for (const char* t : {"My Account", "Account Login", "Create Account"}) {
                EXPECT_EQ(titled(t), c.title == t) << t;
            }
            EXPECT_EQ(page(), c.page);
            EXPECT_EQ(fieldsInSight(), c.fields);
            EXPECT_EQ(goMode, "");
            if (c.page == "choice") {
                EXPECT_FALSE(screenshotWithFields(host, choiceShot).empty());
            }
            qd::app().hideOverlay();
            settle(100);
        }
    }

    // Types the fields of the register page (or, without `verify`, the login page) showing now.
    void fillIn(const std::string& email, const std::string& password, std::optional<std::string> verify = {}) {
        type("email address", email);
        type("password", password);
        if (verify) type("verify password", *verify);
    }
    // Taps Create on the filled register page and waits for the answer's alert
    // (its title `answer`); the request the product API received, nothing when
    // none came or no such alert showed.
    std::optional<fixtures::HttpRecord> tapCreate(const std::string& answer = "Account Created") {
        const std::size_t before = api.requestsTo("registeruser").size();
        tapText("Create");
        const bool answered = pump([&] {
            auto top = native();
            return api.requestsTo("registeruser").size() > before && top && top->title == answer;
        });
        if (!answered) return std::nullopt;
        return api.requestsTo("registeruser").back();
    }

    // Every case of registerCases on the register page that `open` shows:
    // a refused one gets its "Account Create" alert and sends nothing; an
    // accepted one is sent, and its answer is awaited so that it cannot turn
    // up in a later step.
    void checkRegisterCases(const std::function<void()>& open) {
        for (const RegisterCase& c : registerCases()) {
            SCOPED_TRACE(c.name);
            open();
            fillIn(c.email, c.password, c.verify);
            if (!c.message.empty()) {
                const std::size_t before = api.requestsTo("registeruser").size();
                tapText("Create");
                EXPECT_TRUE(nativeSays("Account Create", c.message));
                EXPECT_EQ(api.requestsTo("registeruser").size(), before);
            } else {
                ASSERT_TRUE(tapCreate().has_value());
            }
            for (auto a : nt::openAlerts()) nt::dismissAlert(a.id);
            qd::app().setProp("quendle.id", "");
            qd::app().hideOverlay();
            settle(100);
        }
    }

    engine::host::TestHost host{realNetwork()};
    fixtures::ServerChannelStandIn server;
    fixtures::ProductApiStandIn api;
    // The code the stand-in e-mailed to the address last ("" when none).
    std::string emailedCode(const std::string& email) const { return server.loginCode(email).value_or(""); }
    std::string userIdOf(const std::string& email) {
        auto user = server.accounts().byEmail(email);
        return user ? user->id : "";
    }
    // An uploaded file of the logged-in user, as the stand-in stored it.
    std::string uploadedFile(const std::string& path) {
        return server.uploadedFile(qd::values::toText(qd::app().getProp("quendle.id")), "brevola", path).value_or("");
    }
};

}  // namespace accounttest
