/*
 * Builds buttons, labels, backgrounds and overlay panels as display objects in a group the caller
 * passes in. Style and option records are filled from loosely typed values through one field table
 * per record, and some are written back through the same table. setApp has to run first, because
 * the app pointer it stores gives the other methods their styles, sounds, tap routing and
 * replacement hooks. Where such a hook is set, the builder hands its work to it and returns that
 * result. Taps on a panel's backdrop normally lead to closePanel, which hides the overlay and then
 * runs the stored close callbacks.
 */
#include "qd/game-ui.h"

#include "engine/display/stage.h"
#include "engine/native/text_field.h"
#include "qd/app-audio.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/sceneNames.h"
#include "qd/util/recordFields.h"
#include "qd/util/values.h"

namespace qd {

namespace display = engine::display;
using engine::input::TapEvent;
using engine::input::TouchEvent;

namespace {

using values::flag;
using values::member;
using values::number;
using values::textOr;

display::Color colour(const Value& v) { return AppUtils::getClr(v); }

void paint(display::DisplayObject& o, const Value& v) { o.setFillColor(colour(v)); }

// Put on the panel body and title strip, which lie above a backdrop that may close the panel when
// tapped.
bool swallowTouch(const TouchEvent&) { return true; }

// One line of text in a font record, centred on (x, y).
std::shared_ptr<display::Text> addLabel(display::Group& group, const std::string& label, const FontStyle& font,
                                        double x, double y) {
    auto t = group.addText(
        {.text = label, .x = x, .y = y, .font = font.font, .fontSize = font.size, .align = display::TextAlign::Center});
    paint(*t, font.color);
    // Without an alpha in the record, the text keeps the alpha it was created with.
    if (font.alpha) t->alpha = *font.alpha;
    return t;
}

// Border extra of a button: twice the size for a shadow, the size for any other border.
double borderExtra(const std::optional<BorderStyle>& border) {
    // The extra enlarges the centred container so the border fits. A shadow of size 3 behind a
    // width of 100 is shifted by 3 and reaches from -47 to 53, so a centred box needs 106. Any
    // other border of size 3 just makes a rectangle 103 wide.
    if (!border || border->size == 0) return 0;
    return border->type == "shadow" ? 2 * border->size : border->size;
}

// Callers add the border before the button's face, so that the face covers all but the edge that
// sticks out.
void addBorder(display::Group& group, const BorderStyle& border, double w, double h, double radius) {
    std::shared_ptr<display::RoundedRect> r;
    if (border.type == "shadow") r = group.addRoundedRect(border.size, border.size, w, h, radius);
    else r = group.addRoundedRect(0, 0, w + border.size, h + border.size, radius);
    paint(*r, border.color);
    r->alpha = border.alpha;
}

}  // namespace

// ---- records -----------------------------------------------------------------------

namespace {

using recordFields::Write;

// Style records are written by hand: numbers may be given as text, and their
// colours stay as written (hex text or a list).

template <auto Member>
recordFields::Field<typename recordFields::detail::MemberOf<decltype(Member)>::Record> style(
    std::string_view key, std::optional<Write> write = std::nullopt, std::string_view sub = {}) {
    // The record type is taken from the member pointer, so a table entry names just the member and
    // its key. Lenient rules are fixed here for every style table, and sub names a key inside the
    // object found under key.
    return recordFields::field<Member, recordFields::Rules::Lenient>(key, write, sub);
}

const recordFields::Table<FontStyle> kFontFields = {
    style<&FontStyle::font>("font"),
    style<&FontStyle::size>("size"),
    style<&FontStyle::color>("color", Write::Always),
    style<&FontStyle::alpha>("alpha"),
    style<&FontStyle::colorOver>("colorOver"),
};

const recordFields::Table<BorderStyle> kBorderFields = {
    style<&BorderStyle::size>("size"),
    style<&BorderStyle::type>("type"),
    style<&BorderStyle::color>("color", Write::Always),
    style<&BorderStyle::alpha>("alpha"),
};

const recordFields::Table<ShadowStyle> kShadowFields = {
    style<&ShadowStyle::size>("size"),
    style<&ShadowStyle::color>("color", Write::Always),
    style<&ShadowStyle::alpha>("alpha"),
};

// newButton passes style.toJson() to createButton9, so a field missing from this table would never
// reach a btn9 button.
const recordFields::Table<ButtonStyle> kButtonFields = {
    style<&ButtonStyle::type>("type"),
    style<&ButtonStyle::height>("height"),
    style<&ButtonStyle::radius>("radius"),
    style<&ButtonStyle::color>("color", Write::Always),
    style<&ButtonStyle::opacity>("opacity"),
    style<&ButtonStyle::border>("border"),
    style<&ButtonStyle::tx>("tx"),
    style<&ButtonStyle::tx_shadow>("tx_shadow"),
    style<&ButtonStyle::img>("img", Write::WhenSet),
    style<&ButtonStyle::srcSize>("srcSize", Write::WhenSet),
    style<&ButtonStyle::cutSize>("cutSize", Write::WhenSet),
    style<&ButtonStyle::spacing>("spacing"),
};

// onTap is a callback and has no key here. Options read from a value therefore leave it at its
// default, and code that wants its own handler sets it afterwards.
const recordFields::Table<ButtonOptions> kButtonOptionFields = {
    style<&ButtonOptions::w>("w"), style<&ButtonOptions::h>("h"),         style<&ButtonOptions::x>("x"),
    style<&ButtonOptions::y>("y"), style<&ButtonOptions::color>("color"), style<&ButtonOptions::container>("container"),
};

const recordFields::Table<IconStyle> kIconFields = {
    style<&IconStyle::color>("color"),
    style<&IconStyle::alpha>("alpha"),
};

const recordFields::Table<ImgButtonStyle> kImgButtonFields = {
    style<&ImgButtonStyle::size>("size"),   style<&ImgButtonStyle::radius>("radius"),
    style<&ImgButtonStyle::color>("color"), style<&ImgButtonStyle::border>("border"),
    style<&ImgButtonStyle::ico>("ico"),     style<&ImgButtonStyle::ico_shadow>("ico_shadow"),
};

const recordFields::Table<ImgButtonOptions> kImgButtonOptionFields = {
    style<&ImgButtonOptions::x>("x"),
    style<&ImgButtonOptions::y>("y"),
    style<&ImgButtonOptions::w>("w"),
    style<&ImgButtonOptions::h>("h"),
};

const recordFields::Table<FillStyle> kFillFields = {
    style<&FillStyle::color>("color", Write::Always),
    style<&FillStyle::alpha>("alpha"),
};

// closeColor is the one nested entry: it is read from a record such as {"close": {"color":
// "ff0000"}}, not from a key of its own.
const recordFields::Table<PanelStyle> kPanelFields = {
    style<&PanelStyle::type>("type"),
    style<&PanelStyle::radius>("radius"),
    style<&PanelStyle::fill>("fill"),
    style<&PanelStyle::bgColor>("bgColor", Write::Always),
    style<&PanelStyle::bgTitleColor>("bgTitleColor", Write::Always),
    style<&PanelStyle::closeColor>("close", Write::WhenSet, "color"),
    style<&PanelStyle::txTitle>("txTitle"),
    style<&PanelStyle::tx>("tx"),
    style<&PanelStyle::txLabel>("txLabel"),
    style<&PanelStyle::img>("img", Write::WhenSet),
    style<&PanelStyle::srcSize>("srcSize", Write::WhenSet),
    style<&PanelStyle::cutSize>("cutSize", Write::WhenSet),
};

// The callbacks goClose and onClose have no keys here and must be set in code after reading.
const recordFields::Table<PanelOptions> kPanelOptionFields = {
    style<&PanelOptions::width>("width"), style<&PanelOptions::height>("height"), style<&PanelOptions::full>("full"),
    style<&PanelOptions::close>("close"), style<&PanelOptions::type>("type"),     style<&PanelOptions::store>("store"),
};

const recordFields::Table<TextOptions> kTextOptionFields = {
    style<&TextOptions::x>("x"),
    style<&TextOptions::y>("y"),
    style<&TextOptions::style>("style"),
};

const recordFields::Table<BoxOptions> kBoxOptionFields = {
    style<&BoxOptions::w>("w"),
    style<&BoxOptions::h>("h"),
    style<&BoxOptions::x>("x"),
    style<&BoxOptions::y>("y"),
};

template <class R>
R readStyle(const Value& v, const recordFields::Table<R>& fields) {
    // Starts from a default record, so whatever read does not fill in keeps the default of the
    // struct.
    R r;
    recordFields::read(v, r, fields);
    return r;
}

}  // namespace

// Where a record has both directions, they share one table, so a key renamed there changes for
// reading and writing alike.
FontStyle FontStyle::fromJson(const Value& v) { return readStyle(v, kFontFields); }
Value FontStyle::toJson() const { return recordFields::write(*this, kFontFields); }
BorderStyle BorderStyle::fromJson(const Value& v) { return readStyle(v, kBorderFields); }
Value BorderStyle::toJson() const { return recordFields::write(*this, kBorderFields); }
ShadowStyle ShadowStyle::fromJson(const Value& v) { return readStyle(v, kShadowFields); }
Value ShadowStyle::toJson() const { return recordFields::write(*this, kShadowFields); }
ButtonStyle ButtonStyle::fromJson(const Value& v) { return readStyle(v, kButtonFields); }
Value ButtonStyle::toJson() const { return recordFields::write(*this, kButtonFields); }
ButtonOptions ButtonOptions::fromJson(const Value& v) { return readStyle(v, kButtonOptionFields); }
IconStyle IconStyle::fromJson(const Value& v) { return readStyle(v, kIconFields); }
ImgButtonStyle ImgButtonStyle::fromJson(const Value& v) { return readStyle(v, kImgButtonFields); }
ImgButtonOptions ImgButtonOptions::fromJson(const Value& v) { return readStyle(v, kImgButtonOptionFields); }
FillStyle FillStyle::fromJson(const Value& v) { return readStyle(v, kFillFields); }
Value FillStyle::toJson() const { return recordFields::write(*this, kFillFields); }
PanelStyle PanelStyle::fromJson(const Value& v) { return readStyle(v, kPanelFields); }
Value PanelStyle::toJson() const { return recordFields::write(*this, kPanelFields); }
PanelOptions PanelOptions::fromJson(const Value& v) { return readStyle(v, kPanelOptionFields); }
TextOptions TextOptions::fromJson(const Value& v) { return readStyle(v, kTextOptionFields); }
BoxOptions BoxOptions::fromJson(const Value& v) { return readStyle(v, kBoxOptionFields); }

// ---- module -------------------------------------------------------------------------

void GameUI::setApp(App& app) {
    // Only the address is kept, so the app must outlive this object and the tap listeners made
    // from it.
    app_ = &app;
    // The chapter display the settings name (nullptr for a name no module has).
    std::string display = textOr(member(member(app.settings, "leveldisp"), "chapterDef"), "display");
    // An empty or absent setting gives "qd.ui-func.game-chapterGrid", and a setting of "list"
    // gives "qd.ui-func.list".
    chapterDisplayModule = "qd.ui-func." + (display.empty() ? std::string("game-chapterGrid") : display);
    chapterDisplay = loadChapterDisplay(chapterDisplayModule);
    if (chapterDisplay) chapterDisplay->setApp(app);
}

display::TapListener GameUI::routerTap() const {
    // The pointer is copied into the listener, which then no longer depends on this GameUI. It is
    // read now, so setApp must have run before a listener is made.
    App* a = app_;
    return [a](const TapEvent& e) { return a->onTap(e); };
}

display::TapListener GameUI::closeTap() {
    // This listener captures the GameUI itself, so the object must live as long as anything on
    // screen that carries it. The event is passed by address and is meant for the duration of the
    // call.
    return [this](const TapEvent& e) { return closePanel(&e); };
}

// Has to remain callable without an object, because newPanel calls it from a lambda that captures
// nothing.
bool GameUI::noTapCloseKeyboard() {
    engine::native::setKeyboardFocus(nullptr);
    return true;
}

// ---- buttons ------------------------------------------------------------------------

Button GameUI::newButton(display::Group& group, const std::string& label, const ButtonStyle& style,
                         const ButtonOptions& options) {
    if (app_->custui.newButton) return app_->custui.newButton(group, label, style, options);

    // The extra goes into the container, and for btn9 into the picture as well. The face of a
    // plain button stays at w by h.
    const double e = borderExtra(style.border);
    const double w = options.w;
    // The caller's height wins over the style's, and with neither the height is 0.
    const double h = options.h.value_or(style.height.value_or(0));
    const double x = options.x.value_or(0), y = options.y.value_or(0);
    // A button without its own handler sends its taps to App::onTap.
    display::TapListener tap = options.onTap ? options.onTap : routerTap();

    Button b;
    if (style.type == "btn9") {
        b.button9 = app_->utils->createButton9(style.img, label, w + e, h + e, style.toJson());
        // If no picture button could be made, the caller gets a Button without an object and must
        // check for that before using it.
        if (!b.button9) return b;
        b.text = b.button9->label();
        // With container set to false the picture goes straight into the group and takes position
        // and tap itself. Otherwise a container takes both and the picture sits at its centre.
        // Either way b.object is the part to move or to listen on.
        if (options.container == false) {
            group.insert(b.button9);
            b.button9->x = x;
            b.button9->y = y;
            b.button9->addTapListener(tap);
            b.object = b.button9;
            return b;
        }
        auto clip = group.addContainer(w + e, h + e);
        clip->x = x;
        clip->y = y;
        clip->addTapListener(tap);
        clip->insert(b.button9);
        b.button9->x = 0;
        b.button9->y = 0;
        b.object = clip;
        return b;
    }

    // The parts are added from back to front: border, face, text shadow, label. Changing that
    // order would hide some of them.
    auto clip = group.addContainer(w + e, h + e);
    clip->x = x;
    clip->y = y;
    clip->addTapListener(tap);
    b.object = clip;
    // addBorder gets the bare w and h, since it adds the offset or growth itself. For 100 by 30
    // with a shadow of 2, the container is 104 by 34 and the shadow is a 100 by 30 box centred on
    // (2, 2).
    if (style.border && style.border->size != 0) addBorder(*clip, *style.border, w, h, style.radius);
    b.rect = clip->addRoundedRect(0, 0, w, h, style.radius);
    // A colour in the options overrides the style's colour for this one button.
    paint(*b.rect, options.color.is_null() ? style.color : options.color);
    if (style.opacity) b.rect->alpha = *style.opacity;
    // The shadow is a second text object with the same label, moved by its size on both axes. Code
    // that changes the label later has to set both text and text_shadow.
    if (style.tx_shadow) {
        const ShadowStyle& s = *style.tx_shadow;
        b.text_shadow = clip->addText({.text = label,
                                       .x = s.size,
                                       .y = s.size,
                                       .font = style.tx.font,
                                       .fontSize = style.tx.size,
                                       .align = display::TextAlign::Center});
        paint(*b.text_shadow, s.color);
        b.text_shadow->alpha = s.alpha;
    }
    b.text = addLabel(*clip, label, style.tx, 0, 0);
    return b;
}

ImgButton GameUI::newImgButton(display::Group& group, const std::string& icon, const ImgButtonStyle& style,
                               const ImgButtonOptions& options) {
    if (app_->custui.newImgButton) return app_->custui.newImgButton(group, icon, style, options);

    const double e = borderExtra(style.border);
    // The style's size gives a square, 50 by default, and w and h then override each side
    // separately. Size 60 with w = 90 gives 90 by 60, and the icon below becomes 60 by 40.
    double w = style.size.value_or(50), h = w;
    if (options.w) w = *options.w;
    if (options.h) h = *options.h;

    ImgButton b;
    b.object = group.addContainer(w + e, h + e);
    b.object->x = options.x.value_or(0);
    b.object->y = options.y.value_or(0);
    if (style.border && style.border->size != 0) addBorder(*b.object, *style.border, w, h, 4);
    b.rect = b.object->addRoundedRect(0, 0, w, h, style.radius);
    paint(*b.rect, style.color);
    const double iw = w / 1.5, ih = h / 1.5;
    if (style.ico_shadow) {
        const ShadowStyle& s = *style.ico_shadow;
        b.img_shadow = b.object->addImage(icon, iw, ih);
        b.img_shadow->x = s.size;
        b.img_shadow->y = s.size;
        paint(*b.img_shadow, s.color);
        b.img_shadow->alpha = s.alpha;
    }
    b.img = b.object->addImage(icon, iw, ih);
    paint(*b.img, style.ico.color.is_null() ? Value("ffffff") : style.ico.color);
    b.img->alpha = style.ico.alpha;
    // Unlike newButton, there is no fallback to routerTap: without onTap the button gets no tap
    // listener here.
    if (options.onTap) b.object->addTapListener(options.onTap);
    return b;
}

std::shared_ptr<display::Text> GameUI::newText(display::Group& group, const std::string& label,
                                               const TextOptions& options) {
    // No alignment is given, so unlike addLabel the text follows the engine's default instead of
    // being centred explicitly.
    auto t = group.addText(
        {.text = label, .x = options.x, .y = options.y, .font = options.style.font, .fontSize = options.style.size});
    paint(*t, options.style.color);
    return t;
}

// ---- panels --------------------------------------------------------------------------

PanelBody GameUI::newPanel(display::Group& group, const std::string& title, const PanelStyle& style,
                           const PanelOptions& options) {
    // Played before the hook is tried, so a replaced panel has the opening sound too.
    if (app_->audio) app_->audio->playSys("panelOpen");
    if (app_->custui.newPanel) return app_->custui.newPanel(group, title, style, options);

    const display::ContentArea& area = display::contentArea();
    const double cx = area.centerX(), cy = area.centerY();
    double W = options.width.value_or(area.width - 20);
    double H = options.height.value_or(area.height - 70);
    // Full size overrides even a width and height given in the options. With a visible area of 320
    // by 480 the panel becomes 310 by 440.
    if (options.full) {
        W = area.visibleWidth - 10;
        H = area.visibleHeight - 40;
    }
    const double r = style.radius.value_or(4);
    const bool closable = options.close.value_or(true);
    const double topEdge = cy - H / 2;

    // Added first so that it lies behind the panel and covers the whole visible area.
    auto backdrop = group.addRect(cx, cy, area.visibleWidth, area.visibleHeight);
    if (style.fill) {
        paint(*backdrop, style.fill->color);
        backdrop->alpha = style.fill->alpha;
    } else {
        backdrop->setFillColor(0, 0, 0);
        backdrop->alpha = 0.01;  // invisible but still takes taps
    }
    // goClose replaces the normal closing: the tap runs it instead of closePanel, and onClose is
    // not stored. With neither goClose nor permission to close, the backdrop gets no listener.
    if (options.goClose) {
        backdrop->addTapListener(options.goClose);
    } else if (closable) {
        backdrop->addTapListener(closeTap());
        // Assigned even when onClose is empty, so the callback of an earlier panel does not run
        // when this one closes.
        panelCloseFunc = options.onClose;
    }

    PanelBody p;
    auto body = group.addRoundedRect(cx, cy, W, H, r);
    paint(*body, style.bgColor);
    // The body needs its own tap listener, or a tap inside the panel could reach the backdrop and
    // close it. Here such a tap only drops the keyboard focus.
    body->addTapListener([](const TapEvent&) { return noTapCloseKeyboard(); });
    body->addTouchListener(swallowTouch);
    p.body = body;

    // The strip is centred on the panel's top edge, so 16 of its 32 units stand above the body.
    auto strip = group.addRoundedRect(cx, topEdge, W, 32, r);
    paint(*strip, style.bgTitleColor);
    strip->addTapListener([](const TapEvent&) { return true; });
    strip->addTouchListener(swallowTouch);
    // Squares off the strip's rounded lower corners: it runs from 2.5 to 17.5 below the top edge,
    // while the strip ends at 16.
    auto filler = group.addRect(cx, topEdge + 10, W, 15);
    paint(*filler, style.bgTitleColor);

    // The cross depends on close alone. With goClose set and close false there is no cross, but a
    // tap on the backdrop still runs goClose.
    if (closable) {
        p.close = group.addContainer(25, 25);
        p.close->x = cx + W / 2 - 15;
        p.close->y = topEdge + 1;
        p.close->addTapListener(options.goClose ? options.goClose : closeTap());
        auto icon = p.close->addImage("qd/img/ui/close.png", 20, 20);
        paint(*icon, style.closeColor.is_null() ? Value("ffffff") : style.closeColor);
    }

    // Both layouts keep the content clear of the title strip. The normal one leaves 30 above and
    // below. The full one leaves 21 at each end and moves down by 7, which makes 28 at the top and
    // 14 at the bottom.
    if (options.full) {
        p.container = group.addContainer(W - 20, H - 42);
        p.container->x = cx;
        p.container->y = cy + 7;
    } else {
        p.container = group.addContainer(W - 20, H - 60);
        p.container->x = cx;
        p.container->y = cy;
    }
    // Measured from the container's centre, for content placed inside it: a height of 350 gives
    // -175 and 175.
    p.top = -p.container->height() / 2;
    p.bottom = p.container->height() / 2;

    p.textTitle = addLabel(group, title, style.txTitle, cx, topEdge + 1);
    return p;
}

bool GameUI::closePanel(const TapEvent* event, const Value& argument) {
    if (app_->audio) app_->audio->playSys("panelClose");
    engine::native::setKeyboardFocus(nullptr);
    // The overlay is hidden before the callbacks run. The other way round, a panel opened by a
    // callback would be the one hidden.
    if (app_->custui.closePanel) app_->custui.closePanel(event, argument);
    else app_->hideOverlay();
    // Copies: a callback may open the next panel, which sets new ones.
    if (auto fn = panelCloseFunc) fn();
    // Looked up after the first callback has returned, so a function set during that call is the
    // one that runs here.
    if (auto fn = panelCloseNotifyFunc) fn(argument);
    return true;
}

// A plainer panel in fixed greys. Of the options it uses just width and height itself, and it
// leaves panelCloseFunc as it is.
PanelBody GameUI::insertPanel(display::Group& group, const std::string& title, const PanelOptions& options) {
    if (app_->custui.insertPanel) return app_->custui.insertPanel(group, title, options);

    const display::ContentArea& area = display::contentArea();
    const double cx = area.centerX(), cy = area.centerY();
    const double W = options.width.value_or(area.width - 20);
    const double H = options.height.value_or(area.height - 70);
    const double topEdge = cy - H / 2;

    auto backdrop = group.addRect(cx, cy, area.visibleWidth, area.visibleHeight);
    backdrop->setFillColor(0, 0, 0);
    backdrop->alpha = 0.8;
    backdrop->addTapListener(closeTap());

    PanelBody p;
    auto body = group.addRoundedRect(cx, cy, W, H, 4);
    body->setFillColor(0.3, 0.3, 0.3);
    // Keeps taps on the body from reaching the backdrop, which would close the panel.
    body->addTapListener([](const TapEvent&) { return true; });
    p.body = body;

    auto strip = group.addRoundedRect(cx, topEdge, W, 32, 4);
    strip->setFillColor(0.2, 0.2, 0.2);
    // Covers the strip's rounded lower corners, from 7 to 17 below the top edge.
    auto filler = group.addRect(cx, topEdge + 12, W, 10);
    filler->setFillColor(0.2, 0.2, 0.2);

    p.close = group.addContainer(25, 25);
    p.close->x = cx + W / 2 - 15;
    p.close->y = topEdge + 1;
    // The cross does not call closePanel directly as the backdrop does. It carries this field and
    // leaves the tap to App::onTap.
    p.close->fields["gotoOverlay"] = kGotoHide;
    p.close->addTapListener(routerTap());
    auto icon = p.close->addImage("qd/img/ui/close.png", 20, 20);
    icon->setFillColor(1, 1, 1);

    // Leaves 20 free at the top and bottom, just enough to start below the title strip and its
    // filler.
    p.container = group.addContainer(W - 10, H - 40);
    p.container->x = cx;
    p.container->y = cy;
    p.top = -p.container->height() / 2;
    p.bottom = p.container->height() / 2;

    // The title font is read from the app's style at each call, so a changed style shows in the
    // next panel. The title object is not handed back in textTitle.
    FontStyle h1 = FontStyle::fromJson(member(member(app_->style, "font"), "h1"));
    addLabel(group, title, h1, cx, topEdge + 1);
    return p;
}

void GameUI::insertBackground(display::Group& group, const Value& record) {
    std::string img = textOr(record, "img");
    // A record without an image simply means no background. Otherwise the picture is 350 by 580
    // and centred, whatever the size of the content area.
    if (img.empty()) return;
    const display::ContentArea& area = display::contentArea();
    auto image = group.addImage(img, 350, 580);
    image->x = area.centerX();
    image->y = area.centerY();
}

// ---- older plain buttons --------------------------------------------------------------

std::shared_ptr<display::Container> GameUI::newButtonImg(display::Group& group, const std::string& name,
                                                         const BoxOptions& options) {
    // The box is 10 larger than asked and the picture half the asked size: 40 by 40 gives a box of
    // 50 and a picture of 20. No tap listener is added, so the caller attaches one to the returned
    // container.
    auto clip = group.addContainer(options.w + 10, options.h + 10);
    clip->x = options.x;
    clip->y = options.y;
    auto r = clip->addRoundedRect(0, 0, options.w + 10, options.h + 10, 4);
    r->setFillColor(0, 0.3, 1);
    auto img = clip->addImage("qd/img/button-" + name + ".png", options.w / 2, options.h / 2);
    img->alpha = 0.8;
    return clip;
}

Button GameUI::newButtonText(display::Group& group, const std::string& label, const BoxOptions& options) {
    Button b;
    // The height is fixed at 34 and options.h plays no part. The caller adds the tap listener to
    // b.object.
    auto clip = group.addContainer(options.w, 34);
    clip->x = options.x;
    clip->y = options.y;
    b.object = clip;
    b.rect = clip->addRoundedRect(0, 0, options.w, 34, 5);
    b.rect->setFillColor(0, 0.5, 1);
    FontStyle tx = FontStyle::fromJson(member(member(app_->style, "font"), "tx"));
    // Font and size come from the app's style, but the colour is forced to white to stand out on
    // the blue face. Clearing alpha makes addLabel leave the text's alpha alone.
    tx.color = Value::array({1, 1, 1});
    tx.alpha.reset();
    b.text = addLabel(*clip, label, tx, 0, 0);
    return b;
}

}  // namespace qd
