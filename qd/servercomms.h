#pragma once
// The command channel to the online server: one WebSocket over which every
// online service sends commands, receives the replies and receives the
// commands the server starts (pushes).
//
// Frames are text messages. The client writes
//     app id "\n" header JSON "\n" body
// and the server answers with
//     header JSON "\n" body
// The header holds the command name `cmd` and the request id `id`; `c` marks
// a body that is zlib-compressed and Base64-encoded; `serverinitiated` marks a
// push; `t` carries the server's clock. Replies are matched to requests by
// id; anything else goes to the handlers of its command.
//
// Received frames are queued by the WebSocket event and handled one at a time
// by a processing step every 100 ms, so handlers and callbacks never run
// inside a WebSocket event (except the local "connected" event, which the
// open and close handling deliver at once). A request unanswered for 60 s
// receives the time-out reply, also while the connection is down or before
// any connect. Opening
// the channel while a socket is open closes that socket first and reports
// "connected" false; commands sent meanwhile wait for the new socket. The channel reconnects itself after every
// close, with a random delay that grows with the attempts (up to 4 s).
//
// The module lives as long as the application object: `qd::servercomms()`
// loads it on first use.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/websocket.h"
#include "engine/time/timers.h"
#include "qd/coroutines.h"
#include "qd/util/values.h"

namespace engine::net {
struct Reachability;
}  // namespace engine::net

namespace qd {

class App;
// What every callback and handler receives: {status 1, data = the body text,
// not JSON-decoded} or, for a request that timed out, {status 0, reason 1}.
struct CommandReply {
    int status = 0;
    std::string data;
    std::optional<int> reason;

    static CommandReply ok(std::string body) { return {1, std::move(body), std::nullopt}; }
    static CommandReply timedOut() { return {0, {}, 1}; }
    bool isOk() const { return status == 1; }
    Value toJson() const;
    static CommandReply fromJson(const Value& v);
};

using CommandCallback = std::function<void(const CommandReply&)>;

// The record the command "auth" carries: {u, t, h}, h = HMAC-SHA512(secret, u "-" t) in hex.
struct AuthRecord {
    std::string u;
    std::string t;
    std::string h;
    Value toJson() const { return {{"u", u}, {"t", t}, {"h", h}}; }
};

// Options of a file upload. `func` is called at the end with the options and
// the reply to the closing packet; `temp` asks the server for a temporary
// file; `extra` carries the caller's own fields through. The photo upload
// also reads `imgSizePx` (target width) and `funcCancel` (the player cancelled).
struct UploadOptions {
    std::function<void(const UploadOptions& options, const CommandReply& reply)> func;
    bool temp = false;
    Value extra;
    std::optional<double> imgSizePx;
    std::function<void()> funcCancel;
};

class ServerComms {
public:
    static constexpr int kRequestTimeoutSeconds = 60;
    static constexpr int kProcessedKeepSeconds = 60;
    static constexpr double kProcessStepMs = 100;
    static constexpr std::size_t kCompressAbove = 300;
    static constexpr std::size_t kFilePacketChars = 16000;
    static constexpr const char* kUploadActivity = "uploadImg";
    // The most that may wait unread in `incomingItems` (100 s of steps; four
    // messages of the largest size the WebSocket takes).
    static constexpr std::size_t kMaxIncomingItems = 1000;
    static constexpr std::size_t kMaxIncomingBytes = 32u << 20;

    explicit ServerComms(App& app);
    ~ServerComms();
    ServerComms(const ServerComms&) = delete;
    ServerComms& operator=(const ServerComms&) = delete;

