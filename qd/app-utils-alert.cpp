// The modal alert and the 9-slice button and box of the utilities module.

#include <algorithm>
#include <cmath>

#include "engine/codec/json.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/scene/scenes.h"
#include "engine/time/easing.h"
#include "engine/time/transitions.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/util/values.h"

namespace qd {

namespace display = engine::display;
namespace ttime = engine::time;
using engine::codec::findMember;

namespace {

using values::member;
using values::numberOr;
using values::textOr;

// The style the alert draws with when the app has set none: the look of the
// framework's own default alert, so that an alert always shows.
const Value& builtInStyle() {
    // Built once on first use and handed out by reference. It names neither `btn9` nor `box`, so
    // an alert in this style is drawn with plain rounded rectangles and needs no image sheets.
    static const Value style = {
        {"bgColor", "1c2336"},
        {"radius", 5},
        {"marginTx", 22},
        {"marginBtn", 15},
        {"txTitle", {{"font", "Kanit-ExtraBold.ttf"}, {"size", 20}, {"color", "ffffff"}}},
        {"tx", {{"font", "Kanit-Regular.ttf"}, {"size", 11}, {"color", "efefef"}}},
        {"txBtn", {{"font", "Kanit-ExtraBold.ttf"}, {"size", 14}, {"color", "ffffff"}}},
        {"btn", {{"bgColor", "1b47c2"}, {"bgColorMain", "1b47c2"}, {"bgColorOther", "888888"}}},
    };
    return style;
}

std::shared_ptr<display::Text> makeText(const std::string& content, const Value& font, double wrap,
                                        display::TextAlign align) {
    // A wrap of zero or less is passed on as width 0, which is how the title is made. The font
    // size falls back to 14 when the style gives none.
    const display::TextOptions o{.text = content,
                                 .font = textOr(font, "font"),
                                 .fontSize = numberOr(font, "size", 14),
                                 .width = wrap > 0 ? wrap : 0,
                                 .align = align};
    auto t = std::make_shared<display::Text>(o);
    t->align = align;
    t->setFillColor(AppUtils::getClr(member(font, "color")));
    return t;
}

// The nine frames of each half of a 9-slice sheet, row by row: rest 1..9, pressed 10..18.
std::shared_ptr<display::ImageSheet> nineSliceSheet(const std::string& image, double s, double c) {
    // The middle band is what the two corner cuts leave of one square half. With s = 100 and c =
    // 30 it is 40 wide: the rest half has columns at x 0, 30 and 70, and the pressed half, lying
    // to its right, at 100, 130 and 170. The rows are the same for both halves.
    double m = s - 2 * c;
    std::vector<display::ImageSheet::Frame> frames;
    for (double half : {0.0, s}) {
        const double xs[3] = {half, half + c, half + c + m};
        const double ws[3] = {c, m, c};
        const double ys[3] = {0, c, c + m};
        const double hs[3] = {c, m, c};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) frames.push_back({xs[col], ys[row], ws[col], hs[row]});
    }
    return std::make_shared<display::ImageSheet>(image, std::move(frames));
}

std::shared_ptr<display::NineSlice> nineSlice(const std::string& image, const std::string& label, double w, double h,
                                              double srcSize, double cutSize, const std::string& font, double size,
                                              const Value& color, const Value& colorOver) {
    // 1 and 10 are the first rest frame and the first pressed frame, counted from one. They depend
    // on the order in which nineSliceSheet pushes its frames, so change both together.
    display::NineSlice::Look look{nineSliceSheet(image, srcSize, cutSize), 1, 10};
    auto button = std::make_shared<display::NineSlice>(look, w, h);
    display::Color rest = AppUtils::getClr(color);
    display::Color pressed = colorOver.is_null() ? rest : AppUtils::getClr(colorOver);
    // Without a colour of its own the pressed label keeps the rest colour. An empty label, as
    // boxes have, is given size 1 instead of the style's size.
    button->setLabel(label, font, label.empty() ? 1 : size, rest, pressed);
    return button;
}

}  // namespace

