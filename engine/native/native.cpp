/*
 * Keeps the one set of backends that alerts, fields, web views and system calls go through, and
 * swaps it as a whole. The stored factory makes the set on first use, so a call before any
 * installation still finds a backend. Installing and resetting share one path, which clears the
 * state kept outside the backends before it replaces them.
 */
#include "engine/native/native.h"

#include <functional>

#include "engine/native/detail/backend.h"

namespace engine::native {

namespace {

struct Registry {
    Backends backends;
    std::function<Backends()> factory = makeFakeBackends;
    bool test = true;
};

// Never destroyed: fields and views owned by the stage may outlive static destruction order.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

Backends& backends() {
    Registry& r = registry();
    // An empty alerts pointer stands for the whole set: the factory has not run yet.
    if (!r.backends.alerts) r.backends = r.factory();
    return r.backends;
}

void install(std::function<Backends()> factory, bool test) {
    Registry& r = registry();
    resetAlerts();
    resetFields();
    resetSystem();
    r.backends = {};  // the old backends go first (their widgets close without answers)
    r.factory = std::move(factory);
    r.test = test;
    r.backends = r.factory();
}

}  // namespace

AlertBackend& alertBackend() { return *backends().alerts; }
FieldBackend& fieldBackend() { return *backends().fields; }
WebBackend& webBackend() { return *backends().web; }
SystemBackend& systemBackend() { return *backends().system; }

void installBackend(bool test) {
    install(test ? std::function<Backends()>(makeFakeBackends) : std::function<Backends()>(makeDesktopBackends), test);
}

void resetBackend() {
    Registry& r = registry();
    // The factory is passed by value, so the copy survives while install() replaces r.factory.
    install(r.factory, r.test);
}

bool usingTestBackend() { return registry().test; }

namespace testing {
void installDesktopWithStandInCanvas(int pixelWidth, int pixelHeight) {
    install([pixelWidth, pixelHeight] { return makeDesktopBackendsWithStandInCanvas(pixelWidth, pixelHeight); }, false);
}
}  // namespace testing

}  // namespace engine::native
