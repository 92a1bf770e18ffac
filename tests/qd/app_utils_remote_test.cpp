// Remote images against a loopback image host: caching, error answers, waiting requests.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/display/display.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/storage/files.h"
#include "fixtures/loopback_http.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "support/test_support.h"

namespace {

namespace storage = engine::storage;
using storage::Folder;

// A small real PNG, painted by the engine.
std::string pngBytes(double w, double h) {
    auto rect = std::make_shared<engine::display::Rect>(w, h);
    rect->setFillColor(0.9, 0.2, 0.1);
    std::string file = testsupport::freshDir("qdutils-png") + "/p.png";
    // ASSERT macros return without a value and so do not compile in a function that returns a
    // string; EXPECT records the failure and lets it go on.
    EXPECT_TRUE(engine::display::writeObjectPng(*rect, file, 1));
    return storage::readFile(file).value_or("");
}

// A delay holds the answer back, which lets a test decide which of two downloads ends first.
fixtures::LoopbackReply image(const std::string& bytes, int delayMs = 0) {
    fixtures::LoopbackReply r;
    r.body = bytes;
    r.contentType = "image/png";
    r.delayMs = delayMs;
    return r;
}

// Calls are counted and not just flagged, so that a request served twice is noticed.
struct Served {
    int calls = 0;
    qd::RemoteImageResult result;
};

// Members are built in the order they are declared, so the host is up before the PNG is painted.
// The traffic uses real sockets, which is why the tests pump the host until a condition holds and
// do not simply advance its clock.
class AppUtilsRemote : public ::testing::Test {
protected:
    engine::host::TestHost host{{.realNetwork = true}};
    fixtures::LoopbackHttpServer server;
    qd::AppUtils* utils = nullptr;
    std::string png = pngBytes(40, 20);

