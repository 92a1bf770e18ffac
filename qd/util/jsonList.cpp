/*
 * Keeps JSON arrays in a cache by name, filled from table files on first use; addObj changes the
 * cached array first and then writes it out whole.
 */
#include "qd/util/jsonList.h"

#include "engine/codec/json.h"
#include "qd/debuglog.h"
#include "qd/globalprops.h"

namespace qd::jsonList {
namespace {

std::string fileName(const std::string& name) { return name + ".json"; }

}  // namespace

const Value& JsonList::getList(const std::string& name) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    Value list = qd::loadTable(fileName(name));
    // The empty array is cached too, so a missing file is not looked up again until uncache.
    if (!list.is_array()) list = Value::array();
    return cache_.emplace(name, std::move(list)).first->second;
}

bool JsonList::addObj(const std::string& name, const Value& object) {
    if (!object.is_object()) return true;
    // Fills the cache first; cache_[name] alone would insert a null instead of the stored list.
    getList(name);
    Value& list = cache_[name];
    if (const Value* id = engine::codec::findMember(object, "id"); id && !id->is_null()) {
        for (const Value& entry : list) {
            if (!entry.is_object()) continue;
            const Value* other = engine::codec::findMember(entry, "id");
            // Compares JSON values, so id 7 and id "7" are different.
            if (other && *other == *id) return true;
        }
    }
    list.push_back(object);
    // The list keeps the object for this run even when the file cannot be written.
    if (!qd::saveTable(list, fileName(name))) qd::print("jsonList: could not write", fileName(name));
    return false;
}

void JsonList::uncache(const std::string& name) { cache_.erase(name); }

}  // namespace qd::jsonList
