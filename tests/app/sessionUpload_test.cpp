// The session upload against the stand-in gateway and storage over real HTTP:
// the record reaches the storage byte for byte and is marked on the phone;
// every failure shows the failure alert with "Try Again" and "Cancel"; each
// upload keeps its own record, kind and overlay; no code, no request.
#include <gtest/gtest.h>

#include "app/editSessionRecord.h"
#include "app/sessionUpload.h"
#include "engine/storage/files.h"
#include "gateway_test_support.h"

namespace {

using Fault = fixtures::SyncGatewayStandIn::Fault;
using Route = fixtures::SyncGatewayStandIn::Route;
using brevola::EditSession;
namespace display = engine::display;

// The tests compare alert texts whole, so a change of wording in the upload has to be made here as
// well.
constexpr const char* kFailureText =
    "There was an error uploading your session file.  Make sure you are connected to the interent?";
constexpr const char* kSavedLocallyText =
    "Your edit session is saved locally but needs to be uploaded so it can be syned with your PC.  To try "
    "uploading later, go to the edit session list and click the session to upload it?";
constexpr const char* kUploadedText =
    "Edit session uploaded.  Open Brevola Sequencer (PC/Mac) to generate your import files.";
const std::vector<std::string> kFailureButtons{"Cancel", "Try Again"};  // display order: the main one last

// A test puts a record in `sessionToUpload` and an overlay in `uploadingOverlay`, then calls
// `uploadSession` with "edit" or "hist". The upload asks the gateway for a URL, sends the record
// to the storage and sets `sync` on it. Tests wait for that mark on success and for an alert on
// failure, because the requests run over real HTTP and take real time.
class SessionUpload : public gwtest::GatewayTest {
protected:
    // Counts calls of the shell's `finishSaveInfo`. An edit upload ends with one if its screen is
    // still there; a history upload ends with an alert instead.
    int summaries = 0;
    // The space and the "&" have to be encoded in the query. Sent raw, the "&" would end the
    // parameter and the gateway would see a shortened account.
    const std::string code = "SC-77 a&b";

    void SetUp() override {
        // The base class goes first: `shell` and the stored settings used below are only ready
        // after it.
        GatewayTest::SetUp();
        storeCode(code);
        shell->finishSaveInfo = [this] { ++summaries; };
    }

