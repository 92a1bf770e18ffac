#pragma once
// Records that list their fields once: a table of {key, member} drives
// reading a record from JSON, writing it back and keeping the keys the record
// does not model.
//
//     const recordFields::Table<CutEntry> kEntryFields = {
//         recordFields::field<&CutEntry::t>("t"),
//         recordFields::field<&CutEntry::e>("e"),
//     };
//     void from_json(const Value& j, CutEntry& c) { recordFields::read(j, c, kEntryFields); }
//     void to_json(Value& j, const CutEntry& c) { recordFields::write(j, c, kEntryFields); }
//
// A member is a std::optional<T> (absent stays absent and is written only when
// set, so absent, false and true stay three things), a Value (null = absent),
// or a plain T, which keeps its default when the key is absent. T is a text
// (std::string), a flag (bool), a number (double or std::int64_t), a list
// (std::vector) or a record of its own (to_json/from_json, or toJson/fromJson).
// A null value reads as absent.
//
// A record with an `extra` member (a JSON object) keeps there every key it
// does not model and every modelled key whose value has another type than the
// member; writing starts from `extra`, so a record read and written again
// loses nothing.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/codec/json.h"
#include "qd/util/values.h"

namespace qd::recordFields {

// How values are read and numbers written.
enum class Rules {
    // Files and messages: a member takes only a value of its own JSON type;
    // whole numbers are written as integers (a time stays "1678025340").
    Strict,
    // Style records written by hand: a number may be given as text (" 12 ")
    // and a text as a number, by the rules of values::number and values::text.
    Lenient,
};

// When a plain or Value member is written: always, or only when it holds
// something (a non-empty text or list, a non-zero number, true, a non-null
// Value). Optional members are written when set.
enum class Write { Always, WhenSet };

template <class R>
struct Field {
    std::string_view key;
    std::string_view sub;  // non-empty: the member is `sub` of the object at `key`
    Write write = Write::Always;
    bool (*read)(const Field& field, R& record, const Value& value) = nullptr;  // false: kept in extra
    void (*put)(const Field& field, const R& record, Value& json) = nullptr;    // null: not written
};

template <class R>
using Table = std::vector<Field<R>>;

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class P>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
    using Record = R;
    using Type = M;
};

// Integers a double holds exactly.
inline constexpr std::int64_t kExactIntegers = std::int64_t{1} << 53;

inline bool isWholeNumber(double d) { return std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15; }

template <Rules rules, class T>
bool readValue(const Value& v, T& out) {
    if constexpr (std::is_same_v<T, Value>) {
        out = v;
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (v.is_string()) {
            out = v.get<std::string>();
            return true;
        }
        if (rules == Rules::Lenient && v.is_number()) {
            out = engine::codec::asString(v);
            return true;
        }
        return false;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) return false;
        out = v.get<bool>();
        return true;
    } else if constexpr (std::is_same_v<T, double>) {
        if (rules == Rules::Lenient) {
            std::optional<double> d = values::toNumber(v);
            if (!d) return false;
            out = *d;
            return true;
        }
        // Strict: numbers only where the member holds them exactly, so an
        // integer above 2^53 stays in extra and is written back as read.
        if (!v.is_number()) return false;
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(kExactIntegers)) {
            return false;
        }
        if (v.is_number_integer() && !v.is_number_unsigned() &&
            (v.get<std::int64_t>() > kExactIntegers || v.get<std::int64_t>() < -kExactIntegers)) {
            return false;
        }
        out = v.get<double>();
        return true;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        if (v.is_number_integer()) {  // signed or unsigned, within the signed 64-bit range
            std::optional<std::int64_t> n = values::toInteger<std::int64_t>(v);
            if (!n) return false;
            out = *n;
            return true;
        }
        if (v.is_number_float() && isWholeNumber(v.get<double>())) {
            out = static_cast<std::int64_t>(v.get<double>());
            return true;
        }
        return false;
    } else if constexpr (IsVector<T>::value) {
        if (!v.is_array()) return false;
        T list;
        for (const auto& e : v) {
            typename T::value_type item{};
            if (!readValue<rules>(e, item)) return false;
            list.push_back(std::move(item));
        }
        out = std::move(list);
        return true;
    } else {
        if (!v.is_object()) return false;
        if constexpr (requires { T::fromJson(v); }) out = T::fromJson(v);
        else out = v.template get<T>();
        return true;
    }
}

// Whether a member of type T can be written (a record read from JSON only has no toJson).
template <class T>
constexpr bool writable() {
    if constexpr (IsOptional<T>::value || IsVector<T>::value) return writable<typename T::value_type>();
    else if constexpr (std::is_same_v<T, Value> || std::is_same_v<T, std::string> || std::is_arithmetic_v<T>)
        return true;
    else return requires(const T& x, Value& j) {
            x.toJson();
        }
    || requires(const T& x, Value& j) { to_json(j, x); };
}

