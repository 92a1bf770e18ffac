// The sync gateway's answers as the app handles them: the new sync code
// ("genaccount"), the connection check, and the upload address.
#include "app/main-ui.h"
#include "app/syncGateway.h"
#include "fuzz_support.h"
#include "qd/app-utils.h"
#include "qd/app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::net::HttpReply reply;
    reply.status = size > 0 && data[0] == '!' ? 500 : 200;
    reply.response = std::string(fuzzsupport::text(data, size));
    reply.url = "http://127.0.0.1:9/gw/genaccount";
    brevola::gatewayAnswer(reply);
    brevola::Shell& shell = brevola::shell();
    shell.accidBack(reply);
    shell.checkSyncConnectBack(reply);
    if (auto popup = qd::app().alertPopup) {  // the failure alert: let it open, then close it
        fuzzsupport::testHost().advance(300);
        qd::app().utils->closeAlertPop();
    }
    fuzzsupport::testHost().advance(300);
    return 0;
}