// ---- records ------------------------------------------------------------------------

AlertOption AlertOption::fromJson(const Value& v) {
    // A button may be an object or a bare value, which becomes the caption. `func` is not read
    // here, so a button described as JSON closes the alert without running a handler of its own.
    AlertOption o;
    if (v.is_object()) {
        o.t = textOr(v, "t");
        o.main = engine::codec::getBool(v, "main");
        o.clr = textOr(v, "clr");
        o.o = member(v, "o");
    } else {
        o.t = values::toText(v);
    }
    return o;
}

Value AlertOption::toJson() const {
    // `func` has no JSON form and is left out; the colour and the attached value are written only
    // when set.
    Value v = {{"t", t}, {"main", main}};
    if (!clr.empty()) v["clr"] = clr;
    if (!o.is_null()) v["o"] = o;
    return v;
}

AlertOptions AlertOptions::fromJson(const Value& v) {
    AlertOptions o;
    if (!v.is_object()) return o;
    // Only an explicit false is recorded. A true, missing or non-boolean value leaves `capture`
    // unset, and showAlert then takes it as true.
    if (const Value& c = member(v, "capture"); c.is_boolean() && !c.get<bool>()) o.capture = false;
    if (const Value& s = member(v, "style"); s.is_object()) o.style = s;
    if (auto w = values::toNumber(member(v, "minWidth"))) o.minWidth = *w;
    if (auto h = values::toNumber(member(v, "minHeight"))) o.minHeight = *h;
    o.stack = engine::codec::getBool(v, "stack");
    return o;
}

Value AlertOptions::toJson() const {
    // Writes only what was set, so that the reader's defaults still apply to the rest. The objects
    // in `hide` are live references and are not written.
    Value v = Value::object();
    if (capture) v["capture"] = *capture;
    if (!style.is_null()) v["style"] = style;
    if (minWidth) v["minWidth"] = *minWidth;
    if (minHeight) v["minHeight"] = *minHeight;
    if (stack) v["stack"] = true;
    return v;
}

const AlertOption* AlertLayer::optionFor(const display::DisplayObject* target) const {
    if (!target) return nullptr;
    // The layer itself is the target when the tap fell beside the buttons; it has an option only
    // if the alert has exactly one button. The returned pointer refers into this layer and is
    // valid no longer than the layer's records are.
    if (target == this) return alertOption ? &*alertOption : nullptr;
    for (const auto& [object, option] : buttonOptions) {
        if (object == target) return &option;
    }
    return nullptr;
}

// ---- opening ----------------------------------------------------------------------------

std::shared_ptr<AlertContentBox> AppUtils::showAlert(const std::string& title, const std::string& body,
                                                     const Value& buttons, const Value& options) {
    // A value that is not an array gives an alert without buttons, which a tap anywhere closes.
    // The list is local, so the reordering of two buttons does not reach the caller's JSON.
    AlertOptionList list;
    if (buttons.is_array()) {
        for (const auto& b : buttons) list.push_back(AlertOption::fromJson(b));
    }
    return showAlert(title, body, list, AlertOptions::fromJson(options));
}

