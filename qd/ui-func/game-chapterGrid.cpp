#include "qd/ui-func/game-chapterGrid.h"

#include "engine/display/stage.h"
#include "qd/app.h"
#include "qd/game.h"
#include "qd/util/values.h"

namespace qd::uifunc {

namespace display = engine::display;

namespace {
constexpr double kLeft = 20;  // each row's first left edge
constexpr double kTop = 10;   // the title's y and the first row's upper edge
constexpr double kGap = 10;   // between boxes and between rows
constexpr int kPerRow = 4;
}  // namespace

void GameChapterGrid::create(display::Group& view, const engine::scene::SceneEvent& event, const Value&) {
    if (event.phase == engine::scene::Phase::Did || !app_) return;
    App& a = *app_;
    TextOptions title;
    title.x = display::contentArea().centerX();
    title.y = kTop;
    title.style = FontStyle::fromJson(values::member(values::member(a.style, "font"), "h1"));
    title.style.color = "ffffff";
    title.style.alpha.reset();
    a.ui->newText(view, "Chapters", title);

    const Value list = a.game ? a.game->levelmgr.getChapterList(a.game->levGroup) : Value();
    const double screenWidth = display::contentArea().visibleWidth;
    double x = kLeft, y = kTop;
    int inRow = 0;
    for (const Value& set : chapterSets(list)) {
        display::Handle box = a.ui->createChapterBox(view, list, set);
        if (!box) continue;
        box->anchorX = 0;
        box->anchorY = 0;
        box->x = x;
        box->y = y;
        const display::Bounds b = box->contentBounds();
        const double w = b.xMax - b.xMin, h = b.yMax - b.yMin;
        x += w + kGap;
        ++inRow;
        // A new row after the fourth box, or when one more box as wide would pass the screen.
        if (inRow == kPerRow || x + w > screenWidth) {
            x = kLeft;
            y += h + kGap;
            inRow = 0;
        }
    }
    backButton(view);
}

}  // namespace qd::uifunc
