// The golf scoring plug-in's panel with its pages and pickers (the scorecard
// rules on the session's "g1" record are app/modG1-scorecard.cpp).
#include "app/modG1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "engine/device/device.h"
#include "engine/display/stage.h"
#include "engine/time/easing.h"
#include "engine/time/timers.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace brevola::modG1 {

namespace display = engine::display;
namespace ttime = engine::time;
using display::Color;
using display::DisplayObject;
using display::Group;
using display::RoundedRect;
using display::Text;
using engine::input::TapEvent;

// ---- display helpers -----------------------------------------------------------------------

namespace {

// Where the panel writes a hole's par or distance and a player's score in the record.
Value& holeRef(Value& g1, int hole) { return g1["holes"][hole - 1]; }
// Neither reference checks its indices; ensureRecord has already given the record full arrays, and
// callers pass player and hole numbers counted from 1.
Value& scoreRef(Value& g1, int player, int hole) { return g1["players"][player - 1]["score"][hole - 1]; }

const Color kWhite{1, 1, 1};
const Color kBlack{0, 0, 0};
const Color kHoleGreen{0, 0x99 / 255.0, 0};  // "009900"
const Color kFlashGreen{0, 0.7, 0};
const Color kAboveParGreen{0, 0.6, 0};
const Color kBelowParRed{0.85, 0.1, 0.1};
// The name goes into the cut entry of a hole end, the tint onto its marker image.
const char* const kGreenName = "Green";
const char* const kGreenTint = "00ad00";

// Vertical layout: the tabs take y 1 to 25 and the hole bar 28 to 76. The ring in the bar is 56
// high around y = 52 and so reaches 80, which is why the pages start at 82.
constexpr double kTabH = 24;
constexpr double kBarTop = 28, kBarH = 48;
constexpr double kPagesTop = 82;

Color hex(const std::string& h) { return qd::AppUtils::hexToRGB(h); }
Color buttonColor() { return hex(shell().btnclr); }

std::shared_ptr<Text> addText(Group& g, const std::string& text, const std::string& font, double size, double x,
                              double y, Color color = kWhite, double anchorX = 0.5) {
    // The anchor is set after creation: 0.5 centres the text on x, 0 puts its left edge there and
    // 1 its right edge.
    auto t = qd::whiteText(g, text, font, size, x, y, 1, display::TextAlign::Left);
    t->anchorX = anchorX;
    t->setFillColor(color);
    return t;
}

std::shared_ptr<RoundedRect> addBox(Group& g, double x, double y, double w, double h, Color fill, double alpha,
                                    double radius = 3) {
    auto r = g.addRoundedRect(x, y, w, h, radius);
    r->setFillColor(fill);
    r->alpha = alpha;
    return r;
}

// Lit or dim look of a SHOT page control.
void lightControl(const ShotControl& c, bool lit) {
    if (c.box) c.box->alpha = lit ? 0.3 : 0.1;
    if (c.label) c.label->alpha = lit ? 1.0 : 0.7;
}

std::string numberText(int n) { return std::to_string(n); }

// A tap handler that acts only for the panel build it was made for and
// releases the keyboard first (a tap anywhere on the panel does).
display::TapListener panelTap(const std::weak_ptr<Panel>& owner, std::function<void()> fn) {
    // Holds the panel weakly, because the panel's own controls own this listener and a strong
    // pointer would form a cycle.
    return [owner, fn = std::move(fn)](const TapEvent&) {
        auto p = owner.lock();
        // Comparing with the module's current panel stops a control of an earlier build from
        // acting on the new session.
        if (!p || golf().panel != p) return true;
        golf().closeKeyboard();
        fn();
        return true;
    };
}

// The plug-in area: clips the pages, and when the edit screen removes it the
// panel's full-screen layers go too.
class GolfArea : public display::Container {
public:
    GolfArea(double w, double h) : Container(w, h) {}
    // Weak, since the panel refers back to this area through root.
    std::weak_ptr<Panel> owner;

protected:
    // Pickers and the next-hole flash hang on the stage's top group, not in this area, so removing
    // the area would leave them on the screen without this.
    void onRemoved() override {
        Container::onRemoved();
        if (auto p = owner.lock()) {
            p->dropLayers();
            // The fields went with the area; the module keeps no platform widget.
            for (auto& row : p->playerDisp) row.textField.reset();
        }
    }
};

// Grows o to scale and back. Times are in milliseconds from the call: with 300, 250 and 1200 it
// grows from 300 to 550, holds, then shrinks from 1200 to 1450.
void pulse(const std::shared_ptr<DisplayObject>& o, double scale, double delay, double time, double holdUntil) {
    if (!o) return;
    // A second pulse may arrive during the first; stopping the old one and resetting the scale
    // keeps o from staying partly enlarged.
    ttime::cancelTransitions(o.get());
    o->xScale = o->yScale = 1;
    ttime::TransitionSpec up;
    up.values = {{ttime::Property::XScale, scale}, {ttime::Property::YScale, scale}};
    up.delay = delay;
    up.time = time;
    std::weak_ptr<DisplayObject> w = o;
    // The object may be removed while the transition runs, so the callback holds it weakly and
    // checks again before starting the way back.
    up.onComplete = [w, delay, time, holdUntil] {
        auto obj = w.lock();
        if (!obj || obj->removed()) return;
        ttime::TransitionSpec down;
        down.values = {{ttime::Property::XScale, 1}, {ttime::Property::YScale, 1}};
        // The second delay counts from the end of the first transition, so the time already spent
        // is subtracted: 1200 - 300 - 250 = 650. A holdUntil that has already passed gives no
        // hold.
        down.delay = std::max(0.0, holdUntil - delay - time);
        down.time = time;
        ttime::transitionTo(obj, down);
    };
    ttime::transitionTo(o, up);
}

// Follows the same timing rule as pulse, but on alpha, and ends invisible. Given the same three
// times, the box and the number it highlights change together.
void flashIn(const std::shared_ptr<DisplayObject>& o, double delay, double time, double outAt) {
    if (!o) return;
    ttime::cancelTransitions(o.get());
    o->alpha = 0;
    ttime::TransitionSpec in;
    in.values = {{ttime::Property::Alpha, 1}};
    in.delay = delay;
    in.time = time;
    std::weak_ptr<DisplayObject> w = o;
    in.onComplete = [w, delay, time, outAt] {
        auto obj = w.lock();
        if (!obj || obj->removed()) return;
        ttime::TransitionSpec out;
        out.values = {{ttime::Property::Alpha, 0}};
        out.delay = std::max(0.0, outAt - delay - time);
        out.time = time;
        ttime::transitionTo(obj, out);
    };
    ttime::transitionTo(o, in);
}

}  // namespace

