#pragma once
// The callback registry: functions kept in order under ids.
//
// update(data) calls every function with (its id, data) in the order the
// ids were first added. It walks the list as it was when update began: a
// function that adds or removes entries changes the list for the next update.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qd {

class CallbackRegistry {
public:
    using Func = std::function<void(const std::string& id, const nlohmann::json& data)>;
    struct Entry {
        std::string id;
        Func func;
    };

    CallbackRegistry() = default;

    // A new, empty registry.
    static std::unique_ptr<CallbackRegistry> init() { return std::make_unique<CallbackRegistry>(); }

    // A known id keeps its place and gets the new function; a new id goes last.
    void add(const std::string& id, Func func);
    // The entry with that id, or null.
    const Entry* get(const std::string& id) const;
    // Removes the entry; the others keep their order.
    void remove(const std::string& id);
    // Calls each entry's function (entries without one are skipped).
    void update(const nlohmann::json& data);

    const std::vector<Entry>& list() const { return list_; }

private:
    std::vector<Entry> list_;
};

namespace callbackManager {
inline std::unique_ptr<CallbackRegistry> init() { return CallbackRegistry::init(); }
}  // namespace callbackManager

// A function that calls `func` with `object` followed by its own arguments.
template <class Object, class Func>
auto embed(Object object, Func func) {
    return [object = std::move(object), func = std::move(func)](auto&&... args) mutable -> decltype(auto) {
        return func(object, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace qd
