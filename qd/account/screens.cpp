// The account package's screens: registration and the look and checks they share.
#include "qd/account/screens.h"

#include <algorithm>

#include "engine/display/stage.h"
#include "engine/native/alert.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/translations.h"
#include "qd/util/values.h"

namespace qd::accountscreens {

namespace display = engine::display;
using values::member;

// Registers the package's screens and supplies their common frame. AccountScreen sends each step
// to the app's hook or, without one, to build(), shown() or hidden(), and keeps the timers a
// screen starts. The look helpers read the app's current style through styleAt() on each call and
// turn it into texts, fields, panels and buttons. FieldStash moves text fields aside and back, and
// can pass them to showMessage() for the same purpose. The checks at the end judge plain strings
// and touch no screen.
void registerAccountScreens() {
    registerSceneAccountConnect();
    registerOverlayAccountConnectEmail();
    registerOverlayAccountConnectEmailCode();
    registerOverlayAccountConnectEmailComplete();
    registerOverlayAccountSetup();
    registerOverlayProfile();
}

// ---- screens ------------------------------------------------------------------------

void AccountScreen::create(const engine::scene::SceneEvent& e) {
    // hooks_ holds members of CustUI in the constructor's order: create, show, hide. A hook is
    // called in every phase, whereas build() is spared the "did" phase so that its objects are not
    // made twice.
    if (auto hook = app().custui.*hooks_[0]) return hook(view(), e);
    if (e.phase != engine::scene::Phase::Did) build(e);
}

void AccountScreen::show(const engine::scene::SceneEvent& e) {
    if (auto hook = app().custui.*hooks_[1]) return hook(view(), e);
    // Unlike build(), shown() gets every phase, so an override must test e.phase itself.
    shown(e);
}

void AccountScreen::hide(const engine::scene::SceneEvent& e) {
    if (auto hook = app().custui.*hooks_[2]) return hook(view(), e);
    // No timers are cancelled here. An override that wants them stopped on hiding calls
    // cancelTimers(); otherwise they run until destroy() or the destructor.
    hidden(e);
}

void AccountScreen::after(double ms, std::function<void()> fn) {
    timers_.push_back(engine::time::after(ms, std::move(fn), alive_));
}

void AccountScreen::cancelTimers() {
    for (auto id : timers_) engine::time::cancelTimer(id);
    // destroy() and the destructor both come here; the second call finds an empty list.
    timers_.clear();
}

// ---- look ---------------------------------------------------------------------------

const Value& styleAt(std::initializer_list<const char*> path) {
    // Steps down one key at a time, so {"button", "b1"} gives style.button.b1, and a missing key
    // makes the rest of the walk null. The result is a reference, not a copy: don't keep it across
    // a change of app().style.
    const Value* v = &app().style;
    for (const char* key : path) v = &member(*v, key);
    return *v;
}

PanelStyle panelStyle() { return PanelStyle::fromJson(styleAt({"panel", "p1"})); }

ButtonStyle buttonStyle(const char* name) {
    const Value& own = styleAt({"button", name});
    // The fallback is all or nothing: a named style that is an object is used as it stands, and
    // keys it lacks are not filled in from b1.
    return ButtonStyle::fromJson(own.is_object() ? own : styleAt({"button", "b1"}));
}

ui::InputStyle inputStyle() {
    const Value& own = styleAt({"input", "b1"});
    if (own.is_object()) return ui::InputStyle::fromJson(own);
    // Used whole when style.input.b1 is no object; only the font name still follows the app's
    // style.
    return ui::InputStyle::fromJson({{"height", 30},
                                     {"radius", 4},
                                     {"border", {{"color", "9a9a9a"}, {"size", 2}}},
                                     {"color", "ffffff"},
                                     {"tx", {{"font", bodyFont().font}, {"size", 14}, {"color", "222222"}}}});
}

FontStyle bodyFont() { return FontStyle::fromJson(styleAt({"font", "tx"})); }

Value panelTextColour() {
    const Value& c = styleAt({"panel", "p1", "tx", "color"});
    return c.is_null() ? Value("000000") : c;
}

std::string appName() { return values::toText(member(app().settings, "quendleName")); }

std::shared_ptr<display::Text> addCentredText(display::Group& group, const std::string& text, const FontStyle& font,
                                              double x, double top, double width, const Value& colour) {
    auto t = group.addText({.text = text,
                            .x = x,
                            .y = top,
                            .font = font.font,
                            .fontSize = font.size,
                            .width = width,
                            .align = display::TextAlign::Center});
    // Puts the text's top edge at y, so that longer, wrapped text grows downwards only.
    t->anchorY = 0;
    // A null colour means none was given, and the font's own colour applies.
    t->setFillColor(AppUtils::getClr(colour.is_null() ? font.color : colour));
    return t;
}

ui::TextFieldOptions fieldOptions(const std::string& placeholder, std::optional<std::string> text,
                                  engine::native::TextInputListener listener) {
    ui::TextFieldOptions o;
    o.placeholder = placeholder;
    o.text = std::move(text);
    o.listener = std::move(listener);
    return o;
}

engine::native::TextInputListener onSubmit(std::function<void()> fn) {
    // The listener owns fn and whatever fn captures, for as long as the listener itself is kept.
    return [fn = std::move(fn)](const engine::native::TextInputEvent& e) {
        if (e.phase == engine::native::TextInputPhase::Submitted) fn();
    };
}

PanelBody connectPanel(display::Group& view, double height, std::function<void()> onClose) {
    PanelOptions po;
    po.width = display::contentArea().width - 50;
    po.height = height;
    po.onClose = std::move(onClose);
    return app().ui->newPanel(view, appName() + " Connect", panelStyle(), po);
}

Button addActionButton(display::Group& group, const std::string& caption, double x, double y, double width,
                       std::function<void()> fn, const ButtonStyle* style) {
    ButtonOptions o;
    o.w = width;
    o.x = x;
    o.y = y;
    o.onTap = [fn = std::move(fn)](const engine::input::TapEvent&) {
        fn();
        return true;
    };
    // style is read only during this call, so it may point to a caller's local variable.
    Button b = app().ui->newButton(group, caption, style ? *style : buttonStyle("b1"), o);
    // The name follows the caption, so it changes with a translated caption, and two buttons of
    // one caption share a name.
    b.object->name = caption;
    return b;
}

std::shared_ptr<display::Container> addGreyBox(display::Group& group, const std::string& caption, double x, double y,
                                               double w, double h) {
    auto box = group.addContainer(w, h);
    box->x = x;
    box->y = y;
    box->name = caption;
    // Rectangle and label are placed relative to the container, so moving the box moves both. No
    // tap handler is attached here; that is up to the caller.
    auto bk = box->addRoundedRect(0, 0, w, h, 4);
    bk->setFillColor(0.87, 0.87, 0.87);
    auto label = box->addText(
        {.text = caption, .font = bodyFont().font, .fontSize = 10, .align = display::TextAlign::Center});
    label->setFillColor(0.4, 0.4, 0.4);
    return box;
}

// ---- fields out of sight ---------------------------------------------------------------

void FieldStash::hide() {
    for (Entry& e : fields_) {
        auto f = e.field.lock();
        // Skips fields that no longer exist and those already moved. Without the away test, a
        // second hide() of a field from x 100 would store 2100 as its home, and restore() would
        // leave it out of sight.
        if (!f || e.away) continue;
        e.x = f->x;
        f->x = e.x + 2000;
        e.away = true;
    }
}

void FieldStash::restore() {
    for (Entry& e : fields_) {
        auto f = e.field.lock();
        // A field that was never hidden still has 0 stored in its entry and would jump there
        // without this test. A position set while the field was away is overwritten.
        if (!f || !e.away) continue;
        f->x = e.x;
        e.away = false;
    }
}

// A snapshot of the fields alive now, as weak handles that keep none of them alive. Fields added
// later are not in it, and the entries' away marks stay unchanged.
std::vector<display::WeakHandle<display::DisplayObject>> FieldStash::handles() const {
    std::vector<display::WeakHandle<display::DisplayObject>> out;
    for (const Entry& e : fields_) {
        if (auto f = e.field.lock()) out.emplace_back(std::static_pointer_cast<display::DisplayObject>(f));
    }
    return out;
}

void showMessage(const std::string& title, const std::string& text, const std::string& button,
                 const std::vector<display::WeakHandle<display::DisplayObject>>& hide) {
    AlertOptionList buttons(1);
    buttons[0].t = button;
    buttons[0].main = true;
    AlertOptions options;
    options.hide = hide;
    app().showAlert(title, text, buttons, options);
}

// The button text is fixed and not translated, whereas showMessage() takes its caption from the
// caller.
void showNative(const std::string& title, const std::string& text) { engine::native::showAlert(title, text, {"OK"}); }

// ---- checks ---------------------------------------------------------------------------

std::size_t charCount(const std::string& text) {
    // Counts each byte except UTF-8 continuation bytes, whose top bits are 10. "é" is C3 A9: C3
    // counts, A9 does not, giving 1. Malformed text is not detected.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool validEmail(const std::string& text) {
    // The pattern search is recursive; a pasted novel is no address anyway.
    constexpr std::size_t kLongestText = 1000;
    // The limit is in bytes and is tested first, so the search never starts on a text of 1001
    // bytes or more.
    return text.size() <= kLongestText && AppUtils::isValidEmail(text);
}

std::optional<std::string> registerCheck(const std::string& email, const std::string& password,
                                         const std::string& verify) {
    // Nothing is trimmed, so a single space counts as filled in.
    if (email.empty() || password.empty() || verify.empty()) return t("Please enter your email address/password.");
    // 50 characters pass and 51 fail. This stands before the address check because that search is
    // recursive and should not get long input.
    if (charCount(email) > kEmailMaxChars) return t("Your email address is too long.");
    if (!AppUtils::isValidEmail(email)) return t("Please enter a valid email address");
    if (password != verify) return t("Password and confirm password do not match.");
    return std::nullopt;
}

bool safeRemotePart(const std::string& text, bool segment) {
    // The empty test must come first, as front() on an empty string is undefined.
    if (text.empty() || text.front() == '/') return false;
    // A std::string can hold a NUL in its middle, where C file functions would end the path early.
    if (text.find('\0') != std::string::npos || text.find('\\') != std::string::npos) return false;
    if (segment && text.find('/') != std::string::npos) return false;
    for (const std::string& part : values::split(text, "/")) {
        // Only a whole part counts: "a/../b" is refused, while "a..b" passes.
        if (part == "..") return false;
    }
    return true;
}

}  // namespace qd::accountscreens