// Takes the full-screen layers away at once, without animation and without saving. It runs when
// the area is removed and before a new panel is built.
void Panel::dropLayers() {
    if (picker && picker->layer) picker->layer->removeSelf();
    picker.reset();
    // A picker that is shrinking away has already left the picker member, so its layer can be
    // reached through this list only. Entries whose layer is gone simply fail to lock.
    for (auto& c : closing) {
        if (auto l = c.lock()) l->removeSelf();
    }
    closing.clear();
    if (nextHoleLayer) nextHoleLayer->removeSelf();
    nextHoleLayer.reset();
}

// ---- the module ------------------------------------------------------------------------------

Golf& golf() {
    // Created on first use and shared by the whole program; listeners call golf() instead of
    // capturing the module.
    static Golf module;
    return module;
}

std::shared_ptr<Group> openEditScreen(Group& container, const std::shared_ptr<EditSession>& record,
                                      const PluginApi& api) {
    return golf().openEditScreen(container, record, api);
}

void registerGolfPlugin() {
    registerPlugin("G1", [](Group& container, const std::shared_ptr<EditSession>& record, const PluginApi& api) {
        openEditScreen(container, record, api);
    });
}

// The kind is "par", "dist", "club" or "score". A picker counts as closed as soon as closePicker
// starts, even while its layer is still shrinking.
std::optional<std::string> Golf::openPicker() const {
    if (!panel || !panel->picker) return std::nullopt;
    return panel->picker->kind;
}

void Golf::save() {
    // The host's own save function takes precedence; the app's general one is the fallback when
    // the plug-in API brings none.
    if (api.saveCurrentEditSession) {
        api.saveCurrentEditSession();
    } else {
        brevola::saveCurrentEditSession();
    }
}

void Golf::closeKeyboard() { engine::native::setKeyboardFocus(nullptr); }

// Collected for the alerts, which get them as their hide list because these fields would otherwise
// draw over the alert.
std::vector<display::WeakHandle<DisplayObject>> Golf::nameFields() const {
    std::vector<display::WeakHandle<DisplayObject>> out;
    if (!panel) return out;
    for (const auto& row : panel->playerDisp) {
        if (row.textField) out.emplace_back(row.textField);
    }
    return out;
}

// The name fields draw above everything; they show only with the PLAYERS page
// and while nothing covers the screen.
void Golf::refreshFields() {
    if (!panel) return;
    // Depends on three pieces of state, so this must be called again after the page, the picker or
    // the next-hole layer changes.
    const bool show = panel->btn == "total" && !panel->picker && !panel->nextHoleLayer;
    for (const auto& row : panel->playerDisp) {
        if (row.textField) row.textField->visible = show;
    }
}

std::shared_ptr<Group> Golf::openEditScreen(Group& container, const std::shared_ptr<EditSession>& record,
                                            const PluginApi& pluginApi) {
    if (panel) panel->dropLayers();  // an earlier panel's pickers never outlive a new opening
    session = record;
    api = pluginApi;
    // The club and distance chosen for the next stroke belong to one session and must not carry
    // over.
    pending = {};
    panel.reset();
    // Without a session the module is left with no panel, and the other methods return early on
    // that.
    if (!session) return nullptr;
    ensureRecord(session->g1);

    auto p = std::make_shared<Panel>();
    panel = p;
    const auto m = ScreenMeasures::current();
    std::shared_ptr<GolfArea> area;
    // A container supplies its own size; any other group is measured from the screen.
    if (container.kind() == display::ObjectKind::Container) {
        p->W = container.width();
        p->H = container.height();
        area = display::make<GolfArea>(&container, p->W, p->H);
    } else {
        // The edit screen's plug-in group: x from the visible screen's left
        // edge, y from its top edge, the screen's width by its height less 160.
        p->W = m.Wv;
        p->H = m.Hv - 160;
        area = display::make<GolfArea>(&container, p->W, p->H);
        area->x = m.left + p->W / 2;
        area->y = p->H / 2;
    }
    area->name = "golf.area";
    area->owner = p;
    p->root = area;
    auto origin = area->addGroup();  // top-left origin
    // The area's origin is its centre. This shift lets the builders below measure x from 0 to W
    // and y from 0 to H.
    origin->x = -p->W / 2;
    origin->y = -p->H / 2;
    auto back = origin->addRect(p->W / 2, p->H / 2, p->W, p->H);
    back->setFillColor(shell().cc1);
    // The empty action is deliberate: panelTap itself releases the keyboard, so a tap on bare
    // background ends name entry.
    back->addTapListener(panelTap(p, [] {}));

    p->pageStrip = origin->addGroup();
    p->pageStrip->name = "golf.pageStrip";
    {
        // The strip carries three pages side by side, at x = -W, 0 and W. This backing is 3W wide
        // around W/2, so with W = 320 it covers -320 to 640 and leaves no gap during a slide.
        auto under = p->pageStrip->addRect(p->W / 2, (kPagesTop + p->H) / 2, 3 * p->W, p->H - kPagesTop);
        under->x = p->W / 2;
        under->setFillColor(shell().cc1);
        under->addTapListener(panelTap(p, [] {}));
    }
    buildHoleBar(*origin);
    // Replaces the placeholder texts of the bar just built with the session's current hole.
    setupHole();
    buildTabs(*origin);
    // Without a type this only colours the tabs; it neither slides nor needs the rows, which do
    // not exist yet.
    onTapGolfBtn(std::nullopt);
    buildRows();
    buildShotPage();
    // The panel opens on SCORES. The rows must be built by now, because this call writes the
    // scores into them.
    onTapGolfBtn(std::string("hole"));
    // Has to follow buildShotPage, since it does nothing until that page is complete. With nothing
    // pending, all controls end up dim.
    setShotButtons();
    return p->pageStrip;
}

// The order of the tabs matters: onTapGolfBtn lights them by index, 0 for "total", 1 for "hole"
// and 2 for "shot".
void Golf::buildTabs(Group& origin) {
    const std::weak_ptr<Panel> owner = panel;
    const double w = panel->W / 3;
    const char* const captions[] = {"PLAYERS", "SCORES", "SHOT"};
    const char* const types[] = {"total", "hole", "shot"};
    for (int i = 0; i < 3; ++i) {
        auto g = origin.addGroup();
        g->name = std::string("golf.tab.") + types[i];
        ShotControl tab;
        // The width is 2 less than a third of the panel, which leaves a gap: with W = 330 the tabs
        // are 108 wide around x = 55, 165 and 275.
        auto r = g->addRect(w * i + w / 2, kTabH / 2 + 1, w - 2, kTabH);
        tab.label = addText(*g, captions[i], shell().font1, 9, w * i + w / 2, kTabH / 2 + 1);
        r->addTapListener(panelTap(owner, [type = std::string(types[i])] { golf().onTapGolfBtn(type); }));
        // tabs and tabRects grow together, so one index finds both the label and the rectangle of
        // a tab.
        panel->tabs.push_back(tab);
        panel->tabRects.push_back(r);
    }
}