    // A record as the edit session saves it: written first, then handed to the upload.
    std::shared_ptr<EditSession> savedRecord(std::int64_t idx, const std::string& name) {
        auto r = std::make_shared<EditSession>();
        r->ver = 1;
        r->name = name;
        // The fractions here and in the cut time, and the unknown fields put into `extra`, are
        // there for the exact comparisons: a field dropped or a number rounded on the way would
        // change the text.
        r->start = 812.5;
        r->time = 1798000000;
        r->timems = 1798000000250.0;
        brevola::CutEntry keep;
        keep.t = 4000;
        keep.e = "*";
        keep.gag = false;
        brevola::CutEntry cut;
        cut.t = 6000.75;
        cut.e = "x";
        cut.extra = {{"future", "kept"}};
        r->cuts = {keep, cut};
        r->idx = idx;
        r->rename = false;
        r->extra = {{"companionNote", {{"a", 1}}}};
        // The file exists before the upload starts, as the upload later rewrites it with the mark,
        // and the failure test compares it with this state.
        EXPECT_TRUE(qd::app().saveTable(nlohmann::json(*r), brevola::getSessionFileName(*r)));
        return r;
    }
    static nlohmann::json fileOf(const EditSession& r) {
        return qd::app().loadTable(brevola::getSessionFileName(r), engine::storage::Folder::ApplicationSupport);
    }
    // The upload screen's overlay: a group and the "CLOSE" text and band outside it, at alpha 0.
    struct Screen {
        // The test keeps its own shared pointers, so `removed()` and the alphas can still be asked
        // after the upload has taken the objects off the stage.
        std::shared_ptr<display::Group> group;
        std::shared_ptr<display::Rect> close1, close2;
        brevola::Shell::UploadOverlay overlay() const { return {group, close1, close2}; }
    };
    static Screen uploadScreen() {
        Screen s;
        s.group = display::stage().scenes().addGroup();
        s.group->addRect(0, 0, 100, 100);
        s.close1 = display::stage().scenes().addRect(0, 200, 200, 40);
        s.close2 = display::stage().scenes().addRect(0, 200, 200, 40);
        // The two start invisible because the end of the upload is what fades them in.
        s.close1->alpha = 0;
        s.close2->alpha = 0;
        return s;
    }
    bool uploaded(const std::shared_ptr<EditSession>& r) {
        // Only a finished upload sets `sync`, so this cannot be used to wait for one that fails.
        return waitFor([r] { return r->sync.has_value(); });
    }
};

TEST_F(SessionUpload, SavedRecordReachesTheStorageByteForByteAndIsMarked) {
    // The rows cross the two kinds with staying on or leaving the screen. An upload whose screen
    // is gone still stores and marks its record, but ends silently: no summary and no alert.
    struct Case {
        const char* kind;
        bool leaveScreen;
        int summaries;
        const char* alertText;  // nullptr: none
    };
    const Case cases[] = {
        {"edit", false, 1, nullptr},
        {"hist", false, 0, kUploadedText},
        {"edit", true, 0, nullptr},  // the user left the screen while it ran
        {"hist", true, 0, nullptr},
    };
    std::int64_t idx = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.leaveScreen ? ", screen left" : ""));
        summaries = 0;
        auto record = savedRecord(++idx, "brv7");
        // Taken before the upload, since success sets `sync` on this same record and its text
        // would then differ from what was sent.
        const std::string sent = brevola::sessionJsonText(*record);
        // The gateway keeps the uploads of earlier rows, so the new one is found by counting from
        // here.
        const auto before = gateway.uploads().size();

        shell->sessionToUpload = record;
        shell->uploadSession(c.kind);
        EXPECT_EQ(shell->uploadSessionType, c.kind);
        Screen screen = uploadScreen();
        // The failure test sets the overlay before the call. Both orders have to work, so the
        // upload cannot rely on the overlay being there when it is called.
        shell->uploadingOverlay = screen.overlay();  // right after the call, as the edit screen does
        // Taking the objects off the stage is how leaving the screen looks to the upload, which
        // still holds its overlay.
        if (c.leaveScreen) {
            screen.group->removeSelf();
            screen.close1->removeSelf();
            screen.close2->removeSelf();
        }
        ASSERT_TRUE(uploaded(record));

        // The storage holds exactly the text the record made when the upload began, without `sync`.
        auto stored = gateway.uploads();
        ASSERT_EQ(stored.size(), before + 1);
        EXPECT_EQ(stored.back().body, sent);
        EXPECT_EQ(stored.back().account, code);
        EXPECT_FALSE(nlohmann::json::parse(stored.back().body).contains("sync"));
        bool contentType = false;
        for (const auto& [k, v] : stored.back().headers) {
            if (k == "Content-Type") contentType = v == "application/json; charset=UTF-8";
        }
        EXPECT_TRUE(contentType);
        auto asks = gateway.requestsTo("uploads");
        // The code comes back whole, with its space and "&", so the encoding held.
        EXPECT_EQ(asks.back().param("account"), code);

        // The file under the same name: the same record, now with sync 1.
        EXPECT_EQ(record->sync, 1);
        nlohmann::json expected = nlohmann::json::parse(sent);
        expected["sync"] = 1;
        // Compared as a whole document, so the fields unknown to the app have to survive the
        // rewrite too.
        EXPECT_EQ(fileOf(*record), expected);
        EXPECT_EQ(shell->sessionToUpload, nullptr);

        EXPECT_EQ(summaries, c.summaries);
        if (!c.leaveScreen) {
            EXPECT_TRUE(screen.group->removed());
            EXPECT_EQ(screen.close1->alpha, 0);  // faded in after 600 ms, over 200 ms
            // 850 ms cover the 600 ms wait and the 200 ms fade, with 50 ms to spare.
            host.advance(850);
            EXPECT_DOUBLE_EQ(screen.close1->alpha, 1);
            EXPECT_DOUBLE_EQ(screen.close2->alpha, 0.5);
        }
        auto alert = openAlert();
        EXPECT_EQ(alert.has_value(), c.alertText != nullptr);
        if (alert && c.alertText) {
            EXPECT_EQ(alert->title, "Brevola");
            EXPECT_EQ(alert->text, c.alertText);
            EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
            // Closes the alert so that the next row, which expects none, does not find this one.
            tapAlertButton("OK");
        }
    }
}

