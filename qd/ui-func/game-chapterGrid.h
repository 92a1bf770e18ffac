#pragma once
// The chapter display "qd.ui-func.game-chapterGrid": the title "Chapters", the
// chapter boxes in rows (four to a row, fewer when the next box would pass the
// screen's width) and the back button. Drawn once in create; show and hide do
// nothing.

#include "qd/game-ui.h"

namespace qd::uifunc {

class GameChapterGrid : public ChapterDisplay {
public:
    void create(engine::display::Group& view, const engine::scene::SceneEvent& event,
                const Value& options = Value()) override;
    void show(engine::display::Group&, const engine::scene::SceneEvent&, const Value& = Value()) override {}
    void hide(engine::display::Group&, const engine::scene::SceneEvent&, const Value& = Value()) override {}
};

}  // namespace qd::uifunc
