/*
 * Keeps started purchases in a table of waiting requests until an answer takes them out.
 * purchase() files the request and hands it to the one installed backend; the backend replies, at
 * once or much later, through complete(), which finds the entry by id, removes it and calls its
 * listener. The desktop alert and the test fake both answer along this path, and everything shares
 * the single object behind state().
 */
#include "engine/platform/purchases.h"

#include <map>
#include <utility>

#include "engine/core/errors.h"
#include "engine/native/alert.h"

namespace engine::purchases {
namespace {

struct State {
    std::unique_ptr<PurchaseBackend> backend;
    // The kind last given to installBackend(), which resetBackend() repeats; setBackend() leaves
    // it unchanged.
    bool test = true;
    // Not rewound by installBackend(), so a late answer meant for an earlier backend cannot match
    // a newer request.
    RequestId nextId = 1;
    std::map<RequestId, std::pair<std::string, PurchaseListener>> pending;
};
State& state() {
    static State s;
    return s;
}
PurchaseBackend& backend() {
    auto& s = state();
    // With no backend installed, or after setBackend() was given null, the next use creates the
    // fake.
    if (!s.backend) s.backend = std::make_unique<FakePurchases>();
    return *s.backend;
}

// The desktop asks the person at the keyboard what the store would answer.
class DesktopPurchases : public PurchaseBackend {
public:
    bool available() const override { return true; }
    void begin(RequestId id, const std::string& productId) override {
        log("purchases: no store on the desktop host; asking in an alert for \"" + productId + "\"");
        // The callback holds copies and no pointer to this backend, so it still works if the
        // backend is replaced while the alert is open.
        native::showAlert("Test store", "Buy \"" + productId + "\"?", {"Buy", "Cancel", "Fail"},
                          [id, productId](const native::AlertResult& r) {
                              PurchaseResult result{id, productId, Outcome::Cancelled, "", ""};
                              // Buttons count from 1: Buy is 1 and Fail is 3. Cancel (2) and a
                              // closed alert both keep the preset Cancelled.
                              if (!r.cancelled && r.index == 1) {
                                  result.outcome = Outcome::Purchased;
                                  result.transactionId = "desktop-" + std::to_string(id);
                              } else if (!r.cancelled && r.index == 3) {
                                  result.outcome = Outcome::Failed;
                                  result.error = "the desktop test store refused the purchase";
                              }
                              complete(result);
                          });
    }
};

}  // namespace

bool available() { return backend().available(); }

RequestId purchase(const std::string& productId, PurchaseListener listener) {
    if (productId.empty() || !backend().available()) return 0;
    auto& s = state();
    const RequestId id = s.nextId++;
    // Filed before begin(), because a backend may answer inside that call and complete() must find
    // the entry.
    s.pending[id] = {productId, std::move(listener)};
    backend().begin(id, productId);
    return id;
}

bool isPending(RequestId id) { return state().pending.count(id) > 0; }

bool complete(const PurchaseResult& result) {
    auto& pending = state().pending;
    auto it = pending.find(result.id);
    if (it == pending.end()) return false;
    PurchaseResult answer = result;
    // The product id filed by purchase() replaces whatever the backend put in its result.
    answer.productId = it->second.first;
    PurchaseListener listener = std::move(it->second.second);
    pending.erase(it);  // before the listener, which may start the next purchase
    if (listener) guard("purchase listener", [&] { listener(answer); });
    return true;
}

void FakePurchases::begin(RequestId id, const std::string& productId) { requests.push_back({id, productId}); }

bool FakePurchases::answer(Outcome outcome, const std::string& error) {
    for (const Request& r : requests) {
        // Answered requests stay in the list, so they are skipped: with 1 answered and 2 and 3
        // waiting, 2 is next.
        if (!isPending(r.id)) continue;
        // Copies what it needs from r, since the listener may start a purchase and grow the vector
        // under the reference.
        PurchaseResult result{r.id, r.productId, outcome, "", ""};
        if (outcome == Outcome::Purchased) result.transactionId = "test-" + std::to_string(++receipts);
        if (outcome == Outcome::Failed) result.error = error.empty() ? "the test store refused" : error;
        return complete(result);
    }
    return false;
}

std::unique_ptr<PurchaseBackend> makeDesktopBackend() { return std::make_unique<DesktopPurchases>(); }

void installBackend(bool test) {
    auto& s = state();
    s.test = test;
    // Listeners of waiting requests are dropped without being called.
    s.pending.clear();
    if (test) {
        s.backend = std::make_unique<FakePurchases>();
    } else {
        s.backend = makeDesktopBackend();
    }
}
void resetBackend() { installBackend(state().test); }
void setBackend(std::unique_ptr<PurchaseBackend> b) { state().backend = std::move(b); }
FakePurchases* fake() { return dynamic_cast<FakePurchases*>(&backend()); }

}  // namespace engine::purchases
