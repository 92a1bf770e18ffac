// The WebSocket client's wire format: the reader of the server's frames (its
// bounds and the protocol's rules), the frames the client writes and the check
// of the handshake answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/detail/websocket_frames.h"

namespace {

namespace frames = engine::net::frames;
using Kind = frames::Incoming::Kind;

// A frame as a server writes it (unmasked), with the length it announces.
std::string frame(bool fin, unsigned char op, const std::string& payload, std::uint64_t announced) {
    // The announced length is separate from the payload so that a test can write a header for
    // 50,000,000 bytes without building them. The two are not checked against each other.
    std::string f;
    // The top bit marks the last piece of a message and the low bits hold the opcode, so a
    // complete text starts with 0x81.
    f += static_cast<char>((fin ? 0x80 : 0) | op);
    // The length takes the shortest of three forms: up to 125 in the byte itself, up to 65535 as
    // 126 plus two bytes, beyond that as 127 plus eight bytes, high byte first. So 126 is written
    // as 7E 00 7E, and 50,000,000 as 7F 00 00 00 00 02 FA F0 80.
    if (announced < 126) {
        f += static_cast<char>(announced);
    } else if (announced <= 0xFFFF) {
        f += static_cast<char>(126);
        f += static_cast<char>(announced >> 8);
        f += static_cast<char>(announced & 0xFF);
    } else {
        f += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8) f += static_cast<char>((announced >> shift) & 0xFF);
    }
    return f + payload;
}
// The ordinary case, a frame that announces exactly what it carries.
std::string frame(bool fin, unsigned char op, const std::string& payload) {
    return frame(fin, op, payload, payload.size());
}

// What the reader makes of `bytes`, fed whole or a byte at a time.
std::vector<std::string> read(const std::string& bytes, std::uint64_t bound, bool byteByByte) {
    // A new reader for each call, since a fault or an unfinished message would otherwise carry
    // over into the next case.
    frames::FrameReader reader(bound);
    std::vector<std::string> out;
    const auto drain = [&] {
        // One feed can complete several frames, so next() is called until it returns None. Each
        // result becomes a short text such as "close:1000:bye", which lets a whole sequence be
        // compared at once.
        for (frames::Incoming in = reader.next(); in.kind != Kind::None; in = reader.next()) {
            switch (in.kind) {
                case Kind::Message: out.push_back((in.binary ? "binary:" : "text:") + in.data); break;
                case Kind::Ping: out.push_back("ping:" + in.data); break;
                case Kind::Pong: out.push_back("pong:" + in.data); break;
                case Kind::Close: out.push_back("close:" + std::to_string(in.code) + ":" + in.data); break;
                case Kind::Fault: out.push_back("fault:" + std::to_string(in.code)); break;
                case Kind::None: break;
            }
        }
    };
    if (byteByByte) {
        // Draining after each byte also calls next() in the middle of headers and payloads, where
        // it must return None and keep its place.
        for (char c : bytes) {
            reader.feed(std::string_view(&c, 1));
            drain();
        }
    } else {
        reader.feed(bytes);
        drain();
    }
    return out;
}

