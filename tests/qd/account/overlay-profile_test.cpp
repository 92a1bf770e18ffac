// The profile editor against the stand-in of the online server: saving and
// its checks, the country picker, and a picture that is picked, uploaded and
// then shown as the avatar.
#include <gtest/gtest.h>

#include <string>

#include "engine/device/device.h"
#include "engine/display/render.h"
#include "engine/native/picker_wheel.h"
#include "engine/storage/files.h"
#include "qd/account/accountDisplay.h"
#include "qd/account/account_screens_support.h"
#include "qd/account/screens.h"
#include "qd/sceneNames.h"

namespace {

using namespace accounttest;
namespace storage = engine::storage;

// Prepares an account, opens the editor and reads back what the server received. Frames pile up
// over a test, so checks either count from a remembered size or look at the end of the list.
class ProfileEditor : public AccountScreens {
protected:
    // A new account on the stand-in; with an address attached when given.
    void account(const std::string& email) {
        // Stays empty until the reply arrives, so has_value() can serve as the condition of the
        // wait. The same pattern is used for the connect step below.
        std::optional<qd::CommandReply> done;
        qd::acc().createNewUser([&](const qd::CommandReply& r) { done = r; });
        ASSERT_TRUE(pump([&] { return done.has_value(); }));
        ASSERT_TRUE(qd::acc().isUserLoggedIn());
        // Stops at a user without an address, which is the state where saving asks to connect.
        if (email.empty()) return;
        std::optional<bool> ok;
        // The name "ann" given here is the starting name that the saving cases compare with.
        qd::acc().doConnectAccount({{"email", email}, {"name", "ann"}}, [&](bool r, const std::string&) { ok = r; });
        ASSERT_TRUE(pump([&] { return ok.has_value(); }));
        ASSERT_TRUE(*ok);
    }
    void open() {
        qd::acc().openUserProfile();
        settle(200);
        ASSERT_EQ(overlay(), qd::kOverlayProfile);
    }
    std::size_t sent(const std::string& cmd) { return server.framesOf(cmd).size(); }
    // The setprop bodies the server has received so far; waits for at least `least`.
    std::vector<Value> setprops(std::size_t least) {
        // A wait that runs out is not reported here. The list then comes back shorter than asked
        // for, so callers check its size before they index into it.
        pump([&] { return server.framesOf("setprop").size() >= least; });
        return setprops();
    }
    std::vector<Value> setprops() {
        std::vector<Value> out;
        // The last argument turns parse exceptions off, so an unreadable body keeps its place in
        // the list as a discarded value and the indexes still match the frames.
        for (const auto& f : server.framesOf("setprop")) out.push_back(Value::parse(f.body, nullptr, false));
        return out;
    }
    display::DisplayObject* named(display::DisplayObject& root, const std::string& name) {
        // The walk does not stop at a match, so the last object of that name wins. Null means
        // there is none.
        display::DisplayObject* found = nullptr;
        walk(root, [&](display::DisplayObject& o) {
            if (o.name == name) found = &o;
        });
        return found;
    }
    // Taps the editor's avatar (the picture's "Update" box).
    void tapAvatar() {
        // The overlay is checked first, because its view can only be searched while one is shown.
        display::DisplayObject* avatar = scene::shownOverlay() ? named(overlayView(), "avatarBox") : nullptr;
        tapOn(avatar);
    }
    // Waits until the editor's avatar shows a picture.
    bool avatarShown() {
        // Looks the picture up again on every pass instead of keeping a pointer. It counts as
        // shown once its fill is an image and no activity is open any more.
        return pump([&] {
            auto* p = scene::shownOverlay() ? named(overlayView(), "avatarPicture") : nullptr;
            return p && p->fill.kind == display::Paint::Kind::Image && !qd::activity().isOpen();
        });
    }
};

TEST_F(ProfileEditor, WithoutAConnectedAddressSavingAsksToConnect) {
    account("");
    open();
    EXPECT_EQ(fieldWith("Email Address"), nullptr);
    tapText("Update / Save");
    auto alert = modalAlert();
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->text, "To update your quendle username, connect your account.");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"No Thanks", "Connect My Account"}));
    // The text fields have to leave the screen while the modal alert is up.
    EXPECT_FALSE(onScreen(*fieldWith("Quendle Name")));
    pressModal("Connect My Account");
    EXPECT_EQ(overlay(), qd::kOverlayAccountConnectEmail);
    EXPECT_EQ(sent("setuserlogin"), 0u);

    // Not required: saving closes the editor and sends no name.
    qd::app().settings["account"] = {{"profileConnectRequried", false}};
    open();
    type("Quendle Name", "zed");
    tapText("Update / Save");
    settle(300);
    EXPECT_EQ(overlay(), "");
    EXPECT_EQ(sent("setuserlogin"), 0u);
}

