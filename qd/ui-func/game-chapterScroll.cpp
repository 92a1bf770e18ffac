/*
 * Builds a sideways strip of chapter boxes with a dot for each set, and brings the strip to rest
 * on one chapter. show rebuilds the drawing from the chapter list and ends by scrolling to the
 * player's chapter. After that, a dot tap and the end of a drag both lead to scrollToChapter,
 * which moves the strip and marks the dot. The parts agree through pageWidth: box n stands at n
 * widths, and its scroll position is minus n - 1 widths.
 */
#include "qd/ui-func/game-chapterScroll.h"

#include <algorithm>
#include <cmath>

#include "engine/codec/json.h"
#include "engine/display/stage.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/game.h"
#include "qd/util/values.h"

namespace qd::uifunc {

namespace display = engine::display;
namespace native = engine::native;
using engine::input::TouchPhase;

namespace {
constexpr double kBoxTop = 30;  // the boxes' upper edge in the strip
constexpr double kDotStep = 17;
constexpr double kDotRadius = 6;
constexpr double kDotAboveBottom = 24;
constexpr double kScrollTime = 200;  // ms
constexpr double kFlick = 5;         // a drag longer than this moves one chapter on

// Nearest whole number, halves upwards.
int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }
}  // namespace

// Set once here; boxes, scroll positions and snapping must all use this same width.
GameChapterScroll::GameChapterScroll() : pageWidth(display::contentArea().visibleWidth / 2) {}

int GameChapterScroll::setCount() const { return static_cast<int>(chapterSets(chapterList).size()); }

void GameChapterScroll::show(display::Group& view, const engine::scene::SceneEvent&, const Value&) {
    if (!app_) return;
    App& a = *app_;
    const display::ContentArea& area = display::contentArea();

    // 1. A fresh drawing group (and background picture) in place of the last.
    if (auto old = group.lock()) old->removeSelf();
    // The picture is a child of the view, not of the group, so removing the group would leave it
    // behind.
    if (auto old = backgroundImage_.lock()) old->removeSelf();
    backgroundImage_.reset();
    dots.clear();
    auto g = view.addGroup();
    group = g;

    // 2.
    const ImgButton back = backButton(*g);

    // 3.
    chapterList = a.game ? a.game->levelmgr.getChapterList(a.game->levGroup) : Value();
    TextOptions title;
    title.x = area.centerX();
    title.y = back.object ? back.object->y : area.screenOriginY + 25;
    title.style = FontStyle::fromJson(values::member(values::member(a.style, "font"), "titleChapters"));
    const std::string heading = engine::codec::getString(chapterList, "title");
    a.ui->newText(*g, heading.empty() ? std::string("Chapters") : heading, title);

    // 4.
    const Value& background = values::member(chapterList, "background");
    if (const Value& clr = values::member(background, "clr"); !clr.is_null()) {
        auto rect = g->addRect(area.centerX(), area.centerY(), area.visibleWidth, area.visibleHeight);
        rect->setFillColor(AppUtils::getClr(clr));
        rect->toBack();
    }
    if (const std::string img = engine::codec::getString(background, "i"); !img.empty()) {
        auto pic = view.addImage(img, engine::codec::getNumber(background, "w"),
                                 engine::codec::getNumber(background, "h"));
        pic->x = area.centerX();
        pic->y = area.centerY();
        if (const Value& alpha = values::member(background, "alpha"); alpha.is_number())
            pic->alpha = alpha.get<double>();
        pic->toBack();
        backgroundImage_ = pic;
    }

    // 5.
    native::ScrollViewOptions o;
    o.left = area.screenOriginX;
    o.top = 20;
    o.width = area.visibleWidth;
    o.height = area.visibleHeight - 20;
    o.contentWidth = 18600;
    o.contentHeight = 800;
    o.friction = 5;
    o.background.reset();
    o.verticalScrollDisabled = true;
    // Weak, so the callbacks held by the strip and the dots do not keep this object alive. A
    // shared_ptr must own the object, otherwise lock fails and drags and taps do nothing.
    std::weak_ptr<GameChapterScroll> weak = weak_from_this();
    o.listener = [weak](const native::ScrollEvent& e) {
        if (auto self = weak.lock()) self->chapterListScrollListener(e);
    };
    auto strip = native::createScrollView(g.get(), std::move(o));
    scrollView = strip;

    // 6.
    const Value& sets = chapterSets(chapterList);
    const int n = static_cast<int>(sets.size());
    display::Handle last;
    for (int i = 1; i <= n; ++i) {
        display::Handle box = a.ui->createChapterBox(*strip->content(), chapterList,
                                                     sets[static_cast<std::size_t>(i - 1)]);
        if (box) {
            box->anchorY = 0;
            // With a visible width of 320, pageWidth is 160 and box 3 stands at 480; scroll
            // position -320 brings it to 160, the middle.
            box->x = pageWidth * i;
            box->y = kBoxTop;
            last = box;
        }
        // Made even when the box was not, so that dot i still stands for chapter i. Four sets give
        // offsets of -34, -17, 0 and 17 from the centre.
        auto dot = g->addCircle(area.centerX() - kDotStep * n / 2 + kDotStep * (i - 1),
                                area.screenOriginY + area.visibleHeight - kDotAboveBottom, kDotRadius);
        dot->alpha = 0.4;
        dot->addTapListener([weak, i](const engine::input::TapEvent&) {
            if (auto self = weak.lock()) self->scrollToChapter(i);
            return true;
        });
        dots.emplace_back(dot);
    }

    // 7. Half a screen of strip beyond the last box, so the last chapter can be centred.
    if (last) {
        auto end = strip->content()->addRect(pageWidth * (n + 1), kBoxTop, last->width(), last->height());
        end->anchorY = 0;
        end->visible = false;
    }

    // 8.
    const int chapterId = a.game ? Game::getChapterId(a.game->getCurrentLevel()) : 0;
    // Comes last because it needs the strip and the dots. Whole division turns id 3000 into
    // chapter 3.
    scrollToChapter(chapterId == 0 ? 1 : chapterId / 1000);
}

