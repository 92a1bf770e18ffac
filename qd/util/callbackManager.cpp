/*
 * Keeps callbacks in a vector searched by id; add replaces in place, so an id occurs once and
 * keeps its turn.
 */
#include "qd/util/callbackManager.h"

#include <algorithm>

namespace qd {

void CallbackRegistry::add(const std::string& id, Func func) {
    for (auto& e : list_) {
        if (e.id == id) {
            e.func = std::move(func);
            return;
        }
    }
    list_.push_back({id, std::move(func)});
}

// Points into list_, so a later add or remove can invalidate it.
const CallbackRegistry::Entry* CallbackRegistry::get(const std::string& id) const {
    for (const auto& e : list_) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

void CallbackRegistry::remove(const std::string& id) {
    list_.erase(std::remove_if(list_.begin(), list_.end(), [&](const Entry& e) { return e.id == id; }), list_.end());
}

void CallbackRegistry::update(const nlohmann::json& data) {
    std::vector<Entry> snapshot = list_;  // a function may change the registry
    // If A removes B while running, B is still called this time.
    for (const auto& e : snapshot) {
        if (e.func) e.func(e.id, data);
    }
}

}  // namespace qd