// The two halves of the bar step through the holes, while the middle part and the circle open the
// par and distance pickers.
void Golf::buildHoleBar(Group& origin) {
    const std::weak_ptr<Panel> owner = panel;
    const double W = panel->W, cy = kBarTop + kBarH / 2;
    auto bar = origin.addGroup();
    bar->name = "golf.holeBar";
    auto left = bar->addRect(W / 4, cy, W / 2, kBarH);
    left->setFillColor(buttonColor());
    left->name = "golf.prevHole";
    left->addTapListener(panelTap(owner, [] { golf().navHole(-1); }));
    auto right = bar->addRect(3 * W / 4, cy, W / 2, kBarH);
    right->setFillColor(buttonColor());
    right->name = "golf.nextHole";
    right->addTapListener(panelTap(owner, [] { golf().navHole(1); }));
    auto la = bar->addImage("img/play.png", 18, 18);
    la->x = 22;
    la->y = cy;
    // Both arrows use the same image; the half turn makes this one point to the left.
    la->rotation = 180;
    la->name = "golf.prevArrow";
    auto ra = bar->addImage("img/play.png", 18, 18);
    ra->x = W - 22;
    ra->y = cy;
    ra->name = "golf.nextArrow";

    const Color dark = hex("1f2028");
    // Leaves 44 at each end for the arrows. With W = 320 the middle runs from 44 to 276; the par
    // area covers 44 to 160 and the distance area 160 to 276.
    const double barLeft = 44, barRight = W - 44;
    auto middle = bar->addRect(W / 2, cy, barRight - barLeft, kBarH - 12);
    middle->setFillColor(dark);
    // Left of the circle: the par; right of it: the distance.
    auto parHit = bar->addRect((barLeft + W / 2) / 2, cy, W / 2 - barLeft, kBarH - 12);
    parHit->setFillColor(dark);
    parHit->name = "golf.parArea";
    parHit->addTapListener(panelTap(owner, [] { golf().setPar(); }));
    auto distHit = bar->addRect((barRight + W / 2) / 2, cy, barRight - W / 2, kBarH - 12);
    distHit->setFillColor(dark);
    distHit->name = "golf.distArea";
    distHit->addTapListener(panelTap(owner, [] { golf().setDist("hole"); }));
    // Anchored at its right edge, with the distance anchored at its left, so longer texts grow
    // away from the circle. The ring reaches 28 from the centre and the texts start at 34.
    panel->circlePar = addText(*bar, "PAR ?", shell().font1, 14, W / 2 - 34, cy, kWhite, 1);
    panel->circleDist = addText(*bar, "dist", shell().font1, 14, W / 2 + 34, cy, kWhite, 0);

    // The dark disc is 10 wider than the coloured one over it, which shows as a rim 5 wide.
    auto ring = bar->addImage("img/circle-full.png", 56, 56);
    ring->x = W / 2;
    ring->y = cy;
    ring->setFillColor(dark);
    auto circle = bar->addImage("img/circle-full.png", 46, 46);
    circle->x = W / 2;
    circle->y = cy;
    circle->setFillColor(buttonColor());
    circle->name = "golf.holeCircle";
    circle->addTapListener(panelTap(owner, [] { golf().setPar(); }));
    panel->circleHole = addText(*bar, "1", shell().btnfont1, 32, W / 2, cy + 1);
}

void Golf::buildRows() {
    const std::weak_ptr<Panel> owner = panel;
    const double W = panel->W;
    // Rows shrink below 44 when the panel is too low to hold all players at full height.
    const double rowH = std::min(44.0, (panel->H - kPagesTop - 4) / kPlayers);
    // On these hosts the entry field draws its own background with black text; elsewhere it is
    // transparent over the box with white text.
    const bool plainField = engine::device::isSimulator() || engine::device::platform() == "win32";
    auto players = panel->pageStrip->addGroup();
    players->name = "golf.page.total";
    // PLAYERS lies left of SCORES, so the strip has to move right by W to show it.
    players->x = -W;
    auto scores = panel->pageStrip->addGroup();
    scores->name = "golf.page.hole";
    // Creates all rows before the loop, so the reference taken to a row stays valid while its
    // controls are filled in.
    panel->playerDisp.assign(kPlayers, PlayerRow{});
    for (int i = 1; i <= kPlayers; ++i) {
        PlayerRow& row = panel->playerDisp[i - 1];
        const double cy = kPagesTop + rowH / 2 + (i - 1) * rowH;
        const double h = rowH - 6;
        const std::string name = playerName(g1(), i);

        // PLAYERS: seat number, name entry on its box, total.
        addText(*players, numberText(i), shell().btnfont1, 12, 14, cy, kWhite, 0.5)->alpha = 0.5;
        addBox(*players, 128, cy, 200, h, kWhite, 0.12);
        row.textField = engine::native::createTextField(players.get(), 128, cy, 196, h);
        row.textField->name = "golf.nameField." + std::to_string(i);
        row.textField->setFont(shell().font1, 15);
        row.textField->setPlaceholder("player name");
        if (plainField) {
            row.textField->setTextColor(kBlack);
            row.textField->setBackground(true);
        } else {
            row.textField->setTextColor(kWhite);
            row.textField->setBackground(false);
        }
        row.textField->setText(name);
        // Typed text goes straight to textListener with the seat number. The guard ignores events
        // from a field whose panel has been replaced.
        row.textField->setInputListener([owner, i](const engine::native::TextInputEvent& e) {
            auto p = owner.lock();
            if (!p || golf().panel != p) return;
            if (e.phase == engine::native::TextInputPhase::Began) return;
            golf().textListener(i, e.text);
        });
        addBox(*players, W - 45, cy, 70, h, kWhite, 0.2);
        // The zeros here and in the score column are placeholders; onTapGolfBtn writes the real
        // numbers when the page is opened.
        row.textPlayerScoreTotal = addText(*players, "0", shell().font1, 17, W - 45, cy);

        // SCORES: name bar with the marker icon, score box with its flash box.
        auto nameBar = addBox(*scores, 10 + (W - 100) / 2, cy, W - 100, h, kWhite, 0.12);
        nameBar->name = "golf.nameBar." + std::to_string(i);
        nameBar->addTapListener(panelTap(owner, [i] { golf().selectPlayer(i); }));
        row.textPlayerName = addText(*scores, name, shell().font1, 17, 20, cy, kWhite, 0);
        auto icon = scores->addImage("img/marker.png", 16, 16);
        icon->x = W - 102;
        icon->y = cy;
        icon->alpha = 0.6;
        auto scoreBox = addBox(*scores, W - 45, cy, 70, h, kWhite, 0.2);
        scoreBox->name = "golf.scoreBox." + std::to_string(i);
        scoreBox->addTapListener(panelTap(owner, [i] { golf().setScore(i); }));
        // Lies over the score box and under the number, and stays invisible until flashIn lights
        // it after a stroke.
        row.textPlayerScoreBox = addBox(*scores, W - 45, cy, 70, h, kFlashGreen, 0);
        row.textPlayerScore = addText(*scores, "0", shell().font1, 17, W - 45, cy);
    }
}

