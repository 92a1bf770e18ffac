#pragma once
// The server-driven promo box.

namespace qd {

class App;

class AppPromo {
public:
    explicit AppPromo(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
