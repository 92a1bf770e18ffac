#pragma once
// The app's main module: what the Brevola app puts on top of the framework's
// application object. `brevola::shell()` is the app's share of the object:
// its name, switches, colours and fonts, and the operations the app shell and
// the edit session add (setupScene, uploadSession, getKeyName, ...). The
// framework's own object stays `qd::app()`.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "qd/app.h"

namespace brevola {

using Value = nlohmann::json;

struct EditSession;      // app/editSessionRecord.h
struct RemoteProfile;    // app/remoteProfiles.h
struct SceneHeader;      // app/sceneChrome.h

class Shell {
public:
    Shell();
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // ---- identity, switches, colours, fonts (app/main-ui.cpp) ---------------
    std::string name = "Brevola";
    bool remoteEnabled = false;
    bool vibrate = false;
    bool shake = false;
    std::string ezID = "none";
    bool connected = true;
    engine::display::Color cc1{31 / 255.0, 32 / 255.0, 40 / 255.0};
    engine::display::Color cc2{31 / 255.0, 32 / 255.0, 55 / 255.0};
    std::string btnclr = "1b47c2";
    std::string font1 = "Kanit-Regular.ttf";
    std::string btnfont1 = "Kanit-ExtraBold.ttf";

    // ---- scene chrome and shared screen helpers (app/sceneChrome.cpp) -------
    // ---- sync gateway client (app/syncGateway.cpp) --------------------------
    // Asks the gateway for a new sync code; the answer goes to accidBack.
    void getAccount();
    void accidBack(const engine::net::HttpReply& event);
    // Asks whether the desktop companion has used the stored code (nothing is
    // sent without one); the answer goes to checkSyncConnectBack.
    void checkSyncConnect();
    void checkSyncConnectBack(const engine::net::HttpReply& event);
    // The stored sync code (property "SYNCID"); "" when there is none.
    std::string syncCode() const;
    // The sync-code text of the latest home screen build (set by that build).
    engine::display::WeakHandle<engine::display::Text> syncCodeText;
    // Time-out of the gateway requests and the upload; 0: the HTTP client's default.
    int gatewayTimeoutMs = 0;
    // Replies hold this weakly: an answer that arrives after the shell is gone does nothing.
    std::shared_ptr<const int> gatewayAlive = std::make_shared<const int>(0);
    // ---- controller-remote profiles (app/remoteProfiles.cpp) ----------------
    // ---- session upload (app/sessionUpload.cpp) -----------------------------
    // What covers the screen while an upload runs: the group (removed after a
    // success) and two objects outside it that a success fades in.
    struct UploadOverlay {
        UploadOverlay() = default;
        template <class G>
        UploadOverlay(const std::shared_ptr<G>& group, engine::display::Handle close1 = {},  // NOLINT: implicit
                      engine::display::Handle close2 = {})
            : group(group), close1(close1), close2(close2) {}
        engine::display::WeakHandle<engine::display::Group> group;
        engine::display::WeakHandle<engine::display::DisplayObject> close1, close2;
    };
    // The field `uploadingOverlay`. Each upload keeps its own overlay: a value
    // assigned while the latest upload has none yet (right after uploadSession)
    // becomes that upload's; otherwise it waits for the next uploadSession.
    class UploadOverlaySlot {
    public:
        explicit UploadOverlaySlot(Shell& owner) : owner_(owner) {}
        UploadOverlaySlot& operator=(const UploadOverlay& overlay);
        UploadOverlaySlot& operator=(std::nullptr_t) { return *this = UploadOverlay{}; }
        const UploadOverlay& get() const { return value_; }

    private:
        friend class Shell;
        Shell& owner_;
        UploadOverlay value_;
        bool waiting_ = false;  // assigned since the latest uploadSession, not yet taken
    };
    struct SessionUpload;  // one upload: its record, kind and overlay (app/sessionUpload.h)

    std::shared_ptr<EditSession> sessionToUpload;  // set by the caller before uploadSession
    std::string uploadSessionType;                 // "edit" or "hist": the kind of the latest upload
    UploadOverlaySlot uploadingOverlay{*this};
    // Draws the edit session's save summary; set by the edit session (empty = absent).
    std::function<void()> finishSaveInfo;
    // Uploads sessionToUpload under the stored sync code; the outcome comes later through uploadedDONE.
    std::shared_ptr<SessionUpload> uploadSession(const std::string& kind);
    // Asks the gateway for an upload address and PUTs the body there; `done` gets the
    // PUT's reply, or a reply with isError set when no address could be had.
    void uploadEditFile(const std::string& syncCode, const std::string& body,
                        std::function<void(const engine::net::HttpReply&)> done);
    void uploadedDONE(const std::shared_ptr<SessionUpload>& upload, const engine::net::HttpReply& event);
    void closeUpload();
    void closeUpload2();
    // Deletes the in-progress session file; a missing file is no error.
    void clearCurrentEditSession();
    std::shared_ptr<SessionUpload> latestUpload;  // the upload started last
    // ---- settings-overlay hooks, account deletion (app/settingsHooks.cpp) ---
    // ---- links, connect dialog, welcome page (app/links.cpp) ----------------
};

// The app's share of the application object, made on first use.
Shell& shell();
// Drops it (tests); the next shell() makes a fresh one.
void resetShell();

}  // namespace brevola
