// The UI kit's chapter-list steps (handed to the chapter display) and the level trail.
#include <gtest/gtest.h>

#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/scroll_view.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/game.h"
#include "qd/ui/chapters_test_support.h"
#include "qd/ui/ui_test_support.h"

namespace {

using namespace uitest;
using namespace chaptertest;
using engine::scene::Phase;
using engine::scene::SceneEvent;

// A display that records its steps as "create:will:<options>".
class RecordingDisplay : public qd::ChapterDisplay {
public:
    // The log belongs to the test and is not owned here, so it must outlive the display, which the
    // application keeps until it is reset.
    explicit RecordingDisplay(std::vector<std::string>* log) : log_(log) {}
    void setApp(qd::App& app) override {
        // The base class still gets the application first; the override adds a record and replaces
        // nothing.
        ChapterDisplay::setApp(app);
        log_->push_back("setApp");
    }
    void create(display::Group&, const SceneEvent& e, const Value& o) override { note("create", e, o); }
    void show(display::Group&, const SceneEvent& e, const Value& o) override { note("show", e, o); }
    void hide(display::Group&, const SceneEvent& e, const Value& o) override { note("hide", e, o); }

private:
    // Shared by the three steps so that their records have one form. Options that were not given
    // arrive as a null Value and dump as "null".
    void note(const char* step, const SceneEvent& e, const Value& o) {
        log_->push_back(std::string(step) + ":" + engine::scene::toString(e.phase) + ":" + o.dump());
    }
    std::vector<std::string>* log_;
};

TEST(ChapterList, StepsGoToTheDisplayModuleTheSettingsName) {
    engine::host::TestHost host;
    std::vector<std::string> log;
    // Registered before freshApp, since the display is looked up while the application is set up.
    // The factory and the display both refer to log.
    qd::registerChapterDisplay("qd.ui-func.recording", [&log] { return std::make_shared<RecordingDisplay>(&log); });
    Value settings = baseSettings();
    // The setting holds the short name; "qd.ui-func." is put before it to find the registered
    // module.
    settings["leveldisp"]["chapterDef"]["display"] = "recording";
    qd::App& a = freshApp(settings);
    EXPECT_EQ(log, (std::vector<std::string>{"setApp"}));

    auto view = display::stage().scenes().addGroup();
    const Value options = {{"k", 1}};
    // Runs the three steps in both phases. The expected log has create for Will alone, while show
    // and hide are passed on in both, so a display must expect those two twice for one change of
    // screen.
    for (Phase phase : {Phase::Will, Phase::Did}) {
        const SceneEvent e{.name = "qd.ui.scene-levelmap", .phase = phase};
        a.ui->chapterListCreate(*view, e, options);
        a.ui->chapterListShow(*view, e);
        a.ui->chapterListHide(*view, e, options);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"setApp", "create:will:{\"k\":1}", "show:will:null", "hide:will:{\"k\":1}",
                                             "show:did:null", "hide:did:{\"k\":1}"}));

    // An unknown display: the steps draw nothing and do not fail.
    qd::registerChapterDisplay("qd.ui-func.recording", nullptr);
    // Setting the application again repeats the lookup. With the factory taken away the pointer
    // becomes null, and each step has to cope with that.
    a.ui->setApp(a);
    EXPECT_EQ(a.ui->chapterDisplay, nullptr);
    a.ui->chapterListCreate(*view, SceneEvent{.phase = Phase::Will});
    a.ui->chapterListShow(*view, SceneEvent{.phase = Phase::Will});
    EXPECT_EQ(view->numChildren(), 0u);
    // Comes at the end of the body, while log, to which the recording display pointed, is still
    // alive.
    qd::resetApp();
}

// Through the framework's screens: the chapter list draws the display once
// (the strip's show runs in both phases), the trail draws its circles.
TEST(ChapterList, FrameworkScreensDrawTheDisplayAndTheTrail) {
    engine::host::TestHost host;
    Value settings = baseSettings();
    // The real display this time, so the boxes counted below come from its drawing and not from a
    // recorder.
    settings["leveldisp"]["chapterDef"]["display"] = "game-chapterScroll";
    qd::App& a = freshApp(settings);
    writeChapterList(chapters(2));
    writeLevelSet(1000, {{{"id", 1001}}, {{"id", 1002}}});
    fixedBoxes(a, 100, 120);

    a.game->showChapterList();
    // Gives the scene change time to finish; the current scene is asserted next because the code
    // after it uses that scene's view.
    host.advance(300);
    ASSERT_EQ(engine::scene::currentSceneName(), "qd.ui.scene-levelmap");
    display::Group& map = engine::scene::currentScene()->view();
    int boxes = 0;
    // Adds 1 for each object that has the "levelset" field and is not removed. Objects taken off
    // the display must not count, or a redraw could look like a double drawing.
    walk(map, [&](display::DisplayObject& o) { boxes += o.fields.contains("levelset") && !o.removed(); });
    // One box for each of the two chapters. Drawing in both phases would give four.
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(findTexts(map, "Chapters").size(), 1u);

    a.game->loadLevelTrail();
    host.advance(300);
    ASSERT_EQ(engine::scene::currentSceneName(), "qd.ui.scene-leveltrail");
    display::Group& trail = engine::scene::currentScene()->view();
    EXPECT_NE(findText(trail, "Level Trail"), nullptr);
    EXPECT_NE(findText(trail, "1002"), nullptr);
    qd::resetApp();
}

