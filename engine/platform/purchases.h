#pragma once
// In-app purchases of the platform's store: one consumable product bought by
// its product id, answered later as purchased, cancelled or failed.
//
// The desktop has no store. Its stand-in asks in a platform alert
// ("Test store": Buy / Cancel / Fail) and answers with the button pressed;
// closing the alert without a button cancels. The test host's fake records
// every request and lets the test answer it.
//
// Answers reach the listener through engine::guard, once per request.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::purchases {

using RequestId = int;

enum class Outcome { Purchased, Cancelled, Failed };

struct PurchaseResult {
    RequestId id = 0;
    std::string productId;
    Outcome outcome = Outcome::Failed;
    std::string transactionId;  // the store's receipt id (purchased only)
    std::string error;          // why it failed (failed only)
};

using PurchaseListener = std::function<void(const PurchaseResult&)>;

// False when the store cannot take payments here.
bool available();
// Starts buying one product. Returns the request id (never 0), or 0 when the
// product id is empty or the store is not available: then the listener is not called.
RequestId purchase(const std::string& productId, PurchaseListener listener);
// True while a request waits for its answer.
bool isPending(RequestId id);

class PurchaseBackend {
public:
    virtual ~PurchaseBackend() = default;
    virtual bool available() const = 0;
    // Begins a purchase; the backend answers later with complete().
    virtual void begin(RequestId id, const std::string& productId) = 0;
};

// Backend side: answers a pending request (result.id). False when no such request waits.
bool complete(const PurchaseResult& result);

// The desktop's stand-in (above).
std::unique_ptr<PurchaseBackend> makeDesktopBackend();

// The test host's store: records the requests; the test answers them.
class FakePurchases : public PurchaseBackend {
public:
    struct Request {
        RequestId id = 0;
        std::string productId;
    };
    bool available() const override { return storeAvailable; }
    void begin(RequestId id, const std::string& productId) override;

    // Answers the oldest request still waiting; false when none waits.
    bool answer(Outcome outcome, const std::string& error = "");
    std::vector<Request> requests;  // every request, oldest first
    bool storeAvailable = true;
    int receipts = 0;               // receipts handed out ("test-1", "test-2", ...)
};

void installBackend(bool test);
// Forgets the pending requests and installs a fresh backend of the same kind.
void resetBackend();
void setBackend(std::unique_ptr<PurchaseBackend> backend);
FakePurchases* fake();

}  // namespace engine::purchases
