#pragma once
// The HTTP account module.

namespace qd {

class App;

class AppAccount {
public:
    explicit AppAccount(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
