#pragma once
// Utilities: text, colours, files, remote images, system events, reachability, the modal alert, 9-slice drawing.

namespace qd {

class App;

class AppUtils {
public:
    explicit AppUtils(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
