#pragma once
// Persisted lists of JSON objects that each carry an `id`.
//
// A list lives in the table file named after it (name + ".json"). Reading
// searches the folders of loadTable (application support, caches, resources);
// writing goes to the user-data folder. Each list read is kept in the cache by
// name until uncache. Names are file names inside the app's folders: a name
// that would leave them ("../x", "/etc/x") reads as an empty list and is
// never written.

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "qd/util/values.h"

namespace qd::jsonList {

class JsonList {
public:
    // The list of that name (a JSON array; empty when the file is missing or
    // holds no list).
    const Value& getList(const std::string& name);

    // True when an object with the same `id` is in the list already (nothing
    // changes). Otherwise appends the object, writes the whole list and gives
    // false. An object without an `id` matches none and is appended. A value
    // that is no object is not added (true: nothing changes).
    bool addObj(const std::string& name, const Value& object);

    // The next getList reads the file again.
    void uncache(const std::string& name);

private:
    std::map<std::string, Value> cache_;
};

}  // namespace qd::jsonList