class LevelTrail : public ::testing::Test {
protected:
    void SetUp() override {
        a = &freshApp();
        // An empty scene under the level screen's name, so that a tapped level has somewhere to go
        // without the real screen being built.
        struct Plain : engine::scene::Scene {};
        engine::scene::registerScene("qd.ui.scene-level", [] { return std::make_unique<Plain>(); });
        view = display::stage().scenes().addGroup();
    }
    void TearDown() override { qd::resetApp(); }

    // The trail's level containers, in order.
    std::vector<display::DisplayObject*> levelBoxes() {
        std::vector<display::DisplayObject*> out;
        // The "levelId" field marks a level's container. The walk's order is the trail's order,
        // which lets the test compare by index.
        walk(*view, [&](display::DisplayObject& o) {
            if (o.fields.contains("levelId")) out.push_back(&o);
        });
        return out;
    }

    engine::host::TestHost host;
    qd::App* a = nullptr;
    std::shared_ptr<display::Group> view;
};

TEST_F(LevelTrail, ZigZagsThroughEveryChapterAndLoadsTappedLevels) {
    writeChapterList(chapters(3));
    writeLevelSet(1000, {{{"id", 1001}}, {{"id", 1002}}, {{"id", 1003}}, {{"id", 1004}}});
    writeLevelSet(2000, Value::array());                                       // adds nothing; the path goes on
    writeLevelSet(3000, {{{"id", "3001"}}, {{"id", 3002}}, Value::object()});  // the last stands at its place

    // The Did phase must add nothing; otherwise the trail would be drawn twice on each visit.
    a->ui->leveltrailCreate(*view, SceneEvent{.name = "qd.ui.scene-leveltrail", .phase = Phase::Did});
    EXPECT_EQ(view->numChildren(), 0u);
    a->ui->leveltrailCreate(*view, SceneEvent{.name = "qd.ui.scene-leveltrail", .phase = Phase::Will});

    auto* title = findText(*view, "Level Trail");
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(centre(*title).x, 160);
    EXPECT_DOUBLE_EQ(centre(*title).y, 30);

    // Columns are 69 apart and rows 30, but a step that reaches an outer column goes down 60 and
    // turns the direction: 129 to 189 at x 276, then 249 to 309 at x 69. The trail runs on across
    // chapters without starting over.
    const std::vector<display::Point> at = {{69, 69},   {138, 99},  {207, 129}, {276, 189},
                                            {207, 219}, {138, 249}, {69, 309}};
    // The last entry has no id, so its place supplies one: third in the set 3000 gives 3003. The
    // text id "3001" comes out as a number like the rest.
    const std::vector<int> ids = {1001, 1002, 1003, 1004, 3001, 3002, 3003};
    auto trail = levelBoxes();
    // Asserted because the loop indexes at and ids by the trail's length.
    ASSERT_EQ(trail.size(), at.size());
    for (std::size_t i = 0; i < trail.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(trail[i]->fields["levelId"], ids[i]);
        EXPECT_DOUBLE_EQ(trail[i]->x, at[i].x);
        EXPECT_DOUBLE_EQ(trail[i]->y, at[i].y);
        EXPECT_DOUBLE_EQ(centre(*trail[i]).y, at[i].y + 40);  // the scroll view starts 40 down
        EXPECT_NE(findText(*trail[i], std::to_string(ids[i])), nullptr);
    }
    // A level sits in the scroll view's content group, so the scroll view is two parents up. The
    // cast gives null if that nesting changes.
    auto* strip = dynamic_cast<engine::native::ScrollView*>(trail[0]->parent()->parent());
    ASSERT_NE(strip, nullptr);
    EXPECT_DOUBLE_EQ(strip->contentHeight(), 339 + 140);  // the next position's y + 140

    // The positions are relative to the scroll view, so 40 is added to reach the same point on the
    // screen. One level is taken from the first chapter and one from the third, to show that a tap
    // works beyond the first set.
    for (const auto& [x, y, id] : {std::tuple{138, 99, 1002}, std::tuple{207, 219, 3001}}) {
        host.tap(x, y + 40);
        ASSERT_TRUE(a->game->level.has_value());
        EXPECT_EQ(a->game->level->id, id);
        a->gotoScene("main-intro");  // back to the trail's screen
        host.advance(200);
    }
}

}  // namespace
