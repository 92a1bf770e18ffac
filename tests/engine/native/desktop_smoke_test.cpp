// The desktop backends over a bare widget standing in for the host's canvas
// (offscreen): widgets follow their display objects, alerts answer, and a web
// page's own navigation reaches the app.
#include <cstdlib>
#include <filesystem>

#include "engine/host/detail/qt_app.h"
#include "engine/native/alert.h"
#include "engine/native/system.h"
#include "engine/native/testing.h"
#include "engine/native/text_field.h"
#include "engine/native/web_view.h"
#include "native_fixture.h"
#include "support/test_support.h"

namespace native = engine::native;
namespace nt = engine::native::testing;

namespace {
class DesktopNative : public NativeTest {
protected:
    void SetUp() override {
        NativeTest::SetUp();
        nt::installDesktopWithStandInCanvas(640, 960);
    }
};
}  // namespace

TEST_F(DesktopNative, FieldWidgetFollowsItsObject) {
    auto panel = layer().addGroup();
    auto field = native::createTextField(panel.get(), 160, 240, 200, 40);
    field->setText("hi");
    field->setPlaceholder("name");
    auto p = nt::probeWidget(*field);
    ASSERT_TRUE(p.exists);
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.text, "hi");
    EXPECT_EQ(p.x, 120);  // (160 - 100) x 2 pixels per unit
    // The object's position is its centre: 240 - 40 / 2 = 220 units, which doubles to 440 pixels.
    EXPECT_EQ(p.y, 440);
    EXPECT_EQ(p.width, 400);
    EXPECT_EQ(p.height, 80);

    // Only the group moves, yet the widget must follow: 10 units add 20 pixels to 120.
    panel->x = 10;
    EXPECT_EQ(nt::probeWidget(*field).x, 140);
    panel->visible = false;
    EXPECT_FALSE(nt::probeWidget(*field).visible);
    panel->visible = true;
    EXPECT_TRUE(nt::probeWidget(*field).visible);

    auto box = native::createTextBox(panel.get(), 0, 0, 100, 100);
    box->setText("two\nlines");
    EXPECT_EQ(nt::probeWidget(*box).text, "two\nlines");

    // The test still holds the field here, so the widget must go because its object left the
    // stage, not because the object was destroyed.
    panel->removeSelf();
    EXPECT_FALSE(nt::probeWidget(*field).exists);
}

TEST_F(DesktopNative, FieldsUseTheAppsFontFiles) {
    auto field = native::createTextField(&layer(), 160, 240, 200, 40);
    for (const char* file : {"Kanit-Regular.ttf", "Roboto-Regular.ttf"}) {
        SCOPED_TRACE(file);
        field->setFont(file, 15);
        const std::string family = nt::probeWidget(*field).fontFamily;
        // The expected family is the file name up to the first dash, so "Kanit-Regular.ttf" must
        // give "Kanit". A fallback font would report another family.
        EXPECT_EQ(family, std::string(file).substr(0, std::string(file).find('-'))) << family;
    }
    field->removeSelf();
}

TEST_F(DesktopNative, AlertAnswersTheClickedButtonOrCancelled) {
    std::vector<native::AlertResult> results;
    auto listener = [&](const native::AlertResult& r) { results.push_back(r); };
    auto a = native::showAlert("Brevola", "Undo Last Cut", {"Undo Last Cut", "Cancel"}, listener);
    auto b = native::showAlert("Brevola", "Second", {"OK"}, listener);
    EXPECT_EQ(nt::desktopOpenAlertCount(), 2);
    // Buttons count from one, so 2 is the one labelled "Cancel". Clicking it still counts as a
    // press, and the cancelled flag stays false.
    EXPECT_TRUE(nt::desktopClickAlertButton(a, 2));
    EXPECT_TRUE(native::cancelAlert(b));
    // The condition is never true, so the pump runs to its limit and a surplus answer would show
    // up in the count below.
    engine::host::pumpEvents([] { return false; }, 50);
    EXPECT_EQ(nt::desktopOpenAlertCount(), 0);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].index, 2);
    EXPECT_FALSE(results[0].cancelled);
    EXPECT_TRUE(results[1].cancelled);
}

TEST_F(DesktopNative, PermissionsAreAnsweredWithNothingGrantedAndThereIsNoCamera) {
    std::vector<native::PermissionResult> results;
    native::PermissionRequest req;
    req.permissions = {"android.permission.CAMERA"};
    req.urgency = native::PermissionUrgency::Low;
    req.listener = [&](const native::PermissionResult& r) { results.push_back(r); };
    ASSERT_TRUE(native::requestPermissions(req));
    EXPECT_TRUE(results.empty());  // answered later, never inside the call
    ASSERT_TRUE(engine::host::pumpEvents([&] { return !results.empty(); }, 1000));
    EXPECT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].granted.empty());
    EXPECT_FALSE(native::hasPhotoSource(native::PhotoSource::Camera));
    EXPECT_TRUE(native::hasPhotoSource(native::PhotoSource::Library));
}

TEST_F(DesktopNative, PageNavigationIsOfferedToTheListener) {
    if (std::getenv("BREVOLA_SKIP_WEBENGINE")) GTEST_SKIP() << "web engine switched off";
    const std::string dir = testsupport::freshDir("native-web");
    auto view = native::createWebView(&layer(), 160, 240, 200, 200);
    std::string requested;
    // Returning true keeps the view on its page. The other event kinds get false and leave the
    // recorded address alone.
    view->setUrlListener([&](const native::UrlRequestEvent& e) {
        if (e.kind == native::UrlEventKind::Request) requested = e.url;
        return e.kind == native::UrlEventKind::Request;  // handled here: the view stays
    });
    // The script's address is relative, so it resolves against the folder passed here. The
    // expected prefix is built from the same folder.
    view->loadHtml("<script>location.href = 'time.htm?t=' + Date.now();</script>", dir);
    ASSERT_TRUE(engine::host::pumpEvents([&] { return !requested.empty(); }, 30000));
    const std::string prefix = native::resourcePageUrl("time.htm?t=", dir);
    // Searching backwards from position 0 can only match at the start. The check must stop the
    // test on failure, because the next line cuts off the prefix by length and parses the rest as
    // a number.
    ASSERT_EQ(requested.rfind(prefix, 0), 0u) << requested;
    EXPECT_GT(std::stod(requested.substr(prefix.size())), 1.6e12);  // the page's own clock, in ms
    view->removeSelf();
}