namespace {

// The backdrop, taken before the alert itself is on the screen: the screen as
// it looks now (blurred once the layer is up), or a dark veil.
display::Handle alertBackdrop(bool capture, double vw, double vh) {
    if (capture) {
        // Zero is the middle of the visible area here, because the layer that will hold the
        // picture has its origin there.
        auto picture = display::captureStage(nullptr);
        picture->x = 0;
        picture->y = 0;
        return picture;
    }
    auto dark = std::make_shared<display::Rect>(vw, vh);
    dark->setFillColor(0, 0, 0);
    dark->alpha = 0.6;
    return dark;
}

// The alert layer over the visible area, on top of everything, holding the
// backdrop (a captured one blurs in) and a dark layer that fades in over it.
std::shared_ptr<AlertLayer> openAlertLayer(App& app, const display::Handle& backdrop, const AlertOptions& options,
                                           bool capture) {
    const display::ContentArea& ca = display::contentArea();
    const double vw = ca.visibleWidth, vh = ca.visibleHeight;
    auto layer = std::make_shared<AlertLayer>(vw, vh);
    layer->name = "alertPopup";
    // The layer's origin sits in the centre of the visible area, so everything inside it is laid
    // out around (0, 0): a box of width W runs from -W/2 to W/2.
    layer->x = ca.screenOriginX + vw / 2;
    layer->y = ca.screenOriginY + vh / 2;
    display::stage().top().insert(layer);
    // Taps and closing find the alert through this pointer alone. It is overwritten without a
    // check, so an earlier alert has to be closed before this runs.
    app.alertPopup = layer;
    layer->settings = options;
    layer->insert(backdrop);
    layer->bk = backdrop;
    // Remembered so that closing only unblurs a backdrop that was blurred.
    layer->captured = capture;
    if (capture) {
        ttime::TransitionSpec blur;
        blur.values = {{ttime::Property::BlurX, 30}, {ttime::Property::BlurY, 30}};
        blur.time = 200;
        ttime::transitionTo(backdrop, blur);
    }
    // Inserted after the backdrop and before the content box, so it darkens the first and not the
    // second. Its later fade-out also times the removal of the layer, see onAlertTap.
    auto dark = display::make<display::Rect>(layer.get(), vw, vh);
    dark->setFillColor(0, 0, 0);
    dark->alpha = 0;
    layer->bk2 = display::Handle(dark);
    ttime::TransitionSpec darken;
    darken.values = {{ttime::Property::Alpha, 0.5}};
    darken.time = 200;
    ttime::transitionTo(dark, darken);
    return layer;
}

// The content box, which fades and springs in.
std::shared_ptr<AlertContentBox> springInBox(const std::shared_ptr<AlertLayer>& layer,
                                             const display::Handle& backdrop) {
    const display::ContentArea& ca = display::contentArea();
    auto box = display::make<AlertContentBox>(layer.get(), ca.visibleWidth, ca.visibleHeight);
    box->name = "cbox";
    // The box starts invisible and at 0.8 scale. Both transitions wait the same delay, so it turns
    // visible in the short first part of its growth and the overshoot of outBack is seen.
    box->alpha = 0;
    box->xScale = box->yScale = 0.8;
    box->bk = backdrop;
    box->popup = layer;
    layer->cbox = box;
    ttime::TransitionSpec appear;
    appear.values = {{ttime::Property::Alpha, 1}};
    appear.time = 30;
    appear.delay = 150;
    ttime::transitionTo(box, appear);
    ttime::TransitionSpec grow;
    grow.values = {{ttime::Property::XScale, 1}, {ttime::Property::YScale, 1}};
    grow.time = 200;
    grow.delay = 150;
    grow.easing = ttime::easing::outBack;
    ttime::transitionTo(box, grow);
    return box;
}

// The alert's measures: its margins, width and height, and the texts of its
// title, body and button captions, made and measured but not yet placed.
struct AlertLayout {
    double mt = 0, mb = 0, radius = 0;  // text margin, button margin, corner radius
    double W = 0, H = 0;
    bool stacked = false;   // buttons one above the other
    double Ht = 0, Hc = 0;  // the title's height, the tallest caption's
    std::shared_ptr<display::Text> title, body;
    std::vector<std::shared_ptr<display::Text>> captions;
};

// Texts are created here because the height depends on how they wrap. With the built-in style and
// two buttons, W is 260 and each caption wraps at (260 - 15) / 2 - 30 = 92.5. If the title is 24
// high, the body 30 and the tallest caption 17, H is 22 + 24 + 22 + 30 + 22 + 17 = 137.
AlertLayout measureAlert(const Value& style, const AlertOptions& options, const std::string& title,
                         const std::string& bodyText, const AlertOptionList& buttons) {
    AlertLayout l;
    const std::size_t n = buttons.size();
    l.mt = numberOr(style, "marginTx", 0);
    l.mb = numberOr(style, "marginBtn", 0);
    l.radius = numberOr(style, "radius", 0);
    l.W = options.minWidth.value_or(260);
    l.title = makeText(title, member(style, "txTitle"), 0, display::TextAlign::Center);
    l.body = makeText(bodyText, member(style, "tx"), l.W - l.mt, display::TextAlign::Center);
    l.body->anchorY = 0;
    l.stacked = n > 2 || options.stack;
    const Value& txBtn = member(style, "txBtn");
    const double captionWrap = l.stacked ? l.W - 3 * l.mb
                                         : (n > 0 ? (l.W - l.mb) / static_cast<double>(n) - 2 * l.mb : 0);
    for (const auto& b : buttons) {
        // Wide margins or many buttons can push the computed width to zero or below, and makeText
        // would take that as no wrap width; the floor of 1 prevents it.
        auto c = makeText(b.t, txBtn, std::max(1.0, captionWrap), display::TextAlign::Center);
        l.Hc = std::max(l.Hc, c->height());
        // Captions stay in the order of the buttons; addAlertButtons pairs the two by index.
        l.captions.push_back(c);
    }
    l.Ht = l.title->height();
    const double Ht = l.Ht, Hb = l.body->height(), mt = l.mt;
    l.H = l.stacked ? mt + Ht + mt + Hb + mt + static_cast<double>(n) * (l.Hc + l.mb / 2) + mt
                    : mt + Ht + mt + Hb + mt + l.Hc;
    // A minimum height can only enlarge the box. Title and body are placed from the top edge and
    // the buttons from the bottom one, so the extra space opens between them.
    if (options.minHeight && *options.minHeight > l.H) l.H = *options.minHeight;
    return l;
}

// The alert's buttons, side by side or stacked, each a 9-slice button of the
// style's button entry or a plain rounded rectangle, with its caption over it.
void addAlertButtons(App& app, AlertLayer& layer, AlertContentBox& box, const AlertOptionList& buttons,
                     const AlertLayout& l, const Value& style, const display::TapListener& onTap) {
    const std::size_t n = buttons.size();
    const double W = l.W, H = l.H, mt = l.mt, mb = l.mb, Hc = l.Hc;
    const Value& btn = member(style, "btn");
    const bool anyMain = std::any_of(buttons.begin(), buttons.end(), [](const AlertOption& b) { return b.main; });
    // `btn9` alone decides between image buttons and plain rectangles; a style with only
    // `btn9Main` still gets rectangles.
    const bool drawn = !textOr(btn, "btn9").empty();
    const double bh = Hc + mt;
    // Side by side, the width is shared so that gaps and outer margins are all mb/2. With W 260,
    // mb 15 and two buttons, a slot is 126.25 and a button 118.75 wide; the left edges are -122.5
    // and 3.75, and the last button ends at 122.5, which leaves 7.5 on either side.
    const double slot = n > 0 ? (W - mb / 2) / static_cast<double>(n) : 0;
    const double bw = l.stacked ? W - mb : slot - mb / 2;
    const double firstTop = l.stacked ? H / 2 - Hc - mt - static_cast<double>(n - (n > 0 ? 1 : 0)) * (Hc + 2 * mb) -
                                            mt / 4 - mb / 2
                                      : H / 2 - Hc - mt - mb / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const AlertOption& record = buttons[i];
        const double left = l.stacked ? -W / 2 + mb / 2 : -W / 2 + mb / 2 + static_cast<double>(i) * slot;
        const double top = l.stacked ? firstTop + static_cast<double>(i) * (Hc + mt + mb / 4) : firstTop;
        display::Handle object;
        if (drawn) {
            // The main button has its own look. The others take the "other" look only when some
            // button is main; if none is, they all share the plain one.
            std::string entry = record.main ? textOr(btn, "btn9Main")
                                : anyMain   ? textOr(btn, "btn9Other")
                                            : textOr(btn, "btn9");
            // The image button is placed by its centre, the rectangle below by its top left
            // corner; both cover the same area, so the caption's position suits either.
            ButtonOptions bo;
            bo.w = bw;
            bo.h = bh;
            bo.x = left + bw / 2;
            bo.y = top + bh / 2;
            bo.onTap = onTap;
            bo.container = false;
            Button made = app.ui->newButton(box, "",
                                            ButtonStyle::fromJson(member(member(app.style, "button"), entry.c_str())),
                                            bo);
            object = made.object;
        } else {
            std::string fill = record.main ? textOr(btn, "bgColorMain")
                               : anyMain   ? textOr(btn, "bgColorOther")
                                           : textOr(btn, "bgColor");
            // A colour set on the button itself beats the style, but only for plain rectangles;
            // image buttons do not use it.
            if (!record.clr.empty()) fill = record.clr;
            auto rect = display::make<display::RoundedRect>(&box, bw, bh, l.radius);
            rect->anchorX = rect->anchorY = 0;
            rect->x = left;
            rect->y = top;
            rect->setFillColor(AppUtils::getClr(fill));
            rect->addTapListener(onTap);
            object = rect;
        }
        // Without an object the caption and the record are left out too, so no label stands where
        // nothing can be tapped.
        if (!object) continue;
        object->name = "alertButton";
        // The field holds the JSON form, which lacks `func`. The tap handler uses the typed record
        // in buttonOptions instead, found by comparing addresses; buttonList holds a handle to the
        // same object.
        object->fields["alertOption"] = record.toJson();
        layer.buttonOptions.emplace_back(object.get(), record);
        box.buttonList.push_back(object);
        const auto& caption = l.captions[i];
        caption->x = left + bw / 2;
        caption->y = top + bh / 2;
        caption->touchEnabled = false;  // a tap on the caption is the button's
        // Inserted after its button so that it is drawn on top of it.
        box.insert(caption);
    }
}

}  // namespace

