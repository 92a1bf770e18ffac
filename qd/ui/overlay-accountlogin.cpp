// "qd.ui.overlay-accountlogin": the HTTP account module's login and
// create-account panel. Its steps are the app's hooks accountLoginCreate /
// Show / Hide when present, else the module's operations of those names.
#include <memory>
#include <string>

#include "engine/display/stage.h"
#include "engine/native/alert.h"
#include "engine/native/text_field.h"
#include "qd/account/screens.h"
#include "qd/app-account.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd {

namespace display = engine::display;
namespace native = engine::native;
using engine::scene::Phase;
using engine::scene::SceneEvent;

namespace {

// The panel of the last build; everything belongs to the overlay's view.
struct LoginPanel {
    display::WeakHandle<display::Text> title;
    display::WeakHandle<display::Group> choice, login, reg;
    display::WeakHandle<native::TextField> uname, pass, reguname, regpass1, regpass2;
    // The x of a page in view; pages out of view stand 1000 to the right of it.
    double centre = 0;
};
// One static record shared by the functions below. Its handles are weak, so once the view is gone
// they lock to null and the functions skip them.
LoginPanel& loginPanel() {
    static LoginPanel panel;
    return panel;
}

// A field that is gone reads as empty, which sendLogin treats as missing input.
std::string textOf(const display::WeakHandle<native::TextField>& f) {
    auto field = f.lock();
    return field ? field->text() : std::string();
}

// A switch moves pages and does not rebuild them, so typed text survives it. With the centre at
// 160 a page stands at 160 when in and at 1160 when out.
void place(const display::WeakHandle<display::Group>& page, bool in) {
    if (auto g = page.lock()) g->x = loginPanel().centre + (in ? 0 : 1000);
}

// Fields are hidden one by one as well as moved with their page; a field that is gone is skipped.
void showFields(std::initializer_list<const display::WeakHandle<native::TextField>*> fields, bool on) {
    for (auto* f : fields) {
        if (auto field = f->lock()) field->visible = on;
    }
}

// Resets first, with all pages out and all fields hidden, then brings in what the mode needs. A
// mode other than the three tested here leaves no page in view.
void switchMode(AppAccount& account, const std::string& mode) {
    LoginPanel& p = loginPanel();
    if (auto title = p.title.lock()) title->setText(AppAccount::getTitle(mode));
    for (auto* page : {&p.choice, &p.login, &p.reg}) place(*page, false);
    showFields({&p.uname, &p.pass, &p.reguname, &p.regpass1, &p.regpass2}, false);
    if (mode == "login") {
        place(p.login, true);
        showFields({&p.uname, &p.pass}, true);
    } else if (mode == "reg") {
        place(p.reg, true);
        showFields({&p.reguname, &p.regpass1, &p.regpass2}, true);
    } else if (mode == "cancel") {
        // A stored returnFunc takes over on cancel, with the pages already moved out. Without one
        // the choice page comes back.
        if (account.returnFunc) {
            account.callReturnFunc();
            return;
        }
        place(p.choice, true);
    }
}

void sendRegister(AppAccount& account) {
    LoginPanel& p = loginPanel();
    const std::string email = textOf(p.reguname), password = textOf(p.regpass1);
    // registerCheck gives a message when it refuses the input. Nothing is sent then, and the typed
    // texts stay for the user to correct.
    if (auto message = accountscreens::registerCheck(email, password, textOf(p.regpass2))) {
        native::showAlert("Account Create", *message, {"OK"});
        return;
    }
    // The reply handler holds the account and nothing of the panel, so the overlay may close
    // before the reply comes, but the account must still exist then.
    AppAccount* a = &account;
    account.registerUser(values::lowerAscii(email), password,
                         [a](const engine::net::HttpReply* reply) { a->onRegisterReply(reply); });
    native::setKeyboardFocus(nullptr);
}

void sendLogin(AppAccount& account) {
    LoginPanel& p = loginPanel();
    const std::string user = textOf(p.uname), password = textOf(p.pass);
    // Only emptiness is checked here, before anything is sent.
    if (user.empty() || password.empty()) {
        native::showAlert("Account login", "Please enter your email address/password.", {"OK"});
        return;
    }
    AppAccount* a = &account;
    // The address is lowercased as in sendRegister, so a login matches whatever case was typed at
    // registration. The password goes as typed.
    account.loginUser(values::lowerAscii(user), password,
                      [a](const engine::net::HttpReply* reply) { a->onLoginReply(reply); });
    native::setKeyboardFocus(nullptr);
}

}  // namespace

