// Text translation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "qd/app.h"
#include "qd/translations.h"

namespace {

TEST(Translations, WithoutATableTextsStayAsTheyAre) {
    engine::host::TestHost host;
    qd::resetApp();
    std::vector<std::string> console;
    // Has to be set before the object below is built, because the constructor is what reports the
    // missing table. The lambda refers to a local vector, so the app is reset before the test
    // returns.
    qd::app().debuglog->setConsole([&](const std::string& line) { console.push_back(line); });
    qd::Translations tr(qd::app());  // the app ships no translations.json
    EXPECT_EQ(console, std::vector<std::string>{"[def]  NO TRANSLATIONS FOUND"});
    EXPECT_TRUE(tr.translations.empty());
    EXPECT_EQ(tr.lang, "en");
    EXPECT_EQ(tr.t("Login"), "Login");
    EXPECT_EQ(qd::t("Login"), "Login");
    qd::resetApp();
}

TEST(Translations, LooksTheTextUpInTheCurrentLanguage) {
    engine::host::TestHost host;
    qd::resetApp();
    qd::Translations tr(qd::app());
    // The second text has no English entry and the third is no record at all. Both must come back
    // unchanged, just like a text that is not in the table.
    tr.translations = {{"Login", {{"en", "Sign in"}, {"de", "Anmelden"}}},
                       {"Only German", {{"de", "Nur Deutsch"}}},
                       {"Odd", "not a record"}};
    struct Case {
        const char* lang;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "Login", "Sign in"},           {"de", "Login", "Anmelden"}, {"fr", "Login", "Login"},
        {"en", "Only German", "Only German"}, {"en", "Odd", "Odd"},        {"en", "Unknown", "Unknown"},
    };
    for (const auto& c : cases) {
        // The language is read at each lookup, so changing it needs no reload: "Login" gives
        // "Anmelden" for de and falls back to the text itself for fr.
        tr.lang = c.lang;
        EXPECT_EQ(tr.t(c.text), c.expected) << c.lang << " " << c.text;
    }
    qd::resetApp();
}

}  // namespace
