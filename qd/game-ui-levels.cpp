// The UI kit's level and chapter boxes and the level-set screen.
#include "qd/app.h"
#include "qd/game-ui.h"

namespace qd {

namespace disp = engine::display;

std::shared_ptr<disp::Container> GameUI::createImgBox(disp::Group& parent, const std::optional<std::string>&,
                                                      const std::optional<std::string>&, const Value&,
                                                      const Value&, const Value&) {
    return parent.addContainer(220, 220);
}

disp::Handle GameUI::createChapterBox(disp::Group& parent, const Value& chapterList, const Value& chapter) {
    if (auto fn = app_->custui.createChapterBox) return fn(parent, chapterList, chapter);
    return createImgBox(parent, std::nullopt, std::nullopt, Value(), chapter);
}

void GameUI::levelsetShow(disp::Group&, const SceneEvent&) {}

}  // namespace qd
