#pragma once
// The app-data store "appdata.s3db": typed values by key.

namespace qd {

class App;

class AppData {
public:
    explicit AppData(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace qd
