// The level screens: the four wrapper scenes' hook rules, the level and
// chapter boxes and the level-set screen's grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/native/scroll_view.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/game.h"
#include "qd/gamedata.h"
#include "qd/ui/ui_test_support.h"

namespace {

using namespace uitest;
namespace scene = engine::scene;
namespace storage = engine::storage;
using qd::CustUI;

// Makes "levels" first and then the chapter's folder inside it: "levels/2000/levels.json" needs
// "levels/2000", while "levels/map.json" needs nothing more. A failed write ends this helper and
// fails the test, but the calling test runs on.
void writeFile(const std::string& path, const Value& v) {
    storage::makeDirectory("levels", storage::Folder::ApplicationSupport);
    const std::string folder = path.substr(0, path.rfind('/'));
    if (folder != "levels") storage::makeDirectory(folder, storage::Folder::ApplicationSupport);
    ASSERT_TRUE(storage::writeFileAtomic(path, storage::Folder::ApplicationSupport, v.dump()));
}

// Chapter ids are multiples of 1000, which leaves the numbers above each for its levels: 2001
// belongs to chapter 2000.
Value chapterList(int chapters) {
    Value sets = Value::array();
    for (int i = 1; i <= chapters; ++i) sets.push_back({{"id", i * 1000}, {"name", "C" + std::to_string(i)}});
    return {{"sets", sets}};
}

// The level records are empty objects, so the screen has to number them by position: the first
// level of set 2000 is 2001.
Value levelSet(int id, int count) {
    Value s = {{"id", id}, {"name", "Set " + std::to_string(id)}, {"levels", Value::array()}};
    for (int i = 0; i < count; ++i) s["levels"].push_back(Value::object());
    return s;
}

class LevelScreens : public ::testing::Test {
protected:
    void SetUp() override { a = &freshApp(); }
    void TearDown() override { qd::resetApp(); }

    // Goes through the real scene change and waits 50 ms, so the create and show steps have run
    // when it returns. Omitted parameters reach the scene as null.
    void enter(const std::string& name, Value params = Value()) {
        qd::SceneOptions o;
        o.params = std::move(params);
        a->gotoScene(name, o);
        host.advance(50);
    }
    // Looked up afresh on each call because enter() changes the current scene; do not keep the
    // reference across a scene change.
    display::Group& view() { return scene::currentScene()->view(); }

    engine::host::TestHost host;
    qd::App* a = nullptr;
};

// ---- hook rules --------------------------------------------------------------------

const char* when(const scene::SceneEvent& e) { return scene::toString(e.phase); }

// The table holds pointers to the hook members, so one body can install and check the same three
// hooks for both scenes.
TEST_F(LevelScreens, BeforeAndAfterHooksWrapEveryStepOfTheirScenes) {
    struct Case {
        const char* scene;
        qd::CustUI::ScreenStepAround CustUI::*create;
        qd::CustUI::ScreenStepAround CustUI::*show;
        qd::CustUI::ScreenStepAround CustUI::*hide;
    };
    const Case cases[] = {
        {"qd.ui.scene-levelset", &CustUI::levelsetCreate, &CustUI::levelsetShow, &CustUI::levelsetHide},
        {"qd.ui.scene-levelmap", &CustUI::chapterListCreate, &CustUI::chapterListShow, &CustUI::chapterListHide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        std::vector<std::string> calls;
        // Makes a hook that notes its step, phase and position. It returns false, which lets the
        // default run and the after call follow.
        auto hook = [&calls](const char* step) {
            return [&calls, step](display::Group&, const scene::SceneEvent& e, const Value& options,
                                  const std::string& w) {
                EXPECT_TRUE(options.is_null());
                calls.push_back(std::string(step) + " " + when(e) + " " + w);
                return false;
            };
        };
        a->custui.*c.create = hook("create");
        a->custui.*c.show = hook("show");
        a->custui.*c.hide = hook("hide");
        enter(c.scene);
        // Going to another scene is what sets off the two hide phases.
        enter("main-intro");
        // Create has a single phase, show and hide have two each. With a before and an after call
        // around each, that makes ten calls.
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"create will before", "create will after", "show will before",
                                            "show will after", "show did before", "show did after", "hide will before",
                                            "hide will after", "hide did before", "hide did after"}));
    }
}

