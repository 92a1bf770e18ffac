// The recording backend: alerts, text fields, web views and system calls as
// the app sees them, answered by the test as the user would.
#include <filesystem>
#include <fstream>

#include "engine/native/alert.h"
#include "engine/native/system.h"
#include "engine/native/testing.h"
#include "engine/native/text_field.h"
#include "engine/native/web_view.h"
#include "native_fixture.h"
#include "support/test_support.h"

namespace native = engine::native;
namespace nt = engine::native::testing;
using native::TextInputPhase;

namespace {

// The tests play both sides: calls in native act as the app, and calls in nt act as the user or
// the platform. A listener runs inside the nt call that triggers it, so results are checked on the
// next line without pumping events. Small collectors hand out listeners that store what they
// receive, and the backend's own records show what was opened, loaded or refused. Many tests also
// repeat a finished action to show that it is refused and that no second answer arrives.
struct Answer {
    int calls = 0;
    native::AlertResult last;
    // The listener keeps a pointer to this object, so the object must stay in place and outlive
    // the alert it is given to.
    native::AlertListener listener() {
        return [this](const native::AlertResult& r) {
            ++calls;
            last = r;
        };
    }
};

}  // namespace

using NativeAlert = NativeTest;

TEST_F(NativeAlert, PressAnswersOnceWithTheOneBasedButton) {
    Answer a, b;
    auto first = native::showAlert("Your Image", "Choose Photo", {"Library", "Camera", "Cancel"}, a.listener());
    auto second = native::showAlert("Brevola", "Undo?", {"Undo", "No"}, b.listener());
    ASSERT_EQ(nt::openAlerts().size(), 2u);
    // The alert shown last is on top, while the list keeps the order of opening, so index 0 is
    // still the first one.
    EXPECT_EQ(nt::topAlert()->id, second);
    EXPECT_EQ(nt::openAlerts()[0].title, "Your Image");
    EXPECT_EQ(nt::openAlerts()[0].text, "Choose Photo");
    EXPECT_EQ(nt::openAlerts()[0].buttons, (std::vector<std::string>{"Library", "Camera", "Cancel"}));

    // With three buttons the valid numbers are 1 to 3. A press on 0 or 4 is refused, calls no
    // listener and leaves the alert open.
    EXPECT_FALSE(nt::pressAlertButton(first, 0));
    EXPECT_FALSE(nt::pressAlertButton(first, 4));
    EXPECT_EQ(a.calls, 0);

    // The first alert lies under the second and can still be answered. Button 2 is "Camera", and
    // the second alert stays open and unanswered.
    EXPECT_TRUE(nt::pressAlertButton(first, 2));
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.last.id, first);
    EXPECT_EQ(a.last.index, 2);
    EXPECT_FALSE(a.last.cancelled);
    EXPECT_FALSE(native::isAlertOpen(first));
    EXPECT_FALSE(nt::pressAlertButton(first, 1));  // gone
    EXPECT_EQ(a.calls, 1);
    EXPECT_TRUE(native::isAlertOpen(second));
    EXPECT_EQ(b.calls, 0);
}

TEST_F(NativeAlert, CancelByAppOrUserReportsCancelled) {
    Answer a, b;
    auto byApp = native::showAlert("t", "x", {"OK"}, a.listener());
    // An alert may have no buttons at all. There is nothing to press on it, so here it ends by
    // being dismissed.
    auto byUser = native::showAlert("t", "x", {}, b.listener());
    EXPECT_TRUE(native::cancelAlert(byApp));
    // The alert is already closed, so a second cancel returns false and the listener's count stays
    // at one.
    EXPECT_FALSE(native::cancelAlert(byApp));
    EXPECT_TRUE(nt::dismissAlert(byUser));
    for (auto* r : {&a, &b}) {
        EXPECT_EQ(r->calls, 1);
        EXPECT_TRUE(r->last.cancelled);
        // Index 0 means no button was chosen, which cannot be mistaken for a press because button
        // numbers start at 1.
        EXPECT_EQ(r->last.index, 0);
    }
    EXPECT_TRUE(nt::openAlerts().empty());
}