void Golf::buildShotPage() {
    const std::weak_ptr<Panel> owner = panel;
    const double W = panel->W, top = kPagesTop;
    auto shot = panel->pageStrip->addGroup();
    shot->name = "golf.page.shot";
    shot->x = W;
    Panel& p = *panel;
    p.playerName = addText(*shot, "", shell().btnfont1, 20, W / 2, top + 14);

    // Three controls with margins and gaps of 10: with W = 320, 40 goes to spacing and each
    // control is about 93 wide.
    const double bw = (W - 40) / 3;
    // The caption serves as both label and object name. The labels of CLUB and DISTANCE change
    // later, but their names stay as given here.
    auto control = [&](const std::string& caption, double x, double y, double w, double h, std::function<void()> fn) {
        ShotControl c;
        c.box = addBox(*shot, x, y, w, h, kWhite, 0.1);
        c.box->name = "golf.shot." + caption;
        c.box->addTapListener(panelTap(owner, std::move(fn)));
        c.label = addText(*shot, caption, shell().btnfont1, 14, x, y);
        return c;
    };
    const double rowY = top + 50;
    p.btnChip = control("CHIP", 10 + bw / 2, rowY, bw, 36, [] { golf().goSetClub("C"); });
    p.btnClub = control("CLUB", W / 2, rowY, bw, 36, [] { golf().setClub(); });
    p.btnPutt = control("PUTT", W - 10 - bw / 2, rowY, bw, 36, [] { golf().goSetClub("P"); });
    p.btnDist = control("DISTANCE", W / 2, top + 92, W - 20, 32, [] { golf().setDist("player"); });
    // These are the same text objects as the button labels, so writing a club or a distance
    // changes the caption on the button itself.
    p.shotClub = p.btnClub.label;
    p.shotDist = p.btnDist.label;

    const double boxY = top + 148, boxH = 72, half = (W - 30) / 2;
    addBox(*shot, 10 + half / 2, boxY, half, boxH, kWhite, 0.08);
    p.shotCountNow = addText(*shot, "---", shell().btnfont1, 44, 10 + half / 2, boxY - 8);
    p.shotCountDesc = addText(*shot, "SET SHOT", shell().font1, 12, 10 + half / 2, boxY + 24);
    p.shotCountDesc->alpha = 0.5;
    auto set = addBox(*shot, W - 10 - half / 2, boxY, half, boxH, buttonColor(), 1);
    set->name = "golf.shot.SET SHOT INFO";
    set->addTapListener(panelTap(owner, [] { golf().recordShot("shot"); }));
    addText(*shot, "SET SHOT INFO", shell().btnfont1, 15, W - 10 - half / 2, boxY);

    const double lowY = top + 214;
    auto penalty = addBox(*shot, 10 + half / 2, lowY, half, 38, kWhite, 0.2);
    penalty->name = "golf.shot.PENALTY";
    penalty->addTapListener(panelTap(owner, [] { golf().recordShot("penalty"); }));
    addText(*shot, "PENALTY +1", shell().btnfont1, 14, 10 + half / 2, lowY);
    auto cup = addBox(*shot, W - 10 - half / 2, lowY, half, 38, kHoleGreen, 1);
    cup->name = "golf.shot.CUP";
    cup->addTapListener(panelTap(owner, [] { golf().recordShot("done"); }));
    p.shotFinishHole = addText(*shot, "IN THE CUP H:1", shell().btnfont1, 14, W - 10 - half / 2, lowY);
    // Set last, because prepareShot and setShotButtons use the labels above as soon as this is
    // true.
    p.shotBuilt = true;
}

// Copies hole, par and distance from the record to the bar; it has to be called after any of them
// changes. Unknown values show as "PAR ?" and "dist".
void Golf::setupHole() {
    if (!panel || !session) return;
    const int hole = currentHole(g1());
    auto par = holePar(g1(), hole);
    auto dist = holeDist(g1(), hole);
    if (panel->circleHole) panel->circleHole->setText(numberText(hole));
    if (panel->circlePar) panel->circlePar->setText("PAR " + (par ? numberText(*par) : std::string("?")));
    if (panel->circleDist) panel->circleDist->setText(dist ? numberText(*dist) + "y" : std::string("dist"));
}

// Refreshes the numbers of the requested page, colours the tabs and slides the strip. Its x is the
// opposite of the page's own: W shows PLAYERS at -W, 0 shows SCORES and -W shows SHOT.
void Golf::onTapGolfBtn(const std::optional<std::string>& type) {
    if (!panel || !session) return;
    Panel& p = *panel;
    double target = 0;
    if (type) {
        p.btn = *type;
        if (*type == "hole") {
            const int hole = currentHole(g1());
            for (int i = 1; i <= static_cast<int>(p.playerDisp.size()); ++i) {
                if (auto& t = p.playerDisp[i - 1].textPlayerScore) t->setText(numberText(holeScore(g1(), i, hole)));
            }
            target = 0;
        } else if (*type == "cover") {
            // "cover" puts the next-hole flash over the screen and slides towards PLAYERS beneath
            // it; endHole follows it at once with another page.
            showNextHoleFlash();
            target = p.W;
        } else if (*type == "shot") {
            // Strokes need a named player. For an empty seat the nested call opens PLAYERS, and
            // returning here keeps the outer call from sliding on to SHOT.
            if (playerName(g1(), currentPlayer(g1())).empty()) {
                onTapGolfBtn(std::string("total"));
                return;
            }
            prepareShot();
            target = -p.W;
        } else {  // "total"
            // Any unrecognised type ends up here too, so btn is normalised to "total" for the
            // tests made elsewhere.
            p.btn = "total";
            for (int i = 1; i <= static_cast<int>(p.playerDisp.size()); ++i) {
                if (auto& t = p.playerDisp[i - 1].textPlayerScoreTotal) t->setText(numberText(playerTotal(g1(), i)));
            }
            target = p.W;
        }
    }
    int active = -1;
    if (p.btn == "total" || p.btn == "cover") active = 0;
    if (p.btn == "hole") active = 1;
    if (p.btn == "shot") active = 2;
    for (int i = 0; i < static_cast<int>(p.tabRects.size()); ++i) {
        const bool on = i == active;
        p.tabRects[i]->setFillColor(on ? buttonColor() : kWhite);
        p.tabRects[i]->alpha = on ? 1.0 : 0.4;
        if (p.tabs[i].label) p.tabs[i].label->alpha = on ? 1.0 : 0.4;
    }
    if (!type) return;
    // Comes after btn and a possible flash layer are set, as the visibility of the name fields
    // depends on both.
    refreshFields();
    // Taps and chained calls can start a slide before the last one ends; cancelling leaves one
    // transition moving the strip, and the latest target wins.
    if (p.slide) ttime::cancelTransition(p.slide);
    ttime::TransitionSpec s;
    s.values = {{ttime::Property::X, target}};
    s.time = 150;
    p.slide = ttime::transitionTo(p.pageStrip, s);
}

