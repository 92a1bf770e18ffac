#pragma once
// Shared set-up of the progress path tests: a fresh application object and
// map files written into the application-support folder.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "qd/app.h"

namespace pathtest {

using qd::Value;

// A fresh application object standing on a plain home scene "main-intro".
inline qd::App& freshApp() {
    qd::resetApp();
    qd::App& a = qd::app();
    struct Plain : engine::scene::Scene {};
    engine::scene::registerScene("main-intro", [] { return std::make_unique<Plain>(); });
    engine::scene::gotoScene("main-intro");
    return a;
}

// Writes a JSON file (its folders made first) into the application-support folder.
inline void writeJson(const std::string& name, const Value& value) {
    namespace storage = engine::storage;
    if (auto slash = name.rfind('/'); slash != std::string::npos) {
        storage::makeDirectory(name.substr(0, slash), storage::Folder::ApplicationSupport);
    }
    storage::writeFileAtomic(name, storage::Folder::ApplicationSupport, value.dump());
}

inline Value props(const Value& pairs) {
    Value out = Value::array();
    for (const auto& [k, v] : pairs.items()) out.push_back({{"name", k}, {"value", v}});
    return out;
}

}  // namespace pathtest
