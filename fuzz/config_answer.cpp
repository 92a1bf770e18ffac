// The configuration answer ("appconfig") as the framework handles it at
// start: decoded, logged with its secrets masked, applied (update alerts,
// the one-time message, the promo box, start-up actions, the re-download and
// the content-sync check that follow it).
#include "engine/net/fake.h"
#include "fuzz_support.h"
#include "qd/app.h"

namespace {

qd::Value settingsRecord() {
    return {{"version", "2.26"},
            {"quendleId", "brevola"},
            {"quendleName", "Brevola Mobile"},
            {"package", "com.example.brevola"},
            {"device", {{"orientation", "portrait"}}},
            {"debug", {{"on", false}}}};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qd::resetApp();
    qd::App& a = qd::app();
    a.init(settingsRecord());
    engine::net::HttpReply reply;
    reply.status = 200;
    reply.response = std::string(fuzzsupport::text(data, size));
    a.onConfigReply(&reply);
    // The timers the answer starts (the sync check after 500 ms, the promo box after 2 s).
    fuzzsupport::testHost().advance(2600);
    if (auto* http = engine::net::fakeHttp()) http->clear();
    return 0;
}
