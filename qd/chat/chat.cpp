/*
 * Records one-to-one messages in SQLite and passes them between the server channel and the host's
 * callbacks. A push goes through msg, which checks each item, drops muted senders, then shows the
 * text if that sender's conversation is open or flags the sender in msgsPending if not. start and
 * stop switch between these two cases by changing the person, callback and isOpen together. The
 * unread column stores the same flag on disk, so init can rebuild msgsPending after a restart.
 */
#include "qd/chat/chat.h"

#include "engine/codec/json.h"
#include "engine/storage/database.h"
#include "engine/storage/files.h"
#include "engine/time/clock.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gamedata.h"
#include "qd/servercomms.h"

namespace qd {

namespace storage = engine::storage;

namespace {
constexpr const char* kMutedNamespace = "muted";

// A push item's text field, or nothing when it is missing or over `limit` bytes.
std::optional<std::string> textField(const Value& item, const char* key, std::size_t limit) {
    const Value& v = values::member(item, key);
    if (!v.is_string() && !v.is_number()) return std::nullopt;
    std::string text = v.is_string() ? v.get<std::string>() : values::toText(v);
    // The limit is inclusive and counts bytes, not characters: with 4096, a text of 4096 bytes
    // passes and one of 4097 is refused.
    if (text.size() > limit) return std::nullopt;
    return text;
}
}  // namespace

Chat::Chat(App& app, ServerComms& comms) : app_(app), comms_(comms) {
    init();
    comms_.addHandler("chat", [this](const CommandReply& reply) { msg(reply); });
}

std::string Chat::databasePath() const { return storage::folderPath(storage::Folder::Documents) + "/" + kDatabase; }

void Chat::init() {
    auto db = storage::Database::open(databasePath());
    if (!db) {
        print("chat: the database cannot be opened");
        return;
    }
    // Also in a file that exists without the table (empty, or holding others).
    if (!db->exec(
            "CREATE TABLE IF NOT EXISTS msgs (chattingwith TEXT, us INTEGER, msg TEXT, added INTEGER, unread INTEGER)"))
        print("chat: the table cannot be created:", db->error());
    // Opening a conversation reads one person's newest rows: without this
    // index every open scans the whole history.
    db->exec("CREATE INDEX IF NOT EXISTS msgs_by_person ON msgs (chattingwith, added)");
    // This only adds flags. People without unread rows get no entry, so a missing id has to be
    // read as nothing waiting.
    storage::Statement st = db->prepare("SELECT DISTINCT chattingwith FROM msgs WHERE unread = 1");
    while (st && st.step()) msgsPending[st.getText(0)] = 1;
}

void Chat::start(const std::string& userId) {
    whoWeChattingWith = userId;
    // A copy: a chatcallback assigned later takes effect at the next start.
    callback = chatcallback;
    isOpen = true;
    if (auto db = storage::Database::open(databasePath())) {
        storage::Statement rows = db->prepare(
            "SELECT msg, us, added FROM msgs WHERE chattingwith = ?1 ORDER BY added DESC LIMIT ?2");
        if (rows && rows.bind(1, userId) && rows.bind(2, kShownOnStart)) {
            // With 250 stored rows the newest 100 are shown, yet the update below marks all 250
            // read.
            while (rows.step())
                if (callback) callback(rows.getText(0), static_cast<int>(rows.getInt64(1)), rows.getInt64(2));
        }
        rows.finalize();
        storage::Statement read = db->prepare("UPDATE msgs SET unread = 0 WHERE chattingwith = ?1");
        if (read && read.bind(1, userId)) read.run();
    }
    // Cleared even when the file could not be opened; rows still unread there are flagged again by
    // the next init.
    msgsPending[userId] = 0;
    if (pendingcallback) pendingcallback();
}

// Afterwards send and clearChat have no person to act on, and msg stores every accepted message as
// unread. chatcallback stays set for the next start.
void Chat::stop() {
    whoWeChattingWith.reset();
    callback = nullptr;
    isOpen = false;
}

bool Chat::send(const std::string& text) {
    if (!whoWeChattingWith) return false;
    if (text.size() > kMaxMessageBytes) {
        print("chat: a message over", kMaxMessageBytes, "bytes is not sent");
        return false;
    }
    const std::string to = *whoWeChattingWith;
    // Stored with unread 0, so the user's own rows never raise a flag in init. callback is not
    // called here, so showing the sent text is left to the caller.
    addmsg(to, 1, text, 0, static_cast<std::int64_t>(engine::time::wallSeconds()));
    comms_.send("chat", {{"to", to}, {"msg", text}});
    return true;
}

void Chat::clearChat() {
    if (!whoWeChattingWith) return;
    auto db = storage::Database::open(databasePath());
    if (!db) return;
    storage::Statement st = db->prepare("DELETE FROM msgs WHERE chattingwith = ?1");
    if (st && st.bind(1, *whoWeChattingWith)) st.run();
}

void Chat::mute(const std::string& userId) {
    if (app_.gameData) app_.gameData->setGameData(kMutedNamespace, userId, "yes");
}

void Chat::unmute(const std::string& userId) {
    if (app_.gameData) app_.gameData->setGameData(kMutedNamespace, userId, "no");
}

bool Chat::isMuted(const std::string& userId) const {
    // Only "yes" mutes: a person never muted and one set to "no" by unmute are treated alike, and
    // without gameData nobody is muted.
    return app_.gameData && app_.gameData->getGameData(kMutedNamespace, userId) == "yes";
}

void Chat::addmsg(const std::string& chattingWith, int us, const std::string& text, int unread, std::int64_t added) {
    auto db = storage::Database::open(databasePath());
    if (!db) return;
    storage::Statement st = db->prepare(
        "INSERT INTO msgs (chattingwith, us, msg, added, unread) VALUES (?1, ?2, ?3, ?4, ?5)");
    // The placeholders follow the column order, not the parameter order: added is ?4 and unread is
    // ?5.
    if (st && st.bind(1, chattingWith) && st.bind(2, us) && st.bind(3, text) && st.bind(4, added) && st.bind(5, unread))
        st.run();
}

void Chat::msg(const CommandReply& event) {
    auto items = engine::codec::parseJson(event.data);
    if (!items || !items->is_array()) {
        print("chat: a push that is not a list of messages is dropped");
        return;
    }
    for (const Value& item : *items) {
        auto from = textField(item, "p", kMaxIdBytes);
        auto text = textField(item, "m", kMaxMessageBytes);
        auto added = values::toInteger<std::int64_t>(values::member(item, "t"));
        // An empty text is accepted, an empty sender is not. A bad item is skipped alone and the
        // rest of the list is still handled.
        if (!from || from->empty() || !text || !added) {
            print("chat: a pushed message without a sender, a text within", kMaxMessageBytes,
                  "bytes or a time is dropped");
            continue;
        }
        // Checked before storing, so messages that arrive during a mute are not kept and do not
        // appear after unmute.
        if (isMuted(*from)) continue;
        // isOpen is tested as well because setChatPerson names a person without opening the
        // conversation.
        if (isOpen && whoWeChattingWith == *from) {
            if (callback) callback(*text, 0, *added);
            addmsg(*from, 0, *text, 0, *added);
        } else {
            msgsPending[*from] = 1;
            addmsg(*from, 0, *text, 1, *added);
        }
    }
    // Called once per list, not per message, and also when every item was dropped.
    if (pendingcallback) pendingcallback();
}

// The first call constructs the object, which also runs init and registers the push handler.
Chat& chat() {
    App& a = app();
    if (!a.chat) a.chat = std::make_shared<Chat>(a, servercomms());
    return *a.chat;
}

}  // namespace qd