TEST(WebSocketFrames, TheReaderKeepsTheRulesAndTheBound) {
    using frames::kBinary, frames::kClose, frames::kContinuation, frames::kPing, frames::kPong, frames::kText;
    // A close frame begins with its code as two bytes, high byte first: 0x03E8 is 1000.
    const std::string code1000("\x03\xe8", 2);
    // The bound of 100 applies to the whole message: 100 bytes pass, while pieces of 60 and 41
    // make 101 and fail with 1009. Control frames may come between the pieces of a message but may
    // not be split or exceed 125 bytes, hence the ping of 126. An empty close is reported as 1005,
    // the code for "none given". Strings with zero bytes are given an explicit length, as they
    // would otherwise end at the first zero.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> expected;
        std::uint64_t bound = 100;
    } cases[] = {
        {"a text and a binary",
         frame(true, kText, "hi") + frame(true, kBinary, std::string("\0\1", 2)),
         {"text:hi", std::string("binary:\0\1", 9)}},
        {"pieces with a ping between them",
         frame(false, kText, "he") + frame(true, kPing, "p") + frame(true, kContinuation, "llo"),
         {"ping:p", "text:hello"}},
        {"a pong, a close with and without a code",
         frame(true, kPong, "") + frame(true, kClose, code1000 + "bye") + frame(true, kClose, ""),
         {"pong:", "close:1000:bye", "close:1005:"}},
        {"a message of exactly the bound", frame(true, kText, std::string(100, 'a')), {"text:" + std::string(100, 'a')}},
        {"a 50 MB frame, only announced", frame(true, kText, "", 50'000'000), {"fault:1009"}},
        {"pieces that pass the bound together",
         frame(false, kText, std::string(60, 'a')) + frame(true, kContinuation, std::string(41, 'a')),
         {"fault:1009"}},
        {"a masked frame", std::string("\x81\x82", 2) + "mask" + "xx", {"fault:1002"}},
        {"reserved bits", std::string("\xc1\x00", 2), {"fault:1002"}},
        {"a ping of 126 bytes", frame(true, kPing, std::string(126, 'p')), {"fault:1002"}},
        {"a ping in pieces", frame(false, kPing, ""), {"fault:1002"}},
        {"a continuation of nothing", frame(true, kContinuation, "x"), {"fault:1002"}},
        {"a new text inside a message", frame(false, kText, "a") + frame(true, kText, "b"), {"fault:1002"}},
        {"an unknown opcode", frame(true, 3, "x"), {"fault:1002"}},
        {"a text that is not UTF-8", frame(true, kText, "\xc0\xaf"), {"fault:1007"}},
        {"a close of one byte", frame(true, kClose, "\x03"), {"fault:1002"}},
        {"nothing after a fault",
         frame(true, kPing, std::string(126, 'p')) + frame(true, kText, "late"),
         {"fault:1002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole and byte by byte must give the same list, because the network may cut the stream
        // anywhere.
        EXPECT_EQ(read(c.bytes, c.bound, false), c.expected);
        EXPECT_EQ(read(c.bytes, c.bound, true), c.expected);
    }
}

// Nothing over the bound is kept while a frame's payload is awaited.
TEST(WebSocketFrames, AnOversizedFrameIsRefusedFromItsHeader) {
    // 8u << 20 is 8388608, the figure in the message expected below.
    frames::FrameReader reader(8u << 20);
    // A thousand bytes of payload come along with the header, so the held() check also shows that
    // bytes which had already arrived are not kept.
    reader.feed(frame(true, frames::kText, std::string(1000, 'x'), 50'000'000));
    const frames::Incoming in = reader.next();
    EXPECT_EQ(in.kind, Kind::Fault);
    EXPECT_TRUE(in.overBound);
    EXPECT_EQ(in.data, "a message of more than 8388608 bytes (a frame of 50000000)");
    EXPECT_EQ(reader.held(), 0u);
    // After the fault the reader keeps nothing the server goes on sending.
    reader.feed(std::string(100'000, 'y'));
    // The fault is handed out once. After that the reader yields None, however much is fed.
    EXPECT_EQ(reader.next().kind, Kind::None);
    EXPECT_EQ(reader.held(), 0u);
}

TEST(WebSocketFrames, ClientFramesAreMaskedAndTheAnswerIsChecked) {
    const std::string f = frames::encode(frames::kText, "hello", 0x01020304);
    // Two header bytes, four bytes of mask and five of payload, 11 in total.
    ASSERT_EQ(f.size(), 2u + 4 + 5);
    // 0x85 is the mask bit 0x80 plus the length 5. The mask follows high byte first.
    EXPECT_EQ(f.substr(0, 6), std::string("\x81\x85\x01\x02\x03\x04", 6));
    std::string payload = f.substr(6);
    // XOR with the same mask restores the payload. The four mask bytes start at offset 2 and
    // repeat, so the fifth character uses f[2] again.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ f[2 + i % 4]);
    EXPECT_EQ(payload, "hello");
    // 70000 is over 65535 and takes the eight-byte form. 0xFF is the mask bit plus 127, and the
    // length ends in 01 11 70, since 70000 is 0x11170.
    EXPECT_EQ(frames::encode(frames::kBinary, std::string(70000, 'b'), 0).substr(1, 9),
              std::string("\xff\0\0\0\0\0\x01\x11\x70", 9));

    // The example key of the protocol's text, and its accept value.
    const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    EXPECT_EQ(frames::acceptFor(key), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    const std::string good =
        "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";
    // The heads come without the blank line that ends them on the wire. The reason after 101 may
    // be absent, but the status must be exactly 101, so 1010 may not pass by its first three
    // digits. A wrong accept value is refused, and so is an answer that names an extension. The
    // shortened heads must be refused without reading past their end.
    struct Case {
        std::string head;
        bool accepted;
    } cases[] = {
        {"HTTP/1.1 101 Switching Protocols\r\n" + good, true},
        {"HTTP/1.1 101\r\n" + good, true},
        {"HTTP/1.1 200 OK\r\n" + good, false},
        {"HTTP/1.1 1010 Nope\r\n" + good, false},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: x",
         false},
        {"HTTP/1.1 101 Switching Protocols\r\n" + good + "\r\nSec-WebSocket-Extensions: permessage-deflate", false},
        {"garbage", false},
        {"HTTP/1.\r\n" + good, false},  // a status line cut short
        {"HTTP/1.1 10", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        // checkAnswer returns a value when it refuses the answer, so an empty result means
        // accepted.
        EXPECT_EQ(!frames::checkAnswer(c.head, key).has_value(), c.accepted);
    }
}

}  // namespace