// Builds the alert from back to front: backdrop, veil, content box, texts, buttons. The caller's
// list is taken by reference and its two entries may change places, so a caller must not rely on
// the order afterwards. The tap listeners capture this module by bare pointer, so it has to
// outlive the alert.
std::shared_ptr<AlertContentBox> AppUtils::showAlert(const std::string& titleText, const std::string& bodyText,
                                                     AlertOptionList& buttons, AlertOptions options) {
    const display::ContentArea& ca = display::contentArea();

    // The open alert goes at once; the objects to hide move out of sight.
    closeAlertPop();
    // The previous alert must be closed by now, since closing puts back the objects it had hidden.
    // Otherwise an object hidden by both would have its off-screen position saved as the one to
    // return to.
    for (auto& weak : options.hide) {
        if (auto object = weak.lock()) {
            object->fields["yyr"] = object->y;
            object->y = ca.screenOriginY - 1000;
        }
    }
    const std::string title = titleText.empty() ? engine::codec::getString(app.settings, "quendleName") : titleText;

    const bool capture = options.capture.value_or(true);
    // Taken after the objects in `hide` have moved away, so that the picture does not show them.
    const display::Handle backdrop = alertBackdrop(capture, ca.visibleWidth, ca.visibleHeight);
    auto layer = openAlertLayer(app, backdrop, options, capture);
    // During a scene change the scene is already the one entering.
    if (engine::scene::Scene* scene = engine::scene::currentScene()) layer->sceneView = scene->viewHandle();

    // Nothing beneath reacts; with at most one button a tap anywhere closes.
    const std::size_t n = buttons.size();
    layer->addTouchListener([](const engine::input::TouchEvent&) { return true; });
    if (n >= 2) {
        layer->addTapListener([](const engine::input::TapEvent&) { return true; });
    } else {
        // With a single button, a tap beside it counts as a tap on it and runs the same handler.
        // With no button the alert just closes.
        if (n == 1) layer->alertOption = buttons.front();
        layer->addTapListener([this](const engine::input::TapEvent& e) { return onAlertTap(&e); });
    }

    auto box = springInBox(layer, backdrop);

    // The first style that is an object wins as a whole: the caller's, then the app's `a1`, then
    // the built-in one. Nothing is merged, so a margin missing from a partial style counts as 0.
    Value style = options.style.is_object() ? options.style : member(member(app.style, "alerts"), "a1");
    if (!style.is_object()) style = builtInStyle();
    // Two buttons side by side put the main one on the right.
    if (!(n > 2 || options.stack) && n == 2 && buttons[0].main) std::swap(buttons[0], buttons[1]);
    // Measured after the possible swap, because the captions are made in button order.
    const AlertLayout l = measureAlert(style, options, title, bodyText, buttons);

    // The box, the title at its top and the body below.
    auto rr = display::make<display::RoundedRect>(box.get(), l.W, l.H, l.radius);
    rr->name = "rr";
    rr->setFillColor(getClr(member(style, "bgColor")));
    box->rr = box->innerBox = rr;
    // The title is placed by its middle and the body by its top edge. In a box 137 high with a
    // text margin of 22 and a title 24 high, the title's y is -68.5 + 22 = -46.5 and the body
    // starts at -46.5 + 12 + 11 = -23.5.
    l.title->y = -l.H / 2 + l.mt;
    box->insert(l.title);
    box->title = box->titleText = l.title;
    l.body->y = l.title->y + l.Ht / 2 + l.mt / 2;
    box->insert(l.body);
    box->text = l.body;

    addAlertButtons(app, *layer, *box, buttons, l, style,
                    [this](const engine::input::TapEvent& e) { return onAlertTap(&e); });

    // A 9-slice box behind everything, the plain box kept invisible as rr.
    if (std::string panel = textOr(style, "box"); !panel.empty()) {
        auto nine = createBox9(member(member(app.style, "panel"), panel.c_str()), l.W, l.H);
        nine->x = rr->x;
        nine->y = rr->y;
        nine->anchorX = rr->anchorX;
        nine->anchorY = rr->anchorY;
        box->insert(0, nine);
        rr->alpha = 0;
    }

    // Recorded before the app's hook is called, since the hook is handed these settings. The hook
    // comes last and so finds the alert complete.
    layer->settings.box = rr;
    if (app.custui.showAlertCustScreen) app.custui.showAlertCustScreen(layer, box, layer->settings);
    return box;
}

