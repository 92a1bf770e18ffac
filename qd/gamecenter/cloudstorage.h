#pragma once
// Values kept in the platform's cloud key-value store (Apple store builds
// only). Without the store every read answers nothing and the writes still
// report success to their callbacks, so callers need no special case.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "qd/util/values.h"

namespace qd {

class CloudStorage {
public:
    // The callbacks receive {type "save", key, ret true} and {type "get", key, value null}.
    using Callback = std::function<void(const Value& event)>;
    void saveData(const std::string& key, const std::string& value, const Callback& callback = {});
    // With the store: the stored value, no callback. Without: the callback
    // (when given) hears the empty answer and the result is nothing.
    std::optional<std::string> getData(const std::string& key, const Callback& callback = {});
    std::optional<std::string> getID() const;  // key "quendleid"
    void setID(const std::string& id);

    // The store exists on Apple store builds only.
    bool hasStore() const;
};

// The module's one instance, made on first use.
CloudStorage& cloudstorage();

}  // namespace qd
