// "qd.account.overlay-accountConnectEmail": asks for the e-mail address to
// connect. An address that an account holds leads to the code step; a new
// address is attached to the device's own account (made first when the
// device has none).
#include <memory>
#include <string>

#include "engine/display/stage.h"
#include "engine/native/text_field.h"
#include "qd/account/account.h"
#include "qd/account/screens.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/gameNet/activity.h"
#include "qd/sceneNames.h"
#include "qd/translations.h"
#include "qd/ui/module-textfield.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::accountscreens {

namespace display = engine::display;
using engine::scene::SceneEvent;
using values::member;

namespace {

// One key serves both show and clear, so each path that ends the request has to clear this same
// string.
constexpr const char* kBusy = "registerUser";
constexpr const char* kPrivacy =
    "Quendle will never sell or provide your contact information to a 3rd party.  Your information is used allow you "
    "to login and access your account.  We may also ocassionally send updates and game notices to you via email. "
    "Please contact us if you have questions.";

// A submitted address goes through accountLookup, and the answer picks the route: a known address
// opens the code overlay, a missing answer stops with a message, and otherwise the address is
// attached to the device's account unless that account is already connected. The stash is hidden
// while a request runs, and each path that stays on this screen restores it.
class EmailOverlay : public AccountScreen {
public:
    EmailOverlay()
        : AccountScreen(&CustUI::accountConnectEmailCreate, &CustUI::accountConnectEmailShow,
                        &CustUI::accountConnectEmailHide) {}

protected:
    void build(const SceneEvent&) override {
        App& a = app();
        PanelBody panel = connectPanel(view(), 250);
        if (!panel.container) return;
        display::Container& box = *panel.container;
        const double inner = box.width() - 40;

        auto intro = addCentredText(box,
                                    t("Enter your email address to connect your Quendle / " + appName() + " account."),
                                    bodyFont(), 0, panel.top + 12, inner, panelTextColour());
        // The position follows the measured height of the intro, so a longer translation pushes
        // the field down. With intro->y at -100 and a height of 40 the field's centre lands at
        // -30.
        const double fieldY = intro->y + intro->height() + 30;
        ui::ModuleTextField& tf = ui::moduleTextField();
        tf.app = &a;
        auto made = tf.newTextField(box, 0, fieldY, inner, 30, inputStyle(),
                                    fieldOptions(t("email address"), std::nullopt, onSubmit([this] { connect(); })));
        field_ = made.field;
        // Starting from an empty stash drops the handles of fields that an earlier build added.
        stash_ = FieldStash();
        stash_.add(made.field);

        // The button is placed by its centre: 15 is half the field's height, 8 the gap, and then
        // half the button's height. With the fallback height of 35 that is 40.5 below fieldY.
        addActionButton(box, t("Connect Email"), 0, fieldY + 15 + 8 + buttonStyle("b1").height.value_or(35) / 2, inner,
                        [this] { connect(); });

        FontStyle small = bodyFont();
        small.size -= 2;
        auto privacy = box.addText({.text = t("Your Privacy"), .font = small.font, .fontSize = small.size});
        privacy->anchorX = 1;
        privacy->anchorY = 1;
        privacy->x = box.width() / 2 - 4;
        privacy->y = panel.bottom - 4;
        privacy->setFillColor(AppUtils::getClr(panelTextColour()));
        privacy->addTapListener([this](const engine::input::TapEvent&) {
            // A notice in the app's settings wins over the built-in text and is shown as it is;
            // only the built-in one goes through t().
            const Value& notice = member(member(app().settings, "account"), "privacyNotice");
            showMessage("Quendle Privacy", notice.is_null() ? t(kPrivacy) : values::toText(notice), t("Ok"),
                        stash_.handles());
            return true;
        });
    }

    // Forgets the address of an earlier code request. The setup overlay's code login reads this
    // property and turns back to its address page when it is empty.
    void shown(const SceneEvent&) override { app().setProp("recoveryemail", ""); }

private:
    // Gives an empty string when build stopped before making the field; validEmail then sees that
    // empty text.
    std::string text() const { return field_ ? field_->text() : std::string(); }

    // Runs from the button and from the field's submit alike. The address is checked before
    // anything is hidden or shown as busy, so the early return has nothing to undo.
    void connect() {
        App& a = app();
        engine::native::setKeyboardFocus(nullptr);
        const std::string email = text();
        if (!validEmail(email)) {
            showMessage(appName(), t("Please enter your email address to connect your account"), t("Ok"),
                        stash_.handles());
            return;
        }
        stash_.hide();
        activity().show(kBusy);
        // Kept on the application object because both attach and the code overlay read the address
        // from there, the latter after this overlay has been replaced.
        a.connectEmail = email;
        auto life = this->life();
        acc().accountLookup({{"email", email}}, [this, life](LookupAnswer answer) {
            // The answer may arrive after the overlay has gone. The token then no longer locks,
            // and the busy indicator is cleared without touching any member.
            if (!life.lock()) return activity().clear(std::string(kBusy));
            if (answer == LookupAnswer::NoAnswer) {
                // Not the same as "not found": nothing is attached or created.
                failed(t("Unable to look up your email address. Please check your connection and try again."));
                return;
            }
            if (answer == LookupAnswer::Found) {
                activity().clear(std::string(kBusy));
                app().showOverlay(kOverlayAccountConnectEmailCode);
                return;
            }
            // The address is unknown and the device's account is already connected, so the address
            // is not attached to it; the user can correct the text and try again.
            if (acc().init().accountConnected) {
                activity().clear(std::string(kBusy));
                stash_.restore();
                showNative(appName(), t("Unable to find an account with that email address."));
                return;
            }
            if (acc().isUserLoggedIn()) {
                attach();
                return;
            }
            // The reply itself is not examined: whether a user is logged in afterwards decides
            // between attaching and failing.
            acc().createNewUser([this, life](const CommandReply&) {
                if (!life.lock()) return activity().clear(std::string(kBusy));
                if (acc().isUserLoggedIn()) return attach();
                failed(t("Unable to create your account. Please check your connection and try again."));
            });
        });
    }

    // Attaches connectEmail to the logged-in account; home once it is attached.
    void attach() {
        // Expects a logged-in account and the busy indicator still showing from connect.
        auto life = this->life();
        acc().doConnectAccount({{"email", app().connectEmail}}, [this, life](bool ok, const std::string& why) {
            // Cleared before the lifetime check, so the indicator also goes away when the overlay
            // no longer exists.
            activity().clear(std::string(kBusy));
            if (!life.lock()) return;
            if (ok) {
                app().goHome();
                return;
            }
            failed(t("Unable to connect your email address: ") + (why.empty() ? t("no answer from the server.") : why));
        });
    }

    // The common end of the failing requests: it undoes what connect did before sending, then
    // reports. After attach the indicator is already cleared; the other callers depend on the
    // clear here.
    void failed(const std::string& message) {
        activity().clear(std::string(kBusy));
        stash_.restore();
        showMessage(appName(), message, t("Ok"), stash_.handles());
    }

    std::shared_ptr<ui::StyledTextField> field_;
    FieldStash stash_;
};

}  // namespace

void registerOverlayAccountConnectEmail() {
    ui::registerIfFree(kOverlayAccountConnectEmail, [] { return std::make_unique<EmailOverlay>(); });
}

}  // namespace qd::accountscreens
