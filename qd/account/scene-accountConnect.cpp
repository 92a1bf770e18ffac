// "qd.account.scene-accountConnect": the first screen of an app with accounts
// while the device has no complete account connection. "Play" goes on under a
// new anonymous account; "Connect" connects the device to an existing account
// by e-mail. A connection left unfinished (property "recoveryemail") is
// resumed at the code step.
#include <memory>
#include <string>

#include "engine/display/stage.h"
#include "engine/time/timers.h"
#include "qd/account/account.h"
#include "qd/account/screens.h"
#include "qd/app.h"
#include "qd/gameNet/activity.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/sceneNames.h"
#include "qd/translations.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::accountscreens {

namespace display = engine::display;
using engine::scene::Phase;
using engine::scene::SceneEvent;
using values::member;

namespace {

// Offers the two ways into the app and carries out the chosen one. Each scene step first gives way
// to the app's hook and otherwise runs the default here. play() checks the network, then the
// login, and asks for a new account only when online and not logged in. connect() and the delayed
// start in show() both reach resumePending() for an unfinished connection, which hands over the
// address and lets openCodeWhenFree() wait for its turn. Waiting steps are kept in timers_, and
// alive_ tells late callbacks whether the scene still exists.
constexpr const char* kCreateActivity = "accountCreate";
constexpr const char* kCreateFailed = "Unable to create your account. Please check your connection and try again.";

// Starting balances of a new account: each unit of settings.store.initUnits
// whose stored balance is unset or 0.
void applyInitUnits() {
    App& a = app();
    const Value& units = member(member(a.settings, "store"), "initUnits");
    if (!units.is_array()) return;
    for (const Value& entry : units) {
        const std::string unit = values::toText(member(entry, "unit"));
        const Value& value = member(entry, "value");
        // Without this an entry lacking a unit name would write to the bare key
        // "shop.unitsBalance.".
        if (unit.empty() || value.is_null()) continue;
        const std::string key = "shop.unitsBalance." + unit;
        // With an entry of value 100, a stored balance of 0 becomes 100 while a stored 40 stays
        // 40.
        if (values::toNumberOr(a.getProp(key), 0) == 0) a.setProp(key, value);
    }
}

class AccountConnectScene : public engine::scene::Scene {
public:
    void create(const SceneEvent& e) override {
        App& a = app();
        if (a.accountConnectCreate) {
            // Calling a copy keeps the function alive even if the hook replaces
            // accountConnectCreate while it runs. The hook is called in every phase, and the
            // actions it gets hold a plain this, so they may be used only while the scene exists.
            auto fn = a.accountConnectCreate;
            fn(view(), e, AccountConnectActions{[this] { play(); }, [this] { connect(); }});
            return;
        }
        if (e.phase == Phase::Did) return;
        const display::ContentArea& area = display::contentArea();
        const double cx = area.centerX(), cy = area.centerY();
        const std::string bg = values::toText(member(member(a.settings, "display"), "appBackgroundImg"));
        if (!bg.empty()) {
            // A square as high as the visible area, so in portrait it overhangs the sides: on 320
            // by 480 it spans x from -80 to 400.
            auto img = view().addImage(bg, area.visibleHeight, area.visibleHeight);
            img->x = cx;
            img->y = cy;
        }
        const ButtonStyle b1 = buttonStyle("b1");
        ButtonOptions o;
        o.w = 200;
        o.x = cx;
        o.y = cy;
        o.onTap = [this](const engine::input::TapEvent&) {
            play();
            return true;
        };
        Button playButton = a.ui->newButton(view(), t("Play") + " " + appName(), b1, o);
        playButton.object->name = "play";
        // Both buttons share o, so width and x carry over and only y and onTap change. With cy 240
        // and a style height of 40 the second centre is 290; without a height, 35 is assumed and
        // it is 285.
        o.y = cy + b1.height.value_or(35) + 10;
        o.onTap = [this](const engine::input::TapEvent&) {
            connect();
            return true;
        };
        Button connectButton = a.ui->newButton(view(), t("Connect"), b1, o);
        connectButton.object->name = "connect";
    }