void GameChapterScroll::scrollToChapter(int n) {
    if (auto strip = scrollView.lock()) strip->scrollToPosition(-pageWidth * (n - 1), 0, kScrollTime);
    setSelectedCircle(n);
}

void GameChapterScroll::setSelectedCircle(std::optional<int> n) {
    const int k = n && *n > 0 ? *n : 1;
    if (k > static_cast<int>(dots.size())) return;
    for (std::size_t i = 0; i < dots.size(); ++i) {
        if (auto dot = dots[i].lock()) dot->alpha = static_cast<int>(i) + 1 == k ? 1 : 0.5;
    }
}

void GameChapterScroll::chapterListScrollListener(const native::ScrollEvent& event) {
    if (pageWidth <= 0) return;
    if (event.phase == TouchPhase::Began) {
        dragStartX_ = event.x;
        // Kept to tell a short flick from a drag that has already reached another page.
        dragStartPage_ = roundHalfUp(-event.x / pageWidth) + 1;
        return;
    }
    if (event.phase != TouchPhase::Ended && event.phase != TouchPhase::Cancelled) return;
    // std::clamp needs an upper limit not below the lower one, so an empty list counts as one
    // chapter.
    const int n = std::max(1, setCount());
    // Position -250 with a width of 160 gives 1.56, rounded to 2, hence page 3.
    int page = std::clamp(roundHalfUp(-event.x / pageWidth) + 1, 1, n);
    // A drag from -160 to -170 is still nearest to page 2, and its move of -10 raises that to 3. A
    // drag that has changed page already gets no extra step.
    if (page == dragStartPage_) {
        const double moved = event.x - dragStartX_;  // negative: the strip went left
        if (moved < -kFlick) ++page;
        else if (moved > kFlick) --page;
        // At the first or last chapter the extra step would leave the range.
        page = std::clamp(page, 1, n);
    }
    scrollToChapter(page);
}

}  // namespace qd::uifunc