// ---- closing -----------------------------------------------------------------------------

bool AppUtils::onAlertTap(const engine::input::TapEvent* event) {
    // Holds the layer for the whole call, because the handler below may open another alert, which
    // removes this one. Every path returns true, including a tap that finds no alert open.
    auto layer = app.alertPopup;
    if (!layer) return true;
    // A tap during the fade-out runs no handler a second time.
    if (layer->closing) return true;
    layer->closing = true;

    if (auto bk = layer->bk.lock(); bk && layer->captured) {
        ttime::TransitionSpec unblur;
        unblur.values = {{ttime::Property::BlurX, 0}, {ttime::Property::BlurY, 0}};
        unblur.time = 200;
        ttime::transitionTo(bk, unblur);
    }
    // The fade's callback holds the layer weakly, so that a pending transition does not keep a
    // removed alert alive.
    std::weak_ptr<AlertLayer> weak = layer;
    if (auto bk2 = layer->bk2.lock()) {
        ttime::TransitionSpec fade;
        fade.values = {{ttime::Property::Alpha, 0}};
        fade.time = 200;
        fade.onComplete = [this, weak] {
            auto l = weak.lock();
            // By the time the fade ends a handler may have opened a new alert. Comparing the
            // pointers keeps this late callback from closing that one.
            if (l && app.alertPopup == l) closeAlertPop();
        };
        ttime::transitionTo(bk2, fade);
    } else {
        closeAlertPop();
    }
    if (layer->cbox) {
        ttime::TransitionSpec shrink;
        shrink.values = {{ttime::Property::Alpha, 0}, {ttime::Property::XScale, 0.8}, {ttime::Property::YScale, 0.8}};
        // Shorter than the veil's fade of 200, so the box has vanished before the layer is
        // removed.
        shrink.time = 100;
        ttime::transitionTo(layer->cbox, shrink);
    }
    // The handler runs at once; it may open the next alert, which replaces this one.
    if (event) {
        // A null event closes the alert without running a handler. Otherwise the handler gets a
        // copy of the record, so what it does does not touch the layer's own list.
        if (const AlertOption* option = layer->optionFor(event->target); option && option->func) {
            AlertOption record = *option;
            record.func(event, record);
        }
    }
    return true;
}