TEST_F(SessionUpload, EveryFailureShowsTheAlertAndChangesNothing) {
    // `putSent` says whether the storage was reached. When the gateway fails there is no URL to
    // send to, so the storage must see no request; when the storage itself fails it has seen
    // exactly one.
    struct Case {
        const char* name;
        Route route;
        Fault fault;
        bool putSent;
    };
    const Case cases[] = {
        {"gateway HTML page", Route::Uploads, Fault::HtmlPage, false},
        {"gateway 500", Route::Uploads, Fault::ServerError, false},
        {"gateway answer without uploadURL", Route::Uploads, Fault::MissingField, false},
        {"gateway time-out", Route::Uploads, Fault::TooLate, false},
        {"storage refuses (403)", Route::Store, Fault::Refused, true},
        {"storage 500", Route::Store, Fault::ServerError, true},
        {"storage time-out", Route::Store, Fault::TooLate, true},
    };
    // The late answer comes after 5000 ms and the shell gives up after 400, so the time-out rows
    // fail by a wide margin without making the test wait for the answer.
    shell->gatewayTimeoutMs = 400;
    gateway.setLateDelay(5000);
    std::int64_t idx = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearRequests();
        // Both routes are cleared because the previous row's fault may be on the other one and
        // would hit first.
        gateway.setFault(Route::Uploads, Fault::None);
        gateway.setFault(Route::Store, Fault::None);
        gateway.setFault(c.route, c.fault);
        auto record = savedRecord(++idx, "fail");
        const nlohmann::json fileBefore = fileOf(*record);
        Screen screen = uploadScreen();
        shell->sessionToUpload = record;
        shell->uploadingOverlay = screen.overlay();  // before the call, as the history list does
        shell->uploadSession("hist");
        ASSERT_TRUE(waitFor([] { return openAlert().has_value(); }));

        const auto alert = *openAlert();
        EXPECT_EQ(alert.title, "Brevola Error");
        EXPECT_EQ(alert.text, kFailureText);
        EXPECT_EQ(alert.buttons, kFailureButtons);
        // One request and no more: the upload does not retry on its own but leaves that to the
        // "Try Again" button.
        EXPECT_EQ(gateway.requestsTo("store").size(), c.putSent ? 1u : 0u);
        EXPECT_FALSE(record->sync);
        EXPECT_EQ(fileOf(*record), fileBefore);
        // The record stays pending and the overlay stays up, so that "Try Again" has everything it
        // needs.
        EXPECT_EQ(shell->sessionToUpload, record);
        EXPECT_FALSE(screen.group->removed());
        EXPECT_EQ(summaries, 0);
        // Closed without either button, so that neither a new upload nor the "saved locally" alert
        // runs into the next row.
        qd::app().utils->closeAlertPop();
        screen.group->removeSelf();
    }
}

