#pragma once
// The busy overlay: a full-screen "please wait" layer per type.

namespace qd {

class App;

class Activity {
public:
    explicit Activity(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
