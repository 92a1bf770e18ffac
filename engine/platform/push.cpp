/*
 * Passes push notifications from whoever receives them to the registered listeners, and
 * registration requests the other way to one installed backend. A registration has no direct
 * return value: its answer comes back through deliver() like any other notification, which is how
 * the fake's deliverRegistration() works. Listeners and backend live in one shared state(), and
 * the JSON functions convert a notification to and from a record.
 */
#include "engine/platform/push.h"

#include <map>

#include "engine/core/errors.h"

namespace engine::push {
namespace {

class DesktopPush : public PushBackend {
public:
    void registerForNotifications(const std::vector<std::string>& types) override {
        std::string list;
        for (auto& t : types) list += (list.empty() ? "" : ", ") + t;
        log("push: register for " + list + " (no push service on the desktop; no answer will come)");
    }
};

struct State {
    std::unique_ptr<PushBackend> backend;
    bool test = true;
    std::map<int, NotificationListener> listeners;
    // Keeps counting across installBackend(), so an id from before a reset cannot remove a
    // listener added after it.
    int nextId = 1;
};
State& state() {
    static State s;
    return s;
}
PushBackend& backend() {
    auto& s = state();
    if (!s.backend) s.backend = std::make_unique<FakePush>();
    return *s.backend;
}

}  // namespace

nlohmann::json toJson(const Notification& n) {
    nlohmann::json j = {{"type", n.type},   {"name", n.name},   {"applicationState", n.applicationState},
                        {"alert", n.alert}, {"sound", n.sound}, {"custom", n.custom}};
    // Token, badge and onLaunch appear only when set. A badge of 0 is a set value and is written;
    // an absent badge is left out.
    if (!n.token.empty()) j["token"] = n.token;
    if (n.badge) j["badge"] = *n.badge;
    if (n.onLaunch) j["onLaunch"] = true;
    return j;
}

Notification notificationFromJson(const nlohmann::json& j) {
    Notification n;
    if (!j.is_object()) return n;
    // A missing key or a value of another type leaves the field's default, so a record without
    // "name" still yields "notification".
    auto text = [&](const char* key, std::string& out) {
        if (auto it = j.find(key); it != j.end() && it->is_string()) out = it->get<std::string>();
    };
    text("type", n.type);
    text("token", n.token);
    text("name", n.name);
    text("applicationState", n.applicationState);
    text("alert", n.alert);
    text("sound", n.sound);
    if (auto it = j.find("badge"); it != j.end() && it->is_number_integer()) n.badge = it->get<int>();
    if (auto it = j.find("custom"); it != j.end() && it->is_object()) n.custom = *it;
    if (auto it = j.find("onLaunch"); it != j.end() && it->is_boolean()) n.onLaunch = it->get<bool>();
    return n;
}

int addListener(NotificationListener listener) {
    auto& s = state();
    int id = s.nextId++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void removeListener(int id) { state().listeners.erase(id); }

void registerForNotifications(const std::vector<std::string>& types) { backend().registerForNotifications(types); }

void deliver(const Notification& notification) {
    // Listeners added during the delivery are not in this copy and first hear the next
    // notification. The map's order is that of the ids, so older listeners are called first.
    auto listeners = state().listeners;  // a listener may remove itself
    for (auto& [id, listener] : listeners) {
        // Looks in the live table again: if listener 1 removes listener 2, the copy still holds 2
        // but it is not called.
        if (!state().listeners.count(id)) continue;
        auto& fn = listener;  // named: clang 14 cannot capture a structured binding
        guard("notification listener", [&] { fn(notification); });
    }
}

void FakePush::deliverRegistration(const std::string& token) {
    Notification n;
    n.type = "remoteRegistration";
    n.token = token;
    deliver(n);
}

void installBackend(bool test) {
    auto& s = state();
    s.test = test;
    // Dropped along with the old backend; code that wants notifications after a reset has to add
    // its listener again.
    s.listeners.clear();
    if (test) {
        s.backend = std::make_unique<FakePush>();
    } else {
        s.backend = std::make_unique<DesktopPush>();
    }
}
void resetBackend() { installBackend(state().test); }
void setBackend(std::unique_ptr<PushBackend> b) { state().backend = std::move(b); }
FakePush* fake() { return dynamic_cast<FakePush*>(&backend()); }

}  // namespace engine::push