TEST_F(SessionUpload, TryAgainRepeatsTheSameUploadOfTheSameKind) {
    gateway.setFault(Route::Store, Fault::Refused);
    auto record = savedRecord(3, "again");
    Screen screen = uploadScreen();
    shell->sessionToUpload = record;
    shell->uploadingOverlay = screen.overlay();
    shell->uploadSession("hist");
    ASSERT_TRUE(waitFor([] { return openAlert().has_value(); }));

    // The fault is lifted while the failure alert is still open, so the repeated upload is the
    // first that can succeed.
    gateway.setFault(Route::Store, Fault::None);
    tapAlertButton("Try Again");
    ASSERT_TRUE(uploaded(record));
    const auto done = openAlert();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text, kUploadedText);  // a history upload ends as one
    EXPECT_EQ(summaries, 0);
    EXPECT_TRUE(screen.group->removed());
    // The retry asks the gateway for a new URL and does not reuse the one from the refused
    // attempt.
    EXPECT_EQ(gateway.requestsTo("uploads").size(), 2u);
    ASSERT_EQ(gateway.uploads().size(), 1u);
    // The record is marked by now, so the expected text is made from a copy with `sync` removed;
    // the record itself keeps its mark.
    EXPECT_EQ(gateway.uploads()[0].body, brevola::sessionJsonText([&] {
                  EditSession sent = *record;
                  sent.sync.reset();
                  return sent;
              }()));
}

TEST_F(SessionUpload, CancelTellsTheSessionIsSavedLocallyThenGoesHome) {
    gateway.setFault(Route::Uploads, Fault::HtmlPage);
    shell->sessionToUpload = savedRecord(4, "later");
    shell->uploadSession("edit");
    ASSERT_TRUE(waitFor([] { return openAlert().has_value(); }));

    tapAlertButton("Cancel");  // 250 ms pass here
    EXPECT_FALSE(openAlert());
    // Counted from the tap, 740 ms have passed and there is no alert yet; at 760 ms there is one.
    // The pause falls between the first alert's closing and the second.
    host.advance(490);
    EXPECT_FALSE(openAlert());
    host.advance(20);
    auto second = openAlert();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title, "Brevola Error");
    EXPECT_EQ(second->text, kSavedLocallyText);
    EXPECT_EQ(second->buttons, std::vector<std::string>{"OK"});
    // Going home waits for the user to close the second alert; opening it is not enough.
    EXPECT_EQ(homeCount, 0);

    host.advance(400);
    // The tap lands near the screen's corner and not on the OK button. Closing the alert this way
    // must also go home, and only once.
    host.tap(display::contentArea().screenOriginX + 3, display::contentArea().screenOriginY + 3);
    EXPECT_EQ(homeCount, 1);
}

TEST_F(SessionUpload, TwoUploadsInFlightEachMarkTheirOwnRecordAndScreen) {
    std::vector<std::string> alertTexts;
    // Records each alert's text and shows nothing, so alerts from two overlapping uploads can be
    // checked together at the end.
    qd::app().custui.showAlert = [&](const std::string&, const std::string& text, const qd::Value&, const qd::Value&) {
        alertTexts.push_back(text);
        return std::shared_ptr<display::Group>();
    };
    // The second ends well after the first, so the first ends while the second is the latest.
    gateway.delayUploadsContaining("\"second\"", 1500);
    // The first: an edit upload whose screen the user leaves while it runs.
    auto first = savedRecord(5, "first");
    const std::string firstSent = brevola::sessionJsonText(*first);
    shell->sessionToUpload = first;
    shell->uploadSession("edit");
    Screen editScreen = uploadScreen();
    shell->uploadingOverlay = editScreen.overlay();
    // The second starts before the first has ended: a history upload.
    auto second = savedRecord(6, "second");
    const std::string secondSent = brevola::sessionJsonText(*second);
    Screen listScreen = uploadScreen();
    // This overwrites the shell's shared fields while the first upload is still running. Each
    // upload must therefore have kept its own record, kind and overlay from when it started.
    shell->sessionToUpload = second;
    shell->uploadingOverlay = listScreen.overlay();
    shell->uploadSession("hist");
    editScreen.group->removeSelf();

    ASSERT_TRUE(uploaded(first));
    EXPECT_FALSE(second->sync);
    // The first upload clears `sessionToUpload` only if it still holds its own record; clearing it
    // here would lose the second.
    EXPECT_EQ(shell->sessionToUpload, second);  // still the second's
    EXPECT_FALSE(listScreen.group->removed());
    ASSERT_TRUE(uploaded(second));
    EXPECT_EQ(fileOf(*first)["sync"], 1);
    EXPECT_EQ(fileOf(*second)["sync"], 1);
    EXPECT_EQ(fileOf(*first)["name"], "first");
    std::vector<std::string> bodies;
    for (const auto& u : gateway.uploads()) bodies.push_back(u.body);
    // Both lists are sorted because only the contents matter here, not the order in which the
    // storage received them.
    std::sort(bodies.begin(), bodies.end());
    std::vector<std::string> sent{firstSent, secondSent};
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(bodies, sent);

    // The edit upload's screen was gone: no summary; the history upload ends with its alert.
    EXPECT_EQ(summaries, 0);
    EXPECT_EQ(alertTexts, std::vector<std::string>{kUploadedText});
    EXPECT_TRUE(listScreen.group->removed());
    EXPECT_EQ(shell->sessionToUpload, nullptr);
}

