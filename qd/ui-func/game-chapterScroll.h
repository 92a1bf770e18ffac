#pragma once
// The chapter display "qd.ui-func.game-chapterScroll": one chapter box per half
// screen on a horizontal strip that snaps to whole chapters, with a row of page
// dots (the current chapter's dot fully opaque), the list's title and the back
// button. create does nothing; every show draws afresh, replacing the drawing
// of the previous show, and centres the chapter of the current level.

#include <memory>
#include <optional>
#include <vector>

#include "engine/native/scroll_view.h"
#include "qd/game-ui.h"

namespace qd::uifunc {

class GameChapterScroll : public ChapterDisplay, public std::enable_shared_from_this<GameChapterScroll> {
public:
    GameChapterScroll();  // takes the page width from the screen

    void create(engine::display::Group&, const engine::scene::SceneEvent&, const Value& = Value()) override {}
    void show(engine::display::Group& view, const engine::scene::SceneEvent& event,
              const Value& options = Value()) override;
    void hide(engine::display::Group&, const engine::scene::SceneEvent&, const Value& = Value()) override {}

    // Glides the strip over 200 ms so that chapter n (1-based) is at the screen's
    // centre, and marks its dot.
    void scrollToChapter(int n);
    // Dot n at full opacity, the others at 0.5; missing or below 1 counts as 1;
    // beyond the last dot nothing changes.
    void setSelectedCircle(std::optional<int> n = std::nullopt);
    // The strip's listener: snaps to the nearest chapter when the finger lifts;
    // a drag of more than 5 units that stays on its page moves one chapter on.
    void chapterListScrollListener(const engine::native::ScrollEvent& event);

    // ---- state (read by tests) ---------------------------------------------------
    double pageWidth = 160;                                     // half the visible screen width
    Value chapterList;                                          // the chapter list last drawn (null: none)
    engine::display::WeakHandle<engine::display::Group> group;  // the current drawing
    engine::display::WeakHandle<engine::native::ScrollView> scrollView;
    std::vector<engine::display::WeakHandle<engine::display::Circle>> dots;  // page dots, chapter order

private:
    int setCount() const;
    engine::display::WeakHandle<engine::display::DisplayObject> backgroundImage_;  // in the screen's view
    double dragStartX_ = 0;
    int dragStartPage_ = 1;
};

}  // namespace qd::uifunc
