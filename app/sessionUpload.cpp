/*
 * Carries an edit session from the phone to the server in two requests, a GET through the gateway
 * for an address and a PUT of the JSON to it, and settles what follows on screen and on disk.
 * uploadSession builds an Upload from sessionToUpload and startUpload runs it; an attempt that has
 * a record reports to uploadedDONE, at once or later. After a failure, "Try Again" feeds the same
 * Upload back into startUpload, while "Cancel" leads to a check that the session file exists.
 * latestUpload and the overlay slot pair an overlay with its upload, whichever comes first.
 * Callbacks that reach back into the Shell are tied to gatewayAlive.
 */
#include "app/sessionUpload.h"

#include "app/syncGateway.h"
#include "engine/codec/json.h"
#include "engine/storage/files.h"
#include "engine/storage/writer.h"
#include "engine/time/timers.h"
#include "engine/time/transitions.h"
#include "qd/app-utils.h"

namespace brevola {

namespace net = engine::net;
namespace ttime = engine::time;
using Upload = Shell::SessionUpload;

namespace {

constexpr const char* kFailureText =
    "There was an error uploading your session file.  Make sure you are connected to the interent?";
constexpr const char* kSavedLocallyText =
    "Your edit session is saved locally but needs to be uploaded so it can be syned with your PC.  To try "
    "uploading later, go to the edit session list and click the session to upload it?";
constexpr const char* kNotSavedText =
    "Your edit session could not be saved on the phone and has not been uploaded.  Try again, or it is lost "
    "when you leave.";
constexpr const char* kUploadedText =
    "Edit session uploaded.  Open Brevola Sequencer (PC/Mac) to generate your import files.";

// Gives a failure found on the phone the same form as a network error, so both take one path
// through uploadedDONE. The status keeps its default because isError is tested first.
net::HttpReply failedReply(const std::string& why, const std::string& url = "") {
    net::HttpReply reply;
    reply.isError = true;
    reply.errorText = why;
    reply.url = url;
    return reply;
}

bool isWebAddress(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

// Waits 600 and then runs for 200, so the final alpha is reached 800 after the call. An object
// that is already gone is skipped.
void fadeTo(const engine::display::WeakHandle<engine::display::DisplayObject>& weak, double alpha) {
    auto object = weak.lock();
    if (!object) return;
    ttime::TransitionSpec anim;
    anim.values = {{ttime::Property::Alpha, alpha}};
    anim.time = 200;
    anim.delay = 600;
    ttime::transitionTo(object, anim);
}

// Starts (or starts again) one upload under the stored sync code.
void startUpload(Shell& shell, const std::shared_ptr<Upload>& upload) {
    upload->state = Upload::State::Asking;
    // Counted before the checks below, so a try that stops for want of a sync code counts as well.
    ++upload->attempts;
    if (!upload->record) {
        qd::app().dlog("upload: no session to upload");
        // Nothing was sent and no alert appears. Done also keeps the overlay slot from binding an
        // overlay to this upload.
        upload->state = Upload::State::Done;
        return;
    }
    const std::string code = shell.syncCode();
    if (code.empty()) {
        // Nothing can be sent without a code: fail at once and ask for one, so
        // that "Try Again" can succeed once the code has arrived.
        shell.getAccount();
        shell.uploadedDONE(upload, failedReply("no sync code"));
        return;
    }
    std::weak_ptr<const int> alive = shell.gatewayAlive;
    Shell* self = &shell;
    // The record becomes text here, so edits made while the requests are under way do not reach
    // the body; a retry takes the text afresh.
    shell.uploadEditFile(code, sessionJsonText(*upload->record), [alive, self, upload](const net::HttpReply& reply) {
        if (alive.expired()) return;
        self->uploadedDONE(upload, reply);
    });
    // The callback may already have run inside uploadEditFile and set Failed. Only an upload that
    // is still Asking moves on, or that result would be overwritten.
    if (upload->state == Upload::State::Asking) upload->state = Upload::State::Sending;
}

// "Try Again": the same upload, of the same record and kind, once more.
qd::AlertOption tryAgain(Shell& shell, const std::shared_ptr<Upload>& upload) {
    std::weak_ptr<const int> alive = shell.gatewayAlive;
    Shell* self = &shell;
    qd::AlertOption again;
    again.t = "Try Again";
    again.main = true;
    again.func = [self, alive, upload](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (alive.expired()) return;
        // A newer upload may have replaced these shared fields, so they are pointed back at this
        // one; an overlay set from now on can then bind to the retry.
        self->sessionToUpload = upload->record;
        self->uploadSessionType = upload->kind;
        self->latestUpload = upload;
        startUpload(*self, upload);
    };
    return again;
}

}  // namespace

// ---- the overlay field ----------------------------------------------------------------------

Shell::UploadOverlaySlot& Shell::UploadOverlaySlot::operator=(const UploadOverlay& overlay) {
    value_ = overlay;
    if (!overlay.group.alive()) {
        // Clearing the field gives no upload an overlay.
        waiting_ = false;
        return *this;
    }
    const auto& latest = owner_.latestUpload;
    // An overlay that arrives after uploadSession goes to the latest upload, unless that one is
    // Done or has an overlay already. Otherwise it waits: with upload A bound, a new overlay is
    // held until uploadSession starts B.
    if (latest && !latest->overlayBound && latest->state != Upload::State::Done) {
        latest->overlay = overlay;
        latest->overlayBound = true;
        waiting_ = false;
    } else {
        waiting_ = true;
    }
    return *this;
}

// ---- upload -----------------------------------------------------------------------------------

std::shared_ptr<Upload> Shell::uploadSession(const std::string& kind, const std::string& targetPath) {
    auto upload = std::make_shared<Upload>();
    // sessionToUpload must be set before the call. It is read once here, so a later change of the
    // field leaves this upload's record alone.
    upload->record = sessionToUpload;
    upload->kind = kind;
    upload->targetPath = targetPath;
    if (uploadingOverlay.waiting_) {
        upload->overlay = uploadingOverlay.value_;
        upload->overlayBound = true;
        // One waiting overlay serves one upload; left set, the flag would give the same overlay to
        // the next upload too.
        uploadingOverlay.waiting_ = false;
    }
    uploadSessionType = kind;
    latestUpload = upload;
    startUpload(*this, upload);
    return upload;
}

// Reports each outcome through done, possibly before returning: a GET that cannot be sent fails
// directly, which startUpload allows for. If the Shell goes away in the meantime, done is not
// called.
void Shell::uploadEditFile(const std::string& code, const std::string& body,
                           std::function<void(const net::HttpReply&)> done) {
    std::weak_ptr<const int> alive = gatewayAlive;
    const int timeout = gatewayTimeoutMs;
    auto onAddress = [alive, body, done, timeout](const net::HttpReply& reply) {
        if (alive.expired()) return;
        auto answer = gatewayAnswer(reply);
        const std::string url = answer ? engine::codec::getString(*answer, "uploadURL") : "";
        // Catches a missing answer too, because url is then empty.
        if (!isWebAddress(url)) {
            qd::app().dlog("upload: no upload address from", redactedGatewayUrl(reply.url));
            done(failedReply("no upload address", reply.url));
            return;
        }
        net::HttpRequest put;
        put.method = net::Method::Put;
        put.url = url;
        put.headers = {{"Content-Type", kUploadContentType}};
        put.body = body;
        // Zero or less leaves the request's own default timeout in place.
        if (timeout > 0) put.timeoutMs = timeout;
        net::request(std::move(put), [alive, done](const net::HttpReply& putReply) {
            if (alive.expired()) return;
            done(putReply);
        });
    };
    if (!gatewayGet(kGatewayUploads, {{"account", code}}, onAddress, timeout)) {
        done(failedReply(code.empty() ? "no sync code" : "no gateway address"));
    }
}

// Settles one attempt. Success needs isError unset and a status from 200 to 299, so 204 passes and
// 304 fails. A failure leaves record, overlay and files as they are, and a retry starts from the
// same state.
void Shell::uploadedDONE(const std::shared_ptr<Upload>& upload, const net::HttpReply& event) {
    if (!upload) return;
    // A storage that answers with a status outside 2xx has not taken the session.
    const bool failed = event.isError || event.status < 200 || event.status > 299;
    if (failed) {
        upload->state = Upload::State::Failed;
        qd::app().dlog("upload failed:", event.isError ? event.errorText : "status " + std::to_string(event.status));
        std::weak_ptr<const int> alive = gatewayAlive;
        qd::AlertOption again = tryAgain(*this, upload);
        qd::AlertOption cancel;
        cancel.t = "Cancel";
        cancel.func = [this, alive, upload](const engine::input::TapEvent*, const qd::AlertOption&) {
            if (alive.expired()) return;
            closeUpload(upload);
        };
        std::vector<qd::AlertOption> buttons{again, cancel};
        qd::app().showAlert(name + " Error", kFailureText, buttons, qd::AlertOptions{});
        return;
    }

    upload->state = Upload::State::Done;
    // startUpload stops an upload that has no record, so a reply coming from there finds the
    // pointer set. The sync mark goes in before the record is turned into JSON, or the rewritten
    // file would lack it.
    EditSession& record = *upload->record;
    record.sync = 1;
    if (!upload->targetPath.empty()) {
        // The file the record came from, whatever name the record would give today.
        // Only a file of the app's own folders is rewritten.
        if (!engine::storage::isInsideAppFolders(upload->targetPath) ||
            !engine::storage::writeFileAtomic(upload->targetPath, sessionJsonText(record))) {
            qd::app().dlog("upload: the session file could not be written again:", upload->targetPath);
        }
    } else {
        const std::string fileName = getSessionFileName(record);
        if (fileName.empty() || !qd::app().saveTable(nlohmann::json(record), fileName)) {
            qd::app().dlog("upload: the session file could not be written again:", fileName);
        } else if (upload->sessionFileMissing) {
            // The session file is written now, so the in-progress file is no longer needed. After
            // a failed write the flag stays set and that file is kept.
            upload->sessionFileMissing = false;
            clearCurrentEditSession();
        }
    }
    // Without a live overlay the upload ends silently: neither the alert nor finishSaveInfo runs.
    if (auto group = upload->overlay.group.lock()) {
        group->removeSelf();
        fadeTo(upload->overlay.close1, 1);
        fadeTo(upload->overlay.close2, 0.5);
        if (upload->kind == "hist") {
            qd::AlertOption ok;
            ok.t = "OK";
            std::vector<qd::AlertOption> buttons{ok};
            qd::app().showAlert("Brevola", kUploadedText, buttons, qd::AlertOptions{});
        } else if (finishSaveInfo) {
            finishSaveInfo();
        }
    }
    // A later upload may have put its own record here, and that one must stay.
    if (sessionToUpload == upload->record) sessionToUpload = nullptr;
}

void Shell::closeUpload(const std::shared_ptr<Upload>& upload) {
    // gatewayAlive is handed to the timer because the callback uses this without a check of its
    // own.
    ttime::after(
        750, [this, upload] { closeUpload2(upload); }, gatewayAlive);
}

// Picks the closing alert by whether the session file exists. Without it the user can try again or
// leave and lose the session; with it, or with a null upload, a single OK goes home.
void Shell::closeUpload2(const std::shared_ptr<Upload>& upload) {
    if (upload && !sessionFileOnPhone(*upload)) {
        qd::AlertOption again = tryAgain(*this, upload);
        qd::AlertOption leave;
        leave.t = "Leave";
        leave.func = [](const engine::input::TapEvent*, const qd::AlertOption&) { qd::app().goHome(); };
        std::vector<qd::AlertOption> buttons{again, leave};
        qd::app().showAlert(name + " Error", kNotSavedText, buttons, qd::AlertOptions{});
        return;
    }
    qd::AlertOption ok;
    ok.t = "OK";
    ok.func = [](const engine::input::TapEvent*, const qd::AlertOption&) { qd::app().goHome(); };
    std::vector<qd::AlertOption> buttons{ok};
    qd::app().showAlert(name + " Error", kSavedLocallyText, buttons, qd::AlertOptions{});
}

// More than a query: when the file is missing and there is no targetPath, it tries to save the
// record once more. A file named by targetPath is only looked for, not written.
bool Shell::sessionFileOnPhone(Upload& upload) {
    if (!upload.targetPath.empty()) return engine::storage::isFile(upload.targetPath);
    if (!upload.record) return false;
    const std::string fileName = getSessionFileName(*upload.record);
    if (fileName.empty()) return false;
    const auto path = engine::storage::pathFor(fileName, engine::storage::Folder::ApplicationSupport);
    if (path && engine::storage::isFile(*path)) return true;
    // The save could not write it; the phone may have room again by now.
    if (!qd::app().saveTable(nlohmann::json(*upload.record), fileName)) return false;
    if (upload.sessionFileMissing) {
        upload.sessionFileMissing = false;
        clearCurrentEditSession();
    }
    return true;
}

void Shell::clearCurrentEditSession() {
    // Without a user-data folder the file is sought in Documents. pathFor may yield no path, and
    // then nothing is removed.
    const std::string& folder = qd::app().userDataDirectory;
    const auto path = !folder.empty() ? std::optional<std::string>(folder + "/" + kProgressFileName)
                                      : engine::storage::pathFor(kProgressFileName, engine::storage::Folder::Documents);
    // After the writes of the file still under way, so that none brings it back.
    if (path) engine::storage::removeAfterWrites(*path);
}

}  // namespace brevola