TEST_F(NativeAlert, ThrowingListenerIsReportedAndResetDropsOpenAlerts) {
    std::vector<std::string> errors;
    engine::addErrorListener([&](const engine::ErrorEvent& e) { errors.push_back(e.message); });
    auto id = native::showAlert("t", "x", {"OK"}, [](const native::AlertResult&) { throw std::runtime_error("boom"); });
    // The exception does not reach the caller: the press still succeeds, and the message goes to
    // the error listener instead.
    EXPECT_TRUE(nt::pressAlertButton(id, 1));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);

    int calls = 0;
    native::showAlert("t", "x", {"OK"}, [&](const native::AlertResult&) { ++calls; });
    // A reset closes open alerts without answering them, so an app waiting for a result gets none,
    // not even a cancelled one.
    native::resetBackend();
    EXPECT_TRUE(nt::openAlerts().empty());
    EXPECT_EQ(calls, 0);
}

// ---- text fields ----------------------------------------------------------

namespace {
// Keeps phase and text together in order of arrival, so one comparison checks the sequence, the
// texts and that nothing extra was raised.
struct Recorder {
    std::vector<std::pair<TextInputPhase, std::string>> events;
    // As with the alert collector, the listener points back at this object, which must outlive the
    // field's use of it.
    native::TextInputListener listener() {
        return [this](const native::TextInputEvent& e) { events.emplace_back(e.phase, e.text); };
    }
};
using Events = std::vector<std::pair<TextInputPhase, std::string>>;
}  // namespace

using NativeTextField = NativeTest;

TEST_F(NativeTextField, TypingSubmittingAndLeavingRaiseEventsWithTheText) {
    auto field = native::createTextField(&layer(), 160, 100, 200, 30);
    field->setPlaceholder("e-mail");
    Recorder r;
    field->setInputListener(r.listener());

    field->setText("a@");  // the app's own change raises nothing
    EXPECT_TRUE(r.events.empty());

    // The string is the field's whole new content, not the characters added. The first call also
    // gives the field the focus, so Began arrives with the old text "a@" before Editing brings
    // "a@b".
    nt::typeText(*field, "a@b");
    nt::typeText(*field, "a@bc");
    // Submitting does not end the editing. Ended comes only when the field is left, and it carries
    // the final text once more.
    nt::submitField(*field);
    nt::leaveField(*field);
    EXPECT_EQ(r.events, (Events{{TextInputPhase::Began, "a@"},
                                {TextInputPhase::Editing, "a@b"},
                                {TextInputPhase::Editing, "a@bc"},
                                {TextInputPhase::Submitted, "a@bc"},
                                {TextInputPhase::Ended, "a@bc"}}));
    EXPECT_EQ(field->text(), "a@bc");
    EXPECT_EQ(native::keyboardFocus(), nullptr);
}

TEST_F(NativeTextField, KeyboardFocusMovesBetweenFieldsAndClears) {
    auto name = native::createTextField(&layer(), 160, 100, 200, 30);
    auto desc = native::createTextBox(&layer(), 160, 200, 200, 90);
    EXPECT_TRUE(desc->multiline());
    Recorder rn, rd;
    name->setInputListener(rn.listener());
    desc->setInputListener(rd.listener());

    native::setKeyboardFocus(name.get());
    EXPECT_EQ(native::keyboardFocus(), name.get());
    // Giving the focus to another field ends the first one's editing without a separate call to
    // clear it.
    native::setKeyboardFocus(desc.get());
    EXPECT_EQ(native::keyboardFocus(), desc.get());
    native::setKeyboardFocus(nullptr);
    EXPECT_EQ(native::keyboardFocus(), nullptr);
    // Each field gets one Began and one Ended. Focus changes alone raise no Editing event, and the
    // text stays empty.
    EXPECT_EQ(rn.events, (Events{{TextInputPhase::Began, ""}, {TextInputPhase::Ended, ""}}));
    EXPECT_EQ(rd.events, (Events{{TextInputPhase::Began, ""}, {TextInputPhase::Ended, ""}}));

    // A read-only field takes no typing.
    name->setEditable(false);
    nt::typeText(*name, "x");
    EXPECT_EQ(name->text(), "");
}

