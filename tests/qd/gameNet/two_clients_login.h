#pragma once
// The application object of a two-client test's client process
// (support/two_clients.h): the app's settings pointed at the stand-in and the
// role's account stored, so that the game system's start logs the channel in.
// Listeners that must hear everything are added between the construction
// and logIn.
#include "qd/app.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/qd_test_support.h"
#include "qd/servercomms.h"
#include "support/two_clients.h"

namespace qdtest {

class ClientApp {
public:
    explicit ClientApp(twoclients::Client& client) : client_(client) {
        qd::resetApp();
        qd::App& a = qd::app();
        a.settings = appSettingsRecord();
        a.settings["apiServer"] = client.server();
        a.setProp("quendle.id", client.me().id);
        a.setProp("quendle.code", client.me().secret);
        a.setProp("quendle.name", client.me().name);
    }
    ~ClientApp() { qd::resetApp(); }
    ClientApp(const ClientApp&) = delete;
    ClientApp& operator=(const ClientApp&) = delete;

    // Starts the game system and waits until the channel is logged in.
    bool logIn() {
        qd::gameSystem().start(client_.server(), "brevola");
        return client_.waitFor([] { return qd::servercomms().isLoggedIn; }, "the login");
    }

private:
    twoclients::Client& client_;
};

}  // namespace qdtest
