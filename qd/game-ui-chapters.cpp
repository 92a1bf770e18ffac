// The chapter list (handed to the chapter display), the level trail, and the
// chapter display modules' common parts and registry.
#include <map>

#include "engine/codec/json.h"
#include "engine/display/stage.h"
#include "engine/native/scroll_view.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/game.h"
#include "qd/sceneNames.h"
#include "qd/ui-func/game-chapterGrid.h"
#include "qd/ui-func/game-chapterScroll.h"
#include "qd/util/values.h"

namespace qd {

namespace display = engine::display;
using engine::scene::Phase;

// ---- chapter display modules ------------------------------------------------------------

namespace {

constexpr int kMaxChapterId = 1 << 30;  // far above any real id; the level ids after it still fit an int

// A local static is built on first use, so a registration made during static initialisation
// elsewhere still finds the table with its two built-in entries.
std::map<std::string, ChapterDisplayFactory>& displayRegistry() {
    static std::map<std::string, ChapterDisplayFactory> registry = {
        {"qd.ui-func.game-chapterGrid", [] { return std::make_shared<uifunc::GameChapterGrid>(); }},
        {"qd.ui-func.game-chapterScroll", [] { return std::make_shared<uifunc::GameChapterScroll>(); }},
    };
    return registry;
}
}  // namespace

// Registering an existing name, a built-in one included, replaces its factory. An empty factory
// removes the entry, and loading that name then gives null.
void registerChapterDisplay(const std::string& module, ChapterDisplayFactory factory) {
    if (factory) displayRegistry()[module] = std::move(factory);
    else displayRegistry().erase(module);
}

// Runs the factory on every call, so two loads of a built-in module give two separate displays.
std::shared_ptr<ChapterDisplay> loadChapterDisplay(const std::string& module) {
    auto& registry = displayRegistry();
    auto it = registry.find(module);
    return it == registry.end() ? nullptr : it->second();
}

// Gives a list that can be looped over whatever was read: a null or malformed chapter list yields
// the shared empty array. Otherwise the result refers into the argument, which must outlive it.
const Value& ChapterDisplay::chapterSets(const Value& chapterList) {
    static const Value none = Value::array();
    const Value& sets = values::member(chapterList, "sets");
    return sets.is_array() ? sets : none;
}

ImgButton ChapterDisplay::backButton(display::Group& group) {
    if (!app_ || !app_->ui) return {};
    // The tap listener captures this pointer and not the display, so it does not depend on how
    // long the display module lives.
    App* a = app_;
    const display::ContentArea& area = display::contentArea();
    ImgButtonOptions o;
    o.x = area.screenOriginX + 25;
    o.y = area.screenOriginY + 25;
    o.w = 40;
    o.h = 40;
    ImgButton b = a->ui->newImgButton(group, "qd/img/ui/level-play-rounded.png",
                                      ImgButtonStyle::fromJson(
                                          values::member(values::member(a->style, "button"), "level")),
                                      o);
    // The play picture mirrored points back.
    if (b.img) b.img->xScale = -b.img->xScale;
    if (b.img_shadow) b.img_shadow->xScale = -b.img_shadow->xScale;
    if (b.object) {
        b.object->fields["gotoScene"] = kGotoHome;
        b.object->addTapListener([a](const engine::input::TapEvent& e) { return a->onTap(e); });
    }
    return b;
}

// ---- chapter list -------------------------------------------------------------------------

void GameUI::chapterListCreate(display::Group& view, const SceneEvent& event, const Value& options) {
    // Skipping the Did phase keeps the display from being built twice. The show and hide steps
    // below pass every phase on.
    if (event.phase == Phase::Did) return;
    if (chapterDisplay) chapterDisplay->create(view, event, options);
}

void GameUI::chapterListShow(display::Group& view, const SceneEvent& event, const Value& options) {
    if (chapterDisplay) chapterDisplay->show(view, event, options);
}

void GameUI::chapterListHide(display::Group& view, const SceneEvent& event, const Value& options) {
    if (chapterDisplay) chapterDisplay->hide(view, event, options);
}

// ---- level trail ------------------------------------------------------------------------

namespace {
constexpr double kTrailRadius = 30;
constexpr double kTrailStep = kTrailRadius + 39;  // 69
constexpr double kTrailDrop = 30;                 // down per step, and once more at each turn
constexpr double kTrailBox = 60;
// The bundled bold face.
const char* const kBoldFont = "Kanit-ExtraBold.ttf";
}  // namespace

void GameUI::leveltrailCreate(display::Group& view, const SceneEvent& event, const Value&) {
    if (event.phase == Phase::Did) return;
    App& a = *app_;
    const display::ContentArea& area = display::contentArea();

    TextOptions title;
    title.x = area.centerX();
    title.y = area.screenOriginY + 30;
    title.style = FontStyle::fromJson(values::member(values::member(a.style, "font"), "h1"));
    title.style.color = "ffffff";
    // Drops an alpha that the h1 style may carry, since only its colour is replaced here.
    title.style.alpha.reset();
    newText(view, "Level Trail", title);

    // The list is read afresh; the scene parameter is not needed.
    const Value list = a.game ? a.game->levelmgr.getChapterList(a.game->levGroup) : Value();

    engine::native::ScrollViewOptions o;
    o.left = area.screenOriginX;
    o.top = area.screenOriginY + 40;
    o.width = area.width;
    o.height = 400;
    o.horizontalScrollDisabled = true;
    o.background.reset();
    auto trail = engine::native::createScrollView(&view, std::move(o));

    // The trail snakes between these limits. With a visible width of 320 and origin 0 they are 251
    // and 138, and the boxes stand at x 69, 138, 207, 276, 207, 138, 69 and so on.
    const double rightLimit = area.visibleWidth - kTrailStep;
    const double leftLimit = area.screenOriginX + 2 * kTrailStep;
    // Declared outside the chapter loop, so the trail runs on from one chapter to the next without
    // a break.
    double x = kTrailStep, y = kTrailStep, dir = 1;
    App* app = &a;
    for (const Value& chapter : ChapterDisplay::chapterSets(list)) {
        const std::optional<int> chapterId = values::toInteger<int>(values::member(chapter, "id"), -kMaxChapterId,
                                                                    kMaxChapterId);
        if (!chapterId || !a.game) continue;
        const Value set = a.game->levelmgr.getLevelSet(*chapterId, a.game->levGroup);
        const Value& levels = values::member(set, "levels");
        if (!levels.is_array()) continue;
        // Counts every record, with or without an id, so that a position agrees with the one
        // getLevel works out.
        int position = 0;
        for (const Value& level : levels) {
            ++position;
            // A record without an id stands at its position in the chapter.
            const Value& idValue = values::member(level, "id");
            const std::optional<int> id = values::toInteger<int>(idValue);
            // The third record of chapter 2000 without a usable id becomes level 2003. An id that
            // is present but does not convert still supplies the label.
            const int levelId = id ? *id : *chapterId + position;
            const std::string label = idValue.is_null() ? std::to_string(levelId) : values::toText(idValue);

            auto box = trail->content()->addContainer(kTrailBox, kTrailBox);
            box->x = x;
            box->y = y;
            x += kTrailStep * dir;
            // The tests look at the next box's place, so the box at the turn lies beyond the limit
            // and the direction changes after it. The drop there is 60 in place of 30: the third
            // box at (207, 129) is followed by one at (276, 189).
            if (x > rightLimit) {
                dir = -1;
                y += kTrailDrop;
            }
            if (x < leftLimit) {
                dir = 1;
                y += kTrailDrop;
            }
            y += kTrailDrop;

            // Circle and label use the box's own coordinates, so placing the box places both.
            auto circle = box->addCircle(0, 0, kTrailRadius);
            circle->setFillColor(1, 0, 0);
            box->addText({.text = label, .font = kBoldFont, .fontSize = 12, .align = display::TextAlign::Center});
            // The listeners are alike for all boxes, so the level to load travels as a field of
            // the tapped box.
            box->fields["levelId"] = levelId;
            box->addTapListener([app](const engine::input::TapEvent& e) { return app->game->loadLevelEv(e); });
        }
    }
    // By now `y` is where a further box would go, and 140 more leaves room to scroll the last one
    // clear of the edge. Without levels the height is 209.
    trail->setContentSize(area.width, y + 140);
}

}  // namespace qd
