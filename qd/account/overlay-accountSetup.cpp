// "qd.account.overlay-accountSetup": log in with e-mail address and password,
// register a new password account, or get a login code by e-mail and log in
// with it. One panel with five pages ("choice", "login", "register",
// "recoverstart", "reccode"); the account service's goMode picks the first.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/display/stage.h"
#include "engine/native/text_field.h"
#include "qd/account/account.h"
#include "qd/account/screens.h"
#include "qd/app.h"
#include "qd/sceneNames.h"
#include "qd/translations.h"
#include "qd/ui-func/innerpanel.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::accountscreens {

namespace display = engine::display;
namespace native = engine::native;
using engine::scene::SceneEvent;

namespace {

// Takes the account service's goMode as well as the actions of switchTo. "login" gives the login
// title, while a value without a case of its own, such as "cancel" or an empty one, gives the
// general title.
std::string setupTitle(const std::string& mode) {
    if (mode == "reg") return t("Create Account");
    if (mode == "login" || mode == "beginrec" || mode == "endrec") return t("Account Login");
    return t("My Account");
}

// The parts of a form page, from the top down.
struct FormField {
    const char* placeholder;
    bool secure;
    // Points at the member that receives the new field, which lets the shared page code fill the
    // members that login, create and the code steps read later.
    std::shared_ptr<native::TextField>* into;  // where the overlay keeps it
};
struct FormButton {
    const char* label;
    double x, width;
    // Called on a tap long after build has returned, so it may capture the overlay but none of
    // build's locals by reference.
    std::function<void()> onTap;
};
struct FormLink {
    const char* label;
    double below;  // its distance below the row before it
    const char* action;
};

// build creates all pages with their fields at once and the page set shows one of them; switchTo
// is the single way from page to page. The button handlers read their own page's fields, check
// them and hand the values to the account service. Cancel and a completed code login both end in
// the service's return function.
class SetupOverlay : public AccountScreen {
public:
    SetupOverlay() : AccountScreen(&CustUI::accountLoginCreate, &CustUI::accountLoginShow, &CustUI::accountLoginHide) {}

protected:
    void build(const SceneEvent&) override {
        App& a = app();
        Account& account = acc();
        PanelOptions po;
        po.type = "pause";
        po.height = 350;
        po.full = true;
        panel_ = a.ui->newPanel(view(), setupTitle(account.goMode), panelStyle(), po);
        if (!panel_.container) return;
        pages_ = uifunc::innerpanel::create();
        const display::ContentArea& area = display::contentArea();
        const double w = panel_.container->width(), h = panel_.container->height();
        // Positions inside a page count from its centre, so the upper edge is at minus half the
        // height.
        const double top = -h / 2;
        auto page = [&](const char* name) {
            auto c = std::make_shared<display::Container>(w, h);
            // The choice page starts in the middle of the content area; the others are laid out
            // 1200 units further right, clear of it. With centerX at 160 they start at 1360.
            c->x = std::string(name) == "choice" ? area.centerX() : area.centerX() + 1200;
            c->y = panel_.container->y;
            c->name = name;
            view().insert(c);
            return std::make_pair(c, pages_.create(c, name));
        };
        const double bh = buttonStyle("b1").height.value_or(35);
        auto button = [&](display::Group& g, const std::string& label, double x, double y, double width,
                          std::function<void()> fn) { addActionButton(g, t(label), x, y, width, std::move(fn)); };
        // Makes a tap handler that holds its own copy of the action, so it stays valid after build
        // has ended.
        auto go = [this](std::string action) { return [this, action] { switchTo(action); }; };
        const FontStyle link = FontStyle::fromJson(styleAt({"font", "h1"}));
        const Value linkColour = styleAt({"font", "tx", "color"});
        auto addLink = [&](display::Group& g, const std::string& label, double y, const std::string& action) {
            FontStyle f = link;
            f.size = 14;
            auto text = addCentredText(g, t(label), f, 0, y, 0, linkColour);
            text->anchorY = 0.5;
            // The name is the untranslated label, so it is the same in every language.
            text->name = label;
            text->addTapListener([this, action](const engine::input::TapEvent&) {
                switchTo(action);
                return true;
            });
        };
        auto field = [&](display::Group& g, const std::shared_ptr<uifunc::innerpanel::InnerPage>& p,
                         const std::string& placeholder, double y, bool secure) {
            auto f = native::createTextField(&g, 0, y, 250, 30);
            f->setPlaceholder(t(placeholder));
            f->setSecure(secure);
            // Registering the field with its page lets the page set handle it together with that
            // page.
            p->add(f);
            return f;
        };

        {  // choice
            auto [g, p] = page("choice");
            button(*g, "Create Account", 0, -20 - bh / 2, 150, go("reg"));
            button(*g, "Login", 0, 20 + bh / 2, 150, go("login"));
        }
        // A form page: its fields from the top down, a row of buttons under them, then its links.
        auto formPage = [&](const char* name, std::initializer_list<FormField> fields,
                            std::initializer_list<FormButton> buttons, std::initializer_list<FormLink> links) {
            auto [g, p] = page(name);
            double y = top + 50;
            for (const FormField& f : fields) {
                // The address comparison recognises the first entry: it stays at the starting
                // height and each later field goes 40 lower.
                if (&f != fields.begin()) y += 40;
                *f.into = field(*g, p, f.placeholder, y, f.secure);
            }
            // Steps from the last field's centre to the button row: 15 is half a field, 12 the
            // gap, then half a button. On the login page with h 350 and bh 35 the fields are at
            // -125 and -85 and the buttons at -40.5.
            y += 15 + 12 + bh / 2;
            for (const FormButton& b : buttons) button(*g, b.label, b.x, y, b.width, b.onTap);
            // y keeps growing from link to link, so each distance counts from the row before.
            // Continuing the login example, 70 and 25 put the links at 29.5 and 54.5.
            for (const FormLink& l : links) addLink(*g, l.label, y += l.below, l.action);
        };
        formPage("login", {{"email address", false, &uname_}, {"password", true, &pass_}},
                 {{"Login", 60, 100, [this] { login(); }}, {"Cancel", -60, 100, go("cancel")}},
                 {{"Retrieve Account", 70, "recoverstart"}, {"Create Account", 25, "register"}});
        formPage("register",
                 {{"email address", false, &reguname_},
                  {"password", true, &regpass1_},
                  {"verify password", true, &regpass2_}},
                 {{"Create", 60, 100, [this] { create(); }}, {"Cancel", -60, 100, go("cancel")}},
                 {{"Login to your account", 60, "login"}});
        formPage("recoverstart", {{"recover email address", false, &recuname_}},
                 {{"Get Login Code", 0, 140, [this] { getLoginCode(); }}},
                 {{"Have A Code", 70, "reccode"}, {"Create Account", 25, "register"}});
        formPage("reccode", {{"account login code", false, &reccode_}}, {{"Login", 0, 140, [this] { codeLogin(); }}},
                 {{"Create Account", 70, "register"}});
        // The choice page is shown first, so it is what remains when no mode was asked for.
        pages_.show("choice");
        if (!account.goMode.empty()) switchTo(account.goMode);
        // The mode counts for one opening. Left in place, it would send the next opening to the
        // same page again.
        account.goMode.clear();
    }

private:
    // A field that was never made reads as empty, so the emptiness checks in the handlers cover
    // that case too.
    static std::string textOf(const std::shared_ptr<native::TextField>& f) { return f ? f->text() : std::string(); }

