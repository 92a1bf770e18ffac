/*
 * Keeps a WebSocket channel to a server open, sends commands over it and matches the replies to
 * their callers. A command becomes a JSON header line and a body; its callback waits under the
 * command's id while a small task holds the frame until the socket is open. Incoming frames are
 * queued by the socket callback and handled one per timer step, which also expires requests
 * without an answer. Handlers must be added before connect(), which refuses otherwise. A lost
 * connection is retried after growing random delays, and a generation number keeps events of a
 * replaced socket out. Callbacks hold a weak reference to `alive_`, so they do nothing once the
 * channel is gone.
 */
#include "qd/servercomms.h"

#include <cmath>
#include <utility>

#include "engine/codec/base64.h"
#include "engine/codec/compress.h"
#include "engine/codec/hash.h"
#include "engine/codec/json.h"
#include "engine/codec/random.h"
#include "engine/core/errors.h"
#include "engine/input/dispatch.h"
#include "engine/net/reachability.h"
#include "engine/net/websocket.h"
#include "engine/storage/files.h"
#include "engine/time/clock.h"
#include "qd/app.h"
#include "qd/config.h"
#include "qd/debuglog.h"
#include "qd/gameNet/activity.h"
#include "qd/util/values.h"

namespace qd {

namespace net = engine::net;

// ---- records -------------------------------------------------------------------------------

Value CommandReply::toJson() const {
    Value v = {{"status", status}};
    // Data is written only with status 1, so another status drops whatever `data` holds.
    if (status == 1) v["data"] = data;
    if (reason) v["reason"] = *reason;
    return v;
}

CommandReply CommandReply::fromJson(const Value& v) {
    CommandReply r;
    // A missing or unusable status reads as 0, and data that is not text is ignored, so malformed
    // input still gives a reply record.
    r.status = values::toInteger<int>(values::member(v, "status")).value_or(0);
    const Value& data = values::member(v, "data");
    if (data.is_string()) r.data = data.get<std::string>();
    if (auto reason = values::toInteger<int>(values::member(v, "reason"))) r.reason = *reason;
    return r;
}

namespace {

// Server times beyond this many seconds from 1970 (about 30,000 years) are no clock's.
constexpr std::int64_t kMaxClockSeconds = 1'000'000'000'000;

// The most a compressed frame body may inflate to; a larger one is dropped.
constexpr std::uint64_t kMaxInflatedFrameBytes = 8ull << 20;

// An id as the matching text: numbers by their decimal text, texts as they are.
std::string idText(const Value& id) {
    // The unsigned test has to come first, because the JSON library also reports unsigned values
    // as integers, and an id above the signed 64-bit range would turn negative. The number 7 and
    // the text "7" give the same key.
    if (id.is_number_unsigned()) return std::to_string(id.get<std::uint64_t>());
    if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
    if (id.is_number()) return values::numberText(id.get<double>());
    if (id.is_string()) return id.get<std::string>();
    return values::toText(id);
}

// Waits `ms` on the engine clock inside a task; ends quietly when the owner goes.
auto pause(const CoroutineHandle& self, double ms, const std::weak_ptr<const void>& owner) {
    engine::time::after(ms, corocallbackVoid(self), owner);
    return self.wait<Value>();
}

}  // namespace

// ---- load ------------------------------------------------------------------------------------

ServerComms::ServerComms(App& app) : app_(app) {
    // Starting from the clock instead of zero lets a later launch begin at a different number from
    // the previous one.
    cmdCounter = nowSeconds();
    std::weak_ptr<const int> life = alive_;
    systemListener_ = engine::input::addSystemListener([this, life](const engine::input::SystemEvent& e) {
        if (life.expired()) return;
        if (e.type == engine::input::SystemEventType::Suspend) {
            // Lowering the flags makes new frames wait and lets the resume branch see that a fresh
            // socket is needed. The resume connects only if connect() was accepted before.
            isConnected = false;
            isLoggedIn = false;
        } else if (e.type == engine::input::SystemEventType::Resume) {
            if (accepted_ && !isConnected) internalconnect();
        }
    });
    if (net::reachabilityChangesReported()) {
        print("network status changes available");
        reachabilityListener_ = net::addReachabilityListener([this, life](const net::Reachability& r) {
            if (!life.expired()) onReachability(r);
        });
        // The listener hears changes only: take the status the platform has now.
        onReachability(net::reachability());
    } else {
        // Without change reports nothing would later announce the network, so it is taken as
        // reachable and connect() opens the socket at once.
        isReachable = true;
        auto query = [this, life] {
            if (!life.expired() && net::reachability().isReachable) setReachable(true);
        };
        query();
        engine::time::after(10000, query, life);
    }
}

ServerComms::~ServerComms() {
    // The life token goes first: a callback fired during the rest of the teardown then finds it
    // expired and leaves the half-destroyed object alone.
    alive_.reset();
    if (systemListener_) engine::input::removeListener(systemListener_);
    if (reachabilityListener_) net::removeReachabilityListener(reachabilityListener_);
    if (retryTimer) engine::time::cancelTimer(retryTimer);
    if (cmdTimer) engine::time::cancelTimer(cmdTimer);
    ++generation_;
    socket.reset();  // closes without further events
}

// Creates the channel on first use and stores it in the app, so later calls share one connection
// and one set of handlers.
ServerComms& servercomms() {
    App& a = app();
    if (!a.servercomms) a.servercomms = std::make_shared<ServerComms>(a);
    return *a.servercomms;
}

// Deadlines and kept ids are counted in these whole seconds, so they are exact only to about a
// second.
std::int64_t ServerComms::nowSeconds() { return static_cast<std::int64_t>(std::floor(engine::time::wallSeconds())); }

// ---- handlers, credentials -------------------------------------------------------------------

void ServerComms::addHandler(const std::string& cmd, CommandCallback fn) {
    msgHandlers[cmd].push_back(std::move(fn));
    ++handlersRegistered;
}

void ServerComms::login(const std::string& userId, const std::string& userSecret, CommandCallback callback) {
    // Both credentials must be stored before getSec() runs, since it signs with them. isLoggedIn
    // is not set here.
    userid = userId;
    secret = userSecret;
    send("auth", getSec().toJson(), std::move(callback));
}

// Signs "user-time" with the secret as the HMAC key: user 42 at second 1700000000 signs
// "42-1700000000". The record carries user, time and hash, so the secret itself is not part of the
// message.
AuthRecord ServerComms::getSec() const {
    AuthRecord r;
    r.u = userid;
    r.t = std::to_string(nowSeconds());
    r.h = engine::codec::hmacSha512Hex(secret, r.u + "-" + r.t);
    return r;
}

// A failure is printed regardless of corodebug; the other outcomes appear only when it is on.
void ServerComms::logFirstRun(const Coroutine& task) const {
    if (task.failed()) print("task failed:", task.errorText());
    else if (corodebug) print("task status:", task.done() ? "done" : "suspended");
}

// Wraps the general resume callback with debug output. The task is held weakly because the resume
// may finish it, in which case the status line reads "gone".
CommandCallback ServerComms::corocallback(const CoroutineHandle& self) {
    auto resume = qd::corocallback<CommandReply>(self);
    std::weak_ptr<Coroutine> task = self.lock();
    std::weak_ptr<const int> life = alive_;
    return [this, resume, task, life](const CommandReply& reply) {
        // Read once before the resume: the resumed task could destroy the channel, so corodebug
        // must not be read again afterwards.
        const bool debug = !life.expired() && corodebug;
        if (debug) print("resume task with", reply.toJson().dump());
        resume(reply);
        if (debug) {
            auto t = task.lock();
            print("task status:", !t            ? "gone"
                                  : t->failed() ? "failed: " + t->errorText()
                                  : t->done()   ? "done"
                                                : "suspended");
        }
    };
}

// ---- sending ---------------------------------------------------------------------------------

void ServerComms::send(const std::string& cmd, const Value& body, CommandCallback callback) {
    const std::int64_t id = nextId();
    Value header = {{"cmd", cmd}, {"id", id}};
    // The callback is registered before the frame leaves, so even a very quick reply finds it
    // waiting.
    if (callback) expectReply(id, std::move(callback));
    // Text goes out as it is; other values are written as JSON.
    std::string text = body.is_string() ? body.get<std::string>() : body.dump();
    if (text.size() > kCompressAbove) {
        std::string packed = engine::codec::base64Encode(engine::codec::zlibCompress(text, 6));
        // Base64 adds a third, so packing can lose: 3000 bytes squeezed to 2400 would come to 3200
        // characters, and the plain text is sent instead. The header's "c" tells the receiver
        // which form it got.
        if (packed.size() < text.size()) {
            header["c"] = 1;
            text = std::move(packed);
        }
    }
    // The compact JSON dump escapes line breaks inside strings, so the first newline of the text
    // marks the end of the header.
    internalSend(header.dump() + "\n" + text);
}

// The processing step runs while anything waits, connected or not (and before
// any connect), so that every request gets its reply or its time-out.
void ServerComms::expectReply(std::int64_t id, CommandCallback callback) {
    // The deadline runs from the moment of asking, so time spent waiting for a connection counts
    // against it. The key is the id's decimal text, the same form idText() gives for the id in a
    // reply.
    waiting[std::to_string(id)] = Waiting{std::move(callback), nowSeconds() + kRequestTimeoutSeconds};
    startProcessing();
}

// Each frame is written by a task of its own, which waits up to 5 s (100 steps
// of 50 ms) for the connection.
void ServerComms::internalSend(std::string frame) {
    std::weak_ptr<const void> owner = alive_;
    run(
        [this, owner](CoroutineHandle self, std::string text) -> CoroutineTask {
            for (int step = 0; step < 100 && !isConnected; ++step) co_await pause(self, 50, owner);
            if (isConnected && socket) {
                // The game name is added at the moment of writing, so a command sent before
                // connect() still carries the name set there.
                socket->send(gameName + "\n" + text);  // a failed write is left to the time-out
            } else {
                // The frame is dropped, not queued again; a request that expected a reply ends
                // through its time-out.
                print("we are not connected we cannot send");
            }
        },
        std::move(frame));
}

// ---- receiving -------------------------------------------------------------------------------

void ServerComms::processIncoming() {
    const std::int64_t now = nowSeconds();
    if (!incomingItems.empty()) {
        std::string text = std::move(incomingItems.front());
        incomingItems.pop_front();
        // The min keeps the unsigned byte count from wrapping below zero.
        incomingBytes_ -= std::min(incomingBytes_, text.size());
        std::vector<std::string> pieces = values::split(text, "\n");
        auto header = engine::codec::parseJson(pieces[0]);
        if (header && header->is_object()) {
            const Value& t = values::member(*header, "t");
            // The server's clock in Unix seconds; a time no clock shows is ignored.
            if (t.is_number()) {
                if (auto seconds = values::toInteger<std::int64_t>(t, -kMaxClockSeconds, kMaxClockSeconds)) {
                    // Server time minus local time: 1700000060 from the server against 1700000000
                    // here gives 60, to be added to the local clock.
                    timeDiff = *seconds - now;
                }
            }
            // The body is the second line of the frame; a frame with a header alone is handled
            // with an empty body.
            handleCommand(*header, pieces.size() > 1 ? std::move(pieces[1]) : std::string());
        } else {
            print("server channel: a frame without a JSON header was dropped");
        }
    }
    for (auto it = processed.begin(); it != processed.end();) {
        it = it->second < now ? processed.erase(it) : std::next(it);
    }
    // Expired callbacks are collected first and called after the loop, because a callback may send
    // a new command and so insert into `waiting`, which must not happen while it is being walked.
    std::vector<CommandCallback> expired;
    for (auto it = waiting.begin(); it != waiting.end();) {
        // The comparison is strict: a request with deadline 130 still waits at second 130 and ends
        // at 131.
        if (it->second.t < now) {
            expired.push_back(std::move(it->second.h));
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& h : expired) deliver({h}, CommandReply::timedOut());
    // While the connection is down the step goes on as long as requests wait,
    // so that each of them still gets its time-out.
    if (!isConnected && waiting.empty() && cmdTimer) {
        engine::time::cancelTimer(cmdTimer);
        cmdTimer = 0;
    }
}

// Unpacks the body and chooses who hears of it: the one waiting request, or the handlers of the
// command. The channel also calls this itself with a bare "connected" header and the body "true"
// or "false", which reaches handlers by the same route.
void ServerComms::handleCommand(const Value& header, std::string body) {
    if (header.contains("c")) {
        auto bytes = engine::codec::base64Decode(body, engine::codec::Base64Form::Canonical);
        auto plain = bytes ? engine::codec::zlibDecompress(*bytes, kMaxInflatedFrameBytes) : std::nullopt;
        if (!plain) {
            print("server channel: a compressed body that does not decode (or inflates beyond " +
                  std::to_string(kMaxInflatedFrameBytes) + " bytes) was dropped");
            // Leaves before the waiting list is touched, so a request whose reply is dropped here
            // stays registered until its time-out.
            return;
        }
        body = std::move(*plain);
    }
    const std::string cmd = values::toText(values::member(header, "cmd"));
    const std::string id = idText(values::member(header, "id"));
    std::vector<CommandCallback> receivers;
    const auto handlersOf = [this](const std::string& name) {
        auto it = msgHandlers.find(name);
        // Returns a copy of the list, so a handler may call addHandler() for the same command
        // while the list is being delivered.
        return it == msgHandlers.end() ? std::vector<CommandCallback>{} : it->second;
    };
    const std::int64_t now = nowSeconds();
    // Three cases follow. A reply goes to its waiting callback alone, which is erased first so
    // that it is used once; a reply nobody waits for goes to the command's handlers unless its id
    // is "0". A message begun by the server is delivered once per id, and a repeat within the keep
    // time only extends that time.
    if (!header.contains("serverinitiated")) {
        if (auto it = waiting.find(id); it != waiting.end()) {
            receivers.push_back(std::move(it->second.h));
            waiting.erase(it);
        } else if (id != "0") {
            receivers = handlersOf(cmd);
        }
    } else if (auto it = processed.find(id); it != processed.end()) {
        it->second = now + kProcessedKeepSeconds;
    } else {
        // Noted before delivery, so the id already counts as seen while the handlers run.
        processed[id] = now + kProcessedKeepSeconds;
        receivers = handlersOf(cmd);
    }
    deliver(receivers, CommandReply::ok(std::move(body)));
}

// One failing receiver does not keep the others from theirs.
void ServerComms::deliver(const std::vector<CommandCallback>& receivers, const CommandReply& reply) {
    for (const auto& fn : receivers) {
        // Empty callbacks are skipped, so a missing function needs no check by the caller.
        if (fn) engine::guard("server channel receiver", [&] { fn(reply); });
    }
}

// ---- connecting ------------------------------------------------------------------------------

bool ServerComms::connect(const std::string& server, const std::string& appId) {
    if (handlersRegistered == 0) {
        print("NO MESSAGE HANDLERS CONFIGURED!!!!!!! I REFUSE TO CONNECT");
        return false;
    }
    gameName = appId;
    const bool wholeUrl = server.rfind("ws://", 0) == 0 || server.rfind("wss://", 0) == 0;
    // A server that brings its own scheme is used whole. Otherwise the scheme and port are added
    // here, so a bare name must not carry a port.
    p = Params{wholeUrl ? server : "wss://" + server + ":80/", false};
    accepted_ = true;
    // When the network is down, setReachable() makes the connection later, which is why
    // `accepted_` is set first.
    if (isReachable) internalconnect();
    return true;
}

// A non-empty text in the app's own settings wins over the configured server.
std::string ServerComms::apiServer() const {
    const Value& own = values::member(app_.settings, "apiServer");
    if (own.is_string() && !own.get<std::string>().empty()) return own.get<std::string>();
    return config::serverSetting("apiServer");
}

void ServerComms::internalconnect() {
    if (retryTimer) {  // this attempt takes the place of a pending one
        engine::time::cancelTimer(retryTimer);
        retryTimer = 0;
    }
    // Raised before the old socket goes, so an event it may still deliver no longer matches.
    const std::uint64_t generation = ++generation_;
    // An open socket is closed first, and the change reported as a close would
    // be: commands sent from now on wait for the new socket.
    const bool wasConnected = socket && isConnected;
    socket.reset();  // the old socket goes without further events
    if (wasConnected) {
        handleCommand({{"cmd", "connected"}}, "false");
        isConnected = false;
        isLoggedIn = false;
        print("server connection replaced");
    }
    std::weak_ptr<const int> life = alive_;
    socket = net::WebSocket::connect(
        p.uri,
        [this, life, generation](const net::WebSocketEvent& e) {
            if (!life.expired()) onSocketEvent(generation, e);
        },
        socketLimits);
}

void ServerComms::onSocketEvent(std::uint64_t generation, const net::WebSocketEvent& e) {
    if (generation != generation_) return;  // a socket that has been replaced
    switch (e.type) {
        case net::WebSocketEventType::Open: internalOnOpen(); break;
        case net::WebSocketEventType::Message: queueIncoming(e.text); break;
        case net::WebSocketEventType::Close: internalOnClose(); break;
        // An error is only logged; the retry starts from the close event.
        case net::WebSocketEventType::Error: print("error"); break;
    }
}

// What waits unread is bounded: a server that sends faster than the channel
// handles (ten frames a second) is dropped, its backlog with it, and the
// channel reconnects as after any close.
void ServerComms::queueIncoming(const std::string& text) {
    // The new frame's size is included, so the byte limit holds after adding it as well. Either
    // limit alone is enough to drop the connection.
    if (incomingItems.size() >= kMaxIncomingItems || incomingBytes_ + text.size() > kMaxIncomingBytes) {
        print("server channel: " + std::to_string(incomingItems.size()) + " frames (" + std::to_string(incomingBytes_) +
              " bytes) wait unread; connection dropped");
        incomingItems.clear();
        incomingBytes_ = 0;
        ++generation_;
        socket.reset();  // goes without further events
        // Called by hand, because the raised generation would make onSocketEvent() ignore a close
        // reported by the old socket.
        internalOnClose();
        return;
    }
    incomingBytes_ += text.size();
    incomingItems.push_back(text);
}

void ServerComms::internalOnOpen() {
    if (retryTimer) {
        engine::time::cancelTimer(retryTimer);
        retryTimer = 0;
    }
    // The next loss begins again with the shortest delays.
    retrycount = 0;
    // Set before the handlers hear "connected", so that a login sent from one of them is written
    // without waiting.
    isConnected = true;
    startProcessing();
    handleCommand({{"cmd", "connected"}}, "true");
}

void ServerComms::startProcessing() {
    // Both an opened socket and a new request call this; the check keeps them on one shared timer,
    // and with it to one frame per step.
    if (cmdTimer) return;
    std::weak_ptr<const int> life = alive_;
    cmdTimer = engine::time::every(
        kProcessStepMs,
        [this, life](const engine::time::TimerEvent&) {
            if (!life.expired()) processIncoming();
        },
        0, life);
}

void ServerComms::internalOnClose() {
    handleCommand({{"cmd", "connected"}}, "false");
    isConnected = false;
    // With both flags down, a sendFile() started now waits for a new connection and a new login.
    isLoggedIn = false;
    retryconnection();
    print("server has disconnected");
}

// The upper limit doubles with each attempt: 200, 400, 800, 1600 and 3200 ms for attempts 1 to 5,
// then 4000. Returning early from 6 on also keeps the shift small however long the retries go on,
// and the max rules out a negative shift.
int ServerComms::retryBoundMs(int attempt) {
    if (attempt >= 6) return 4000;
    return std::min(4000, 100 << std::max(0, attempt));
}

void ServerComms::retryconnection() {
    const int n = ++retrycount;
    // The first retry falls between 100 and 200 ms. The random part spreads out clients that lost
    // the server at the same moment.
    const auto delay = engine::codec::randomInteger(100, retryBoundMs(n));
    if (retryTimer) engine::time::cancelTimer(retryTimer);
    std::weak_ptr<const int> life = alive_;
    retryTimer = engine::time::after(
        static_cast<double>(delay),
        [this, life] {
            if (life.expired()) return;
            // The timer has fired, so its id is cleared before internalconnect() would try to
            // cancel it.
            retryTimer = 0;
            internalconnect();
        },
        life);
}

// ---- reachability ----------------------------------------------------------------------------

void ServerComms::onReachability(const net::Reachability& r) {
    isReachableViaWiFi = r.viaWiFi;
    isReachableViaCellular = r.viaCellular;
    isConnectionRequired = r.connectionRequired;
    isConnectionOnDemand = r.connectionOnDemand;
    isInteractionRequired = r.interactionRequired;
    // Comes last because it may connect, and the other network flags should be current by then.
    setReachable(r.isReachable);
}

void ServerComms::setReachable(bool reachable) {
    const bool changed = reachable != isReachable;
    isReachable = reachable;
    // Only the change from unreachable to reachable connects, and only after connect() was
    // accepted. Losing the network leaves the socket alone; its own close event handles that.
    if (changed && reachable && accepted_ && !gameName.empty()) internalconnect();
}

// ---- file transfer ---------------------------------------------------------------------------

void ServerComms::clearUploadActivity() { activity().clear(std::string(kUploadActivity)); }

// Sends a file as numbered pieces of one base64 text, each waiting for the reply to the one
// before, then a closing packet numbered -1. The work runs in a task, so the call returns without
// waiting for the server.
void ServerComms::sendFile(const std::string& srcPath, const std::string& remotePath, UploadOptions options) {
    std::weak_ptr<const void> owner = alive_;
    run(
        [this, owner](CoroutineHandle self, std::string src, std::string remote, UploadOptions opts) -> CoroutineTask {
            auto bytes = engine::storage::readFile(src);
            // An unreadable file ends the task before the indicator is shown or a packet sent, and
            // `func` is not called.
            if (!bytes) co_return;
            engine::time::after(
                100, [] { activity().show(kUploadActivity, ActivityInfo{std::string("loading image")}); }, owner);
            const std::string text = engine::codec::base64Encode(*bytes);
            // Frees the raw bytes, since the base64 copy alone is needed during a long transfer.
            bytes.reset();
            if (!isConnected) {
                // Waits up to 1000 steps of 100 ms, so 100 seconds, for connection and login.
                // After that the packets are tried anyway, and without a connection the first one
                // times out.
                for (int step = 0; step < 1000 && !(isConnected && isLoggedIn); ++step) {
                    co_await pause(self, 100, owner);
                }
            }
            const auto sendPacket = [&](Value header, std::string body) {
                const std::int64_t id = nextId();
                header["id"] = id;
                // The reply resumes this very task, so each sendPacket() must be followed by one
                // wait before the next is sent.
                expectReply(id, corocallback(self));
                internalSend(header.dump() + "\n" + body);
            };
            // A packet that times out ends the transfer: the server does not
            // have the file whole, and `func` hears of it through that reply.
            CommandReply reply = CommandReply::ok({});
            int packet = 1;
            // A text of two and a half packets goes out as packets 1, 2 and 3, the last one
            // shorter. An empty file skips the loop and sends the closing packet alone.
            for (std::size_t at = 0; at < text.size() && reply.isOk(); at += kFilePacketChars, ++packet) {
                sendPacket({{"cmd", "sendfile"}, {"pkt", packet}, {"path", remote}}, text.substr(at, kFilePacketChars));
                reply = co_await self.wait<CommandReply>();  // only a time-out is looked at
            }
            if (reply.isOk()) {
                Value closing = {{"cmd", "sendfile"}, {"pkt", -1}, {"path", remote}};
                if (opts.temp) closing["temp"] = true;
                sendPacket(std::move(closing), "done");
                reply = co_await self.wait<CommandReply>();
            }
            // Showing the indicator is delayed by the same 100 ms, so even a transfer that ends at
            // once clears it after it was shown.
            engine::time::after(
                100, [this] { clearUploadActivity(); }, owner);
            // Called from a timer, outside the task, and due before the indicator is cleared. The
            // options move into the closure, so they live until the call.
            engine::time::after(
                10,
                [opts = std::move(opts), reply] {
                    if (opts.func) opts.func(opts, reply);
                },
                owner);
        },
        srcPath, remotePath, std::move(options));
}

}  // namespace qd