TEST_F(LevelScreens, BeforeHookReturningTrueSuppressesTheDefaultAndTheAfterCall) {
    // The level-set screen's default show draws its title; the hook sees
    // whether it has been drawn yet.
    struct Case {
        std::optional<bool> beforeResult;  // nullopt: no hook
        std::vector<std::string> calls;
        bool defaultRan;
    };
    // The number after the colon counts the titles in the view: 0 before the default has run, 1
    // after it. A before hook that returns true leaves the view without a title and gets no second
    // call.
    const Case cases[] = {
        {std::nullopt, {}, true},
        {false, {"before:0", "after:1"}, true},
        {true, {"before:0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beforeResult ? (*c.beforeResult ? "true" : "false") : "no hook");
        std::vector<std::string> calls;
        // Removes the hook of the previous case, so that the "no hook" case holds wherever it
        // stands in the table.
        a->custui.levelsetShow = nullptr;
        if (c.beforeResult) {
            const bool r = *c.beforeResult;
            a->custui.levelsetShow = [&calls, r](display::Group& v, const scene::SceneEvent& e, const Value&,
                                                 const std::string& w) {
                // Will is the phase in which the title is drawn, so the Did calls would add
                // nothing and are left out of the record.
                if (e.phase == scene::Phase::Will) {
                    calls.push_back(w + ":" + std::to_string(findTexts(v, "Level name not set").size()));
                }
                return r;
            };
        }
        enter("qd.ui.scene-levelset");
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(findText(view(), "Level name not set") != nullptr, c.defaultRan);
        // Leaves the screen so that the next case enters it anew and its show step runs again.
        enter("main-intro");
    }
}

TEST_F(LevelScreens, LevelSceneStepsGoToTheHooksOrDrawNothing) {
    // With no hooks the level scene is empty.
    enter("qd.ui.scene-level");
    EXPECT_EQ(view().numChildren(), 0u);
    enter("main-intro");

    std::vector<std::string> calls;
    auto rec = [&calls](const char* step) {
        return [&calls, step](display::Group& v, const scene::SceneEvent& e) {
            const std::string s = step;
            // The destroy step is recorded without a phase; the other steps carry one.
            calls.push_back(s == "destroy" ? s : s + " " + when(e));
            // Something must be drawn at create, so that the child count below shows the hook was
            // handed the scene's own view.
            if (std::string(step) == "create") v.addRect(0, 0, 10, 10);
        };
    };
    a->custui.levelCreate = rec("create");
    a->custui.levelShow = rec("show");
    a->custui.levelHide = rec("hide");
    a->custui.levelDestroy = rec("destroy");
    enter("qd.ui.scene-level");
    EXPECT_EQ(view().numChildren(), 1u);
    enter("main-intro");
    // Unlike the screens above, these hooks are called once per phase, with no before or after.
    // Leaving the scene also destroys it, right after the last hide phase.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"create will", "show will", "show did", "hide will", "hide did", "destroy"}));
}

TEST_F(LevelScreens, TrailHooksReplaceTheDefaultTrail) {
    a->custui.leveltrailCreate = [](display::Group& v, const scene::SceneEvent&) {
        v.addRect(0, 0, 5, 5)->name = "own";
    };
    // A chapter list is passed, yet the view holds just the hook's rectangle: the hook stands in
    // for the whole default and is not an addition to it.
    enter("qd.ui.scene-leveltrail", {{"chapterList", chapterList(1)}});
    ASSERT_EQ(view().numChildren(), 1u);
    EXPECT_EQ(view().child(0)->name, "own");
}

// ---- boxes -------------------------------------------------------------------------

class Boxes : public LevelScreens {
protected:
    // Boxes are drawn straight into the current scene's view, so they can be tapped like those of
    // a real screen.
    display::Group& layer() { return view(); }
    template <class T>
    std::vector<T*> all(display::Group& g) {
        // Looks at direct children only, which keeps the counts to the parts of the one box under
        // test. Classes derived from T match as well.
        std::vector<T*> out;
        for (const auto& c : g.children()) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
};

TEST_F(Boxes, PictureBoxSizesAndPlacesPictureAndLabel) {
    a->style["font"]["chapter"] = {{"font", "Kanit-Regular.ttf"}, {"size", 11}, {"color", "ff0000"}};
    const Value def = {{"img", {{"i", "box.png"}, {"w", 100}, {"h", 80}, {"marginBottom", 20}}}};
    struct Case {
        const char* name;
        Value holder, item;
        double boxW, boxH;  // the container
        std::string file;
        double picW, picH, picY, labelY;
    };
    // The box height is the picture's plus marginBottom: 80 + 20 = 100. A holder's own picture
    // resizes the box but keeps the definition's margin: 50 + 20 = 70. An item's picture leaves
    // the box at 100 and sits at its top: -50 + 30 / 2 = -35. The label goes 10 below the
    // picture's lower half, 30 / 2 + 10 = 25, unless the holder gives a y.
    const Case cases[] = {
        {"definition", Value::object(), Value(), 100, 100, "box.png", 100, 80, -10, 50},
        {"holder's own img",
         {{"img", {{"i", "own.png"}, {"w", 60}, {"h", 50}}}, {"label", {{"y", 7}}}},
         Value(),
         60,
         70,
         "own.png",
         60,
         50,
         -10,
         7},
        {"item's picture",
         Value::object(),
         {{"img", {{"i", "lev.png"}, {"w", 40}, {"h", 30}}}},
         100,
         100,
         "lev.png",
         40,
         30,
         -35,
         25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument is the lock: nullopt means open, and any string, even an empty one,
        // means locked.
        auto box = a->ui->createImgBox(layer(), std::string("L"), std::nullopt, def, c.holder, c.item);
        EXPECT_DOUBLE_EQ(box->width(), c.boxW);
        EXPECT_DOUBLE_EQ(box->height(), c.boxH);
        auto pics = all<display::Image>(*box);
        ASSERT_EQ(pics.size(), 1u);
        EXPECT_EQ(pics[0]->path(), c.file);
        EXPECT_DOUBLE_EQ(pics[0]->width(), c.picW);
        EXPECT_DOUBLE_EQ(pics[0]->height(), c.picH);
        EXPECT_DOUBLE_EQ(pics[0]->y, c.picY);
        auto* label = findText(*box, "L");
        ASSERT_NE(label, nullptr);
        EXPECT_DOUBLE_EQ(label->y, c.labelY);
        EXPECT_DOUBLE_EQ(label->fontSize(), 11);
        EXPECT_EQ(label->fill.color, (display::Color{1, 0, 0, 1}));
    }
}

TEST_F(Boxes, LockedPictureBoxGetsTheOverlayUnlessItIsAMoreEntry) {
    // alphaBase fades the box's own picture, while alpha applies to both the coloured cover and
    // the lock picture. The definition gives no sizes, so the box falls back to 220 by 220.
    const Value def = {{"img", {{"i", "box.png"}}},
                       {"imgLocked", {{"i", "lock.png"}, {"clr", "0000ff"}, {"alpha", 0.5}, {"alphaBase", 0.3}}}};
    auto locked = a->ui->createImgBox(layer(), std::nullopt, std::string(), def, Value());
    EXPECT_DOUBLE_EQ(locked->width(), 220);
    EXPECT_DOUBLE_EQ(locked->height(), 220);
    ASSERT_EQ(findImages(*locked, "box.png").size(), 1u);
    EXPECT_DOUBLE_EQ(findImages(*locked, "box.png")[0]->alpha, 0.3);
    // The cover is a plain rectangle in imgLocked's colour, as wide as the box.
    auto covers = all<display::Rect>(*locked);
    ASSERT_EQ(covers.size(), 1u);
    EXPECT_EQ(covers[0]->fill.color, (display::Color{0, 0, 1, 1}));
    EXPECT_DOUBLE_EQ(covers[0]->alpha, 0.5);
    EXPECT_DOUBLE_EQ(covers[0]->width(), 220);
    ASSERT_EQ(findImages(*locked, "lock.png").size(), 1u);
    EXPECT_DOUBLE_EQ(findImages(*locked, "lock.png")[0]->alpha, 0.5);
    // The overlay is drawn over the picture.
    EXPECT_GT(locked->indexOf(findImages(*locked, "lock.png")[0]), locked->indexOf(findImages(*locked, "box.png")[0]));

    // The same call with `more` set in the item: though still marked as locked, the box holds its
    // picture alone, at full alpha.
    auto more = a->ui->createImgBox(layer(), std::nullopt, std::string(), def, Value(), {{"more", true}});
    EXPECT_EQ(more->numChildren(), 1u);
    EXPECT_DOUBLE_EQ(findImages(*more, "box.png")[0]->alpha, 1);
}

TEST_F(Boxes, RectangleBoxTakesItsLookFromTheLockStateAndTheItem) {
    // The "rect" entry in img makes the box a rounded rectangle instead of a picture. imgLocked
    // has no such entry, so a locked box takes its shape from img and its size from imgLocked.
    const Value def = {{"img", {{"rect", 6}, {"w", 50}, {"h", 40}, {"clr", "00ff00"}}},
                       {"imgLocked", {{"w", 30}, {"h", 20}, {"marginBottom", 10}}},
                       {"label", {{"clr", "0000ff"}}}};
    struct Case {
        const char* name;
        Value def;
        bool locked;
        Value item;
        double boxW, boxH, rw, rh;
        display::Color clr;
    };
    const display::Color green{0, 1, 0, 1}, fallback{0x99 / 255.0, 0x99 / 255.0, 0, 1};
    // The box adds marginBottom to the height, 30 when none is given: 40 + 30 = 70, or 20 + 10 =
    // 30 when locked. The locked case shows that img's green is not borrowed when imgLocked has no
    // colour. An item's size changes the rectangle but not the box around it.
    const Case cases[] = {
        {"open", def, false, Value(), 50, 70, 50, 40, green},
        {"locked: imgLocked, no colour there", def, true, Value(), 30, 30, 30, 20, fallback},
        {"item size and colour", def, false, {{"w", 44}, {"h", 33}, {"clr", "ff0000"}}, 50, 70, 44, 33, {1, 0, 0, 1}},
        {"no colour anywhere", {{"img", {{"rect", 2}, {"w", 10}, {"h", 10}}}}, false, Value(), 10, 40, 10, 10, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = a->ui->createImgBox(layer(), std::string("Lb"),
                                       c.locked ? std::optional<std::string>("") : std::nullopt, c.def, Value(),
                                       c.item);
        EXPECT_DOUBLE_EQ(box->width(), c.boxW);
        EXPECT_DOUBLE_EQ(box->height(), c.boxH);
        auto rects = all<display::RoundedRect>(*box);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_DOUBLE_EQ(rects[0]->width(), c.rw);
        EXPECT_DOUBLE_EQ(rects[0]->height(), c.rh);
        EXPECT_DOUBLE_EQ(rects[0]->y, 0);
        EXPECT_DOUBLE_EQ(rects[0]->alpha, 1);
        EXPECT_EQ(rects[0]->fill.color, c.clr);
        auto* label = findText(*box, "Lb");
        ASSERT_NE(label, nullptr);
        // The label's centre lies 12 below the rectangle's lower edge: 40 / 2 + 12 = 32 for the
        // open box, 20 / 2 + 12 = 22 for the locked one.
        EXPECT_DOUBLE_EQ(label->y, c.rh / 2 + 12);
        EXPECT_DOUBLE_EQ(label->fontSize(), 8);
    }
}

TEST_F(Boxes, ADefinitionWithoutPictureOrRectangleStillGivesATappableBox) {
    auto box = a->ui->createImgBox(layer(), std::string("Plain"), std::nullopt, Value(), Value());
    EXPECT_DOUBLE_EQ(box->width(), 220);
    EXPECT_NE(findText(*box, "Plain"), nullptr);
    bool tapped = false;
    box->x = 160;
    box->y = 240;
    // The assignment both notes the tap and gives the listener its return value, true.
    box->addTapListener([&](const engine::input::TapEvent&) { return tapped = true; });
    // The tap lands 40 above the box's centre, where neither a picture nor the label is drawn, so
    // the empty area of the box has to take it.
    host.tap(160, 200);
    EXPECT_TRUE(tapped);
}

TEST_F(Boxes, ChapterBoxLocksByProgressAndOpensItsGridEvenWhenLocked) {
    a->settings["leveldisp"]["chapterDef"] = {{"img", {{"i", "ch.png"}, {"w", 100}, {"h", 100}}},
                                              {"imgLocked", {{"i", "lock.png"}}}};
    const Value list = chapterList(2);
    // The tap at the end opens this chapter, and the grid's title "Set 2000" comes from this file.
    writeFile("levels/2000/levels.json", levelSet(2000, 2));
    a->game->setCurrentLevel(1004);

    auto first = a->ui->createChapterBox(layer(), list, list["sets"][0]);
    // The id is given as text here; the box must still compare it with the level reached and store
    // it as the number 2000.
    auto second = a->ui->createChapterBox(layer(), list, {{"id", "2000"}, {"name", "C2"}});
    auto more = a->ui->createChapterBox(layer(), list, {{"id", 3000}, {"more", true}});
    EXPECT_TRUE(findImages(*first, "lock.png").empty());
    EXPECT_EQ(findImages(*second, "lock.png").size(), 1u);
    EXPECT_EQ(findImages(*more, "lock.png").size(), 1u);  // a chapter's `more` keeps the overlay
    EXPECT_EQ(second->fields["levelset"], 2000);
    EXPECT_NE(findText(*second, "C2"), nullptr);
    EXPECT_FALSE(more->hasTapListeners());

    // Reaching a level of chapter 2000 opens it.
    a->game->setCurrentLevel(2001);
    // The lock is decided when a box is made. `second` keeps its lock picture after the progress
    // above, so a new box is needed to see the change.
    auto reopened = a->ui->createChapterBox(layer(), list, list["sets"][1]);
    EXPECT_TRUE(findImages(*reopened, "lock.png").empty());

    // A tap on the locked box opens the chapter's grid.
    second->x = 160;
    second->y = 240;
    // The other boxes lie in the same layer and could take the tap, so this one is moved on top of
    // them.
    second->toFront();
    host.tap(160, 240);
    host.advance(200);
    EXPECT_EQ(scene::currentSceneName(), "qd.ui.scene-levelset");
    EXPECT_NE(findText(view(), "Set 2000"), nullptr);
}

TEST_F(Boxes, ChapterBoxHookReplacesTheBox) {
    std::vector<Value> seen;
    a->custui.createChapterBox = [&](display::Group& g, const Value& list, const Value& chapter) {
        // The braces build one JSON array of two elements, the list and the chapter, which is
        // compared as a whole below.
        seen.push_back({list, chapter});
        return display::Handle(g.addRect(0, 0, 1, 1));
    };
    const Value list = chapterList(1);
    auto box = a->ui->createChapterBox(layer(), list, list["sets"][0]);
    // The default box is a container, so the kind Rect proves that the hook's own object is what
    // comes back.
    EXPECT_EQ(box->kind(), display::ObjectKind::Rect);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (Value{list, list["sets"][0]}));
}

// ---- level-set screen --------------------------------------------------------------

class LevelSet : public LevelScreens {
protected:
    void SetUp() override {
        LevelScreens::SetUp();
        // The file name marks the boxes: boxes() tells a level box from other containers by this
        // picture, so tests that change the definition must keep "lv.png".
        a->settings["leveldisp"]["levelDef"] = {{"img", {{"i", "lv.png"}, {"w", 60}, {"h", 60}, {"marginBottom", 20}}}};
    }
    // The level boxes the screen drew, in order: containers holding the box picture.
    std::vector<display::DisplayObject*> boxes() {
        // Walks the whole view, since the grid may sit several groups deep. The return after a
        // match keeps a box from being listed twice.
        std::vector<display::DisplayObject*> out;
        walk(view(), [&](display::DisplayObject& o) {
            auto* c = dynamic_cast<display::Container*>(&o);
            if (!c) return;
            for (const auto& child : c->children()) {
                auto* i = dynamic_cast<display::Image*>(child.get());
                if (i && i->path() == "lv.png") {
                    out.push_back(&o);
                    return;
                }
            }
        });
        return out;
    }
};

TEST_F(LevelSet, GridRowsBreakByWidthAndColsCentresTheGrid) {
    struct Case {
        Value img;
        std::vector<std::pair<double, double>> xy;
    };
    // x is a box's centre and y its top. Boxes are 60 wide and 10 apart, so centres run 30, 100,
    // 170, 240; a fifth at 310 would reach 340, past the 320 of the screen. Rows are 60 + 20 + 10
    // = 90 apart. Three columns take 3 * 60 + 2 * 10 = 200, which leaves 60 on each side and puts
    // the first centre at 90.
    const Case cases[] = {
        {{{"i", "lv.png"}, {"w", 60}, {"h", 60}, {"marginBottom", 20}},
         {{30, 0}, {100, 0}, {170, 0}, {240, 0}, {30, 90}, {100, 90}}},
        {{{"i", "lv.png"}, {"w", 60}, {"h", 60}, {"marginBottom", 20}, {"cols", 3}},
         {{90, 0}, {160, 0}, {230, 0}, {90, 90}, {160, 90}, {230, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.img.dump());
        a->settings["leveldisp"]["levelDef"]["img"] = c.img;
        enter("qd.ui.scene-levelset", {{"levelset", levelSet(1000, 6)}});
        auto bs = boxes();
        ASSERT_EQ(bs.size(), c.xy.size());
        for (std::size_t i = 0; i < bs.size(); ++i) {
            EXPECT_DOUBLE_EQ(bs[i]->x, c.xy[i].first) << i;
            EXPECT_DOUBLE_EQ(bs[i]->y, c.xy[i].second) << i;
            // With the anchor at the top, boxes of one row line up by their upper edges, and the y
            // values above are those edges.
            EXPECT_DOUBLE_EQ(bs[i]->anchorY, 0);
        }
        enter("main-intro");
    }
}

TEST_F(LevelSet, LevelIdsLocksAndSavedDataReachTheLevelBoxes) {
    struct Seen {
        int id;
        bool locked;
        Value saved;
    };
    std::vector<Seen> seen;
    a->custui.createLevelBox = [&](display::Group& g, int id, bool locked, const Value& set, const Value&,
                                   const Value& saved) {
        EXPECT_EQ(set["id"], 2000);
        seen.push_back({id, locked, saved});
        return display::Handle(g.addContainer(60, 60));
    };
    a->game->setCurrentLevel(2002);
    // Data is saved for a locked level on purpose: it must reach the box whatever the lock state.
    a->game->setLevelData(2003, {{"stars", 2}});
    Value set = levelSet(2000, 3);
    // A record with its own id, here as text, keeps it. By position this fourth level would have
    // been 2004.
    set["levels"].push_back({{"id", "2010"}});
    enter("qd.ui.scene-levelset", {{"levelset", set}});
    ASSERT_EQ(seen.size(), 4u);
    const std::vector<int> ids{seen[0].id, seen[1].id, seen[2].id, seen[3].id};
    EXPECT_EQ(ids, (std::vector<int>{2001, 2002, 2003, 2010}));
    EXPECT_FALSE(seen[1].locked);
    EXPECT_TRUE(seen[2].locked);
    // A level without saved data gets null, not an empty object, so a hook has to allow for that.
    EXPECT_TRUE(seen[0].saved.is_null());
    EXPECT_EQ(seen[2].saved, (Value{{"stars", 2}}));
}

TEST_F(LevelSet, WithoutParametersTheCurrentLevelsChapterIsShown) {
    writeFile("levels/1000/levels.json", levelSet(1000, 1));
    writeFile("levels/2000/levels.json", levelSet(2000, 1));
    struct Case {
        int current;
        const char* title;
    };
    // Level 2003 leads to chapter 2000. Level 0 belongs to no chapter, so the first one, 1000, is
    // shown.
    for (const Case& c : {Case{2003, "Set 2000"}, Case{0, "Set 1000"}}) {
        SCOPED_TRACE(c.current);
        a->game->status.levelCur = c.current;
        enter("qd.ui.scene-levelset");
        EXPECT_NE(findText(view(), c.title), nullptr);
        enter("main-intro");
    }
}

TEST_F(LevelSet, OpenBoxesLoadTheirLevelLockedOnesDoNothing) {
    // With 1001 as the highest level reached, the first box is open and the second, 1002, is
    // locked.
    a->game->setCurrentLevel(1001);
    enter("qd.ui.scene-levelset", {{"levelset", levelSet(1000, 2)}});
    auto bs = boxes();
    ASSERT_EQ(bs.size(), 2u);
    EXPECT_DOUBLE_EQ(bs[1]->alpha, 0.5);
    // Both centres are read before any tap, because the pointers in bs belong to this scene and
    // must not be used once a tap has left it.
    const display::Point locked = centre(*bs[1]), open = centre(*bs[0]);
    host.tap(locked.x, locked.y);
    // Allows as much time as the open box gets below, so a scene change wrongly started by the
    // locked box would show.
    host.advance(200);
    EXPECT_EQ(scene::currentSceneName(), "qd.ui.scene-levelset");
    host.tap(open.x, open.y);
    host.advance(200);
    EXPECT_EQ(scene::currentSceneName(), "qd.ui.scene-level");
    // The tap must also have loaded the level, not just changed the scene. The check comes first
    // because the next line reads through the pointer.
    ASSERT_TRUE(a->game->level);
    EXPECT_EQ(a->game->level->id, 1001);
}

TEST_F(LevelSet, BackButtonGoesToTheChapterListOnlyWhenThereAreSeveralChapters) {
    for (int chapters : {1, 2}) {
        SCOPED_TRACE(chapters);
        // The grid gets its level set as a parameter in both rounds, so the number of chapters in
        // this file is the one thing that differs. With a single chapter the list would offer no
        // choice, and the button leads to the main scene.
        writeFile("levels/map.json", chapterList(chapters));
        enter("qd.ui.scene-levelset", {{"levelset", levelSet(1000, 1)}});
        auto back = findImages(view(), "qd/img/ui/level-play-rounded.png");
        ASSERT_EQ(back.size(), 1u);
        EXPECT_LT(back[0]->xScale, 0);  // mirrored: it points back
        const display::Point p = centre(*back[0]);
        EXPECT_DOUBLE_EQ(p.x, 25);
        EXPECT_DOUBLE_EQ(p.y, 25);
        host.tap(p.x, p.y);
        host.advance(200);
        EXPECT_EQ(scene::currentSceneName(), chapters > 1 ? "qd.ui.scene-levelmap" : "main-intro");
    }
}

TEST_F(LevelSet, ShowingAgainRebuildsOneGridWithTheStyledTitle) {
    a->style["levelset"] = {{"h1", {{"font", "F.ttf"}, {"size", 17}, {"color", "00ff00"}}},
                            {"toptitlerect", {{"bk", "ff0000"}, {"alpha", 0.4}}}};
    auto& g = *display::stage().scenes().addGroup();
    scene::SceneEvent will{"qd.ui.scene-levelset", scene::Phase::Will, Value(), ""};
    // The step is called directly on a plain group, which allows two Will phases in a row. The
    // second has to replace the first grid, and the Did phase must not add another.
    a->ui->levelsetShow(g, will);
    a->ui->levelsetShow(g, will);
    scene::SceneEvent did = will;
    did.phase = scene::Phase::Did;
    a->ui->levelsetShow(g, did);
    ASSERT_EQ(g.numChildren(), 1u);
    // No level set is given, so the title is the fallback text, which still takes its font size
    // and colour from the h1 style.
    auto titles = findTexts(g, "Level name not set");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_DOUBLE_EQ(titles[0]->fontSize(), 17);
    EXPECT_EQ(titles[0]->fill.color, (display::Color{0, 1, 0, 1}));
    // Half of the band's height of 50, so the title is centred in the band.
    EXPECT_DOUBLE_EQ(titles[0]->y, 25);
    // The screen keeps everything in one group of its own inside g. The band is that group's first
    // child, so it is drawn behind the title.
    auto* band = dynamic_cast<display::Rect*>(static_cast<display::Group*>(g.child(0))->child(0));
    ASSERT_NE(band, nullptr);
    EXPECT_DOUBLE_EQ(band->alpha, 0.4);
    EXPECT_DOUBLE_EQ(band->width(), 320);
    EXPECT_DOUBLE_EQ(band->height(), 50);
}

}  // namespace
