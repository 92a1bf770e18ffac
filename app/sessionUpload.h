#pragma once
// The session upload: a saved edit session reaches the desktop companion
// through the sync gateway. The gateway hands out an upload address for the
// sync code ("uploads?account=<code>", answer field `uploadURL`) and the
// record's JSON is PUT there. A success marks the record `sync` = 1 and writes
// its session file again; a failure offers "Try Again" and "Cancel".
//
// Each upload carries its own record, kind and overlay, so a second upload
// started before the first has ended never touches the first one's record or
// screen. The operations are the app object's (app/main-ui.h).

#include <memory>
#include <string>

#include "app/editSessionRecord.h"
#include "app/main-ui.h"

namespace brevola {

inline constexpr const char* kUploadContentType = "application/json; charset=UTF-8";

struct Shell::SessionUpload {
    enum class State { Asking, Sending, Failed, Done };
    std::shared_ptr<EditSession> record;  // the same object the caller holds
    std::string kind;                     // "edit" or "hist"
    std::string targetPath;               // the file a success rewrites; "": getSessionFileName's
    UploadOverlay overlay;
    bool overlayBound = false;  // overlay was given for this upload
    State state = State::Asking;
    int attempts = 0;  // 1 for the first try, +1 for each "Try Again"
    // The save could not write the session file and kept the in-progress
    // file; the first write of the file (after a success or at "Cancel")
    // removes the in-progress file.
    bool sessionFileMissing = false;
};

}  // namespace brevola
