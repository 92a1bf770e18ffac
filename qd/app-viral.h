#pragma once
// The share module.

namespace qd {

class App;

class AppViral {
public:
    explicit AppViral(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
