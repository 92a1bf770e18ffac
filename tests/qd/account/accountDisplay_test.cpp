// Profile block and avatar box: the picture address rule (and the paths from
// the server it refuses), pictures from the caches folder or the image host,
// and the block's texts.
#include <gtest/gtest.h>

#include <string>

#include "engine/storage/files.h"
#include "fixtures/loopback_http.h"
#include "qd/account/accountDisplay.h"
#include "qd/account/account_screens_support.h"

namespace {

using namespace accounttest;
using qd::accountdisplay::getAvatarBox;
using qd::accountdisplay::getProfileBlock;
using qd::accountdisplay::pictureAddress;
namespace storage = engine::storage;

// Fixture for the tests below. Each test gets its own object, so the request count of the image
// host starts at zero and no picture in the caches folder is left from an earlier test. Boxes and
// blocks are put into one group of the current scene, where their fills, sizes and texts are then
// read back.
class AccountDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        storage::resetBackend();
        Value settings = baseSettings();
        // The address of the image host is known only at run time, so it has to be in the settings
        // before the application is made from them.
        settings["remoteImageBasePath"] = images.url("/img/");
        freshApp(settings).setStyles(accountStyle());
        group = display::stage().scenes().addGroup();
    }
    // Runs before the members are destroyed, so the application goes away while the host and the
    // image server still exist.
    void TearDown() override { qd::resetApp(); }
    // A real picture's bytes.
    static std::string png() {
        // Both results are dereferenced, so the check mark picture has to be among the resources.
        return *storage::readFile(*storage::pathFor("qd/img/ui/check.png", storage::Folder::Resource));
    }
    // A box counts as showing its picture once the fill is an image paint; a grey box has another
    // kind of paint.
    static bool filled(const display::DisplayObject& rect) { return rect.fill.kind == display::Paint::Kind::Image; }

    // Declared first and so destroyed last: the server and the group go before the host they run
    // on.
    engine::host::TestHost host{realNetwork()};
    fixtures::LoopbackHttpServer images;
    std::shared_ptr<display::Group> group;
};

