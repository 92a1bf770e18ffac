// The UI kit's level and chapter boxes and the level-set screen (the level
// grid of one chapter).
//
// A box comes from a box definition (settings.leveldisp.levelDef for levels,
// chapterDef for chapters) whose `img`, `imgLocked` and `label` a level set or
// a chapter record may replace with its own. Picture mode (img.i) draws the
// picture from the box's top with the label under it and, when locked, the
// lock overlay over it; rectangle mode (img.rect) draws a centred rounded
// rectangle, whose size and colour come from `imgLocked` while locked.
#include <algorithm>
#include <cmath>

#include "engine/codec/json.h"
#include "engine/display/stage.h"
#include "engine/native/scroll_view.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/game.h"
#include "qd/gamedata.h"
#include "qd/util/values.h"

namespace qd {

namespace display = engine::display;
namespace codec = engine::codec;
using engine::input::TapEvent;

namespace {

using values::isTrue;
using values::member;
using values::number;
using values::textOr;

// Reads the named entry under "font" in the app's style on each call, so a box drawn after a style
// change picks up the new font.
FontStyle styleFont(const App& app, const char* name) {
    return FontStyle::fromJson(member(member(app.style, "font"), name));
}

// The position is the text's centre in the group's own coordinates. A null colour gives black, so
// callers can pass a missing style colour straight through.
std::shared_ptr<display::Text> centredText(display::Group& group, const std::string& label, const std::string& font,
                                           double size, const Value& colour, double x, double y) {
    auto t = group.addText(
        {.text = label, .x = x, .y = y, .font = font, .fontSize = size, .align = display::TextAlign::Center});
    t->setFillColor(colour.is_null() ? display::Color{0, 0, 0} : AppUtils::getClr(colour));
    return t;
}

bool debugOn(const App& app) { return isTrue(member(app.settings, "debug"), "on"); }

// The picture-mode box.
void drawPicture(App& app, display::Container& box, double boxW, double boxH, double margin,
                 const std::optional<std::string>& label, bool locked, const Value& S, const Value& item) {
    // S supplies the look and item is the single record being drawn. The box was already sized by
    // createImgBox, so nothing below may assume that the picture fills it exactly.
    const Value& si = member(S, "img");
    std::string file = codec::getString(si, "i");
    double pw = boxW, ph = boxH;
    // A record's own picture replaces the file, but the size changes only if it also gives w. With
    // w 100 and no h, the picture is 100 wide and boxH high. The container keeps its size, so the
    // grid spacing stays the same.
    if (const Value& own = member(item, "img"); own.is_object() && !member(own, "i").is_null()) {
        file = codec::getString(own, "i");
        if (auto w = number(own, "w")) {
            pw = *w;
            ph = number(own, "h").value_or(boxH);
        }
    }
    // Coordinates in the box start at its centre, so the top edge is minus half the full height.
    // With boxH 220 and margin 20 the top is -120, and a 220 high picture gets its centre at -10,
    // leaving the margin free below it.
    const double top = -(boxH + margin) / 2;
    auto pic = box.addImage(file, pw, ph);
    pic->y = top + ph / 2;

    const Value& lockLook = member(S, "imgLocked");
    // An entry flagged "more" keeps the open look even when its id counts as locked.
    if (locked && !isTrue(item, "more")) {
        const double a = number(lockLook, "alpha").value_or(1);
        // alphaBase fades the picture itself, while alpha applies to the colour cover and the lock
        // picture laid over it. Both are children added after the picture, so they are drawn on
        // top of it.
        if (auto base = number(lockLook, "alphaBase")) pic->alpha = *base;
        if (const Value& clr = member(lockLook, "clr"); !clr.is_null()) {
            auto cover = box.addRect(pic->x, pic->y, pw, ph);
            cover->setFillColor(AppUtils::getClr(clr));
            cover->alpha = a;
        }
        if (std::string i = codec::getString(lockLook, "i"); !i.empty()) {
            auto over = box.addImage(i, pw, ph);
            over->x = pic->x;
            over->y = pic->y;
            over->alpha = a;
        }
    }

    if (!label) return;
    // The label's y counts from the box's centre, not from the picture's edge. With a 220 high
    // picture and margin 20 the default is 120, which is 20 below the picture's lower edge at 100.
    const double y = number(member(S, "label"), "y").value_or(ph / 2 + 10);
    const FontStyle chapter = styleFont(app, "chapter");
    centredText(box, *label, chapter.font, chapter.size, chapter.color, 0, y);
    if (debugOn(app) && !member(item, "lid").is_null()) {
        const FontStyle h1 = styleFont(app, "h1");
        centredText(box, "AA", h1.font, 8, h1.color, 0, y);
    }
}

}  // namespace

// Builds the box in the first mode that fits: picture, then rectangle, then blank. Only the
// presence of lock matters; its text is never read, so an empty string still means locked. The
// caller adds the tap listener and any fields.
std::shared_ptr<display::Container> GameUI::createImgBox(display::Group& parent,
                                                         const std::optional<std::string>& label,
                                                         const std::optional<std::string>& lock, const Value& def,
                                                         const Value& holder, const Value& item) {
    App& app = *app_;
    const bool locked = lock.has_value();
    // The look is taken whole from one source. A holder without img falls back to def for
    // imgLocked and label too, so a holder that sets only a label changes nothing here.
    const Value& S = member(holder, "img").is_null() ? def : holder;
    const Value& si = member(S, "img");
    const Value& di = member(def, "img");

    if (!member(si, "i").is_null()) {
        // Sizes and the bottom margin start from def even when the holder supplies the picture.
        // With def 100 x 80 and margin 20, a holder picture without w gives a box of 100 x 100;
        // one with w 150 and no h gives 150 x 100.
        double boxW = number(di, "w").value_or(220), boxH = number(di, "h").value_or(220);
        if (auto w = number(si, "w")) {
            boxW = *w;
            boxH = number(si, "h").value_or(boxH);
        }
        const double margin = number(di, "marginBottom").value_or(0);
        auto box = parent.addContainer(boxW, boxH + margin);
        drawPicture(app, *box, boxW, boxH, margin, label, locked, S, item);
        return box;
    }

    if (!member(si, "rect").is_null()) {
        const Value& lockLook = member(S, "imgLocked");
        // A locked box without a locked look keeps the open look.
        const Value& R = locked && lockLook.is_object() ? lockLook : si;
        // The container's height includes the margin for the label, but only when w is given: w
        // 100 and h 80 make a box of 100 x 110. Without w it stays 220 x 220 and the margin isn't
        // read.
        double boxW = 220, boxH = 220;
        if (auto w = number(R, "w")) {
            boxW = *w;
            boxH = number(R, "h").value_or(0) + number(R, "marginBottom").value_or(30);
        }
        double rw = number(R, "w").value_or(220), rh = number(R, "h").value_or(220);
        // The record's own size changes the rectangle and leaves the container alone, so
        // neighbouring boxes keep their distance.
        if (auto w = number(item, "w")) {
            rw = *w;
            rh = number(item, "h").value_or(rh);
        }
        // The colour comes from the record first, then from the open or locked look, then from the
        // default. A record with its own clr therefore looks the same locked and open.
        Value clr = member(R, "clr");
        if (const Value& c = member(item, "clr"); !c.is_null()) clr = c;
        if (clr.is_null()) clr = "999900";

        auto box = parent.addContainer(boxW, boxH);
        // The corner radius is read from the open look even while locked, so imgLocked need not
        // repeat it.
        auto r = box->addRoundedRect(0, 0, rw, rh, number(si, "rect").value_or(0));
        r->setFillColor(AppUtils::getClr(clr));
        r->alpha = 1;
        if (label) {
            const Value& labelLook = member(S, "label");
            // Measured from the centre: a rectangle 80 high puts the label at 52, 12 below its
            // lower edge.
            const double y = number(labelLook, "y").value_or(rh / 2 + 12);
            const FontStyle h1 = styleFont(app, "h1");
            const Value& lc = member(labelLook, "clr");
            centredText(*box, *label, h1.font, 8, lc.is_null() ? h1.color : lc, 0, y);
            if (debugOn(app) && !member(item, "lid").is_null()) {
                centredText(*box, values::toText(member(item, "lid")), h1.font, 12, h1.color, 0, y - 12);
            }
        }
        return box;
    }

    // A definition with neither a picture nor a rectangle: a blank box of the
    // default size with its label, so that the entry still shows and takes taps.
    auto box = parent.addContainer(220, 220);
    auto hit = box->addRect(0, 0, 220, 220);
    // Almost invisible but not zero, because an object with alpha 0 takes no taps.
    hit->alpha = 0.01;
    if (label) {
        const FontStyle h1 = styleFont(app, "h1");
        centredText(*box, *label, h1.font, 8, h1.color, 0, 0);
    }
    return box;
}

display::Handle GameUI::createChapterBox(display::Group& parent, const Value& chapterList, const Value& chapter) {
    App& app = *app_;
    // The app's hook replaces the whole default, including the levelset field and the tap listener
    // added below.
    if (auto fn = app.custui.createChapterBox) return fn(parent, chapterList, chapter);

    const std::optional<double> id = number(chapter, "id");
    // Chapter ids share the number range of level ids, so the highest level reached can be
    // compared directly. With 1007 reached, chapter 2000 is locked; with 2000 reached it is open.
    // Without an id or a game the chapter counts as open.
    const bool locked = id && app.game && *id > app.game->getMaxLevel();
    std::optional<std::string> label;
    if (!member(chapter, "name").is_null()) label = textOr(chapter, "name");
    const Value& def = member(member(app.settings, "leveldisp"), "chapterDef");
    auto box = createImgBox(parent, label, locked ? std::optional<std::string>("level") : std::nullopt, def, chapter);
    // A whole id is stored as an integer, so 2000.0 becomes 2000. An id with a fraction, or one
    // that isn't a number, is kept as it stands in the record.
    if (auto whole = id ? values::toInteger<long long>(*id) : std::nullopt;
        whole && static_cast<double>(*whole) == *id) {
        box->fields["levelset"] = *whole;
    } else {
        box->fields["levelset"] = member(chapter, "id");
    }
    // A "more" entry gets no listener. A locked chapter does get one, since locked decides nothing
    // but the look in this method.
    if (!isTrue(chapter, "more")) {
        App* a = &app;
        // The game is looked up when the tap comes, not when the box is built. Without one the tap
        // is reported as not handled.
        box->addTapListener([a](const TapEvent& e) { return a->game && a->game->loadLevelSetEv(e); });
    }
    return box;
}

// ---- level-set screen --------------------------------------------------------------------

void GameUI::levelsetShow(display::Group& view, const SceneEvent& event) {
    // The screen is built in the phase before Did; building again here would repeat the work.
    if (event.phase == engine::scene::Phase::Did) return;
    App& app = *app_;
    App* a = &app;
    // levelsetGroup doesn't own the group, so lock() gives null once the view has dropped it.
    // Removing a group that is still there keeps a second show from stacking one grid on another.
    if (auto old = levelsetGroup.lock()) old->removeSelf();
    auto group = view.addGroup();
    levelsetGroup = group;

    const display::ContentArea& area = display::contentArea();
    const double left = area.screenOriginX, top = area.screenOriginY;
    const double screenW = area.visibleWidth, screenH = area.visibleHeight;
    const Value& lsStyle = member(app.style, "levelset");

    if (const Value& band = member(lsStyle, "toptitlerect"); !band.is_null()) {
        // Rectangles are placed by their centre, so a centre 25 below the top covers the first 50
        // units of the screen. The button and title use the same centre line.
        auto r = group->addRect(left + screenW / 2, top + 25, screenW, 50);
        r->setFillColor(AppUtils::getClr(member(band, "bk")));
        r->alpha = number(band, "alpha").value_or(1);
    }

    // The back button: the play picture mirrored so that it points back.
    ImgButtonOptions bo;
    bo.x = left + 25;
    bo.y = top + 25;
    bo.w = 40;
    bo.h = 40;
    bo.onTap = [a](const TapEvent& e) {
        // The list is held in a local because sets refers into it. Without a game it is null, sets
        // is no array and the tap leads home, so the branch that uses a->game needs no check of
        // its own.
        const Value list = a->game ? a->game->levelmgr.getChapterList(a->game->levGroup) : Value();
        const Value& sets = member(list, "sets");
        if (sets.is_array() && sets.size() > 1) {
            a->game->showChapterList(&e);
        } else {
            a->goHome();
        }
        return true;
    };
    ImgButton back = newImgButton(*group, "qd/img/ui/level-play-rounded.png",
                                  ImgButtonStyle::fromJson(member(member(app.style, "button"), "level")), bo);
    // A negative xScale mirrors the picture. The shadow is a separate image and must be turned as
    // well, or it would point the other way.
    if (back.img) back.img->xScale = -back.img->xScale;
    if (back.img_shadow) back.img_shadow->xScale = -back.img_shadow->xScale;

    // The chapter: the one handed over, else the current level's.
    int chapterId = 1000;
    Value set;
    if (app.game) {
        const int cur = app.game->getCurrentLevel();
        // Rounds down to the chapter's thousand: level 2007 gives 2000. Levels below 1000 give 0,
        // which is moved to the first chapter, 1000.
        chapterId = static_cast<int>(cur - values::floorMod(static_cast<std::int64_t>(cur), 1000));
        if (chapterId == 0) chapterId = 1000;
    }
    if (const Value& given = member(event.params, "levelset"); !given.is_null()) {
        set = given;
        // Far above any real id, so the level ids after it still fit an int.
        if (auto id = values::toInteger<int>(member(set, "id"), -(1 << 30), 1 << 30)) chapterId = *id;
    } else if (app.game) {
        set = app.game->levelmgr.getLevelSet(chapterId, app.game->levGroup);
    }

    // set stays null when there is neither a chapter handed over nor a game; the lookups below
    // then find nothing and the screen shows its title and no boxes.
    std::string title = textOr(set, "name");
    if (member(set, "name").is_null()) title = "Level name not set";
    if (!lsStyle.is_null()) {
        const FontStyle h1 = FontStyle::fromJson(member(lsStyle, "h1"));
        centredText(*group, title, h1.font, h1.size, h1.color, left + screenW / 2, top + 25);
    } else {
        const FontStyle h1 = styleFont(app, "h1");
        // A null colour makes the title black when the style has no levelset entry.
        centredText(*group, title, h1.font, h1.size, Value(), left + screenW / 2, top + 25);
    }

    engine::native::ScrollViewOptions so;
    so.left = left;
    // Starts 8 below the title band, so the title and back button stay in place while the grid
    // scrolls.
    so.top = top + 58;
    so.width = screenW;
    so.height = screenH - 52;
    so.horizontalScrollDisabled = true;
    so.background = std::nullopt;
    auto scroll = engine::native::createScrollView(group.get(), so);
    display::Group& content = *scroll->content();
    // Inserted into the scrolled content before the boxes, so it lies behind them and moves with
    // them.
    insertBackground(content, member(set, "background"));

    // The chapter's saved per-level records.
    Value saved = Value::object();
    if (app.gameData) {
        // The level group's id goes in front, so two groups using the same chapter number keep
        // separate records: a group with id "b" reads from "bchapter".
        const std::string ns = app.game && app.game->levGroup ? app.game->levGroup->id + "chapter"
                                                              : std::string("chapter");
        if (auto stored = app.gameData->getGameData(ns, chapterId)) {
            // Text that doesn't parse, or parses to something other than an object, leaves saved
            // empty, and each level is then drawn without saved data.
            Value v = engine::codec::parseJson(*stored).value_or(nullptr);
            if (v.is_object()) saved = std::move(v);
        }
    }

    // The grid, in the scroll view's coordinates (its left edge is the screen's).
    const Value& boxImg = member(member(set, "img").is_null() ? member(member(app.settings, "leveldisp"), "levelDef")
                                                              : set,
                                 "img");
    const double w = number(boxImg, "w").value_or(220);
    double x0 = w / 2;
    if (auto cols = number(boxImg, "cols"); cols && *cols > 0) {
        // Centres a row of cols boxes with gaps of 10 and gives the first box's centre. With a 480
        // wide screen, w 100 and 4 columns, the row is 430 wide, starts at 25 and has its first
        // centre at 75.
        x0 = (screenW - (w * *cols + 10 * (*cols - 1))) / 2 + w / 2;
    }
    // Without a game the highest level is 0, so levels with positive ids appear locked.
    const int highest = app.game ? app.game->getMaxLevel() : 0;
    double rowTop = 0, bottom = 0;
    int c = 0;
    const Value& levels = member(set, "levels");
    if (levels.is_array()) {
        int position = 0;
        for (const Value& record : levels) {
            ++position;
            // A record without a usable id is numbered by its place, counted from 1: the third
            // record of chapter 2000 becomes 2003. Records that yield no box still count, so the
            // ids after them don't shift.
            const int id = values::toInteger<int>(member(record, "id")).value_or(chapterId + position);
            const Value& data = member(saved, std::to_string(id).c_str());
            display::Handle box = createLevelBox(content, id, highest, set, record, data);
            // The app's hook may return no box. Its column isn't used up, so the next box closes
            // the gap.
            if (!box) continue;
            // With the anchor at the top, y is the box's upper edge, while x remains its centre.
            box->anchorY = 0;
            const double bw = box->width(), bh = box->height();
            double x = x0 + c * (bw + 10);
            if (x + bw > screenW) {
                rowTop += bh + 10;
                // The box that starts a new row already takes column 0, so the next one belongs in
                // column 1.
                c = 1;
                x = x0;
            } else {
                ++c;
            }
            box->x = x;
            box->y = rowTop;
            // Keeps the lowest edge seen so far, because boxes in a row may differ in height.
            bottom = std::max(bottom, rowTop + bh);
        }
    }
    scroll->setContentSize(0, bottom + 10);
}

}  // namespace qd
