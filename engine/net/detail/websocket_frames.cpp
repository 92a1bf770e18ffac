/*
 * Speaks the client's side of the WebSocket protocol on plain bytes, without touching a socket.
 * The key sent in the upgrade request must also be given to checkAnswer, which proves the server's
 * answer against it. After that, encode builds outgoing frames, and FrameReader cuts the received
 * bytes into messages and control frames, one for each call of next(). Its buffer, read position
 * and half-built message last between calls, and a fault ends reading for good.
 */
#include "engine/net/detail/websocket_frames.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cctype>
#include <vector>

namespace engine::net::frames {

namespace {

constexpr const char* kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 0x7F can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

std::string handshakeRequest(const std::string& target, const std::string& host, const std::string& key) {
    return "GET " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
           "\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

std::string acceptFor(const std::string& key) {
    // The raw 20-byte digest is encoded, not its hex form, which gives 28 characters.
    return QCryptographicHash::hash(QByteArray::fromStdString(key + kAcceptGuid), QCryptographicHash::Sha1)
        .toBase64()
        .toStdString();
}

// Returns nothing when the upgrade is good, otherwise a phrase saying what was wrong. Lines
// without a colon, such as the blank one closing a head, are passed over.
std::optional<std::string> checkAnswer(std::string_view head, const std::string& key) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0;;) {
        const auto next = head.find("\r\n", at);
        lines.push_back(head.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) break;
        at = next + 2;
    }
    // "HTTP/1.1 101 Switching Protocols" (the reason may be missing)
    const std::string_view status = lines[0];
    // Twelve characters are the shortest good start, "HTTP/1.1 101", and the length test keeps the
    // later index in range. A longer number such as "1010" fails because a space must follow.
    if (status.size() < 12 || status.substr(0, 7) != "HTTP/1." || status.substr(8, 4) != " 101" ||
        (status.size() > 12 && status[12] != ' ')) {
        return "the answer " + std::string(status.substr(0, 64));
    }
    std::string upgrade, connection, accept;
    bool extensions = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name = lower(trim(lines[i].substr(0, colon)));
        const std::string_view value = trim(lines[i].substr(colon + 1));
        if (name == "upgrade") upgrade = lower(value);
        else if (name == "connection") connection = lower(value);
        else if (name == "sec-websocket-accept") accept = std::string(value);
        else if (name == "sec-websocket-extensions" && !value.empty()) extensions = true;
    }
    // Connection may be a list such as "keep-alive, Upgrade", so it is searched and not compared
    // whole.
    if (upgrade != "websocket" || connection.find("upgrade") == std::string::npos) return "not an upgrade";
    if (accept != acceptFor(key)) return "a wrong Sec-WebSocket-Accept";
    // The request offers no extension, and one in use could change the frames in ways the reader
    // does not handle.
    if (extensions) return "an extension that was not asked for";
    return std::nullopt;
}

// Builds one complete, masked frame; nothing is split. A text of 5 bytes becomes 0x81, 0x85, four
// key bytes and the 5 masked bytes, 11 in all.
std::string encode(Opcode op, std::string_view payload, std::uint32_t mask) {
    std::string frame;
    frame += static_cast<char>(0x80 | op);
    const std::uint64_t n = payload.size();
    if (n < 126) {
        frame += static_cast<char>(0x80 | n);
    } else if (n <= 0xFFFF) {
        // 126 announces a two-byte length, high byte first: 300 goes out as 0xFE 0x01 0x2C.
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>((n >> 8) & 0xFF);
        frame += static_cast<char>(n & 0xFF);
    } else {
        frame += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((n >> shift) & 0xFF);
    }
    const char key[4] = {static_cast<char>(mask >> 24), static_cast<char>(mask >> 16), static_cast<char>(mask >> 8),
                         static_cast<char>(mask)};
    frame.append(key, 4);
    const std::size_t start = frame.size();
    frame += payload;
    // The key bytes are used in the order they were sent, starting again at every fourth byte; the
    // server undoes the mask the same way.
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame[start + i] = static_cast<char>(frame[start + i] ^ key[i % 4]);
    return frame;
}

// Well-formed UTF-8: no overlong forms, no surrogates, at most U+10FFFF.
bool validUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes, so one cut off by the end of the text is refused
        // before it is read.
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // `min` catches overlong forms: C0 80 decodes to 0, which is below 0x80.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

Incoming FrameReader::fault(std::string why, int code, bool overBound) {
    // Stays set, so later calls of next() return a default Incoming and leave the buffer alone.
    failed_ = true;
    buffer_.clear();
    message_.clear();
    at_ = 0;
    Incoming in;
    in.kind = Incoming::Kind::Fault;
    in.data = std::move(why);
    in.code = code;
    in.overBound = overBound;
    return in;
}