bool AppUtils::closeAlertPop() {
    // The pointer is cleared before the layer is removed, so code that runs during the removal
    // sees no open alert. The local copy keeps the settings alive for the loop below. With no
    // alert open the call changes nothing.
    auto layer = std::move(app.alertPopup);
    app.alertPopup = nullptr;
    if (!layer) return true;
    if (!layer->removed()) layer->removeSelf();
    // Puts back the objects moved away at opening, from the y saved in their fields. Objects
    // destroyed meanwhile are skipped.
    for (auto& weak : layer->settings.hide) {
        if (auto object = weak.lock()) {
            if (auto y = values::toNumber(object->fields.value("yyr", Value()))) object->y = *y;
        }
    }
    return true;
}

// ---- 9-slice drawing ------------------------------------------------------------------------

std::shared_ptr<display::NineSlice> AppUtils::createButton9(const std::string& image, const std::string& label,
                                                            double width, double height, const ButtonStyle& style) {
    return nineSlice(image, label, width, height, style.srcSize, style.cutSize, style.tx.font, style.tx.size,
                     style.tx.color, style.tx.colorOver);
}

std::shared_ptr<display::NineSlice> AppUtils::createButton9(const std::string& image, const std::string& label,
                                                            double width, double height, const Value& style) {
    const Value& tx = member(style, "tx");
    // Absent slice sizes count as 0 and an absent text size as 14.
    return nineSlice(image, label, width, height, numberOr(style, "srcSize", 0), numberOr(style, "cutSize", 0),
                     textOr(tx, "font"), numberOr(tx, "size", 14), member(tx, "color"), member(tx, "colorOver"));
}