TEST_F(NativeTextField, FieldGoesWithItsGroupAndMayRemoveItselfInItsListener) {
    auto panel = layer().addGroup();
    auto field = native::createTextField(panel.get(), 0, 0, 100, 30);
    auto other = native::createTextField(nullptr, 0, 0, 100, 30);  // the top layer
    EXPECT_EQ(other->parent(), &engine::display::stage().top());
    EXPECT_EQ(nt::textFields().size(), 2u);

    native::setKeyboardFocus(field.get());
    // The focused field goes with its group, so the focus must be cleared too. Otherwise it would
    // point at a field that is no longer on the stage.
    panel->removeSelf();
    EXPECT_EQ(nt::textFields(), (std::vector<native::TextField*>{other.get()}));
    EXPECT_EQ(native::keyboardFocus(), nullptr);

    std::weak_ptr<native::TextField> weak = other;
    int calls = 0;
    other->setInputListener([&](const native::TextInputEvent& e) {
        ++calls;
        // The field is removed while its own listener is still running, so the backend must not
        // rely on the stage to keep it alive during the call.
        if (e.phase == TextInputPhase::Submitted) e.target->removeSelf();
    });
    other.reset();  // only the stage holds it now
    // The locked pointer is a temporary that keeps the field alive until this statement ends. That
    // is why expiry can only be checked in a later statement.
    nt::submitField(*weak.lock());
    // The single call is Submitted: the field never had the focus, so no Began came first, and its
    // removal adds no Ended.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(nt::textFields().empty());
}

// ---- web views ------------------------------------------------------------

using NativeWebView = NativeTest;

TEST_F(NativeWebView, UrlRequestsReachTheListenerWhichDecides) {
    auto view = native::createWebView(&layer(), 160, -200, 20, 10);
    std::vector<std::string> seen;
    std::optional<double> clock;
    view->setUrlListener([&](const native::UrlRequestEvent& e) {
        // Returning false lets the view carry on with the address, and returning true stops it. An
        // address without '=' is therefore loaded as usual.
        if (e.kind != native::UrlEventKind::Request) return false;
        seen.push_back(e.url);
        auto eq = e.url.find('=');
        if (eq == std::string::npos) return false;
        clock = std::stod(e.url.substr(eq + 1));
        return true;  // handled: the view stays
    });

    view->requestLocal("time.htm");
    const std::string page = native::resourcePageUrl("time.htm");
    EXPECT_EQ(page.rfind("file://", 0), 0u);
    EXPECT_EQ(page.substr(page.size() - 9), "/time.htm");
    EXPECT_EQ(nt::webLoads(*view), (std::vector<std::string>{page}));
    EXPECT_TRUE(seen.empty());  // the app's own load is not offered

    // The result tells whether the view went on to the address. The listener declined this one, so
    // the view moves there.
    EXPECT_TRUE(nt::fireUrlRequest(*view, "file:///res/blank.htm"));
    EXPECT_EQ(view->url(), "file:///res/blank.htm");
    // The listener takes this address as a message from the page: it reads the number after '='
    // and the view stays on blank.htm.
    EXPECT_FALSE(nt::fireUrlRequest(*view, "file:///res/time.htm?t=1798000000123"));
    EXPECT_EQ(view->url(), "file:///res/blank.htm");
    ASSERT_TRUE(clock);
    // The number is below 2 to the power 53, so a double holds it exactly and an equality check is
    // sound.
    EXPECT_EQ(*clock, 1798000000123.0);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(NativeWebView, LoadEventsAndRemoval) {
    auto view = native::createWebView(&layer(), 160, 240, 300, 400);
    std::vector<std::pair<native::UrlEventKind, std::string>> events;
    view->setUrlListener([&](const native::UrlRequestEvent& e) {
        // A failed load is recorded by its error message, and the other kinds by their address.
        events.emplace_back(e.kind, e.kind == native::UrlEventKind::Failed ? e.errorMessage : e.url);
        return false;
    });
    view->request("https://example.org/more");
    view->loadHtml("<p>hi</p>");
    // Starting a load raises no event. Only these two calls do, one Loaded and one Failed, which
    // makes the two events counted below.
    nt::finishLoad(*view, true);
    nt::finishLoad(*view, false, "offline");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, native::UrlEventKind::Loaded);
    EXPECT_EQ(events[1], std::make_pair(native::UrlEventKind::Failed, std::string("offline")));
    auto loads = nt::webLoads(*view);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0], "https://example.org/more");
    // Markup is logged with an "html:" prefix followed by a file address, which tells it apart
    // from a page loaded by address.
    EXPECT_EQ(loads[1].rfind("html:file://", 0), 0u);

    view->removeSelf();
    EXPECT_TRUE(nt::webViews().empty());
    // The test still holds the view, so the call itself is valid, but a removed view refuses the
    // request and its listener hears nothing.
    EXPECT_FALSE(nt::fireUrlRequest(*view, "https://example.org/x"));
    EXPECT_EQ(events.size(), 2u);
}

