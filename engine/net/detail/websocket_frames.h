#pragma once
// Private to engine/net: the WebSocket client's wire format, apart from any
// socket. The handshake request and the check of its answer, the frames the
// client writes (masked), and the reader of the frames the server sends,
// which keeps at most one message under the bound: a frame's length is
// checked from its header, before its payload is waited for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::net::frames {

enum Opcode : unsigned char { kContinuation = 0, kText = 1, kBinary = 2, kClose = 8, kPing = 9, kPong = 10 };

constexpr std::size_t kMaxHandshakeAnswerBytes = 16 * 1024;

// "GET <target> HTTP/1.1" with Host, the upgrade and the key.
std::string handshakeRequest(const std::string& target, const std::string& host, const std::string& key);
// The Sec-WebSocket-Accept a server must answer to `key`.
std::string acceptFor(const std::string& key);
// Checks the answer's head (status line and headers, without the blank line);
// what is wrong with it, or nothing when it accepts the upgrade.
std::optional<std::string> checkAnswer(std::string_view head, const std::string& key);

// One frame as the client writes it: final, masked with `mask`.
std::string encode(Opcode op, std::string_view payload, std::uint32_t mask);

bool validUtf8(std::string_view s);

struct Incoming {
    enum class Kind { None, Message, Ping, Pong, Close, Fault };
    Kind kind = Kind::None;
    std::string data;        // Message: the message; Ping, Pong: the payload; Close: the reason; Fault: why
    bool binary = false;     // Message
    int code = 0;            // Close: the code (1005 when none was given); Fault: the close code it calls for
    bool overBound = false;  // Fault: the message bound was passed (not a breach of the protocol)
};

class FrameReader {
public:
    explicit FrameReader(std::uint64_t maxMessageBytes) : maxMessageBytes_(maxMessageBytes) {}
    // Bytes read from the server; after a Fault they are not kept.
    void feed(std::string_view bytes) {
        if (!failed_) buffer_.append(bytes);
    }
    // The next whole frame's meaning; Kind::None while more bytes are needed
    // (or the frame was a piece of a message). After a Fault it gives
    // nothing more.
    Incoming next();
    // Bytes kept: read and not yet taken, and the pieces of the message so far.
    std::size_t held() const { return buffer_.size() - at_ + message_.size(); }

private:
    Incoming fault(std::string why, int code, bool overBound = false);
    std::uint64_t maxMessageBytes_;
    std::string buffer_;
    std::size_t at_ = 0;  // where the next frame starts in buffer_
    std::string message_;
    bool inMessage_ = false;
    bool binary_ = false;
    bool failed_ = false;
};

}  // namespace engine::net::frames