// Starts the next stroke from the record. Whatever was pending is replaced by the suggestion, so a
// choice that should survive has to be in the record first.
void Golf::prepareShot() {
    const int player = currentPlayer(g1()), hole = currentHole(g1());
    const int k = holeScore(g1(), player, hole);
    pending = suggestStroke(g1());
    // The suggestion above is made even when there is no page to show it on.
    if (!panel || !panel->shotBuilt) return;
    Panel& p = *panel;
    p.playerName->setText(playerName(g1(), player));
    p.shotCountNow->setText(k == 0 ? std::string("---") : numberText(k));
    pulse(p.shotCountNow, 1.3, 0, 150, 150);
    p.shotFinishHole->setText("IN THE CUP H:" + numberText(hole));
    p.shotCountDesc->setText(lastStrokeDescription(g1()));
    // Clears an earlier club code; setShotButtons then writes the new one if the suggestion is
    // neither putt nor chip.
    p.shotClub->setText("CLUB");
    p.shotDist->setText(pending.dist ? numberText(*pending.dist) : std::string("DISTANCE"));
    setShotButtons();
}

// Dims the three club controls, then lights the one that matches the pending club. Putt and chip
// have buttons of their own, and any other code appears on the CLUB button.
void Golf::setShotButtons() {
    if (!panel || !panel->shotBuilt) return;
    Panel& p = *panel;
    lightControl(p.btnChip, false);
    lightControl(p.btnClub, false);
    lightControl(p.btnPutt, false);
    if (pending.club) {
        if (*pending.club == "P") {
            lightControl(p.btnPutt, true);
        } else if (*pending.club == "C") {
            lightControl(p.btnChip, true);
        } else {
            lightControl(p.btnClub, true);
            p.shotClub->setText(*pending.club);
        }
    }
    lightControl(p.btnDist, pending.dist.has_value());
}

// ---- strokes, penalties, hole ends ------------------------------------------------------------

std::optional<double> Golf::addGolfMarker(bool holeEnd) {
    if (!session || !api.setEdit) return std::nullopt;
    auto& cuts = session->cuts;
    // Numbers the marker by the shots recorded so far: after six shots it is "g1:7;". A hole end
    // adds no shot, so the next stroke uses the same number again.
    const int n = static_cast<int>(g1()["shots"].size()) + 1;
    // Growth of the list is how success is detected, so the size must be read before the edit
    // action runs.
    const std::size_t before = cuts.size();
    api.setEdit("mark", "");
    // While no session records the edit action adds nothing; then nothing is
    // recorded, and the marker drawn last (an older one) is left as it is.
    if (cuts.size() <= before || cuts.back().e != std::optional<std::string>("m")) return std::nullopt;
    // Index and reference are taken after the edit action, because adding an entry can move the
    // others in memory.
    const std::size_t index = cuts.size() - 1;
    CutEntry& entry = cuts[index];
    entry.desc = markerDesc(n, holeEnd);
    if (holeEnd) entry.color = kGreenName;
    auto marker = api.getLastMarker ? api.getLastMarker() : std::nullopt;
    // Recolours the image only if it belongs to the entry just added.
    if (marker && marker->edit == index) {
        if (marker->markerImage) {
            marker->markerImage->setFillColor(hex(holeEnd ? kGreenTint : shell().btnclr));
            marker->markerImage->alpha = 1;
        }
        if (marker->group) marker->group->alpha = 1;
    }
    // An entry without a time counts as 0, which callers must keep apart from nullopt, meaning
    // that no marker was made.
    return entry.t.value_or(0);
}

// A penalty is recorded only after the alert is confirmed, "done" ends the hole, and any other
// kind records a normal stroke.
void Golf::recordShot(const std::string& kind) {
    if (!session) return;
    if (kind == "penalty") {
        std::vector<qd::AlertOption> buttons(2);
        buttons[0].t = "PENALTY +1";
        buttons[0].main = true;
        buttons[0].func = [](const TapEvent*, const qd::AlertOption&) { golf().recordShotPenalty(); };
        buttons[1].t = "Cancel";
        qd::AlertOptions options;
        options.hide = nameFields();
        qd::app().showAlert("Penalty Shot", "Add Penalty Shot?", buttons, options);
    } else if (kind == "done") {
        endHole();
    } else {
        recordStroke(false);
    }
}

void Golf::recordShotPenalty() { recordStroke(true); }

void Golf::recordStroke(bool penalty) {
    if (!session) return;
    const int player = currentPlayer(g1()), hole = currentHole(g1());
    // The marker comes first: if none can be made, score and shots stay untouched. It also has to
    // precede the push below, since its number is derived from the count of shots.
    const auto t = addGolfMarker(false);
    if (!t) return;
    // With a score of 2 this becomes stroke 3. The number is stored both as the hole's score and
    // in the shot, which is how lastStrokeDescription finds the shot again.
    const int s = holeScore(g1(), player, hole) + 1;
    scoreRef(g1(), player, hole) = s;
    Value shot = Value::object();
    shot["t"] = *t;
    if (penalty) {
        // A penalty ignores the pending club and distance, since no ball was struck.
        shot["c"] = "PENALTY";
    } else {
        if (pending.club) shot["c"] = *pending.club;
        if (pending.dist) shot["d"] = *pending.dist;
    }
    shot["s"] = s;
    shot["p"] = player;
    shot["h"] = hole;
    g1()["shots"].push_back(std::move(shot));

    if (panel && static_cast<int>(panel->playerDisp.size()) >= player) {
        const PlayerRow& row = panel->playerDisp[player - 1];
        if (row.textPlayerScore) row.textPlayerScore->setText(numberText(s));
        // The page slide takes 150 ms, so a delay of 300 lets SCORES settle before the number
        // grows.
        pulse(row.textPlayerScore, 1.4, 300, 250, 1200);
        flashIn(row.textPlayerScoreBox, 300, 250, 1200);
    }
    // With several players the SCORES page lets the next one be chosen; a single player stays on
    // SHOT, where the next stroke is prepared.
    onTapGolfBtn(std::string(severalPlayers(g1()) ? "hole" : "shot"));
    // Saves last, so that the marker, score and shot are stored together.
    save();
}

