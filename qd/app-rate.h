#pragma once
// The rate-the-app prompt.

namespace qd {

class App;

class AppRate {
public:
    explicit AppRate(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
