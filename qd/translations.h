#pragma once
// Text translation: t(text) looks a user-visible text up in the host's
// optional translation table, the resource "translations.json":
//     {"Login": {"de": "Anmelden", "fr": "Connexion"}, ...}
// A text the table lacks (or lacks in `lang`) is given back unchanged.

#include <string>

#include <nlohmann/json.hpp>

namespace qd {

class App;

class Translations {
public:
    static constexpr const char* kFile = "translations.json";

    // Loads the table from the resources; without one logs "NO TRANSLATIONS
    // FOUND" and keeps an empty table.
    Translations();
    explicit Translations(App&) : Translations() {}

    std::string t(const std::string& text) const;

    nlohmann::json translations = nlohmann::json::object();
    std::string lang = "en";
};

// The module of the run, loaded on first use.
Translations& translations();
// translations().t(text).
std::string t(const std::string& text);

}  // namespace qd