    void show(const SceneEvent& e) override {
        if (auto hook = app().custui.accountConnectShow) {
            hook(view(), e);
            return;
        }
        if (e.phase != Phase::Did) return;
        if (acc().init().recoveryPending) {
            // The property is cleared only in resumePending(), so a timer cancelled within this
            // second leaves the connection to be resumed later.
            timers_.push_back(engine::time::after(
                1000, [this] { resumePending(); }, alive_));
        }
    }

    void hide(const SceneEvent& e) override {
        if (auto hook = app().custui.accountConnectHide) {
            hook(view(), e);
            return;
        }
        if (e.phase == Phase::Did) cancelTimers();
    }

    void destroy(const SceneEvent&) override { cancelTimers(); }

    ~AccountConnectScene() override { cancelTimers(); }

private:
    void play() {
        App& a = app();
        // Being offline does not block play: the player goes home without a new account. connect()
        // asks for an alert instead and stays here.
        if (!gameSystem().checkConnected(GameSystem::CheckOptions{})) {
            a.goHome();
            return;
        }
        if (acc().isUserLoggedIn()) {
            a.goHome();
            return;
        }
        activity().show(kCreateActivity);
        Value body = {{"noop", true}};
        if (const Value& units = member(member(a.settings, "store"), "initUnits"); !units.is_null()) {
            body["initUnits"] = units;
        }
        // The service calls back once: after the new account's login was
        // answered (or timed out), or with a failure when no account was made.
        std::weak_ptr<const void> alive = alive_;
        // The callback holds only the weak pointer, never this, because the answer can arrive
        // after the scene is gone.
        acc().createNewUser(
            [alive](const CommandReply&) {
                // Stands outside the alive check, since the busy display would otherwise stay open
                // once the scene is gone.
                activity().clear(std::string(kCreateActivity));
                // The login state decides, not the reply's content. The starting balances belong
                // to the account and are set even without the scene; going home and the failure
                // message need it alive.
                if (acc().isUserLoggedIn()) {
                    applyInitUnits();
                    if (alive.lock()) app().goHome();
                } else if (alive.lock()) {
                    showMessage(appName(), t(kCreateFailed), t("Ok"));
                }
            },
            body);
    }

    void connect() {
        GameSystem::CheckOptions withAlert;
        withAlert.alert = true;
        if (!gameSystem().checkConnected(withAlert)) return;
        if (acc().init().recoveryPending) {
            resumePending();
            return;
        }
        app().showOverlay(kOverlayAccountConnectEmail);
    }

    // The stored address becomes connectEmail; the code overlay opens once no
    // busy overlay shows (checked every 500 ms) and sends the code again.
    void resumePending() {
        App& a = app();
        // Must be read before the next line empties the property, or connectEmail would end up
        // empty.
        a.connectEmail = values::toText(a.getProp("recoveryemail"));
        a.setProp("recoveryemail", "");
        openCodeWhenFree();
    }

    // Checks at once and then reschedules itself: if the busy display closes after 1200 ms, the
    // checks at 0, 500 and 1000 fail and the overlay opens at 1500.
    void openCodeWhenFree() {
        if (activity().isOpen()) {
            timers_.push_back(engine::time::after(
                500, [this] { openCodeWhenFree(); }, alive_));
            return;
        }
        app().showOverlay(kOverlayAccountConnectEmailCode);
    }

    // Fired timers leave their ids in the list, so cancelTimer() is given those too. Emptying the
    // list makes repeated calls from hide(), destroy() and the destructor harmless.
    void cancelTimers() {
        for (auto id : timers_) engine::time::cancelTimer(id);
        timers_.clear();
    }

    std::vector<engine::time::TimerId> timers_;
    // The number is never read; only the pointer's lifetime counts, which ends with the scene.
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace

void registerSceneAccountConnect() {
    ui::registerIfFree(kSceneAccountConnect, [] { return std::make_unique<AccountConnectScene>(); });
}

}  // namespace qd::accountscreens
