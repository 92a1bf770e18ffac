// "qd.account.overlay-accountConnectEmailCode": sends a connection code to
// the address being connected (app.connectEmail) and asks for it; a correct
// code logs the device into the account that holds the address.
#include <memory>
#include <string>

#include "engine/display/stage.h"
#include "engine/native/text_field.h"
#include "qd/account/account.h"
#include "qd/account/screens.h"
#include "qd/app.h"
#include "qd/gameNet/activity.h"
#include "qd/sceneNames.h"
#include "qd/translations.h"
#include "qd/ui/module-textfield.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::accountscreens {

namespace display = engine::display;
using engine::scene::Phase;
using engine::scene::SceneEvent;
using values::member;

namespace {

// Shown only while an entered code is being checked; sending a code does not use it.
constexpr const char* kBusy = "emailCode";

// Asks the server to e-mail a connection code to connectEmail.
void sendCode() {
    // recoverLogin serves two steps: with no code it asks for one to be mailed, with a code (see
    // connectNow) it tries to log in. The result of the sending step is not used here.
    acc().recoverLogin(app().connectEmail, std::nullopt, [](bool) {}, {{"appName", appName()}});
}

// The address comes from app().connectEmail, which the address overlay sets before it opens this
// one. Showing the overlay requests the code, and connectNow sends the typed code with the same
// address; success moves on to the closing overlay, while failure brings the field back for
// another try.
class CodeOverlay : public AccountScreen {
public:
    CodeOverlay()
        : AccountScreen(&CustUI::accountConnectEmailCodeCreate, &CustUI::accountConnectEmailCodeShow,
                        &CustUI::accountConnectEmailCodeHide) {}

protected:
    void build(const SceneEvent&) override {
        App& a = app();
        const PanelStyle p1 = panelStyle();
        PanelBody panel = connectPanel(view(), 325);
        if (!panel.container) return;
        display::Container& box = *panel.container;
        const double inner = box.width() - 40;

        // The address is joined in between two separately translated sentences, so it never
        // becomes part of a translation key.
        auto intro = addCentredText(box,
                                    t("An account connection code has been sent to ") + a.connectEmail + "  " +
                                        t("Open the email and enter the code in the field below."),
                                    p1.tx, 0, panel.top + 12, inner, panelTextColour());
        const double fieldY = intro->y + intro->height() + 30;
        ui::ModuleTextField& tf = ui::moduleTextField();
        tf.app = &a;
        auto made = tf.newTextField(box, 0, fieldY, inner, 30, inputStyle(),
                                    fieldOptions(t("account code"), std::nullopt, onSubmit([this] { connectNow(); })));
        field_ = made.field;
        stash_ = FieldStash();
        stash_.add(made.field);

        const double bh = buttonStyle("b1").height.value_or(35);
        // Each row is placed by its centre, so half heights are added on both sides of a gap. With
        // bh 35 the button is 40.5 below fieldY, and the small boxes follow 52.5 below the button:
        // 17.5, a gap of 20, and 15 for half their own height.
        const double buttonY = fieldY + 15 + 8 + bh / 2;
        addActionButton(box, t("Connect Now"), 0, buttonY, inner, [this] { connectNow(); });

        const double smallY = buttonY + bh / 2 + 20 + 15;
        // The offsets keep the two boxes flush with the outer edges. With inner at 260 this one is
        // centred at -85 and covers -130 to -40; the contact box is centred at 75 and covers 20 to
        // 130.
        auto resend = addGreyBox(box, t("Resend Email"), -inner / 2 + 45, smallY, 90, 30);
        resend->addTapListener([this](const engine::input::TapEvent&) {
            resendCode();
            return true;
        });
        auto contact = addGreyBox(box, t("Contact Quendle"), inner / 2 - 55, smallY, 110, 30);
        // The destination and its options are stored on the box itself; the tap listener hands
        // App::onTap nothing but the event.
        contact->fields["gotoOverlay"] = kOverlayWebview;
        contact->fields["gotoOverlayOptions"] = {
            {"isModal", true},
            {"effect", "fade"},
            {"time", 125},
            {"params", {{"title", t("Send us a Message")}, {"url", member(a.appLinks.value_or(Value()), "feedback")}}}};
        contact->addTapListener([](const engine::input::TapEvent& ev) { return app().onTap(ev); });

        auto other = addGreyBox(box, t("Try Another Email / Cancel"), 0, panel.bottom - 20, inner, 30);
        // Goes back to the address overlay, where the next valid address replaces connectEmail.
        other->addTapListener([](const engine::input::TapEvent&) {
            app().showOverlay(kOverlayAccountConnectEmail);
            return true;
        });
    }

    void shown(const SceneEvent& e) override {
        // The phase check keeps a showing from requesting a code in another phase as well. Each
        // time the overlay comes up a code is requested again, also after a return from the
        // address overlay.
        if (e.phase == Phase::Did) sendCode();
    }

private:
    void resendCode() {
        sendCode();
        showNative(appName(), t("An email has been sent to ") + app().connectEmail + " " +
                                  t("with your account connection code.  Once you receive the email enter the code "
                                    "below to connect your account"));
    }

    // Runs from the button and from the field's submit. An empty code ends here, before the field
    // is hidden and the indicator shown.
    void connectNow() {
        const std::string code = field_ ? field_->text() : std::string();
        if (code.empty()) {
            showMessage(appName(), t("Please enter the connection code."), t("Ok"), stash_.handles());
            return;
        }
        engine::native::setKeyboardFocus(nullptr);
        activity().show(kBusy);
        stash_.hide();
        auto life = this->life();
        acc().recoverLogin(
            app().connectEmail, code,
            [this, life](bool ok) {
                // The indicator is cleared first because that must happen even when the overlay
                // has gone; everything after the lifetime check uses members.
                activity().clear(std::string(kBusy));
                if (!life.lock()) return;
                // The stash stays hidden on success, since the closing overlay takes this one's
                // place.
                if (ok) {
                    app().showOverlay(kOverlayAccountConnectEmailComplete);
                    return;
                }
                // A false result is reported as a wrong code whatever its cause, as the callback
                // receives nothing but the flag.
                stash_.restore();
                showMessage(appName(), t("The connection code was not correct."), t("Ok"), stash_.handles());
            },
            Value::object());
    }

    std::shared_ptr<ui::StyledTextField> field_;
    FieldStash stash_;
};

}  // namespace

void registerOverlayAccountConnectEmailCode() {
    ui::registerIfFree(kOverlayAccountConnectEmailCode, [] { return std::make_unique<CodeOverlay>(); });
}

}  // namespace qd::accountscreens