    // Takes page names plus two special actions: "cancel" leaves the form, and "reg" stands for
    // the page named "register".
    void switchTo(const std::string& action) {
        if (panel_.textTitle) panel_.textTitle->setText(setupTitle(action));
        if (action == "cancel") {
            pages_.hide();
            // With a return function the caller decides where to go next; without one the user
            // lands on the choice page, as the pages have just been hidden.
            if (acc().returnFunc) {
                acc().callReturnFunc();
            } else {
                pages_.show("choice");
            }
            return;
        }
        pages_.show(action == "reg" ? "register" : action);
    }

    void login() {
        const std::string user = textOf(uname_), pass = textOf(pass_);
        if (user.empty() || pass.empty()) {
            native::showAlert(t("Account login"), t("Please enter your email address/password."), {"OK"});
            return;
        }
        native::setKeyboardFocus(nullptr);
        // The outcome is left to the account service; this overlay passes no callback and stays on
        // its page.
        acc().doLogin(user, pass);
    }

    using AccountScreen::create;  // the scene's create stays visible beside this one
    void create() {
        const std::string email = textOf(reguname_);
        // registerCheck returns a message when the input is not acceptable and nothing when it is.
        // Both passwords go into the check, so a single one is enough for the registration below.
        if (auto message = registerCheck(email, textOf(regpass1_), textOf(regpass2_))) {
            native::showAlert(t("Account Create"), *message, {"OK"});
            return;
        }
        acc().doRegisterUser(email, textOf(regpass1_));
        native::setKeyboardFocus(nullptr);
    }

    void getLoginCode() {
        const std::string email = textOf(recuname_);
        if (email.empty()) {
            native::showAlert(t("Account login"), t("Please enter your email address."), {"OK"});
            return;
        }
        native::setKeyboardFocus(nullptr);
        auto life = this->life();
        // No code is passed, which makes this the request for one. The page changes only in the
        // callback, so after a failure the address is still there to correct.
        acc().recoverLogin(email, std::nullopt, [this, life](bool ok) {
            if (!life.lock()) return;
            if (!ok) {
                Account::showRecoveryFailed();  // the page stays for another address
                return;
            }
            switchTo("reccode");
        });
    }

    void codeLogin() {
        const std::string code = textOf(reccode_);
        if (code.empty()) {
            native::showAlert(t("Account login"), t("Please enter the login code."), {"OK"});
            return;
        }
        // The address comes from the stored property and not from the field on the previous page,
        // so a code can still be entered after the overlay was closed and opened again.
        const std::string email = values::toText(app().getProp("recoveryemail"));
        if (email.empty()) {
            // Reached through "Have A Code" before any code was asked for.
            native::showAlert(t("Account login"), t("Please get a login code for your email address first."), {"OK"});
            switchTo("recoverstart");
            return;
        }
        native::setKeyboardFocus(nullptr);
        // The callback captures nothing and uses no member, which is why it needs no lifetime
        // check, unlike the one in getLoginCode.
        acc().recoverLogin(email, code, [](bool ok) {
            if (!ok) {
                native::showAlert(t("Account login"), t("The login code was not correct."), {"OK"});
                return;
            }
            // The return function runs from the notice's own callback, so the user sees the
            // confirmation before the flow moves on.
            Account::showRecoveryComplete([](const native::AlertResult&) { acc().callReturnFunc(); });
        });
    }

    PanelBody panel_;
    uifunc::innerpanel::PageSet pages_;
    std::shared_ptr<native::TextField> uname_, pass_, reguname_, regpass1_, regpass2_, recuname_, reccode_;
};

}  // namespace

void registerOverlayAccountSetup() {
    ui::registerIfFree(kOverlayAccountSetup, [] { return std::make_unique<SetupOverlay>(); });
}

}  // namespace qd::accountscreens