// Returns the next whole item, or a default Incoming when more bytes are needed. at_ moves only
// past complete frames, so a partial one is parsed again from its first byte on a later call.
Incoming FrameReader::next() {
    while (!failed_) {
        const std::size_t avail = buffer_.size() - at_;
        if (avail < 2) break;
        const auto b0 = static_cast<unsigned char>(buffer_[at_]);
        const auto b1 = static_cast<unsigned char>(buffer_[at_ + 1]);
        const bool fin = b0 & 0x80;
        const auto op = static_cast<unsigned char>(b0 & 0x0F);
        std::size_t headerBytes = 2;
        std::uint64_t length = b1 & 0x7F;
        if (length == 126) headerBytes += 2;
        if (length == 127) headerBytes += 8;
        if (avail < headerBytes) break;
        if (length >= 126) {
            length = 0;
            for (std::size_t i = 2; i < headerBytes; ++i) {
                length = (length << 8) | static_cast<unsigned char>(buffer_[at_ + i]);
            }
        }
        // These checks need the header alone, so a bad or oversized frame is refused without
        // waiting for its payload.
        if (b0 & 0x70) return fault("a frame with reserved bits set", 1002);
        if (b1 & 0x80) return fault("a masked frame from the server", 1002);
        const bool control = op >= 8;
        if (control) {
            if (op != kClose && op != kPing && op != kPong) return fault("an unknown control frame", 1002);
            if (!fin || length > 125) return fault("a control frame too long or in pieces", 1002);
        } else {
            if (op != kContinuation && op != kText && op != kBinary) return fault("an unknown data frame", 1002);
            // A continuation needs an open message, and a new text or binary frame needs none
            // open. Control frames skip this test and may come between the pieces.
            if ((op == kContinuation) != inMessage_) return fault("a frame out of sequence", 1002);
            // Testing the length by itself first keeps the sum from wrapping round on a huge
            // 64-bit length.
            if (length > maxMessageBytes_ || message_.size() + length > maxMessageBytes_) {
                return fault("a message of more than " + std::to_string(maxMessageBytes_) + " bytes (a frame of " +
                                 std::to_string(length) + ")",
                             1009, true);
            }
        }
        if (avail - headerBytes < length) break;
        // A view into buffer_, so it has to be used before the buffer is erased or cleared.
        const std::string_view payload(buffer_.data() + at_ + headerBytes, static_cast<std::size_t>(length));
        at_ += headerBytes + static_cast<std::size_t>(length);
        Incoming in;
        if (control) {
            if (op == kPing || op == kPong) {
                in.kind = op == kPing ? Incoming::Kind::Ping : Incoming::Kind::Pong;
                in.data = std::string(payload);
                return in;
            }
            if (payload.size() == 1) return fault("a close frame of one byte", 1002);
            in.kind = Incoming::Kind::Close;
            in.code = 1005;  // no code given
            if (payload.size() >= 2) {
                // The code is sent high byte first: 03 E8 is 1000.
                in.code = (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]);
                in.data = std::string(payload.substr(2));
                if (!validUtf8(in.data)) return fault("a close reason that is not UTF-8", 1007);
            }
            return in;
        }
        if (op != kContinuation) {
            inMessage_ = true;
            // Kept for the whole message, as continuation frames do not repeat the type.
            binary_ = op == kBinary;
        }
        message_ += payload;
        if (!fin) continue;
        inMessage_ = false;
        in.kind = Incoming::Kind::Message;
        in.data = std::move(message_);
        message_.clear();
        in.binary = binary_;
        // Checked on the joined text, because a character may be split between two frames.
        if (!in.binary && !validUtf8(in.data)) return fault("a text that is not UTF-8", 1007);
        // What was taken goes once it is a good part of the buffer.
        if (at_ > 64 * 1024 && at_ * 2 > buffer_.size()) {
            // Erasing moves the remaining bytes down, so it waits until more was taken than is
            // left: with 100 KiB taken of 150, 50 are moved.
            buffer_.erase(0, at_);
            at_ = 0;
        }
        return in;
    }
    // Reached when no whole frame is left. A fully read buffer is emptied at no cost; otherwise a
    // long read part is dropped before more bytes arrive.
    if (!failed_ && at_ > 0 && (at_ == buffer_.size() || at_ > 64 * 1024)) {
        buffer_.erase(0, at_);
        at_ = 0;
    }
    return {};
}

}  // namespace engine::net::frames
