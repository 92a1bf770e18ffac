/*
 * Looks a text up by itself, then by `lang`, in a table read once, when the first translations()
 * call builds the static; a table that is not an object is dropped.
 */
#include "qd/translations.h"

#include "engine/codec/json.h"
#include "engine/storage/files.h"
#include "qd/debuglog.h"

namespace qd {

Translations::Translations() {
    std::optional<nlohmann::json> table;
    if (auto text = engine::storage::readFile(kFile, engine::storage::Folder::Resource)) {
        table = engine::codec::parseJson(*text);
    }
    if (table && table->is_object()) {
        translations = std::move(*table);
    } else {
        print("NO TRANSLATIONS FOUND");
    }
}

std::string Translations::t(const std::string& text) const {
    auto entry = translations.find(text);
    // Shapes are checked per lookup, so a malformed entry affects only its own text.
    if (entry == translations.end() || !entry->is_object()) return text;
    auto translated = entry->find(lang);
    if (translated == entry->end() || !translated->is_string()) return text;
    return translated->get<std::string>();
}

Translations& translations() {
    static Translations module;
    return module;
}

std::string t(const std::string& text) { return translations().t(text); }

}  // namespace qd
