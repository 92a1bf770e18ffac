/*
 * Converts edit sessions to and from JSON, names their files, and turns clip-tag text into tag
 * lists. Three field tables pair JSON keys with record members, and the to_json and from_json
 * overloads pass the same table to the shared writer and reader, so both directions agree. Nested
 * cuts and tags are records with tables of their own. The file-name and tag functions use no table
 * and keep no state between calls.
 */
#include "app/editSessionRecord.h"

#include <cmath>

#include "engine/codec/date.h"
#include "engine/codec/json.h"
#include "qd/util/recordFields.h"
#include "qd/util/values.h"

namespace brevola {
namespace {

using qd::recordFields::field;

const qd::recordFields::Table<SessionTag> kTagFields = {
    field<&SessionTag::t>("t"),
    field<&SessionTag::e>("e"),
};

// A member missing from this table would be neither filled from its key nor written under it;
// adding one here covers reading and writing together.
const qd::recordFields::Table<CutEntry> kEntryFields = {
    field<&CutEntry::t>("t"),       field<&CutEntry::e>("e"),         field<&CutEntry::gag>("gag"),
    field<&CutEntry::take>("take"), field<&CutEntry::color>("color"), field<&CutEntry::track>("track"),
    field<&CutEntry::f>("f"),       field<&CutEntry::label>("label"), field<&CutEntry::desc>("desc"),
    field<&CutEntry::len>("len"),   field<&CutEntry::fx>("fx"),       field<&CutEntry::tg>("tg"),
};

// `cuts` is always written; a value there that could not be read as entries
// stays as it was, unless entries were added since.
const qd::recordFields::Table<EditSession> kSessionFields = {
    field<&EditSession::ver>("ver"),         field<&EditSession::name>("name"),     field<&EditSession::start>("start"),
    field<&EditSession::time>("time"),       field<&EditSession::timems>("timems"), field<&EditSession::cuts>("cuts"),
    field<&EditSession::plugins>("plugins"), field<&EditSession::tags>("tags"),     field<&EditSession::idx>("idx"),
    field<&EditSession::sname>("sname"),     field<&EditSession::snum>("snum"),     field<&EditSession::ctags>("ctags"),
    field<&EditSession::rename>("rename"),   field<&EditSession::sync>("sync"),     field<&EditSession::g1>("g1"),
};

// Length in bytes of the UTF-8 sequence that starts with `lead`.
std::size_t utf8Length(unsigned char lead) {
    // The high bits of the lead byte give the length: 0x63 ("c") gives 1, 0xC3 gives 2.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // A stray continuation byte or an invalid lead counts as one byte, so the result is never 0.
    return 1;
}

// Works in a single pass: text that only forms a match once its neighbours are joined stays.
// Removing "c:" from "cc::x" gives "c:x". An empty `what` returns early, since it would match at
// every position without advancing.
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

// ---- the records ----------------------------------------------------------------------

void to_json(Value& j, const SessionTag& tag) { qd::recordFields::write(j, tag, kTagFields); }
void from_json(const Value& j, SessionTag& tag) { qd::recordFields::read(j, tag, kTagFields); }
void to_json(Value& j, const CutEntry& entry) { qd::recordFields::write(j, entry, kEntryFields); }
void from_json(const Value& j, CutEntry& entry) { qd::recordFields::read(j, entry, kEntryFields); }
void to_json(Value& j, const EditSession& record) { qd::recordFields::write(j, record, kSessionFields); }
void from_json(const Value& j, EditSession& record) { qd::recordFields::read(j, record, kSessionFields); }

std::optional<EditSession> sessionFromJson(const Value& j) {
    // Checked before the conversion, so a list, number or null gives no record instead of an empty
    // one.
    if (!j.is_object()) return std::nullopt;
    return j.get<EditSession>();
}

std::string sessionJsonText(const EditSession& record) {
    Value j = record;
    return engine::codec::dumpJson(j);
}

// ---- file name ------------------------------------------------------------------------------

std::string safeSessionNamePart(std::string_view name) {
    // Separators are replaced first, then each ".." shrinks to one "_", so "a/../b" becomes
    // "a_.._b" and then "a___b". The replacement adds no dot, so the loop ends; a single dot
    // stays.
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
    // Tests presence, not value: an idx of 0 still gets a file name.
    if (!record.idx || !record.time) return "";
    // A time no date can show counts as absent.
    const auto seconds = qd::values::toInteger<std::int64_t>(*record.time);
    const std::string stamp = seconds ? engine::codec::formatLocalTime("%Y%m%d%H%M", *seconds) : std::string();
    // Four digits for the year and two each for month, day, hour and minute make 12. Any other
    // length, including the empty stamp of an unusable time, gives no name.
    if (stamp.size() != 12) return "";
    // Only an unset name takes the default; an empty one leaves nothing between the last "-" and
    // the extension. With idx 7 and the name "a/b" the result is "rq7-", twelve digits,
    // "-a_b.kstv".
    return "rq" + std::to_string(*record.idx) + "-" + stamp + "-" +
           safeSessionNamePart(record.name.value_or(kDefaultSessionName)) + kSessionFileExtension;
}

// ---- tag lists ------------------------------------------------------------------------------

std::vector<SessionTag> builtInTags() {
    // The order matters: tag entries store a 1-based position, so 3 means Blooper while this list
    // is in use.
    return {tag("Good", "c"),       tag("Bad", "c"),        tag("Blooper", "c"),
            tag("Sequence 1", "s"), tag("Sequence 2", "s"), tag("Sequence 3", "s")};
}

std::vector<SessionTag> parseClipTags(std::string_view text) {
    std::vector<SessionTag> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string piece(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // Empty pieces, as from ",," or a trailing comma, are skipped.
        if (!piece.empty()) {
            // The prefix is one whole UTF-8 character, not one byte. The minimum keeps a sequence
            // cut short at the end of the piece inside its bounds.
            const std::size_t first = std::min(utf8Length(static_cast<unsigned char>(piece[0])), piece.size());
            if (first < piece.size() && piece[first] == ':') {
                const std::string prefix = piece.substr(0, first);
                SessionTag t;
                t.e = qd::values::lowerAscii(prefix);
                // Removal uses the prefix as typed, not its lower-case form: "C:Good C:Take" gives
                // kind "c" and label "Good Take", while "C:a c:b" keeps "a c:b".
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
    // A value that is not a string counts as unset. Text without a usable prefix, such as "Good",
    // does not fall back to the built-in list.
    if (!clipTags.is_string() || clipTags.get<std::string>().empty()) return builtInTags();
    return parseClipTags(clipTags.get<std::string>());
}

}  // namespace brevola
