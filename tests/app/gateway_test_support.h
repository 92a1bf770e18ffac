#pragma once
// Shared set-up of the sync gateway and upload tests: the app over real HTTP
// against the stand-in gateway on loopback, and reading and tapping the
// framework's modal alert.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/main-ui.h"
#include "app_test_support.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/net/http.h"
#include "fixtures/sync_gateway.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/config.h"
#include "support/alert_driver.h"
#include "support/test_support.h"

namespace gwtest {

inline engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

// A folder of this test's own, so tests run side by side do not share storage.
inline std::string storageFor(const char* what) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(what) + "-" +
                       (info ? info->test_suite_name() + std::string("-") + info->name() : "");
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return testsupport::freshDir(name);
}

using AlertSeen = testsupport::SeenAlert;

class GatewayTest : public ::testing::Test {
protected:
    engine::host::TestHost host{realNetwork()};
    fixtures::SyncGatewayStandIn gateway{storageFor("sync-gateway")};
    brevola::Shell* shell = nullptr;
    int homeCount = 0;

    void SetUp() override {
        qd::config::setServerSettings({{"gateway", {{"url", gateway.baseUrl()}}}});
        qd::resetApp();
        brevola::resetShell();
        qd::app().custui.goHome = [this] { ++homeCount; };
        shell = &brevola::shell();
    }
    void TearDown() override { apptest::dropAppAndShell(); }

    bool waitFor(const std::function<bool()>& pred) { return host.pumpUntil(pred, 8000); }
    // Every request answered (or failed) and its listener run.
    bool settle() {
        return waitFor([] { return engine::net::pendingRequests() == 0; });
    }

    static std::optional<AlertSeen> openAlert() { return testsupport::openAlert(); }
    // Taps the open alert's button with this caption once the alert has scaled in; lets it close.
    void tapAlertButton(const std::string& caption) {
        EXPECT_TRUE(testsupport::tapAlertButton(host, caption)) << "no button " << caption;
    }
    void storeCode(const std::string& code) {
        gateway.addAccount(code);
        qd::app().setProp("SYNCID", code);
    }
};

}  // namespace gwtest