// ---- system ---------------------------------------------------------------

using NativeSystem = NativeTest;

TEST_F(NativeSystem, BrowserStoreAndReviewAreRecordedOrRefused) {
    EXPECT_TRUE(native::openUrl("https://brevola.example/remote"));
    // An empty address is refused and not recorded, so the list below holds just the first one.
    EXPECT_FALSE(native::openUrl(""));
    EXPECT_TRUE(native::showStorePage({"1234", "https://store.example/app"}));
    EXPECT_TRUE(native::showReviewPopup({"1234", ""}));
    EXPECT_EQ(nt::openedUrls(), (std::vector<std::string>{"https://brevola.example/remote"}));
    ASSERT_EQ(nt::storePagesShown().size(), 1u);
    EXPECT_EQ(nt::storePagesShown()[0].url, "https://store.example/app");
    EXPECT_EQ(nt::reviewPopupsShown(), 1);

    // With both services switched off the calls return false, and the record of opened addresses
    // stays at one entry.
    nt::setOpenUrlAvailable(false);
    nt::setStoreAvailable(false);
    EXPECT_FALSE(native::openUrl("https://brevola.example/go"));
    EXPECT_FALSE(native::showStorePage({"1234", "u"}));
    EXPECT_EQ(nt::openedUrls().size(), 1u);
}

TEST_F(NativeSystem, ShareSheetAnswersItsListenerOnce) {
    std::vector<native::ShareResult> results;
    native::ShareRequest req;
    req.text = "Try Brevola";
    req.images = {"/res/Icon.png"};
    req.urls = {"https://store.example/app"};
    req.listener = [&](const native::ShareResult& r) { results.push_back(r); };
    EXPECT_TRUE(native::share(req));
    ASSERT_EQ(nt::sharesShown().size(), 1u);
    EXPECT_EQ(nt::sharesShown()[0].text, "Try Brevola");
    EXPECT_EQ(nt::sharesShown()[0].urls, req.urls);
    EXPECT_TRUE(nt::finishShare(true, "mail"));
    // The sheet was closed by the call before, so there is nothing left to finish and the listener
    // is not called again.
    EXPECT_FALSE(nt::finishShare(true));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].completed);
    EXPECT_EQ(results[0].activity, "mail");

    nt::setShareAvailable(false);
    EXPECT_FALSE(native::canShare());
    // A refused share shows no sheet, so the count stays at one from the earlier request.
    EXPECT_FALSE(native::share(req));
    EXPECT_EQ(nt::sharesShown().size(), 1u);
}

TEST_F(NativeSystem, SystemStateAndHaptics) {
    EXPECT_FALSE(native::statusBarHidden());
    EXPECT_TRUE(native::idleTimerEnabled());
    native::setStatusBarHidden(true);
    native::setSystemUiMode(native::SystemUiMode::ImmersiveSticky);
    native::setIdleTimerEnabled(false);
    native::haptic(native::Haptic::Warning);
    native::haptic(native::Haptic::Success);
    EXPECT_TRUE(native::statusBarHidden());
    EXPECT_EQ(native::systemUiMode(), native::SystemUiMode::ImmersiveSticky);
    EXPECT_FALSE(native::idleTimerEnabled());
    EXPECT_EQ(nt::haptics(), (std::vector<native::Haptic>{native::Haptic::Warning, native::Haptic::Success}));
    // A reset brings the status bar and idle timer back to the values checked at the start, and
    // empties the list of haptics.
    native::resetBackend();
    EXPECT_FALSE(native::statusBarHidden());
    EXPECT_TRUE(native::idleTimerEnabled());
    EXPECT_TRUE(nt::haptics().empty());
}