void Golf::endHole() {
    const int player = currentPlayer(g1()), hole = currentHole(g1());
    // A hole without strokes cannot be finished; the alert replaces the marker and the record is
    // unchanged.
    if (holeScore(g1(), player, hole) == 0) {
        std::vector<qd::AlertOption> buttons(1);
        buttons[0].t = "OK";
        buttons[0].main = true;
        qd::AlertOptions options;
        options.hide = nameFields();
        qd::app().showAlert("No Shots", "Not shots set on this hole.", buttons, options);
        return;
    }
    const auto t = addGolfMarker(true);
    if (!t) return;
    g1()["stats"].push_back({{"t", *t}, {"stat", "done"}, {"p", player}, {"h", hole}});
    if (!severalPlayers(g1())) {
        // After the last hole the current hole stays where it is instead of wrapping round as
        // navHole does.
        if (hole < kHoles) g1()["chole"] = hole + 1;
        setupHole();
        // The flash starts here, and the "shot" call below cancels this slide and moves the strip
        // to SHOT behind it. If the new hole's par is unknown, its picker opens in between.
        onTapGolfBtn(std::string("cover"));
        if (!holePar(g1(), currentHole(g1()))) setPar();
        onTapGolfBtn(std::string("shot"));
    } else {
        // The current hole does not advance here, because the other players may still have strokes
        // to enter on it.
        onTapGolfBtn(std::string("hole"));
    }
    save();
}

// ---- scores, par, distances, clubs, holes, players ----------------------------------------------

void Golf::setScoreGo(int player, int value) {
    if (!session || player < 1 || player > kPlayers) return;
    scoreRef(g1(), player, currentHole(g1())) = std::max(0, value);
    if (panel && static_cast<int>(panel->playerDisp.size()) >= player) {
        const PlayerRow& row = panel->playerDisp[player - 1];
        if (row.textPlayerScore) row.textPlayerScore->setText(numberText(std::max(0, value)));
        pulse(row.textPlayerScore, 2, 100, 150, 250);
    }
    closePicker();
}

// Choosing a par leads straight on to the distance picker. The par picker is closed first, which
// also saves the new par.
void Golf::setParEvent(int par) {
    if (!session || par < 3 || par > 5) return;
    holeRef(g1(), currentHole(g1()))["par"] = par;
    setupHole();
    closePicker();
    setDist("hole");
}

// Digits collect as text, up to three. Typing 1, 5, 0 accepts 150 at once, while 90 needs the SET
// DISTANCE button or a leading zero; "-" clears the entry.
void Golf::setDistDigit(const std::string& key) {
    if (!panel || !panel->picker || panel->picker->kind != "dist") return;
    Picker& k = *panel->picker;
    if (key == "-") {
        k.digits.clear();
    } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9' && k.digits.size() < 3) {
        k.digits += key;
    }
    if (k.display) k.display->setText(k.digits.empty() ? std::string("---") : k.digits);
    // Has to stay the last step: goSetDist closes the picker, and k refers to that picker.
    if (k.digits.size() == 3) goSetDist();
}

void Golf::goSetDist() {
    if (!session || !panel || !panel->picker || panel->picker->kind != "dist") return;
    // Digits and mode are copied because the picker is destroyed before the method ends.
    const std::string digits = panel->picker->digits;
    const std::string mode = panel->picker->distmode;
    std::optional<int> yards;
    // The text holds one to three decimal digits, so the conversion can neither fail nor overflow.
    if (!digits.empty()) yards = std::stoi(digits);  // leading zeros drop out
    const int hole = currentHole(g1());
    // On a first stroke the distance of the stroke and the length of the hole are the same number.
    const bool firstStroke = holeScore(g1(), currentPlayer(g1()), hole) == 0;
    Value& h = holeRef(g1(), hole);
    if (mode == "hole") {
        // No digits in hole mode: the hole's length is not known.
        h["dist"] = yards ? Value(*yards) : Value("?");
    } else {
        pending.dist = yards;
        // Storing it on the hole matters for the page call below: that rebuilds the pending stroke
        // from the record and would otherwise lose the distance just typed.
        if (yards && firstStroke) h["dist"] = *yards;
        if (panel->shotDist) panel->shotDist->setText(yards ? numberText(*yards) : std::string("DISTANCE"));
    }
    setupHole();
    setShotButtons();
    if (firstStroke) onTapGolfBtn(std::string("shot"));
    // Besides removing the picker, this saves the changes made above.
    closePicker();
}

void Golf::goSetClub(const std::string& code) {
    if (!session) return;
    pending.club = code;
    if (code == "P" || code == "C") {
        // Putts and chips carry no distance, so one picked or suggested before is dropped.
        pending.dist.reset();
        if (panel && panel->shotDist) panel->shotDist->setText("DISTANCE");
        setShotButtons();
        return;
    }
    setShotButtons();
    // From the second stroke on, a full club asks for its distance next. A first stroke does not
    // ask, as the hole's distance is offered already.
    if (holeScore(g1(), currentPlayer(g1()), currentHole(g1())) >= 1) setDist("player");
}

void Golf::navHole(int step) {
    if (!session) return;
    // Only the sign of step counts, so one call moves by one hole. The ends wrap round: back from
    // hole 1 leads to the last hole and forward from the last to hole 1.
    int hole = currentHole(g1()) + (step < 0 ? -1 : 1);
    if (hole < 1) hole = kHoles;
    if (hole > kHoles) hole = 1;
    g1()["chole"] = hole;
    setupHole();
    onTapGolfBtn(std::string(severalPlayers(g1()) ? "hole" : "shot"));
    // Runs after the page change, because setPar itself leaves the PLAYERS page if an unnamed
    // player led there.
    if (!holePar(g1(), hole)) setPar();
    save();
}

// Tapping an empty seat still makes it current; onTapGolfBtn then shows PLAYERS so that a name can
// be entered.
void Golf::selectPlayer(int player) {
    if (!session || player < 1 || player > kPlayers) return;
    g1()["cplayer"] = player;
    onTapGolfBtn(std::string("shot"));
}

void Golf::textListener(int player, const std::string& text) {
    if (!session || player < 1 || player > kPlayers) return;
    // Takes effect at once: as soon as seat 2 has a name, severalPlayers switches strokes and hole
    // ends to the flow for several players.
    g1()["players"][player - 1]["n"] = text;
    if (panel && static_cast<int>(panel->playerDisp.size()) >= player) {
        if (auto& t = panel->playerDisp[player - 1].textPlayerName) t->setText(text);
    }
}