std::shared_ptr<display::NineSlice> AppUtils::createBox9(const PanelStyle& style, double width, double height) {
    auto box = nineSlice(style.img, "", width, height, style.srcSize, style.cutSize, style.tx.font, style.tx.size,
                         style.tx.color, style.tx.colorOver);
    // A box is built like a button with an empty label; switching the button behaviour off leaves
    // just the drawing.
    box->buttonEnabled = false;
    return box;
}

std::shared_ptr<display::NineSlice> AppUtils::createBox9(const Value& style, double width, double height) {
    auto box = createButton9(textOr(style, "img"), "", width, height, style);
    box->buttonEnabled = false;
    return box;
}

// ---- the application object's typed form ------------------------------------------------------

std::shared_ptr<display::Group> App::showAlert(const std::string& title, const std::string& text,
                                               std::vector<AlertOption>& buttons, const AlertOptions& options) {
    // An app's own alert replaces the standard one entirely and its result is returned as it is.
    // It receives JSON, so neither the buttons' functions nor the objects to hide are passed to
    // it, and the caller's list keeps its order.
    if (custui.showAlert) {
        Value list = Value::array();
        for (const auto& b : buttons) list.push_back(b.toJson());
        return custui.showAlert(title, text, list, options.toJson());
    }
    return utils->showAlert(title, text, buttons, options);
}

}  // namespace qd