TEST_F(NativeSystem, APermissionRequestWaitsForTheUsersAnswerAndEndsOnce) {
    std::vector<native::PermissionResult> results;
    native::PermissionRequest req;
    req.permissions = {"android.permission.CAMERA", "android.permission.WRITE_EXTERNAL_STORAGE"};
    req.urgency = native::PermissionUrgency::Low;
    req.listener = [&](const native::PermissionResult& r) { results.push_back(r); };
    ASSERT_TRUE(native::requestPermissions(req));
    EXPECT_TRUE(results.empty());  // the prompt is open
    auto open = nt::pendingPermissionRequest();
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->permissions, req.permissions);
    EXPECT_EQ(open->urgency, native::PermissionUrgency::Low);
    // The user may grant part of what was asked: two permissions were requested, and the result
    // lists only the one granted here.
    EXPECT_TRUE(nt::answerPermissions({"android.permission.CAMERA"}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].granted, std::vector<std::string>{"android.permission.CAMERA"});
    EXPECT_FALSE(nt::pendingPermissionRequest().has_value());
    // No request is open any more, so an answer is refused.
    EXPECT_FALSE(nt::answerPermissions({}));

    // A second request while one is open ends the first with nothing granted.
    ASSERT_TRUE(native::requestPermissions(req));
    // The first request is answered inside this call, before the user has replied to the new one.
    // That makes two results, counting the one from the start of the test.
    ASSERT_TRUE(native::requestPermissions(req));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].granted.empty());
    // An empty answer is a valid refusal of everything. It closes the request and brings the third
    // result.
    EXPECT_TRUE(nt::answerPermissions({}));
    EXPECT_EQ(results.size(), 3u);
}

TEST_F(NativeSystem, PickedPhotoIsCopiedIntoTheFolderOrCancelled) {
    namespace fs = std::filesystem;
    const fs::path dir = testsupport::freshDir("native-photo");
    const fs::path source = dir / "IMG_0001.jpg";
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the photo is picked.
    std::ofstream(source) << "jpeg bytes";

    std::vector<native::PhotoResult> results;
    auto listener = [&](const native::PhotoResult& r) { results.push_back(r); };
    // The test does not create the "usr" folder itself. The picked file must end up there under
    // the name given here, not under its own.
    ASSERT_TRUE(native::pickPhoto({native::PhotoSource::Library, (dir / "usr").string(), "avatar.jpg", listener}));
    EXPECT_EQ(nt::pendingPhotoSource(), native::PhotoSource::Library);
    EXPECT_TRUE(nt::answerPhoto(source.string()));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].cancelled);
    EXPECT_EQ(results[0].path, (dir / "usr" / "avatar.jpg").string());
    std::ifstream copy(results[0].path);
    // The empty second iterator marks the end of the stream, so the whole file is read and
    // compared byte for byte.
    std::string bytes((std::istreambuf_iterator<char>(copy)), {});
    EXPECT_EQ(bytes, "jpeg bytes");

    ASSERT_TRUE(native::pickPhoto({native::PhotoSource::Camera, dir.string(), "", listener}));
    EXPECT_TRUE(nt::cancelPhoto());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].cancelled);
    EXPECT_FALSE(nt::pendingPhotoSource());

    // A missing file completes with no path; an unavailable camera refuses.
    ASSERT_TRUE(native::pickPhoto({native::PhotoSource::Library, dir.string(), "", listener}));
    // The user did choose something, so the result is not marked cancelled. The empty path is what
    // tells the app that no copy was made.
    EXPECT_TRUE(nt::answerPhoto((dir / "missing.jpg").string()));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[2].cancelled);
    EXPECT_EQ(results[2].path, "");
    nt::setPhotoSourceAvailable(native::PhotoSource::Camera, false);
    EXPECT_FALSE(native::hasPhotoSource(native::PhotoSource::Camera));
    // A refusal is reported by the return value alone. The listener is not called, so the count
    // stays at three.
    EXPECT_FALSE(native::pickPhoto({native::PhotoSource::Camera, dir.string(), "", listener}));
    EXPECT_EQ(results.size(), 3u);
}