TEST_F(AccountDisplay, PictureAddressAndThePathsItRefuses) {
    struct Case {
        const char* name;
        std::string id, imgpath, img;
        std::string folder, file;
    };
    // The length is given because a string built from the bare literal would end at the NUL, as
    // "usr/a", and the case would test nothing.
    const std::string nul("usr/a\0b.jpg", 11);
    // The file keeps the directory part of img, so the first case joins to
    // "usr/42/brevola/usr/usr-42-99.jpg". In the other cases one bad part gives up the whole
    // address: folder and file both fall back to the default avatar, never a mix of the two.
    const Case cases[] = {
        {"uploaded", "42", "usr", "usr/usr-42-99.jpg", "usr/42/brevola/", "usr/usr-42-99.jpg"},
        {"other imgpath", "42", "fb", "usr/usr-42-99.jpg", "quendle/", "avatar/default1.png"},
        {"no img", "42", "usr", "", "quendle/", "avatar/default1.png"},
        {"img climbs out", "42", "usr", "usr/../../etc/passwd", "quendle/", "avatar/default1.png"},
        {"img absolute", "42", "usr", "/etc/passwd", "quendle/", "avatar/default1.png"},
        {"img backslash", "42", "usr", "usr\\x.jpg", "quendle/", "avatar/default1.png"},
        {"img NUL", "42", "usr", nul, "quendle/", "avatar/default1.png"},
        {"id with a slash", "42/../7", "usr", "usr/a.jpg", "quendle/", "avatar/default1.png"},
        {"id ..", "..", "usr", "usr/a.jpg", "quendle/", "avatar/default1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto at = pictureAddress(c.id, c.imgpath, c.img);
        EXPECT_EQ(at.folder, c.folder);
        EXPECT_EQ(at.file, c.file);
    }
}

TEST_F(AccountDisplay, AvatarFromTheCacheAtOnceElseDownloadedFromTheImageHost) {
    const std::string bytes = png();
    // The path is the base "/img/", then the folder "usr/42/brevola/", then the file
    // "usr/usr-42-99.jpg".
    images.on("GET", "/img/usr/42/brevola/usr/usr-42-99.jpg", fixtures::LoopbackReply{200, bytes, "image/png"});

    // Cached: filled at once, nothing fetched.
    ASSERT_TRUE(storage::makeDirectory("usr", storage::Folder::Caches));
    // The cache uses the file part alone, without the "usr/42/brevola/" folder of the remote
    // address.
    ASSERT_TRUE(storage::writeFileAtomic("usr/usr-42-1.jpg", storage::Folder::Caches, bytes));
    auto cached = getAvatarBox("42", "usr", "usr/usr-42-1.jpg", 75);
    group->insert(cached);
    // The host has not been pumped since the box was made, so a fill that came later, from an
    // event, would fail here.
    EXPECT_TRUE(filled(*cached->imgrr));
    EXPECT_EQ(images.requestCount(), 0u);

    // Missing: grey until the download from base + folder + file ends.
    auto fetched = getAvatarBox("42", "usr", "usr/usr-42-99.jpg", 75);
    group->insert(fetched);
    EXPECT_FALSE(filled(*fetched->imgrr));
    // The clock has to be moved on by hand in each round while the real sockets are served.
    ASSERT_TRUE(host.pumpUntil([&] {
        host.advance(10);
        return filled(*fetched->imgrr);
    }));
    ASSERT_EQ(images.requestCount(), 1u);
    EXPECT_EQ(images.lastRequest()->path, "/img/usr/42/brevola/usr/usr-42-99.jpg");
    // The download is kept under the same name that the cached case used, so a later box for this
    // picture can find it there.
    EXPECT_TRUE(qd::app().utils->fileExists("usr/usr-42-99.jpg", storage::Folder::Caches));

    // The box: outline, ring, backing and the picture, each smaller.
    ASSERT_EQ(fetched->numChildren(), 4u);
    // For a size of 75 the outline takes all of it, the ring 1 less and the backing 5 less. The
    // picture is the last child, in front of the others.
    EXPECT_EQ(fetched->child(0)->width(), 75);
    EXPECT_EQ(fetched->child(1)->width(), 74);
    EXPECT_EQ(fetched->child(2)->width(), 70);
    EXPECT_EQ(fetched->child(3), fetched->imgrr.get());
}

TEST_F(AccountDisplay, ProfileBlockTexts) {
    struct Case {
        const char* name;
        Value profile;
        Value myname;
        // Goes to the account setting "myname", which decides whether the own name may replace
        // "Ann".
        bool useMyname;
        std::string shownName, location;
    };
    // The comma stands only between city and state: with an empty state, "Leeds" and "GB" are
    // joined by a space. An own name that is empty falls back to the account's name even with the
    // setting on.
    const Case cases[] = {
        {"city and country", {{"city", "Leeds"}, {"state", ""}, {"country", "GB"}}, Value(), false, "Ann", "Leeds GB"},
        {"state alone", {{"state", "Ohio"}}, Value(), false, "Ann", "Ohio"},
        {"all three",
         {{"city", "Akron"}, {"state", "Ohio"}, {"country", "US"}},
         Value(),
         false,
         "Ann",
         "Akron, Ohio US"},
        {"own name", Value(), "Annie", true, "Annie", ""},
        {"empty own name", Value(), "", true, "Ann", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd::App& a = qd::app();
        // The application is shared by all rounds, so every property is set again; a null profile
        // or own name replaces the one of the case before.
        a.setProp("quendle.id", "42");
        a.setProp("quendle.name", "Ann");
        a.setProp("account.email", "ann@example.com");
        a.setProp("profile", c.profile);
        a.setProp("myname", c.myname);
        a.settings["account"] = {{"myname", c.useMyname}, {"location", true}};
        group->clear();
        auto block = getProfileBlock(280);
        group->insert(block);
        EXPECT_EQ(block->width(), 280);
        EXPECT_EQ(block->height(), 80);
        EXPECT_NE(findText(*block, c.shownName), nullptr);
        EXPECT_NE(findText(*block, "ann@example.com"), nullptr);
        if (!c.location.empty()) {
            EXPECT_NE(findText(*block, c.location), nullptr);
        }
        // No location line without a place.
        const std::size_t texts = c.location.empty() ? 2u : 3u;
        std::size_t count = 0;
        // Counts the text objects at any depth by adding one for each cast that succeeds. Name and
        // e-mail make two, a location makes three.
        walk(*block, [&](display::DisplayObject& o) { count += dynamic_cast<display::Text*>(&o) != nullptr; });
        EXPECT_EQ(count, texts);
        // Without options: cyan background, black texts.
        EXPECT_EQ(block->child(0)->fill.color, (display::Color{0, 1, 1, 1}));
        EXPECT_EQ(findText(*block, c.shownName)->fill.color, (display::Color{0, 0, 0, 1}));
    }
}

// The caption beside the edit badge takes textClr whenever it is given, with
// or without a colour for the other texts; black otherwise.
TEST_F(AccountDisplay, ProfileBlockCaptionColour) {
    struct Case {
        const char* name;
        Value options;
        display::Color caption;
    };
    const display::Color black{0, 0, 0, 1}, red{1, 0, 0, 1};
    // The second case gives the other texts green, which must not reach the caption; the third
    // gives green alone, and the caption still stays black.
    const Case cases[] = {
        {"textClr alone", {{"text", "Edit"}, {"textClr", "ff0000"}}, red},
        {"textClr and tx", {{"text", "Edit"}, {"textClr", "ff0000"}, {"tx", "00ff00"}}, red},
        {"tx alone", {{"text", "Edit"}, {"tx", "00ff00"}}, black},
        {"no colour", {{"text", "Edit"}}, black},
    };
    qd::app().setProp("quendle.name", "Ann");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        group->clear();
        // The options go in as JSON, so the reading of the keys is tested along with the colours.
        auto block = getProfileBlock(280, qd::accountdisplay::ProfileBlockOptions::fromJson(c.options));
        group->insert(block);
        display::Text* caption = findText(*block, "Edit");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->fill.color, c.caption);
    }
}

}  // namespace
