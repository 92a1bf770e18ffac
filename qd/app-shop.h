#pragma once
// The unit and option shop.

namespace qd {

class App;

class AppShop {
public:
    explicit AppShop(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