TEST_F(SessionUpload, WithoutACodeNothingIsSentAndACodeIsAskedFor) {
    // A code that was never stored and one stored as an empty text must behave alike.
    for (const qd::Value& stored : {qd::Value(), qd::Value("")}) {
        SCOPED_TRACE(stored.dump());
        // The reset replaces the shell, so the fixture's pointer has to be taken again before it
        // is used.
        brevola::resetShell();
        shell = &brevola::shell();
        gateway.clearRequests();
        qd::app().setProp("SYNCID", stored);
        auto record = savedRecord(8, "nocode");
        shell->sessionToUpload = record;
        shell->uploadSession("edit");

        // At once: the failure alert, and a request for a code; no upload request.
        auto alert = openAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text, kFailureText);
        EXPECT_EQ(alert->buttons, kFailureButtons);
        // The code arrives through a request in the background, while the failure alert stays
        // open.
        ASSERT_TRUE(
            waitFor([] { return !qd::app().getProp("SYNCID").is_null() && qd::app().getProp("SYNCID") != ""; }));
        EXPECT_EQ(gateway.requestsTo("uploads").size(), 0u);
        EXPECT_EQ(gateway.requestsTo("genaccount").size(), 1u);

        // With the code that arrived, "Try Again" uploads.
        tapAlertButton("Try Again");
        ASSERT_TRUE(uploaded(record));
        // The retry has to use the code that has just arrived, so it is read at the time of the
        // upload and not kept from the failed attempt.
        EXPECT_EQ(gateway.requestsTo("uploads").back().param("account"), shell->syncCode());
    }
    for (const auto& r : gateway.requests()) {
        // An empty value would mean that a request went out with a blank account or a similar gap.
        for (const auto& [k, v] : r.query) EXPECT_FALSE(v.empty()) << r.path << " " << k;
    }
}

TEST_F(SessionUpload, ClearingTheInProgressFile) {
    const std::string path = qd::app().userDataDirectory + "/" + brevola::kProgressFileName;
    ASSERT_TRUE(engine::storage::writeFileAtomic(path, "{}"));
    shell->clearCurrentEditSession();
    EXPECT_FALSE(engine::storage::exists(path));
    shell->clearCurrentEditSession();  // a missing file is no error

    // Without a data directory the file is looked for in the Documents folder, so clearing has to
    // work there as well.
    qd::app().userDataDirectory.clear();
    ASSERT_TRUE(engine::storage::writeFileAtomic(brevola::kProgressFileName, engine::storage::Folder::Documents, "{}"));
    shell->clearCurrentEditSession();
    EXPECT_FALSE(engine::storage::exists(brevola::kProgressFileName, engine::storage::Folder::Documents));
}

}  // namespace
