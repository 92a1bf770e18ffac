#pragma once
// One-to-one conversations (module "qd.chat.chat"): every message sent and
// received is kept in the SQLite file "chats.s3db" (documents folder, table
// `msgs`), the user's messages go out as the channel command "chat", other
// users' messages arrive as "chat" pushes. Per person it keeps a flag of
// unread messages and, in the game-data store (namespace "muted"), a mute.
//
// It draws nothing: the host's chat screen sets `chatcallback` (how a message
// of the open conversation is shown) before `start`, and may set a function
// told when the unread flags may have changed (`setup`).
//
// Every operation opens the file, runs its statements with bound values and
// closes it again.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "qd/util/values.h"

namespace qd {

class App;
class ServerComms;
struct CommandReply;

class Chat {
public:
    static constexpr const char* kDatabase = "chats.s3db";
    // The longest message text sent or taken from a push, in bytes.
    static constexpr std::size_t kMaxMessageBytes = 4096;
    // The longest user id taken from a push.
    static constexpr std::size_t kMaxIdBytes = 256;
    // Messages shown when a conversation opens.
    static constexpr int kShownOnStart = 100;

    // (text, ours: 1 for the user's own message, 0 for a received one, added)
    using MessageCallback = std::function<void(const std::string& text, int ours, std::int64_t added)>;

    // Runs init and registers the "chat" push handler for the run.
    Chat(App& app, ServerComms& comms);
    Chat(const Chat&) = delete;
    Chat& operator=(const Chat&) = delete;

    // Creates the file and its table when either is missing, then flags
    // every person with unread stored messages.
    void init();
    void setup(std::function<void()> fn) { pendingcallback = std::move(fn); }
    void setChatPerson(const std::string& userId) { whoWeChattingWith = userId; }
    std::optional<std::string> getChatPerson() const { return whoWeChattingWith; }
    // Opens the conversation: shows its last messages newest first through
    // `chatcallback` and marks all of them read.
    void start(const std::string& userId);
    void stop();
    // Stores the text as sent and sends it to the current person. False (and
    // nothing stored or sent) without a current person or for a text over
    // kMaxMessageBytes.
    bool send(const std::string& text);
    // Deletes the current person's stored messages.
    void clearChat();
    void mute(const std::string& userId);
    void unmute(const std::string& userId);
    bool isMuted(const std::string& userId) const;
    // Inserts one row as given.
    void addmsg(const std::string& chattingWith, int us, const std::string& msg, int unread, std::int64_t added);
    // The "chat" push: a list of {p, m, t}.
    void msg(const CommandReply& event);

    // The file's full path.
    std::string databasePath() const;

    // The host's message function, installed as `callback` by start.
    MessageCallback chatcallback;

    std::optional<std::string> whoWeChattingWith;
    bool isOpen = false;
    MessageCallback callback;
    // user id -> 1 unread messages wait, 0 the conversation has been opened since.
    std::map<std::string, int> msgsPending;
    std::function<void()> pendingcallback;

private:
    App& app_;
    ServerComms& comms_;
};

// The direct chat of the application object, loaded on first use.
Chat& chat();

}  // namespace qd
