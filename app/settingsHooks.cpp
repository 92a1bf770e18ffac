// The app's hooks into the framework: the configuration's app keys, the
// full-screen panel page, the settings overlay's own controls; and account
// deletion.
#include "app/settingsHooks.h"

#include <memory>

#include "app/drawHelpers.h"
#include "app/links.h"
#include "app/main-ui.h"
#include "app/remoteProfiles.h"
#include "app/sceneChrome.h"
#include "app/syncGateway.h"
#include "engine/display/stage.h"
#include "engine/storage/files.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/appdata.h"
#include "qd/config.h"
#include "qd/game-ui.h"
#include "qd/gamedata.h"
#include "qd/globalprops.h"

namespace brevola {

namespace display = engine::display;
namespace storage = engine::storage;
using engine::input::TapEvent;

namespace {

const display::Color kWhite{1, 1, 1, 1};

// A missing property or one that is not text reads as an empty string, so callers need no type
// check.
std::string textProp(const char* key) {
    Value v = qd::app().getProp(key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// A null colour leaves the object's fill as it was.
void paint(display::DisplayObject& object, const Value& colour) {
    if (!colour.is_null()) object.setFillColor(qd::AppUtils::getClr(colour));
}

bool swallowTouch(const engine::input::TouchEvent&) { return true; }

// ---- the shake and vibrate switches ---------------------------------------------------

struct Switch {
    // The property holds the stored "ON" or "OFF". The two member pointers name the Shell's
    // matching flag and icon handle, which lets one pair of functions serve both switches.
    const char* property;
    bool Shell::*flag;
    display::WeakHandle<display::Image> Shell::*icon;
};
constexpr Switch kShake{kShakeProperty, &Shell::shake, &Shell::shakeIcon};
constexpr Switch kVibrate{kVibrateProperty, &Shell::vibrate, &Shell::vibrateIcon};

std::string switchImage(bool on) { return std::string("img/vibrate-") + (on ? "on" : "off") + ".png"; }

// Declared ahead because the two functions call each other: a tap replaces the icon, and the new
// icon needs the tap listener.
void placeSwitchIcon(display::Group& parent, const Switch& sw, double x, double y);

// Flips the stored text and replaces the icon with a new one in the same place. An empty property
// counts as off: "" and "OFF" become "ON", anything else becomes "OFF". The Shell's flag and the
// property are changed together so that they agree.
bool toggleSwitch(const TapEvent& event, const Switch& sw) {
    auto* target = event.target;
    // An icon that has left the screen has no parent to take the new one; the tap is consumed and
    // nothing changes.
    if (!target || target->removed() || !target->parent()) return true;
    const std::string now = textProp(sw.property);
    const std::string next = (now.empty() || now == "OFF") ? "ON" : "OFF";
    Shell& s = shell();
    s.*sw.flag = next == "ON";
    // Must come before placeSwitchIcon, which reads the property again to choose the image.
    qd::app().setProp(sw.property, next);
    // Parent and position are taken while the icon is still attached, since the replacement needs
    // them after removeSelf.
    display::Group& parent = *target->parent();
    const double x = target->x, y = target->y;
    target->removeSelf();
    placeSwitchIcon(parent, sw, x, y);
    return true;
}

void placeSwitchIcon(display::Group& parent, const Switch& sw, double x, double y) {
    // Only the exact text "ON" gives the "on" image; an unset property shows "off".
    auto icon = parent.addImage(switchImage(textProp(sw.property) == "ON"), 35, 35);
    icon->x = x;
    icon->y = y;
    // The listener keeps a pointer to the switch itself. That holds because the callers pass
    // kShake or kVibrate, which live as long as the program; a temporary Switch would leave it
    // dangling.
    const Switch* which = &sw;
    icon->addTapListener([which](const TapEvent& e) { return toggleSwitch(e, *which); });
    shell().*sw.icon = icon;
}

}  // namespace

// ---- configuration -------------------------------------------------------------------------

void Shell::procConfigHook(const engine::net::HttpReply* /*event*/) {
    Shell& s = shell();
    const Value& cfg = qd::app().appSettings;
    // Settings that are not an object change nothing, so earlier values stay in force.
    if (!cfg.is_object()) return;
    if (auto disp = cfg.find("disp"); disp != cfg.end() && disp->is_object()) {
        auto title = s.txtitle2.lock();
        if (auto t2 = disp->find("title2"); t2 != disp->end()) {
            // The property is stored even when the title is not on screen or the value is no
            // usable text; the visible title changes only for a non-empty string. The colour below
            // follows the same rule.
            qd::app().setProp(kTitle2Property, *t2);
            if (title && t2->is_string() && !t2->get<std::string>().empty()) title->setText(t2->get<std::string>());
        }
        if (auto c = disp->find("title2clr"); c != disp->end()) {
            qd::app().setProp(kTitle2ColourProperty, *c);
            if (title && c->is_string() && !c->get<std::string>().empty())
                title->setFillColor(qd::AppUtils::getClr(*c));
        }
    }
    // The welcome page is a server address: remembered only when it is http(s).
    if (auto w = cfg.find("welcome"); w != cfg.end() && w->is_object()) {
        const Value& link = w->value("link", Value());
        // The whole welcome entry is kept, not just its link. A link that fails the test leaves
        // the previous entry in place.
        if (link.is_string() && isWebAddress(link.get<std::string>())) s.welcome = *w;
    }
}

// ---- panels ------------------------------------------------------------------------------------

// The UI kit has played the panel-open sound before it calls this hook.
qd::PanelBody Shell::newPanelHook(display::Group& group, const std::string& title, const qd::PanelStyle& style,
                                  const qd::PanelOptions& options) {
    Shell& s = shell();
    qd::App& app = qd::app();
    const display::ContentArea& area = display::contentArea();
    const double cx = area.centerX(), cy = area.centerY();
    const double Wv = area.visibleWidth, Hv = area.visibleHeight;
    // The panel is inset by 10 across and 40 down in total: a visible area of 360 by 640 gives 350
    // by 600.
    const double pw = Wv - 10, ph = Hv - 40;
    const double radius = style.radius.value_or(4);

    // A nearly transparent backdrop that swallows taps (and closes the panel).
    auto backdrop = group.addRect(cx, cy, Wv, Hv);
    backdrop->setFillColor(0, 0, 0);
    backdrop->alpha = 0.01;
    backdrop->addTouchListener(swallowTouch);
    // A panel closes on a backdrop tap unless options.close is explicitly false. A goClose
    // listener replaces the standard closePanel call altogether.
    if (options.close.value_or(true)) {
        if (options.goClose) {
            backdrop->addTapListener(options.goClose);
        } else {
            backdrop->addTapListener([](const TapEvent& e) {
                if (qd::app().ui) qd::app().ui->closePanel(&e);
                return true;
            });
        }
        if (app.ui) app.ui->panelCloseFunc = options.onClose;
    } else {
        // Still consumes the tap, though the panel stays open.
        backdrop->addTapListener([](const TapEvent&) { return true; });
    }

    // The app's screen chrome; a tap on the header hides the overlay.
    s.setupScene(group, true, kPanelHeader, std::nullopt, [](const TapEvent&) {
        qd::app().hideOverlay();
        return true;
    });

    // The panel's own frame, body, title strip and title: made, never shown.
    auto frame = group.addRoundedRect(cx, cy, pw, ph, radius);
    frame->setFillColor(qd::AppUtils::getClr(options.store ? "444444" : "000000"));
    frame->alpha = 0;
    auto body = group.addRoundedRect(cx, cy, pw - 4, ph - 4, radius);
    paint(*body, style.bgColor);
    body->alpha = 0;
    body->addTapListener([](const TapEvent&) { return qd::GameUI::noTapCloseKeyboard(); });
    body->addTouchListener(swallowTouch);
    // The strip and the band are stacked from this edge. With a centre of 320 and ph of 600 it
    // lies at 22, the strip covers 22 to 49 and the band 49 to 57.
    const double bodyTop = cy - (ph - 4) / 2;
    auto strip = group.addRect(cx, bodyTop + 27.0 / 2, pw - 4, 27);
    paint(*strip, style.bgTitleColor);
    strip->alpha = 0;
    strip->addTapListener([](const TapEvent&) { return true; });
    strip->addTouchListener(swallowTouch);
    auto band = group.addRect(cx, bodyTop + 27 + 4, pw - 4, 8);
    paint(*band, style.bgTitleColor);
    band->alpha = 0;
    band->addTapListener([](const TapEvent&) { return true; });
    band->addTouchListener(swallowTouch);
    display::TextOptions to;
    to.text = title;
    to.font = style.txTitle.font;
    to.fontSize = style.txTitle.size;
    to.x = cx;
    to.y = strip->y;
    to.align = display::TextAlign::Center;
    auto titleText = group.addText(to);
    paint(*titleText, style.txTitle.color);
    titleText->alpha = 0;

    qd::PanelBody p;
    p.body = body;
    // The store option wins over full: a store panel gets the smaller container even when both are
    // set.
    const bool fullPage = options.full && !options.store;
    p.container = fullPage ? group.addContainer(pw - 5, ph - 28) : group.addContainer(pw - 10, ph - 55);
    p.container->x = cx;
    p.container->y = fullPage ? cy + 22 : cy;
    p.textTitle = titleText;
    // top and bottom are measured from the container's centre, with 20 kept free at the top. For
    // ph of 600 a full page is 572 high, giving -266 and 286; otherwise it is 545 high, giving
    // -252.5 and 272.5.
    p.top = -(p.container->height() / 2) + 20;
    p.bottom = p.container->height() / 2;
    return p;
}

// ---- the settings overlay's own controls ----------------------------------------------------------

display::Handle Shell::settingsExtraButtonsHook(display::Container& container, const qd::SettingsPlacement& at) {
    Shell& s = shell();
    qd::App& app = qd::app();
    const Value quendleId = app.settings.value("quendleId", Value());
    // Called even without a usable id, in which case setLinks gets an empty text.
    app.setLinks(quendleId.is_string() ? quendleId.get<std::string>() : "");

    // The two switches, 88 above the first button slot.
    const double switchY = at.y - 88;
    struct Placed {
        const Switch* sw;
        const char* label;
        double x;
    };
    // The x values are the container's own and do not follow at.x. Each label sits 28.5 above the
    // icon's centre, which is 11 above the top edge of the 35-high image.
    for (const Placed& p : {Placed{&kShake, "Shake to cut", 75}, Placed{&kVibrate, "Vibrate", -75}}) {
        placeSwitchIcon(container, *p.sw, p.x, switchY);
        draw::addText(container, p.label, s.font1, 8, p.x, switchY - 35.0 / 2 - 11);
    }

    // The buttons, one row step apart.
    const Value& b1 = app.style.value("button", Value::object()).value("b1", Value::object());
    const qd::ButtonStyle style = qd::ButtonStyle::fromJson(b1);
    double y = at.y;
    // Each call places a button at y and then moves y one step on, so the order of the calls is
    // the order on screen. With at.y of 100 and btnspace of 40 the buttons land at 100, 140, 180
    // and so on.
    auto addButton = [&](const std::string& label, display::TapListener onTap) {
        qd::ButtonOptions o;
        o.w = at.width;
        o.x = at.x;
        o.y = y;
        o.onTap = std::move(onTap);
        qd::Button b = app.ui->newButton(container, label, style, o);
        y += at.btnspace;
        return b;
    };
    auto linkTap = [](const TapEvent& e) { return shell().onGoLink(e); };
    // Both link buttons share one listener, so the field stored on the button's object is what
    // tells them apart.
    addButton("About Brevola", linkTap).object->fields["link"] = "main";
    std::string remoteCaption = "Set Remote";
    // The remote's name is added only when a code is stored and the remote has a name; otherwise
    // the plain caption stays.
    if (const std::string code = textProp(kRemoteProperty); !code.empty() && !s.remote().name.empty())
        remoteCaption += " / " + s.remote().name;
    addButton(remoteCaption, [](const TapEvent& e) { return shell().setRemoteTypeAlert(&e); });
    addButton("Comments / Questions / Problems", linkTap).object->fields["link"] = "comments";
    addButton("Delete Account", [](const TapEvent& e) { return shell().deleteAccount(&e); });
    if (s.welcome) addButton("Brevola Video Overview", [](const TapEvent&) { return shell().showWelcomeScreen(); });
    // y already points at the next free slot, so one step back gives the last button, whether or
    // not the optional one was added.
    const double lastY = y - at.btnspace;

    // The sync-code box under the last button.
    const double boxH = 58;
    // The rest of the box hangs on this edge. With the last button at 220 the box spans 250 to
    // 308, its middle is 279, the code is drawn at 271 and the caption at 293.
    const double boxTop = lastY + 30;
    const double boxMid = boxTop + boxH / 2;
    auto box = container.addRoundedRect(at.x, boxMid, display::contentArea().visibleWidth - 30, boxH, 6);
    box->setFillColor(kWhite);
    box->alpha = 0.1;
    box->addTapListener([](const TapEvent&) { return shell().syncCodeTap(); });
    draw::addText(container, "SYNC CODE", s.font1, 9, at.x, boxTop + boxH - 15, 0.5);
    const std::string code = s.syncCode();
    draw::addText(container, code.empty() ? "..." : code, s.font1, 25, at.x, boxMid - 8);
    // The box shows "..." for now, and a code is asked for.
    if (code.empty()) s.getAccount();
    return nullptr;
}

// ---- account deletion ----------------------------------------------------------------------------

std::string userDataFolder() {
    // An unset folder means Documents, the same choice clearCurrentEditSession makes for the
    // in-progress file.
    const std::string& dir = qd::app().userDataDirectory;
    return dir.empty() ? storage::folderPath(storage::Folder::Documents) : dir;
}

// Empties the user-data folder except for the settings file. The order matters: close the stores,
// delete, drop the cached properties, then reopen, so that the stores start on the emptied folder.
// A true result says the folder was accepted, not that each removal succeeded.
bool wipeUserData() {
    qd::App& app = qd::app();
    const std::string folder = userDataFolder();
    // Checked before the stores are closed, so a refusal leaves them open and usable.
    if (folder.empty() || !storage::isInsideAppFolders(folder)) {
        app.dbg().log("account deletion: the user-data folder is not the app's; nothing deleted");
        return false;
    }
    // SQLite keeps its files open: close the stores before their files go.
    if (app.gameData) app.gameData->close();
    if (app.appData) app.appData->close();
    const std::string settingsFile = qd::config::settingsFilePath();
    if (auto names = storage::listDirectory(folder)) {
        for (const auto& name : *names) {
            const std::string path = folder + "/" + name;
            // The match is on the full path as text, so settingsFilePath must spell the folder the
            // same way as userDataFolder for the file to be spared.
            if (path == settingsFile) continue;
            // Folders need removeTree because they go together with their contents.
            if (storage::isDirectory(path)) storage::removeTree(path);
            else storage::removeFile(path);
        }
    }
    // Later reads start from the missing file; a later write cannot bring the
    // deleted properties back.
    qd::dropPropertyCache();
    if (app.gameData) app.gameData->reopen();
    if (app.appData) app.appData->reopen();
    return true;
}

// Only asks; the deletion starts in deleteAccountGo once the red button is chosen. Cancel carries
// no function, so nothing is deleted.
bool Shell::deleteAccount(const TapEvent* /*event*/) {
    std::vector<qd::AlertOption> buttons(2);
    buttons[0].t = "YES, DELETE ACCOUNT";
    buttons[0].clr = "ff0000";
    buttons[0].func = [](const TapEvent* e, const qd::AlertOption& o) { shell().deleteAccountGo(e, o); };
    buttons[1].t = "Cancel";
    qd::app().showAlert(name, "Delete account.  Are you sure you want to delete your account?", buttons,
                        qd::AlertOptions{});
    return true;
}

// Clears the phone first and then asks the gateway to delete the code, without waiting for its
// answer before the local files go. Reading the code after the wipe would find the property cache
// dropped.
bool Shell::deleteAccountGo(const TapEvent* /*event*/, const qd::AlertOption& /*option*/) {
    // The code is read while the property cache still holds it.
    const std::string code = syncCode();
    wipeUserData();
    // The reply may come after the Shell is gone; the callback then does nothing.
    std::weak_ptr<const int> alive = settingsAlive;
    const bool sent = gatewayGet(
        kGatewayNewCode, {{"delete", code}},
        [alive](const engine::net::HttpReply& reply) {
            if (alive.lock()) shell().deleteAccountComplete(reply);
        },
        gatewayTimeoutMs);
    if (!sent) {
        // No code or no gateway address: the phone's files are gone all the same.
        engine::net::HttpReply none;
        none.isError = true;
        none.errorText = "not sent";
        // The callback serves only a request that was sent, so the closing message has to be
        // started here.
        deleteAccountComplete(none);
    }
    return true;
}

// Reached from the gateway's reply and from the unsent case alike; the reply itself is not read.
bool Shell::deleteAccountComplete(const engine::net::HttpReply& /*event*/) {
    qd::app().showAlert(name, "Account Deleted", Value::array({"OK"}));
    return true;
}

}  // namespace brevola