    void SetUp() override {
        qd::resetApp();
        // This is set after the reset, on the new app. The path asked for is appended to it:
        // "usr/a.png" is fetched from "/img/usr/a.png".
        qd::app().settings["remoteImagePath"] = server.url("/img/");
        utils = qd::app().utils.get();
    }
    std::shared_ptr<qd::RemoteImageRequest> request(Served& served) {
        auto r = std::make_shared<qd::RemoteImageRequest>();
        // The callback keeps a reference, so the Served object must outlive the request and any
        // download still running for it.
        r->func = [&served](qd::RemoteImageRequest&, const qd::RemoteImageResult& result) {
            ++served.calls;
            served.result = result;
        };
        return r;
    }
    // Nothing but the image itself under its folder (no half-written or temporary files).
    static std::vector<std::string> filesIn(const std::string& dir, Folder folder) {
        // A folder that cannot be listed counts as empty.
        return storage::listDirectory(dir, folder).value_or(std::vector<std::string>{});
    }
};

TEST_F(AppUtilsRemote, DownloadsOnceThenAnswersFromTheCache) {
    server.on("GET", "/img/usr/a.png", image(png));
    Served served;
    // False means the image is not in the cache yet: the request now waits in the handler list and
    // its callback runs when the download ends.
    EXPECT_FALSE(utils->loadRemoteImage("usr/a.png", request(served)));
    ASSERT_TRUE(utils->downloadHandlers().has_value());
    EXPECT_EQ(utils->downloadHandlers()->size(), 1u);
    ASSERT_TRUE(host.pumpUntil([&] { return served.calls > 0; }));

    EXPECT_EQ(served.calls, 1);
    EXPECT_FALSE(served.result.err);
    EXPECT_EQ(served.result.status, 200);
    EXPECT_EQ(storage::readFile("usr/a.png", Folder::Caches), png);
    EXPECT_EQ(filesIn("usr", Folder::Caches), std::vector<std::string>{"a.png"});
    EXPECT_FALSE(utils->downloadHandlers().has_value());  // dropped once nothing waits

    // There now: true, and no second request.
    Served again;
    // On true the callback is not called, so the caller has to use the file straight away on the
    // strength of the return value.
    EXPECT_TRUE(utils->loadRemoteImage("usr/a.png", request(again)));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(again.calls, 0);
    EXPECT_FALSE(utils->downloadHandlers().has_value());
}

TEST_F(AppUtilsRemote, ErrorAnswersAreServedAsFailuresAndNeverCached) {
    server.on("GET", "/img/missing.png", fixtures::LoopbackReply::text("Not Found", 404));
    server.on("GET", "/img/html.png", fixtures::LoopbackReply::html("<html><body>Sign in first</body></html>"));
    // Neither the status nor the content type gives this answer away, so only a look at the body
    // can show that it is no image.
    server.on("GET", "/img/s3.png", [](const fixtures::HttpRecord&) {
        fixtures::LoopbackReply r;  // an error document answered with 200 and no telling type
        r.body = "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>";
        r.contentType = "application/octet-stream";
        return r;
    });
    for (const char* name : {"missing.png", "html.png", "s3.png"}) {
        Served served;
        EXPECT_FALSE(utils->loadRemoteImage(name, request(served)));
        // The served count is waited for because failures reach the callback too; a request is not
        // left hanging when its download goes wrong.
        ASSERT_TRUE(host.pumpUntil([&] { return served.calls > 0; })) << name;
        EXPECT_TRUE(served.result.err) << name;
        EXPECT_TRUE(served.result.file.empty()) << name;
        EXPECT_FALSE(storage::exists(name, Folder::Caches)) << name;
        EXPECT_FALSE(utils->downloadHandlers().has_value()) << name;
    }
    // The three names have no folder part, so anything left by these downloads would show in the
    // top level of the caches folder.
    EXPECT_TRUE(filesIn("", Folder::Caches).empty());  // no temporary file left either

    // A refused connection is a failure as well.
    server.stop();
    Served served;
    utils->loadRemoteImage("gone.png", request(served));
    ASSERT_TRUE(host.pumpUntil([&] { return served.calls > 0; }));
    EXPECT_TRUE(served.result.err);
    EXPECT_FALSE(storage::exists("gone.png", Folder::Caches));
}

TEST_F(AppUtilsRemote, WaitingRequestsAreMatchedByTheirExactPath) {
    // "b.png" is contained in the address of "x/b.png"; it must wait for its own download.
    server.on("GET", "/img/x/b.png", image(png));
    server.on("GET", "/img/b.png", image(pngBytes(10, 30), 400));
    // The 400 ms delay makes "x/b.png" finish first although it was asked for second, so the
    // shorter name is still waiting when the longer one is served.
    Served nested, plain;
    // The order of these calls fixes the places in the handler list: "b.png" has index 0 and
    // "x/b.png" index 1.
    utils->loadRemoteImage("b.png", request(plain));
    utils->loadRemoteImage("x/b.png", request(nested));
    ASSERT_TRUE(host.pumpUntil([&] { return nested.calls > 0; }));
    EXPECT_EQ(plain.calls, 0);
    ASSERT_TRUE(utils->downloadHandlers().has_value());
    // A served entry is set to null and not erased, so the entries still waiting keep their index.
    // The whole list goes once none of them waits.
    EXPECT_EQ((*utils->downloadHandlers())[1], nullptr);  // the served entry is marked, the other waits
    EXPECT_NE((*utils->downloadHandlers())[0], nullptr);
    ASSERT_TRUE(host.pumpUntil([&] { return plain.calls > 0; }));
    EXPECT_FALSE(plain.result.err);
    EXPECT_EQ(nested.calls, 1);
    EXPECT_FALSE(utils->downloadHandlers().has_value());
}

TEST_F(AppUtilsRemote, TwoRequestsForOneImageAreServedByTheFirstDownload) {
    server.on("GET", "/img/same.png", image(png));
    Served first, second;
    utils->loadRemoteImage("same.png", request(first));
    utils->loadRemoteImage("same.png", request(second));
    ASSERT_TRUE(host.pumpUntil([&] { return first.calls > 0 && second.calls > 0; }));
    // Both requests go out to the server, though the first answer serves both. Waiting until the
    // second has ended too gives a repeated callback or a stray file the chance to show up before
    // the checks.
    ASSERT_TRUE(host.pumpUntil([&] { return server.requestCount() == 2 && engine::net::pendingRequests() == 0; }));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(storage::readFile("same.png", Folder::Caches), png);
    EXPECT_EQ(filesIn("", Folder::Caches), std::vector<std::string>{"same.png"});
}

TEST_F(AppUtilsRemote, AnOutsidePathIsNeverFetched) {
    Served served;
    EXPECT_FALSE(utils->loadRemoteImage("../../etc/passwd", request(served)));
    // The clock is moved on before the count is read, so the refusal may reach the callback after
    // loadRemoteImage has returned.
    host.advance(1);
    EXPECT_EQ(served.calls, 1);
    EXPECT_TRUE(served.result.err);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AppUtilsRemote, InsertPhotoFillsTheRectangleWhenTheDownloadEnds) {
    server.on("GET", "/pics/wide.png", image(png));  // 40 x 20
    auto rect = engine::display::make<engine::display::Rect>(&engine::display::stage().top(), 60, 60);
    rect->alpha = 0;
    auto photo = qd::PhotoRect::of(rect);
    photo->autoScale = true;
    // The address is passed with the call, so this image comes from "/pics/" and not from the
    // remoteImagePath set in SetUp.
    utils->insertPhoto(photo, server.url("/pics/"), "wide.png");
    EXPECT_FALSE(photo->pic);
    EXPECT_EQ(rect->alpha, 0);  // unchanged until the download has ended
    ASSERT_TRUE(host.pumpUntil([&] { return photo->pic; }));
    EXPECT_EQ(rect->alpha, 1);
    // The photo holds its rectangle only weakly, so it does not keep the rectangle alive while a
    // download runs.
    EXPECT_EQ(photo->image.lock(), rect);
    ASSERT_EQ(rect->fill.kind, engine::display::Paint::Kind::Image);
    EXPECT_EQ(rect->fill.image, *storage::pathFor("wide.png", Folder::Caches));
    // Wider than tall: the horizontal scale keeps the proportions.
    EXPECT_DOUBLE_EQ(rect->fill.imageScaleX, 2.0);
    // The image is 40 by 20 and the rectangle is square, so the width is scaled by 40 / 20 = 2 and
    // the height stays at 1.
    EXPECT_DOUBLE_EQ(rect->fill.imageScaleY, 1.0);

    // A failed download leaves the rectangle as it was.
    auto other = engine::display::make<engine::display::Rect>(&engine::display::stage().top(), 60, 60);
    other->alpha = 0;
    auto failed = qd::PhotoRect::of(other);
    utils->insertPhoto(failed, server.url("/pics/"), "none.png");
    // A failure never sets pic, so the end of the download is seen by the handler list being
    // dropped.
    ASSERT_TRUE(host.pumpUntil([&] { return !utils->downloadHandlers().has_value(); }));
    EXPECT_FALSE(failed->pic);
    EXPECT_EQ(other->alpha, 0);
    EXPECT_EQ(other->fill.kind, engine::display::Paint::Kind::Solid);
}

}  // namespace