void AppAccount::accountLoginCreate(display::Group& view, const SceneEvent& event) {
    // The Did phase is skipped, so the panel is not built a second time for it.
    if (event.phase == Phase::Did || !app_->ui) return;
    App& a = *app_;
    PanelOptions po;
    po.type = "pause";
    po.height = 350;
    po.full = true;
    PanelBody panel = a.ui->newPanel(view, getTitle(goMode), accountscreens::panelStyle(), po);
    if (!panel.container) return;
    LoginPanel& p = loginPanel();
    // Drops the handles of an earlier build. The centre has to be set before the first call of
    // page, which places its container by it.
    p = LoginPanel{};
    p.title = panel.textTitle;
    p.centre = panel.container->x;
    const double w = panel.container->width(), h = panel.container->height(), top = -h / 2;
    // A page has the panel's size and position but is inserted into the view beside the panel, so
    // it can be moved while the panel stays.
    auto page = [&](const char* name, bool in) {
        auto c = std::make_shared<display::Container>(w, h);
        c->x = p.centre + (in ? 0 : 1000);
        c->y = panel.container->y;
        c->name = name;
        view.insert(c);
        return c;
    };
    const double bh = accountscreens::buttonStyle("b1").height.value_or(35);
    auto button = [&](display::Group& g, const std::string& label, double x, double y, double width,
                      std::function<void()> fn) {
        accountscreens::addActionButton(g, label, x, y, width, std::move(fn));
    };
    FontStyle linkFont = FontStyle::fromJson(accountscreens::styleAt({"font", "h1"}));
    linkFont.size = 14;
    const Value linkColour = accountscreens::styleAt({"font", "tx", "color"});
    auto link = [&](display::Group& g, const std::string& label, double y, std::function<void()> fn) {
        auto text = accountscreens::addCentredText(g, label, linkFont, 0, y, 0, linkColour);
        text->anchorY = 0.5;
        text->name = label;
        text->addTapListener([fn = std::move(fn)](const engine::input::TapEvent&) {
            fn();
            return true;
        });
    };
    auto field = [&](display::Group& g, const std::string& placeholder, double y, bool secure) {
        auto f = native::createTextField(&g, 0, y, 250, 30);
        f->setPlaceholder(placeholder);
        f->setSecure(secure);
        return f;
    };
    AppAccount* self = this;
    // The mode is captured as a bare pointer, so pass string literals only.
    auto go = [self](const char* mode) { return [self, mode] { switchMode(*self, mode); }; };

    auto choice = page("choice", true);
    // The two buttons stand 20 apart around the middle: with a height of 35 their centres are at
    // -27.5 and 27.5.
    button(*choice, "Create Account", 0, -bh / 2 - 10, 150, go("reg"));
    button(*choice, "Logins", 0, bh / 2 + 10, 150, go("login"));
    p.choice = choice;

    auto login = page("login", false);
    double y = top + 50;
    p.uname = field(*login, "email address", y, false);
    p.pass = field(*login, "password", y += 40, true);
    // Half a field (15), a gap of 12 and half a button: with a button height of 35 the step is
    // 44.5.
    y += 15 + 12 + bh / 2;
    button(*login, "Login", 60, y, 100, [self] { sendLogin(*self); });
    button(*login, "Cancel", -60, y, 100, go("cancel"));
    link(*login, "Forgot Password", y += 70, [self] {
        // Looked up at the tap and not at the build, so links that arrive while the panel is open
        // are used.
        const Value url = values::member(self->app_->appLinks.value_or(Value()), "account_pass");
        SceneOptions o;
        o.params = {{"title", "Reset Quendle Password"}, {"url", url}};
        o.isModal = true;
        self->app_->showOverlay(kOverlayWebview, o);
    });
    link(*login, "Create Account", y += 25, go("reg"));
    p.login = login;

    auto reg = page("register", false);
    y = top + 50;
    p.reguname = field(*reg, "email address", y, false);
    p.regpass1 = field(*reg, "password", y += 40, true);
    p.regpass2 = field(*reg, "verify password", y += 40, true);
    y += 15 + 12 + bh / 2;
    button(*reg, "Create", 60, y, 100, [self] { sendRegister(*self); });
    button(*reg, "Cancel", -60, y, 100, go("cancel"));
    link(*reg, "Login to your account", y += 60, go("login"));
    p.reg = reg;
    // The choice page is in view first, so no field may show yet.
    showFields({&p.uname, &p.pass, &p.reguname, &p.regpass1, &p.regpass2}, false);

    // Runs last because switchMode works through the handles stored above. goMode has also chosen
    // the panel's title; clearing it makes the next opening start at the choice page unless it is
    // set again.
    if (!goMode.empty()) switchMode(*this, goMode);
    goMode.clear();
}

namespace ui {
namespace {

// Looks for the hook at each step and not at registration, so a hook installed later still counts.
// A hook replaces its own step only, and with neither hook nor account the step does nothing.
class AccountLoginOverlay : public engine::scene::Scene {
public:
    void create(const SceneEvent& e) override {
        if (auto hook = app().custui.accountLoginCreate) return hook(view(), e);
        if (app().account) app().account->accountLoginCreate(view(), e);
    }
    void show(const SceneEvent& e) override {
        if (auto hook = app().custui.accountLoginShow) return hook(view(), e);
        if (app().account) app().account->accountLoginShow(view(), e);
    }
    void hide(const SceneEvent& e) override {
        if (auto hook = app().custui.accountLoginHide) return hook(view(), e);
        if (app().account) app().account->accountLoginHide(view(), e);
    }
};

}  // namespace

void registerOverlayAccountlogin() {
    registerIfFree(kOverlayAccountLogin, [] { return std::make_unique<AccountLoginOverlay>(); });
}

}  // namespace ui
}  // namespace qd