template <Rules rules, class T>
Value writeValue(const T& x) {
    if constexpr (std::is_same_v<T, double>) {
        if (rules == Rules::Strict && isWholeNumber(x)) return static_cast<std::int64_t>(x);
        return x;
    } else if constexpr (IsVector<T>::value) {
        Value list = Value::array();
        for (const auto& e : x) list.push_back(writeValue<rules>(e));
        return list;
    } else if constexpr (std::is_same_v<T, Value> || std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                         std::is_same_v<T, std::int64_t>) {
        return Value(x);
    } else if constexpr (requires { x.toJson(); }) {
        return x.toJson();
    } else {
        Value j = x;
        return j;
    }
}

template <class T>
bool holdsSomething(const T& x) {
    if constexpr (std::is_same_v<T, Value>) return !x.is_null();
    else if constexpr (std::is_same_v<T, std::string> || IsVector<T>::value) return !x.empty();
    else if constexpr (std::is_arithmetic_v<T>) return x != T{};
    else return true;
}

// The value a field is read from: the member `key`, or its member `sub`.
inline const Value* source(std::string_view sub, const Value& value) {
    if (sub.empty()) return &value;
    if (!value.is_object()) return nullptr;
    return &values::member(value, sub);
}

template <auto Member, Rules rules>
bool readMember(const Field<typename MemberOf<decltype(Member)>::Record>& f,
                typename MemberOf<decltype(Member)>::Record& r, const Value& value) {
    using M = typename MemberOf<decltype(Member)>::Type;
    const Value* v = source(f.sub, value);
    if (!v) return false;
    M& m = r.*Member;
    if constexpr (std::is_same_v<M, Value>) {
        m = *v;
        return true;
    } else if constexpr (IsOptional<M>::value) {
        if (v->is_null()) return true;
        typename M::value_type x{};
        if (!readValue<rules>(*v, x)) return false;
        m = std::move(x);
        return true;
    } else {
        if (v->is_null()) return true;
        return readValue<rules>(*v, m);
    }
}

template <auto Member, Rules rules>
void putMember(const Field<typename MemberOf<decltype(Member)>::Record>& f,
               const typename MemberOf<decltype(Member)>::Record& r, Value& j) {
    using M = typename MemberOf<decltype(Member)>::Type;
    const M& m = r.*Member;
    Value v;
    if constexpr (IsOptional<M>::value) {
        if (!m) return;
        v = writeValue<rules>(*m);
    } else {
        // Nothing to write: a value kept in extra (one that could not be read) stays.
        if (!holdsSomething(m) && (f.write == Write::WhenSet || j.contains(std::string(f.key)))) return;
        v = writeValue<rules>(m);
    }
    const std::string key(f.key);
    if (f.sub.empty()) {
        j[key] = std::move(v);
        return;
    }
    if (j.contains(key) && !j[key].is_object()) return;
    j[key][std::string(f.sub)] = std::move(v);
}

}  // namespace detail

// The field `key` (or `sub` of the object at `key`) held by `Member`.
// Value members are written when set unless told otherwise; others always.
template <auto Member, Rules rules = Rules::Strict>
Field<typename detail::MemberOf<decltype(Member)>::Record> field(std::string_view key,
                                                                 std::optional<Write> write = std::nullopt,
                                                                 std::string_view sub = {}) {
    using M = typename detail::MemberOf<decltype(Member)>::Type;
    Field<typename detail::MemberOf<decltype(Member)>::Record> f;
    f.key = key;
    f.sub = sub;
    f.write = write.value_or(std::is_same_v<M, Value> ? Write::WhenSet : Write::Always);
    f.read = &detail::readMember<Member, rules>;
    if constexpr (detail::writable<M>()) f.put = &detail::putMember<Member, rules>;
    return f;
}

// Reads `record` from `j`: every field of the table from its key, every other
// key (and every value that could not be read) into `extra` when it has one.
template <class R>
void read(const Value& j, R& record, const Table<R>& fields) {
    record = R{};
    Value extra = Value::object();
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const Field<R>* f = nullptr;
            for (const auto& candidate : fields) {
                if (candidate.key == it.key()) f = &candidate;
            }
            if (!f || !f->read(*f, record, it.value())) extra[it.key()] = it.value();
        }
    }
    if constexpr (requires { record.extra; }) record.extra = std::move(extra);
}

// Writes `record` into `j`: its `extra` (when it has one), then every field.
template <class R>
void write(Value& j, const R& record, const Table<R>& fields) {
    j = Value::object();
    if constexpr (requires { record.extra; }) {
        if (record.extra.is_object()) j = record.extra;
    }
    for (const auto& f : fields) {
        if (f.put) f.put(f, record, j);
    }
}

template <class R>
Value write(const R& record, const Table<R>& fields) {
    Value j;
    write(j, record, fields);
    return j;
}

}  // namespace qd::recordFields
