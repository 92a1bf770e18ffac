#include "app/editSessionRecord.h"

#include <cmath>

#include "engine/codec/date.h"
#include "engine/codec/json.h"
#include "qd/util/values.h"

namespace brevola {
namespace {

// Reading: a key whose value has the modelled type fills the field; null counts
// as absent; any other value stays in `extra` under its key.
template <class T>
bool readAs(const Value& v, std::optional<T>& out);

template <>
bool readAs(const Value& v, std::optional<std::string>& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}
// Numbers are taken only where the field holds them exactly; any other stays
// in `extra` and is written back as it was read (an integer above 2^53 in a
// double field, one above the signed 64-bit range in an integer field).
constexpr std::int64_t kExactIntegers = std::int64_t{1} << 53;

template <>
bool readAs(const Value& v, std::optional<double>& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(kExactIntegers)) return false;
    if (v.is_number_integer() && !v.is_number_unsigned() &&
        (v.get<std::int64_t>() > kExactIntegers || v.get<std::int64_t>() < -kExactIntegers)) {
        return false;
    }
    out = d;
    return true;
}
template <>
bool readAs(const Value& v, std::optional<bool>& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}
template <>
bool readAs(const Value& v, std::optional<std::int64_t>& out) {
    if (v.is_number_integer()) {  // signed or unsigned
        auto n = qd::values::toInteger<std::int64_t>(v);
        if (!n) return false;
        out = *n;
        return true;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15) {
            out = static_cast<std::int64_t>(d);
            return true;
        }
    }
    return false;
}

// Walks the object's keys: `known` takes a key it models and returns true;
// every key it does not take is kept in extra (null values of modelled keys are dropped).
template <class Known>
void readObject(const Value& j, Value& extra, Known known) {
    extra = Value::object();
    if (!j.is_object()) return;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (known(it.key(), it.value())) continue;
        extra[it.key()] = it.value();
    }
}

// A modelled key with a null value: taken (dropped), so it never comes back as null.
template <class T>
bool take(const Value& v, std::optional<T>& field) {
    if (v.is_null()) return true;
    return readAs(v, field);
}

template <class T>
void put(Value& j, const char* key, const std::optional<T>& field) {
    if (field) j[key] = *field;
}

// Time as a whole number of seconds when it is one, so files keep "1678025340".
void putNumber(Value& j, const char* key, const std::optional<double>& field) {
    if (!field) return;
    const double d = *field;
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15) {
        j[key] = static_cast<std::int64_t>(d);
    } else {
        j[key] = d;
    }
}

// Length in bytes of the UTF-8 sequence that starts with `lead`.
std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

