/*
 * Keeps the listeners of open alerts by id and hands each its answer, while the backend does the
 * showing. Button presses and cancelAlert() both end in alertAnswered().
 */
#include "engine/native/alert.h"

#include <map>

#include "engine/core/errors.h"
#include "engine/native/detail/backend.h"

namespace engine::native {

namespace {
struct AlertState {
    AlertId next = 0;
    std::map<AlertId, AlertListener> open;
};
AlertState& state() {
    static AlertState s;
    return s;
}
}  // namespace

AlertId showAlert(const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
                  AlertListener listener) {
    AlertId id = ++state().next;
    // Stored before the backend opens the alert, so an answer given during open() still finds its
    // listener.
    state().open[id] = std::move(listener);
    alertBackend().open(id, title, text, buttons);
    return id;
}

bool cancelAlert(AlertId id) {
    if (!state().open.count(id)) return false;
    alertBackend().close(id);
    alertAnswered(id, 0);
    return true;
}

bool isAlertOpen(AlertId id) { return state().open.count(id) > 0; }

void alertAnswered(AlertId id, int index) {
    auto it = state().open.find(id);
    if (it == state().open.end()) return;
    AlertListener listener = std::move(it->second);
    // Erased before the listener runs: it may show another alert, and a second answer to this id
    // does nothing.
    state().open.erase(it);
    if (!listener) return;
    AlertResult result{id, index, index <= 0};
    guard("alert listener", [&] { listener(result); });
}

void resetAlerts() { state().open.clear(); }

}  // namespace engine::native