// ---- pickers -------------------------------------------------------------------------------------

std::shared_ptr<Group> Golf::openLayer(const std::string& kind, double dim, bool grow) {
    // One picker is open at a time; a previous one starts its closing animation while the new one
    // appears. Callers have already checked that a panel exists.
    if (panel->picker) closePicker();
    const auto m = ScreenMeasures::current();
    // On the stage's top group the layer can cover the whole screen instead of being clipped to
    // the plug-in area, but it must then be removed separately by dropLayers.
    auto layer = display::stage().top().addGroup();
    layer->name = "golf.picker." + kind;
    // The origin is the centre of the visible screen, so the pickers place rows from -Hv / 2 at
    // the top to Hv / 2 at the bottom.
    layer->x = m.left + m.Wv / 2;
    layer->y = m.top + m.Hv / 2;
    auto back = layer->addRect(0, 0, m.Wv, m.Hv);
    back->setFillColor(0, 0, 0);
    back->alpha = dim;
    // Together with the touch listener below, this keeps input that misses a button from reaching
    // the panel underneath.
    back->addTapListener([](const TapEvent&) { return true; });
    back->addTouchListener([](const engine::input::TouchEvent&) { return true; });
    if (grow) {
        layer->xScale = layer->yScale = 0.1;
        layer->alpha = 0;
        ttime::TransitionSpec s;
        s.values = {{ttime::Property::XScale, 1}, {ttime::Property::YScale, 1}, {ttime::Property::Alpha, 1}};
        s.time = 150;
        s.easing = ttime::easing::inOutSine;
        ttime::transitionTo(layer, s);
    }
    Picker picker;
    picker.kind = kind;
    picker.layer = layer;
    // The panel keeps a copy, so callers set mode, display or player on panel->picker after this
    // method returns.
    panel->picker = picker;
    refreshFields();
    return layer;
}

namespace {

// A picker button: its box and label; the tap runs fn for the panel it belongs to.
ShotControl pickerButton(Group& layer, const std::weak_ptr<Panel>& owner, const std::string& caption, double x,
                         double y, double w, double h, Color fill, double alpha, std::function<void()> fn,
                         Color text = kWhite, double size = 16) {
    ShotControl c;
    c.box = addBox(layer, x, y, w, h, fill, alpha, 4);
    c.box->name = "golf.pick." + caption;
    // Going through panelTap ties the button to its panel: once that panel is replaced, a tap no
    // longer runs fn.
    c.box->addTapListener(panelTap(owner, std::move(fn)));
    c.label = addText(layer, caption, shell().btnfont1, size, x, y, text);
    return c;
}

void cancelButton(Group& layer, const std::weak_ptr<Panel>& owner, double hv) {
    // Sits 36 above the bottom edge. It leaves the choice unmade, though closePicker still saves
    // the session.
    pickerButton(layer, owner, "CANCEL", 0, hv / 2 - 36, 200, 40, kWhite, 0.15, [] { golf().closePicker(); });
}

}  // namespace

void Golf::setPar() {
    if (!panel || !session) return;
    // Name fields draw over everything, so the panel leaves PLAYERS before the picker opens.
    if (panel->btn == "total") onTapGolfBtn(std::string("hole"));
    const std::weak_ptr<Panel> owner = panel;
    const auto m = ScreenMeasures::current();
    auto layer = openLayer("par", 0.9, true);
    addText(*layer, "Hole " + numberText(currentHole(g1())) + " Par", shell().btnfont1, 24, 0, -140);
    // The buttons are 52 high at y = -70, -6 and 58, which leaves 12 between them.
    for (int par = 3; par <= 5; ++par) {
        pickerButton(
            *layer, owner, "PAR " + numberText(par), 0, -70 + (par - 3) * 64, 220, 52, buttonColor(), 1,
            [par] { golf().setParEvent(par); }, kWhite, 20);
    }
    cancelButton(*layer, owner, m.Hv);
}

// In "hole" mode the number becomes the hole's length; in any other mode it is meant for the
// pending stroke.
void Golf::setDist(const std::string& mode) {
    if (!panel || !session) return;
    if (panel->btn == "total") onTapGolfBtn(std::string("hole"));
    const std::weak_ptr<Panel> owner = panel;
    const auto m = ScreenMeasures::current();
    auto layer = openLayer("dist", 0.96, false);
    // Must follow openLayer, which replaces the panel's picker with a fresh one.
    panel->picker->distmode = mode == "hole" ? "hole" : "player";
    const double h = m.Hv;
    addText(*layer, "Hole " + numberText(currentHole(g1())) + " Distance", shell().btnfont1, 20, 0, -h / 2 + 28);
    panel->picker->display = addText(*layer, "---", shell().btnfont1, 66, 0, -h / 2 + 86);
    const double keyW = 76, keyH = 44, gap = 8;
    const double firstRow = -h / 2 + 152;
    const char* const keys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int i = 0; i < 9; ++i) {
        // Column and row come from the index: key "6" has i = 5, so it lands in the right column
        // at x = 84 and in the second row, 52 below the first.
        const double x = (i % 3 - 1) * (keyW + gap), y = firstRow + (i / 3) * (keyH + gap);
        pickerButton(
            *layer, owner, keys[i], x, y, keyW, keyH, kWhite, 0.15,
            [key = std::string(keys[i])] { golf().setDistDigit(key); }, kWhite, 22);
    }
    const double lastRow = firstRow + 3 * (keyH + gap);
    pickerButton(
        *layer, owner, "0", -(keyW + gap) / 2, lastRow, keyW, keyH, kWhite, 0.15, [] { golf().setDistDigit("0"); },
        kWhite, 22);
    pickerButton(
        *layer, owner, "-", (keyW + gap) / 2, lastRow, keyW, keyH, kWhite, 0.15, [] { golf().setDistDigit("-"); },
        kWhite, 22);
    // As wide as the three key columns with their gaps, 3 * 76 + 2 * 8 = 244. It is needed for
    // numbers shorter than three digits and for accepting an empty entry.
    pickerButton(*layer, owner, "SET DISTANCE", 0, lastRow + keyH + 14, 3 * keyW + 2 * gap, 44, buttonColor(), 1,
                 [] { golf().goSetDist(); });
    cancelButton(*layer, owner, h);
}

