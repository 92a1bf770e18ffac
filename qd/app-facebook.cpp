/*
 * Receives the SDK's events through a plain function and passes them to the AppFacebook object in
 * `current`, which logs them and notes a login. The constructor sets that pointer and the
 * destructor clears it.
 */
#include "qd/app-facebook.h"

#include "engine/codec/json.h"
#include "qd/app.h"
#include "qd/debuglog.h"

namespace qd {
namespace {

AppFacebook* current = nullptr;

}  // namespace

AppFacebook::AppFacebook(App& app) : app_(&app) { current = this; }

AppFacebook::~AppFacebook() {
    // With A made first and B second, destroying A must leave B receiving events.
    if (current == this) current = nullptr;
}

void AppFacebook::listener(const FacebookEvent& event) {
    debugprint(event.response);
    if (event.type == "session") {
        if (event.phase == "login") quendleLogin = true;
    } else if (event.type == "request") {
        if (!event.isError) {
            // Logged as read; an answer that is not JSON gives nothing more.
            if (auto answer = engine::codec::parseJson(event.response)) debugprint(*answer);
        }
    } else if (event.type == "dialog") {
        debugprint("FACEBOOK: DIALOG " + event.response);
    }
}

void facebookListener(const FacebookEvent& event) {
    if (current) current->listener(event);
}

}  // namespace qd