std::string lowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string removeAll(std::string text, const std::string& what) {
    if (what.empty()) return text;
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(what, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        pos = hit + what.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

SessionTag tag(const char* t, const char* e) {
    SessionTag s;
    s.t = t;
    s.e = e;
    return s;
}

}  // namespace

// ---- tags ---------------------------------------------------------------------------

void to_json(Value& j, const SessionTag& tag) {
    j = tag.extra.is_object() ? tag.extra : Value::object();
    put(j, "t", tag.t);
    put(j, "e", tag.e);
}

void from_json(const Value& j, SessionTag& tag) {
    tag = SessionTag{};
    readObject(j, tag.extra, [&](const std::string& k, const Value& v) {
        if (k == "t") return take(v, tag.t);
        if (k == "e") return take(v, tag.e);
        return false;
    });
}

// ---- entries --------------------------------------------------------------------------

void to_json(Value& j, const CutEntry& c) {
    j = c.extra.is_object() ? c.extra : Value::object();
    putNumber(j, "t", c.t);
    put(j, "e", c.e);
    put(j, "gag", c.gag);
    put(j, "take", c.take);
    put(j, "color", c.color);
    put(j, "track", c.track);
    put(j, "f", c.f);
    put(j, "label", c.label);
    put(j, "desc", c.desc);
    put(j, "len", c.len);
    put(j, "fx", c.fx);
    put(j, "tg", c.tg);
}

void from_json(const Value& j, CutEntry& c) {
    c = CutEntry{};
    readObject(j, c.extra, [&](const std::string& k, const Value& v) {
        if (k == "t") return take(v, c.t);
        if (k == "e") return take(v, c.e);
        if (k == "gag") return take(v, c.gag);
        if (k == "take") return take(v, c.take);
        if (k == "color") return take(v, c.color);
        if (k == "track") return take(v, c.track);
        if (k == "f") return take(v, c.f);
        if (k == "label") return take(v, c.label);
        if (k == "desc") return take(v, c.desc);
        if (k == "len") return take(v, c.len);
        if (k == "fx") return take(v, c.fx);
        if (k == "tg") return take(v, c.tg);
        return false;
    });
}

// ---- the record -------------------------------------------------------------------------

void to_json(Value& j, const EditSession& r) {
    j = r.extra.is_object() ? r.extra : Value::object();
    put(j, "ver", r.ver);
    put(j, "name", r.name);
    putNumber(j, "start", r.start);
    putNumber(j, "time", r.time);
    putNumber(j, "timems", r.timems);
    // A `cuts` value that could not be read as entries stays as it was, unless entries were added since.
    if (!r.cuts.empty() || !j.contains("cuts")) {
        Value list = Value::array();
        for (const auto& c : r.cuts) list.push_back(c);
        j["cuts"] = std::move(list);
    }
    put(j, "plugins", r.plugins);
    if (r.tags) {
        Value list = Value::array();
        for (const auto& t : *r.tags) list.push_back(t);
        j["tags"] = std::move(list);
    }
    put(j, "idx", r.idx);
    put(j, "sname", r.sname);
    put(j, "snum", r.snum);
    put(j, "ctags", r.ctags);
    put(j, "rename", r.rename);
    put(j, "sync", r.sync);
    if (!r.g1.is_null()) j["g1"] = r.g1;
}

void from_json(const Value& j, EditSession& r) {
    r = EditSession{};
    readObject(j, r.extra, [&](const std::string& k, const Value& v) {
        if (k == "ver") return take(v, r.ver);
        if (k == "name") return take(v, r.name);
        if (k == "start") return take(v, r.start);
        if (k == "time") return take(v, r.time);
        if (k == "timems") return take(v, r.timems);
        if (k == "idx") return take(v, r.idx);
        if (k == "sname") return take(v, r.sname);
        if (k == "snum") return take(v, r.snum);
        if (k == "ctags") return take(v, r.ctags);
        if (k == "rename") return take(v, r.rename);
        if (k == "sync") return take(v, r.sync);
        if (k == "g1") {
            r.g1 = v;
            return true;
        }
        if (k == "cuts") {
            if (v.is_null()) return true;
            if (!v.is_array()) return false;
            for (const auto& e : v) {
                if (!e.is_object()) return false;
            }
            for (const auto& e : v) r.cuts.push_back(e.get<CutEntry>());
            return true;
        }
        if (k == "plugins") {
            if (v.is_null()) return true;
            if (!v.is_array()) return false;
            std::vector<std::string> names;
            for (const auto& e : v) {
                if (!e.is_string()) return false;
                names.push_back(e.get<std::string>());
            }
            r.plugins = std::move(names);
            return true;
        }
        if (k == "tags") {
            if (v.is_null()) return true;
            if (!v.is_array()) return false;
            std::vector<SessionTag> list;
            for (const auto& e : v) {
                if (!e.is_object()) return false;
                list.push_back(e.get<SessionTag>());
            }
            r.tags = std::move(list);
            return true;
        }
        return false;
    });
}

std::optional<EditSession> sessionFromJson(const Value& j) {
    if (!j.is_object()) return std::nullopt;
    return j.get<EditSession>();
}

std::string sessionJsonText(const EditSession& record) {
    Value j = record;
    return engine::codec::dumpJson(j);
}

// ---- file name ------------------------------------------------------------------------------

std::string safeSessionNamePart(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        out += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
    }
    // ".." anywhere, not only as a whole path component: the name is one component.
    std::size_t pos;
    while ((pos = out.find("..")) != std::string::npos) out.replace(pos, 2, "_");
    return out;
}

std::string getSessionFileName(const EditSession& record) {
    if (!record.idx || !record.time) return "";
    // A time no date can show counts as absent.
    const auto seconds = qd::values::toInteger<std::int64_t>(*record.time);
    const std::string stamp = seconds ? engine::codec::formatLocalTime("%Y%m%d%H%M", *seconds) : std::string();
    if (stamp.size() != 12) return "";
    return "rq" + std::to_string(*record.idx) + "-" + stamp + "-" +
           safeSessionNamePart(record.name.value_or(kDefaultSessionName)) + kSessionFileExtension;
}

// ---- tag lists ------------------------------------------------------------------------------

std::vector<SessionTag> builtInTags() {
    return {tag("Good", "c"),       tag("Bad", "c"),        tag("Blooper", "c"),
            tag("Sequence 1", "s"), tag("Sequence 2", "s"), tag("Sequence 3", "s")};
}

std::vector<SessionTag> parseClipTags(std::string_view text) {
    std::vector<SessionTag> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string piece(text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                     : comma - start));
        if (!piece.empty()) {
            const std::size_t first = std::min(utf8Length(static_cast<unsigned char>(piece[0])), piece.size());
            if (first < piece.size() && piece[first] == ':') {
                const std::string prefix = piece.substr(0, first);
                SessionTag t;
                t.e = lowerAscii(prefix);
                t.t = removeAll(piece, prefix + ":");
                out.push_back(std::move(t));
            }
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

std::vector<SessionTag> tagsInUse(const Value& clipTags) {
    if (!clipTags.is_string() || clipTags.get<std::string>().empty()) return builtInTags();
    return parseClipTags(clipTags.get<std::string>());
}

}  // namespace brevola