void Golf::setClub() {
    if (!panel || !session) return;
    const std::weak_ptr<Panel> owner = panel;
    const auto m = ScreenMeasures::current();
    auto layer = openLayer("club", 0.96, true);
    const double h = m.Hv;
    addText(*layer, "Set Club", shell().btnfont1, 22, 0, -h / 2 + 30);
    const double w = 88, bh = 40, gap = 8, firstRow = -h / 2 + 80;
    const auto& codes = clubCodes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // The cast comes before the subtraction: i is unsigned, and 0 - 1 would wrap to a huge
        // number instead of giving the left column.
        const double x = (static_cast<int>(i % 3) - 1) * (w + gap);
        const double y = firstRow + static_cast<double>(i / 3) * (bh + gap);
        pickerButton(*layer, owner, codes[i], x, y, w, bh, kWhite, 0.15, [code = codes[i]] {
            // Closing comes first because goSetClub may open the distance picker, which a later
            // close would shut again.
            golf().closePicker();
            golf().goSetClub(code);
        });
    }
    cancelButton(*layer, owner, h);
}

// Opens only for a named seat. The player is fixed in the buttons, so the score goes to the row
// that was tapped and not to the current player.
void Golf::setScore(int player) {
    if (!panel || !session || player < 1 || player > kPlayers) return;
    if (playerName(g1(), player).empty()) return;
    const std::weak_ptr<Panel> owner = panel;
    const auto m = ScreenMeasures::current();
    auto layer = openLayer("score", 0.96, false);
    panel->picker->playerIdx = player;
    const double h = m.Hv;
    addText(*layer, "Set Score", shell().btnfont1, 22, 0, -h / 2 + 30);
    addText(*layer, playerName(g1(), player), shell().font1, 14, 0, -h / 2 + 56)->alpha = 0.6;
    const auto par = holePar(g1(), currentHole(g1()));
    const double w = 88, bh = 50, gap = 8, firstRow = -h / 2 + 100;
    for (int v = 1; v <= 15; ++v) {
        // Fifteen values fill five rows of three: v = 6 has column 2 and row 1, so it sits on the
        // right of the second row.
        const double x = ((v - 1) % 3 - 1) * (w + gap), y = firstRow + ((v - 1) / 3) * (bh + gap);
        auto go = [player, v] { golf().setScoreGo(player, v); };
        if (par) {
            // With par 4, a 3 reads "-1" on red, a 4 reads "E" in the button colour and a 6 reads
            // "+2" on green. The plain stroke count is added small in the corner.
            const Color fill = v == *par ? buttonColor() : (v < *par ? kBelowParRed : kAboveParGreen);
            pickerButton(*layer, owner, scoreAgainstPar(v, par), x, y, w, bh, fill, 1, go, kWhite, 22);
            addText(*layer, numberText(v), shell().font1, 10, x - w / 2 + 6, y - bh / 2 + 9, kWhite, 0)->alpha = 0.8;
        } else {
            pickerButton(*layer, owner, numberText(v), x, y, w, bh, kWhite, 1, go, kBlack, 22);
        }
    }
    // Just below the five rows, 290 under the first one. RESET stores 0, the value for a hole
    // without strokes.
    const double resetY = firstRow + 5 * (bh + gap);
    pickerButton(*layer, owner, "RESET", 0, resetY, 3 * w + 2 * gap, 40, kWhite, 0.25,
                 [player] { golf().setScoreGo(player, 0); });
    cancelButton(*layer, owner, h);
}

// Saves even when no picker is open, so methods that end with this call need no save of their own.
void Golf::closePicker() {
    if (panel && panel->picker) {
        auto layer = panel->picker->layer;
        // Cleared before the animation starts, so the panel counts as free and a following picker
        // can open at once. The layer pointer was copied above to outlive this.
        panel->picker.reset();
        if (layer && !layer->removed()) {
            layer->touchEnabled = false;  // a closing picker takes no more taps
            // The opening animation may still be running on the same scale and alpha values and
            // would work against this one.
            ttime::cancelTransitions(layer.get());
            ttime::TransitionSpec s;
            s.values = {{ttime::Property::XScale, 0.1}, {ttime::Property::YScale, 0.1}, {ttime::Property::Alpha, 0}};
            s.time = 150;
            s.easing = ttime::easing::inOutSine;
            std::weak_ptr<Group> w = layer;
            s.onComplete = [w] {
                if (auto l = w.lock()) l->removeSelf();
            };
            ttime::transitionTo(layer, s);
            // Remembered so that dropLayers can still remove the layer if the panel goes away
            // during these 150 ms.
            panel->closing.emplace_back(layer);
        }
        refreshFields();
    }
    save();
}

// Fades "NEXT HOLE" in from 100 to 300 ms, holds it until 600 and has it gone by 800; a tap ends
// it sooner.
void Golf::showNextHoleFlash() {
    if (!panel) return;
    // Replaces a flash that is still showing, so two never lie on top of each other.
    if (panel->nextHoleLayer) panel->nextHoleLayer->removeSelf();
    const auto m = ScreenMeasures::current();
    auto layer = display::stage().top().addGroup();
    layer->name = "golf.nextHole";
    layer->x = m.left + m.Wv / 2;
    layer->y = m.top + m.Hv / 2;
    layer->alpha = 0;
    auto back = layer->addRect(0, 0, m.Wv, m.Hv);
    back->setFillColor(0, 0, 0);
    addText(*layer, "NEXT HOLE", shell().btnfont1, 20, 0, 0);
    panel->nextHoleLayer = layer;
    const std::weak_ptr<Panel> owner = panel;
    std::weak_ptr<Group> w = layer;
    // Shared by the tap and the end of the fade-out. Both pointers are weak, because either the
    // panel or the layer may be gone by then.
    auto gone = [owner, w] {
        auto l = w.lock();
        if (l) l->removeSelf();
        // The comparison keeps an older flash that finishes late from clearing the entry of a
        // newer one.
        if (auto p = owner.lock(); p && p->nextHoleLayer == l) {
            p->nextHoleLayer.reset();
            // The name fields were hidden while the layer covered the screen, so they are checked
            // again once it is gone.
            if (golf().panel == p) golf().refreshFields();
        }
    };
    back->addTapListener([gone](const TapEvent&) {
        gone();
        return true;
    });
    ttime::TransitionSpec in;
    in.values = {{ttime::Property::Alpha, 0.9}};
    in.delay = 100;
    in.time = 200;
    in.onComplete = [w, gone] {
        auto l = w.lock();
        // A tap during the fade-in has already removed the layer, and then no fade-out may start.
        if (!l || l->removed()) return;
        ttime::TransitionSpec out;
        out.values = {{ttime::Property::Alpha, 0}};
        out.delay = 300;  // from 600 ms after the start
        out.time = 200;
        out.onComplete = gone;
        ttime::transitionTo(l, out);
    };
    ttime::transitionTo(layer, in);
}

}  // namespace brevola::modG1