    // Appends a handler of `cmd` (several run in the order added).
    void addHandler(const std::string& cmd, CommandCallback fn);
    // Keeps the app id and the address and opens the channel when the network
    // is reachable. Refused (false) before any handler has been added.
    // `server` is a host name ("wss://" host ":80/"), or a whole ws:// or
    // wss:// URL used as it is (the stand-in servers on loopback).
    bool connect(const std::string& server, const std::string& appId);
    // The server's address: the app settings' `apiServer`, else the server
    // settings' (qd/config.h); "" when neither is set.
    std::string apiServer() const;
    // Keeps the credentials in memory and sends "auth" with getSec().
    void login(const std::string& userId, const std::string& secret, CommandCallback callback);
    AuthRecord getSec() const;
    // Sends one command; a text body goes as it is, any other value as JSON.
    void send(const std::string& cmd, const Value& body, CommandCallback callback = {});
    // Inside a task: `CommandReply r = co_await comms.sendYield(self, cmd, body);`
    // resumes with the reply or the time-out record.
    auto sendYield(const CoroutineHandle& self, const std::string& cmd, const Value& body) {
        send(cmd, body, corocallback(self));
        return self.wait<CommandReply>();
    }
    // Uploads a file in packets, one at a time, in a task of its own. The
    // first packet that times out ends it: `func` gets that time-out reply.
    void sendFile(const std::string& srcPath, const std::string& remotePath, UploadOptions options);
    void clearUploadActivity();

    // The resume listener of a task, as `qd::corocallback` makes it; with
    // `corodebug` on it prints what it passes on and whether the task went on.
    CommandCallback corocallback(const CoroutineHandle& self);
    // `qd::run`, printing the error of a task that failed before its first
    // suspension (and, with `corodebug` on, where the first run left it).
    template <class F, class... Args>
    CoroutineRef run(F&& worker, Args&&... args) {
        CoroutineRef task = qd::run(std::forward<F>(worker), std::forward<Args>(args)...);
        logFirstRun(*task);
        return task;
    }

    // ---- state ----------------------------------------------------------------
    struct Params {
        std::string uri;
        bool auto_reconnect = false;
    };
    struct Waiting {
        CommandCallback h;
        std::int64_t t = 0;  // expiry, Unix seconds
    };
    std::string gameName;
    Params p;
    std::shared_ptr<engine::net::WebSocket> socket;
    bool isConnected = false;
    bool isLoggedIn = false;
    bool isReachable = false;
    std::map<std::string, std::vector<CommandCallback>> msgHandlers;
    int handlersRegistered = 0;
    std::int64_t cmdCounter = 0;
    std::map<std::string, Waiting> waiting;
    std::map<std::string, std::int64_t> processed;
    std::deque<std::string> incomingItems;
    int retrycount = 0;
    engine::time::TimerId retryTimer = 0;
    engine::time::TimerId cmdTimer = 0;
    std::int64_t timeDiff = 0;
    std::string userid, secret;
    bool isConnectionRequired = false, isConnectionOnDemand = false, isInteractionRequired = false;
    bool isReachableViaCellular = false, isReachableViaWiFi = false;
    bool corodebug = false;
    // The bounds each connection holds the server to (a handshake answered
    // within 10 s, messages of at most 8 MiB, ...).
    engine::net::WebSocketLimits socketLimits;

    // ---- steps (public for the tests and the owners of the login) --------------
    void processIncoming();
    void handleCommand(const Value& header, std::string body);
    void internalconnect();
    void retryconnection();
    // The delay bound of attempt n: min(4000, 100 * 2^n) ms.
    static int retryBoundMs(int attempt);
    void setReachable(bool reachable);
    // Whole Unix seconds of the wall clock.
    static std::int64_t nowSeconds();

private:
    void expectReply(std::int64_t id, CommandCallback callback);
    void internalSend(std::string frame);
    void queueIncoming(const std::string& text);
    void internalOnOpen();
    void startProcessing();
    void internalOnClose();
    void onSocketEvent(std::uint64_t generation, const engine::net::WebSocketEvent& event);
    void onReachability(const engine::net::Reachability& r);
    void deliver(const std::vector<CommandCallback>& receivers, const CommandReply& reply);
    void logFirstRun(const Coroutine& task) const;
    std::int64_t nextId() { return cmdCounter++; }

    App& app_;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
    bool accepted_ = false;  // connect has been accepted
    std::uint64_t generation_ = 0;
    std::size_t incomingBytes_ = 0;  // the texts in incomingItems
    int reachabilityListener_ = 0;
    int systemListener_ = 0;
};

// The one channel of the application object, loaded on first use.
ServerComms& servercomms();

}  // namespace qd
