// Inner pages: which pages a name shows, where their containers go, and the
// visibility of the objects listed with them (native fields included).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/text_field.h"
#include "qd/ui-func/innerpanel.h"

namespace {

namespace display = engine::display;
namespace innerpanel = qd::uifunc::innerpanel;

class InnerPanel : public ::testing::Test {
protected:
    engine::host::TestHost host;
    display::Group& panel = display::stage().overlay();
    const double cx = display::contentArea().centerX();

    struct Page {
        std::shared_ptr<display::Group> group;
        std::shared_ptr<display::Rect> item;
        std::shared_ptr<innerpanel::InnerPage> page;
    };
    // A page in its own group (placed off screen, as overlays make them) with one listed rectangle.
    Page makePage(innerpanel::PageSet& set, const std::string& name, double y) {
        Page p;
        p.group = panel.addGroup();
        p.group->x = -400;
        p.group->y = y;
        p.item = p.group->addRect(0, 0, 10, 10);
        p.page = set.create(p.group, name);
        p.page->add(p.item);
        return p;
    }
    // Shown: at the centre with its item visible; hidden: 1000 to the right with its item invisible.
    void expectShown(const Page& p, bool shown, double y) {
        SCOPED_TRACE(p.page->name());
        EXPECT_EQ(p.group->x, shown ? cx : cx + 1000);
        EXPECT_EQ(p.group->y, y);
        EXPECT_EQ(p.item->visible, shown);
    }
};

TEST_F(InnerPanel, ShowPicksPagesByExactName) {
    auto set = innerpanel::create();
    std::vector<Page> pages{makePage(set, "choice", 10), makePage(set, "login", 20), makePage(set, "login", 30),
                            makePage(set, "register", 40)};
    ASSERT_EQ(set.pages().size(), 4u);
    EXPECT_EQ(set.pages()[2]->name(), "login");

    struct Case {
        std::string name;
        std::vector<bool> shown;
    };
    for (const Case& c : {Case{"login", {false, true, true, false}}, Case{"choice", {true, false, false, false}},
                          Case{"Login", {false, false, false, false}}, Case{"", {false, false, false, false}},
                          Case{"register", {false, false, false, true}}}) {
        SCOPED_TRACE("show " + c.name);
        set.show(c.name);
        for (std::size_t i = 0; i < pages.size(); ++i) expectShown(pages[i], c.shown[i], 10.0 * (i + 1));
    }
    set.hide();
    for (std::size_t i = 0; i < pages.size(); ++i) expectShown(pages[i], false, 10.0 * (i + 1));
}

TEST_F(InnerPanel, ListedNativeFieldsFollowTheirPage) {
    // Native fields ignore the container's clipping: only their own visibility hides them.
    auto set = innerpanel::create();
    Page login = makePage(set, "login", 0);
    Page other = makePage(set, "other", 0);
    auto field = engine::native::createTextField(login.group.get(), 0, 0, 200, 30);
    login.page->add(field);
    set.show("other");
    EXPECT_FALSE(field->effectivelyVisible());
    set.show("login");
    EXPECT_TRUE(field->effectivelyVisible());
}

TEST_F(InnerPanel, AnObjectAddedAfterHidingStaysVisibleUntilTheNextSwitch) {
    auto set = innerpanel::create();
    Page p = makePage(set, "login", 5);
    p.page->hide();
    auto late = p.group->addRect(0, 0, 5, 5);
    p.page->add(late);
    EXPECT_TRUE(late->visible);
    p.page->hide();
    EXPECT_FALSE(late->visible);
    p.page->show();
    EXPECT_TRUE(late->visible);
    expectShown(p, true, 5);
}

TEST_F(InnerPanel, RemovedObjectsAreDroppedFromThePage) {
    auto set = innerpanel::create();
    Page p = makePage(set, "login", 0);
    auto gone = p.group->addRect(0, 0, 5, 5);
    p.page->add(gone);
    gone->removeSelf();
    EXPECT_EQ(p.page->objects().size(), 1u);
    p.group->removeSelf();
    set.show("login");  // the container and its items are gone: nothing to place
    EXPECT_TRUE(p.page->objects().empty());
    EXPECT_EQ(p.page->container(), nullptr);
}

}  // namespace
