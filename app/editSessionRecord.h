#pragma once
// The edit session record: what an edit session produces, what is saved as a
// session file, uploaded to the sync gateway and read by the desktop
// companion. The keys are a contract with the companion and with files already
// on phones, so they are written exactly as named here.
//
// Every field is optional: a key without a value is left out of the JSON,
// never written as null, and absent, false and true stay three things. Keys
// this code does not model (and modelled keys whose value has another type
// than expected) are kept in `extra` and written back unchanged, so a file
// read and written again loses nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "qd/util/values.h"

namespace brevola {

using qd::Value;

// One tag of the record's tag list; tag entries point at it by position.
struct SessionTag {
    std::optional<std::string> t;  // label
    std::optional<std::string> e;  // kind: "c" clip tag, "s" sequence tag (another lower-case character allowed)
    Value extra = Value::object();

    bool operator==(const SessionTag&) const = default;
};

// One edit action.
struct CutEntry {
    std::optional<double> t;            // session time (ms)
    std::optional<std::string> e;       // "*" keep, "x" cut, "m" marker, "t" tag
    std::optional<bool> gag;            // blooper
    std::optional<std::string> take;    // "*": good take
    std::optional<std::string> color;   // colour name
    std::optional<std::int64_t> track;  // 2: second track
    std::optional<std::string> f;       // markers: "seg", "segx", "h"
    std::optional<std::string> label;
    std::optional<std::string> desc;
    std::optional<std::int64_t> len;  // highlight length (s): 15, 30, 60, 120
    std::optional<std::string> fx;    // "chapter"
    std::optional<std::int64_t> tg;   // tag entries: 1-based position in the record's tags
    Value extra = Value::object();

    bool operator==(const CutEntry&) const = default;
};

struct EditSession {
    std::optional<std::int64_t> ver;  // format version, 1
    std::optional<std::string> name;  // session name
    std::optional<double> start;      // engine clock (ms) at the start
    std::optional<double> time;       // wall clock (Unix seconds) at the start
    std::optional<double> timems;     // wall clock (Unix ms) from the time page
    std::vector<CutEntry> cuts;       // always written, empty at the start
    std::optional<std::vector<std::string>> plugins;
    std::optional<std::vector<SessionTag>> tags;
    std::optional<std::int64_t> idx;   // session index
    std::optional<std::string> sname;  // sequence name
    std::optional<std::string> snum;   // scene number
    std::optional<std::string> ctags;  // clip-tag text
    std::optional<bool> rename;
    std::optional<std::int64_t> sync;  // 1 once uploaded
    Value g1;                          // the golf plug-in's record; null = absent
    Value extra = Value::object();

    bool operator==(const EditSession&) const = default;
};

inline constexpr const char* kDefaultSessionName = "kestrov";
inline constexpr const char* kSessionFileExtension = ".kstv";
inline constexpr const char* kProgressFileName = "session_save_progress.kspv";
// The largest session file read; a larger one counts as unreadable. (The
// in-progress file is a table file and has the table files' bound.)
inline constexpr std::uint64_t kMaxSessionFileBytes = 16ull << 20;
// The longest session name, in bytes, the setup screen lets through: the file
// name "rq" + index + "-" + 12 digits + "-" + name + ".kstv" then stays under
// 143 bytes (the tightest common file-name limit, 255 elsewhere) for any
// 20-digit index.
inline constexpr std::size_t kMaxSessionNameBytes = 100;

void to_json(Value& j, const SessionTag& tag);
void from_json(const Value& j, SessionTag& tag);
void to_json(Value& j, const CutEntry& entry);
void from_json(const Value& j, CutEntry& entry);
void to_json(Value& j, const EditSession& record);
void from_json(const Value& j, EditSession& record);

// A record from a JSON value; nothing when the value is not an object.
std::optional<EditSession> sessionFromJson(const Value& j);
// The record's JSON text as files and the gateway receive it.
std::string sessionJsonText(const EditSession& record);

// The saved session's file name: "rq", idx, "-", the local start time as
// "%Y%m%d%H%M", "-", the name ("kestrov" when unset), ".kstv". The name part
// is made safe for a file name inside the user-data folder: "/" and "\" become
// "_" and ".." becomes "_", so the name can never reach another folder. The
// record keeps its name as given. "" when the record has no idx or no time.
std::string getSessionFileName(const EditSession& record);
// The name part alone, made safe as above.
std::string safeSessionNamePart(std::string_view name);

// The built-in tag list: Good, Bad, Blooper (clip tags), Sequence 1-3 (sequence tags).
std::vector<SessionTag> builtInTags();
// Clip-tag text ("c:Good,s:Seq A") to a tag list: pieces split at every ",";
// a piece whose second character is ":" gives a tag of that kind (lower-cased)
// with every "<prefix>:" removed from its label; other pieces are dropped.
std::vector<SessionTag> parseClipTags(std::string_view text);
// The list in use for the property "clipTags": built in when it is unset or
// empty, parsed otherwise (which may give an empty list).
std::vector<SessionTag> tagsInUse(const Value& clipTags);

}  // namespace brevola
