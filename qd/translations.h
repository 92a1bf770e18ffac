#pragma once
// Text translation.

namespace qd {

class App;

class Translations {
public:
    explicit Translations(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
