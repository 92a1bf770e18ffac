// The social network SDK's listener.
#include <gtest/gtest.h>

#include <string>

#include "engine/host/test_host.h"
#include "engine/storage/files.h"
#include "qd/app-facebook.h"
#include "qd/app.h"

namespace {

// What the simulator's debug file holds now.
std::string debugFile() {
    // A missing file reads as empty text here, which is what lets the second test compare the
    // result with "" instead of handling an absent value.
    return engine::storage::readFile("debug.out", engine::storage::Folder::ApplicationSupport).value_or("");
}

TEST(FacebookListener, NotesALoginAndLogsWhatItReceives) {
    engine::host::TestHost host;
    qd::resetApp();
    // The listener takes nothing but the event, so the module has to be built on the current
    // application object first and stay alive through the loop.
    qd::AppFacebook module(qd::app());

    struct Case {
        qd::FacebookEvent event;
        bool login;        // quendleLogin afterwards
        std::string logs;  // a line the debug file gains
    };
    // The rows share one module and one debug file. The login row comes last so that the rows
    // expecting quendleLogin to be false run before anything has set it.
    const Case cases[] = {
        {{.type = "session", .phase = "loginFailed", .token = "T0KEN-A", .response = "nope"}, false, "nope"},
        {{.type = "request", .isError = true, .response = "{\"error\":1}"}, false, "{\"error\":1}"},
        {{.type = "request", .response = "{\"friends\":[1,2]}"}, false, "friends"},
        {{.type = "dialog", .response = "done"}, false, "FACEBOOK: DIALOG done"},
        {{.type = "other", .response = "seen"}, false, "seen"},
        {{.type = "session", .phase = "login", .token = "T0KEN-B", .response = "ok"}, true, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.type + "/" + c.event.phase);
        qd::facebookListener(c.event);
        // A failed login carries a token too, so this shows that the phase decides the flag and
        // not the presence of a token.
        EXPECT_EQ(module.quendleLogin, c.login);
        EXPECT_NE(debugFile().find(c.logs), std::string::npos);
    }
    // The session token is neither kept nor logged.
    EXPECT_EQ(debugFile().find("T0KEN"), std::string::npos);
}

TEST(FacebookListener, WithoutTheModuleNothingHappens) {
    engine::host::TestHost host;
    qd::resetApp();
    { qd::AppFacebook gone(qd::app()); }
    // The braces above end the module's life before this event arrives. The listener must then do
    // nothing at all, not even write the log line that the same event would leave with a module
    // present.
    qd::facebookListener({.type = "session", .phase = "login", .response = "ok"});
    EXPECT_EQ(debugFile(), "");
}

}  // namespace
