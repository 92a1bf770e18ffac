// The WebSocket client's reader of server frames: any bytes, in chunks of any
// size, give whole messages or one fault and never make it keep more than the
// message bound, one frame header and the chunk being read. The handshake
// answer check takes any head.
#include <cstdlib>

#include "engine/net/detail/websocket_frames.h"
#include "fuzz_support.h"

namespace frames = engine::net::frames;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    const std::uint64_t bound = 256;
    const auto input = fuzzsupport::text(data + 1, size - 1);
    frames::FrameReader reader(bound);
    bool faulted = false;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
        reader.feed(input.substr(at, chunk));
        for (frames::Incoming in = reader.next(); in.kind != frames::Incoming::Kind::None; in = reader.next()) {
            if (faulted) std::abort();  // nothing after a fault
            if (in.kind == frames::Incoming::Kind::Fault) faulted = true;
            if (in.kind == frames::Incoming::Kind::Message && in.data.size() > bound) std::abort();
            if (in.kind == frames::Incoming::Kind::Message && !in.binary && !frames::validUtf8(in.data)) std::abort();
        }
        // Once the chunk is read, what is kept is the message so far and one
        // frame not yet whole: a data frame within the bound (header up to 14
        // bytes) or a control frame (up to 2 + 125 bytes) between its pieces.
        if (reader.held() > bound + 2 + 125) std::abort();
    }
    (void)frames::checkAnswer(input, "dGhlIHNhbXBsZSBub25jZQ==");
    return 0;
}