TEST_F(ProfileEditor, SavingChecksTheFieldsAndSendsTheChanges) {
    account("ann@example.com");
    qd::app().settings["account"] = {{"location", true}};
    struct Case {
        const char* name;
        std::string email, accountName;
        std::string nativeText;  // the native alert, "" for none
        bool closes;
        bool sends;
    };
    // The rows share one account and run in order. The new name comes last because it changes the
    // stored name, and the rows before it rely on "ann".
    const Case cases[] = {
        {"unchanged", "ann@example.com", "ann", "", true, false},
        {"not an address", "ann@example", "ann", "Please enter a valid email address", false, false},
        {"empty address", "", "ann", "Please enter a valid email address", false, false},
        {"no name", "ann@example.com", "", "Please enter your quendle username.", false, false},
        {"new name", "ann@example.com", "annie", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // Both counts are taken before saving, since the frames of earlier rows are still in the
        // server's list.
        const std::size_t before = sent("setuserlogin"), props = setprops().size();
        // The city carries the row's name, so each save has a changed place to send, even in the
        // "unchanged" row and in those whose address or name is refused.
        type("City", std::string("Leeds ") + c.name);
        type("Email Address", c.email);
        type("Quendle Name", c.accountName);
        tapText("Update / Save");
        ASSERT_TRUE(pump([&] { return !qd::activity().isOpen(); }));
        settle(300);
        if (c.nativeText.empty()) {
            EXPECT_FALSE(native().has_value());
        } else EXPECT_TRUE(nativeSays("Brevola Mobile", c.nativeText));
        // Alerts are dismissed so that the next row, which may expect none, does not find this
        // one's.
        for (auto a : nt::openAlerts()) nt::dismissAlert(a.id);
        EXPECT_EQ(overlay().empty(), c.closes);
        EXPECT_EQ(sent("setuserlogin") - before, c.sends ? 1u : 0u);
        // The place goes first, whatever follows.
        EXPECT_EQ(qd::app().getProp("profile")["city"], std::string("Leeds ") + c.name);
        // Waits for one body more than before. With 2 bodies already received it waits for 3, and
        // index 2 is then the first one of this row.
        const auto bodies = setprops(props + 1);
        ASSERT_GT(bodies.size(), props);
        EXPECT_EQ(bodies[props], (Value{{"prop", "city"}, {"value", std::string("Leeds ") + c.name}}));
        // Needed for the rows where a refused field keeps the editor open; the next row opens a
        // new one.
        qd::app().hideOverlay();
        settle(100);
    }
    EXPECT_EQ(prop("quendle.name"), "annie");
}

TEST_F(ProfileEditor, ARefusedUpdateGivesTheReasonAndKeepsTheValues) {
    account("ann@example.com");
    // Replaces the server's answer to setuserlogin with a refusal. The editor has to turn its
    // reason, "emailtaken", into the readable text checked below.
    server.setAnswer("setuserlogin", [](const fixtures::ServerChannelStandIn::Frame&) {
        return std::optional<std::string>(R"({"result":"err","why":"emailtaken"})");
    });
    open();
    type("Email Address", "bob@example.com");
    tapText("Update / Save");
    ASSERT_TRUE(pump([&] { return modalAlert().has_value(); }));
    EXPECT_EQ(modalAlert()->text, "Unable to update: Email Address already taken");
    EXPECT_FALSE(qd::activity().isOpen());
    EXPECT_EQ(overlay(), qd::kOverlayProfile);
    // Closing the alert brings the fields back with what was typed, while the stored address stays
    // the old one, so the player can correct the entry without losing it.
    pressModal();
    EXPECT_TRUE(onScreen(*fieldWith("Email Address")));
    EXPECT_EQ(fieldWith("Email Address")->text(), "bob@example.com");
    EXPECT_EQ(prop("account.email"), "ann@example.com");
}

TEST_F(ProfileEditor, APlayerNameOfOneCharacterIsRefused) {
    account("ann@example.com");
    qd::app().settings["account"] = {{"myname", true}};
    qd::app().setProp("myname", "Annie");
    open();
    // With the myname switch on, the editor asks for "Your Name" and keeps the "Quendle Name"
    // field off screen.
    EXPECT_FALSE(onScreen(*fieldWith("Quendle Name")));
    type("Your Name", "A");
    tapText("Update / Save");
    // Expected without pumping, because a name of one character is refused before anything is
    // sent.
    ASSERT_TRUE(modalAlert().has_value());
    EXPECT_EQ(modalAlert()->text, "Please enter your player name in the player name field.");
    EXPECT_EQ(modalAlert()->buttons, std::vector<std::string>{"Ok Thanks"});
    EXPECT_EQ(prop("myname"), "Annie");
}

TEST_F(ProfileEditor, CountryPicker) {
    account("ann@example.com");
    qd::app().settings["account"] = {{"location", true}};
    qd::app().setProp("profile", {{"country", "ZZ"}});  // not in the list: shown as it is
    open();
    // The same text object is kept for the whole test: it is tapped to open the picker and read
    // again later for the chosen name.
    auto* shown = findText(overlayView(), "ZZ");
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(onScreen(*fieldWith("Country")));  // the name shows in the frame instead
    tapOn(shown);
    display::DisplayObject* picker = nullptr;
    walk(overlayView(), [&](display::DisplayObject& o) {
        if (o.name == "countryPicker") picker = &o;
    });
    ASSERT_NE(picker, nullptr);
    engine::native::PickerWheel* wheel = nullptr;
    walk(*picker, [&](display::DisplayObject& o) {
        if (auto* w = dynamic_cast<engine::native::PickerWheel*>(&o)) wheel = w;
    });
    ASSERT_NE(wheel, nullptr);
    // Columns and rows of the wheel count from 1. A country that is not in the list leaves it on
    // the first row.
    EXPECT_EQ(wheel->selectedIndex(1), 1);
    EXPECT_FALSE(onScreen(*fieldWith("City")));
    EXPECT_FALSE(screenshotWithFields(host, "account-profile-country").empty());
    // Row 3 of the wheel is entry 2 of the table, which counts from 0, hence countries[2] in the
    // checks below.
    wheel->selectIndex(1, 3);
    tapText("Save");
    // The picker is hidden and not removed, so the pointer found earlier can still be read.
    EXPECT_FALSE(picker->visible);
    EXPECT_TRUE(onScreen(*fieldWith("City")));
    const Value countries = qd::app().loadTable("qd/countries.json");
    EXPECT_EQ(shown->text(), countries[2]["name"]);
    EXPECT_EQ(qd::app().getProp("profile")["country"], countries[2]["code"]);
    const auto bodies = setprops(1);
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(bodies.back(), (Value{{"prop", "country"}, {"value", countries[2]["code"]}}));
}

TEST_F(ProfileEditor, APictureIsUploadedAndThenShownAsTheAvatar) {
    // No user: the avatar does nothing.
    qd::app().settings["account"] = {{"profileConnectRequried", false}};
    open();
    display::DisplayObject* avatar = nullptr;
    walk(overlayView(), [&](display::DisplayObject& o) {
        if (o.name == "avatarBox") avatar = &o;
    });
    tapOn(avatar);
    EXPECT_FALSE(native().has_value());
    qd::app().hideOverlay();
    settle(100);

    account("ann@example.com");
    const std::string user = prop("quendle.id");
    open();
    EXPECT_TRUE(avatarShown());  // the stock picture
    EXPECT_FALSE(screenshotWithFields(host, "account-profile").empty());
    // Searched for again, since the earlier pointer belonged to the editor that has been hidden.
    avatar = nullptr;
    walk(overlayView(), [&](display::DisplayObject& o) {
        if (o.name == "avatarBox") avatar = &o;
    });
    tapOn(avatar);
    ASSERT_TRUE(nativeSays("Your Image", "Choose Photo"));
    pressNative(1);
    ASSERT_TRUE(pump([] { return nt::pendingPhotoSource().has_value(); }));
    const std::string picture = *storage::pathFor("Icon-xxxhdpi.png", storage::Folder::Resource);
    ASSERT_TRUE(nt::answerPhoto(picture));
    // The img property is filled when the upload is through, so it marks the end of the whole
    // path. The wait gets a longer limit than the others because the file has to travel first.
    ASSERT_TRUE(pump([&] { return qd::values::toText(qd::app().getProp("profile")["img"]) != ""; }, 10000));
    const std::string img = qd::app().getProp("profile")["img"];
    EXPECT_EQ(qd::app().getProp("profile")["imgpath"], "usr");
    // A prefix test: rfind from position 0 can only match at the start, so the name has to begin
    // with the user's own id.
    EXPECT_EQ(img.rfind("usr/usr-" + user + "-", 0), 0u);
    // The file arrived byte for byte.
    const auto local = storage::readFile(img, storage::Folder::Caches);
    ASSERT_TRUE(local.has_value());
    // The upload is compared with the copy in the caches, the file that was saved for sending, and
    // not with the picture that was picked.
    EXPECT_EQ(uploadedFile(img), *local);
    const auto bodies = setprops(2);
    ASSERT_GE(bodies.size(), 2u);
    // The folder goes before the file name, so the server never holds a new img without its
    // imgpath.
    EXPECT_EQ(bodies[bodies.size() - 2], (Value{{"prop", "imgpath"}, {"value", "usr"}}));
    EXPECT_EQ(bodies.back(), (Value{{"prop", "img"}, {"value", img}}));
    EXPECT_TRUE(avatarShown());
    EXPECT_FALSE(screenshotWithFields(host, "account-profile-picture").empty());

    // Another screen without the cached copy fetches it from the image host.
    ASSERT_TRUE(storage::removeFile(img, storage::Folder::Caches));
    qd::app().settings["remoteImageBasePath"] = server.imageUrl();
    auto block = qd::accountdisplay::getProfileBlock(280);
    display::stage().scenes().insert(block);
    display::DisplayObject* picture2 = nullptr;
    walk(*block, [&](display::DisplayObject& o) {
        if (o.name == "avatarPicture") picture2 = &o;
    });
    ASSERT_NE(picture2, nullptr);
    ASSERT_TRUE(pump([&] { return picture2->fill.kind == display::Paint::Kind::Image; }));
    EXPECT_EQ(*storage::readFile(img, storage::Folder::Caches), *local);
}

TEST_F(ProfileEditor, AFailedUploadChangesNoProfile) {
    account("ann@example.com");
    // Packets are accepted until the one numbered -1, which is refused, so the failure comes after
    // the upload has begun. A header without pkt counts as 0 and is accepted.
    server.setAnswer("sendfile", [](const fixtures::ServerChannelStandIn::Frame& f) {
        return std::optional<std::string>(f.header.value("pkt", 0) == -1 ? R"({"result":"err"})"
                                                                         : R"({"result":"ok"})");
    });
    open();
    display::DisplayObject* avatar = nullptr;
    walk(overlayView(), [&](display::DisplayObject& o) {
        if (o.name == "avatarBox") avatar = &o;
    });
    tapOn(avatar);
    pressNative(1);
    ASSERT_TRUE(pump([] { return nt::pendingPhotoSource().has_value(); }));
    ASSERT_TRUE(nt::answerPhoto(*storage::pathFor("Icon-xxxhdpi.png", storage::Folder::Resource)));
    ASSERT_TRUE(pump([&] { return modalAlert().has_value(); }, 10000));
    EXPECT_EQ(modalAlert()->text, "Your picture could not be uploaded. Please try again.");
    // The account started with no profile, so null shows that neither imgpath nor img was written
    // locally. The loop below checks that the server was not told of a picture either.
    EXPECT_TRUE(qd::app().getProp("profile").is_null());
    for (const Value& v : setprops()) EXPECT_NE(v["prop"], "img");
}

// The editor asks for a picture 350 pixels wide: a wider one is saved at that
// width whatever the screen's density, and the server hears of it even when
// the editor has gone before the upload ended.
TEST_F(ProfileEditor, AWidePictureIsSavedAtTheEditorsWidthAndTheServerHearsOfItAfterTheEditorHasGone) {
    host.setWallClock(1.9e12);  // file names of their own, apart from the other tests' pictures
    account("ann@example.com");
    // Draws a rectangle 1000 wide and 600 high and writes it to a file, to have a picture wider
    // than the editor asks for. The object is removed once the file exists.
    auto wide = display::stage().top().addRect(0, 0, 1000, 600);
    wide->setFillColor(0.2, 0.5, 0.8);
    const std::string picture = *storage::pathFor("wide-picture.png", storage::Folder::Temporary);
    ASSERT_TRUE(display::writeObjectPng(*wide, picture, 1));
    wide->removeSelf();

    open();
    tapAvatar();
    pressNative(1);
    ASSERT_TRUE(pump([] { return nt::pendingPhotoSource().has_value(); }));
    ASSERT_TRUE(nt::answerPhoto(picture));
    qd::app().hideOverlay();  // the editor goes before the upload has ended
    settle(100);
    // Makes sure the editor has really gone, so that the changes awaited below cannot depend on
    // it.
    ASSERT_NE(overlay(), qd::kOverlayProfile);
    ASSERT_TRUE(pump([&] { return qd::values::toText(qd::app().getProp("profile")["img"]) != ""; }, 10000));
    const std::string img = qd::app().getProp("profile")["img"];

    const auto saved = std::make_shared<display::Image>(*storage::pathFor(img, storage::Folder::Caches), 0, 0);
    ASSERT_TRUE(saved->loaded());
    EXPECT_EQ(saved->width(), 350);
    // The height keeps the proportions: 600 * 350 / 1000 = 210.
    EXPECT_EQ(saved->height(), 210);

    const auto bodies = setprops(2);
    ASSERT_GE(bodies.size(), 2u);
    EXPECT_EQ(bodies[bodies.size() - 2], (Value{{"prop", "imgpath"}, {"value", "usr"}}));
    EXPECT_EQ(bodies.back(), (Value{{"prop", "img"}, {"value", img}}));
}

// "Take Picture": where the camera is missing (and the device is not an
// iPhone) the camera permissions are asked for first, and the camera is
// tried only once they are answered, when it is there then.
TEST_F(ProfileEditor, TakePictureAsksForTheCameraPermissionsWhenThereIsNoCamera) {
    struct Case {
        const char* name;
        const char* platform;
        bool cameraAtFirst, cameraAfterAnswer;
        bool asks, captures;
    };
    const Case cases[] = {
        {"no camera, none after the answer", "android", false, false, true, false},
        {"no camera until the permissions are answered", "android", false, true, true, true},
        {"a camera", "android", true, true, false, true},
        {"an iPhone without a camera", "ios", false, false, false, false},
    };
    account("ann@example.com");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::device::fake()->edit().platform = c.platform;
        // Set before the editor opens. An answered request may then change it, which separates the
        // first two rows.
        nt::setPhotoSourceAvailable(native::PhotoSource::Camera, c.cameraAtFirst);
        open();
        tapAvatar();
        ASSERT_TRUE(nativeSays("Your Image", "Choose Photo"));
        // The second button takes a picture; the first, used in the upload tests, chooses a photo.
        pressNative(2);
        settle(100);
        const auto asked = nt::pendingPermissionRequest();
        ASSERT_EQ(asked.has_value(), c.asks);
        if (asked) {
            EXPECT_EQ(asked->permissions, (std::vector<std::string>{"android.permission.CAMERA",
                                                                    "android.permission.WRITE_EXTERNAL_STORAGE"}));
            EXPECT_EQ(asked->urgency, native::PermissionUrgency::Low);
            EXPECT_FALSE(nt::pendingPhotoSource().has_value());  // waits for the answer
            nt::setPhotoSourceAvailable(native::PhotoSource::Camera, c.cameraAfterAnswer);
            // The answer is empty in both rows that ask. What decides is whether the camera is
            // available afterwards, not what the answer contains.
            ASSERT_TRUE(nt::answerPermissions({}));
            settle(100);
        }
        // Compares optionals, so a row that captures nothing requires that no photo source is
        // pending at all.
        EXPECT_EQ(nt::pendingPhotoSource(),
                  c.captures ? std::optional<native::PhotoSource>(native::PhotoSource::Camera) : std::nullopt);
        if (c.captures) {
            // Ends the pending capture, so that the next row does not find it still waiting.
            ASSERT_TRUE(nt::cancelPhoto());
        }
        qd::app().hideOverlay();
        settle(100);
    }
    EXPECT_TRUE(server.framesOf("sendfile").empty());
}

}  // namespace
