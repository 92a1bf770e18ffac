// Frames from the server channel as the framework handles them: header JSON
// and body, a body compressed with zlib and Base64-encoded, replies matched
// to a pending request, pushes to the handlers, and the server's clock.
// Each part of the input (cut at "\n---\n") is one frame.
#include "engine/net/fake.h"
#include "fuzz_support.h"
#include "qd/app.h"
#include "qd/servercomms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qd::resetApp();
    qd::ServerComms& comms = qd::servercomms();
    int delivered = 0;
    comms.addHandler("push", [&delivered](const qd::CommandReply&) { ++delivered; });
    if (!comms.connect("chat.example.test", "brevola")) return 0;
    auto& server = *engine::net::fakeWebSockets();
    const auto id = server.last()->id;
    server.accept(id);
    comms.send("ask", {{"q", 1}}, [&delivered](const qd::CommandReply&) { ++delivered; });
    for (const auto& frame : fuzzsupport::parts(fuzzsupport::text(data, size))) server.push(id, frame);
    fuzzsupport::testHost().advance(300);  // the processing steps
    qd::resetApp();
    server.clear();
    return 0;
}
