// The callback registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qd/util/callbackManager.h"

namespace {

using qd::CallbackRegistry;

// Checks the order in which a callback registry calls its entries, and what happens when entries
// are replaced, removed or added, even during a call. Each function made here appends its own
// name, the id and the data as compact JSON to one list, so a single comparison covers who was
// called, with what and in which order. The functions keep a pointer to this object, which
// therefore has to stay in place while a registry may call them.
struct Calls {
    std::vector<std::string> seen;
    CallbackRegistry::Func make(const std::string& name) {
        return [this, name](const std::string& id, const nlohmann::json& data) {
            seen.push_back(name + "(" + id + "," + data.dump() + ")");
        };
    }
};

TEST(CallbackRegistry, AddReplacesInPlaceAndUpdateCallsInOrder) {
    auto reg = qd::callbackManager::init();
    Calls c;
    reg->add("a", c.make("f"));
    reg->add("b", c.make("g"));
    reg->add("a", c.make("h"));  // keeps its place ahead of "b"
    reg->update({{"url", "x://1"}});
    EXPECT_EQ(c.seen, (std::vector<std::string>{R"(h(a,{"url":"x://1"}))", R"(g(b,{"url":"x://1"}))"}));
    EXPECT_EQ(reg->list().size(), 2u);
}

TEST(CallbackRegistry, RemoveThenAddGoesLast) {
    CallbackRegistry reg;
    Calls c;
    reg.add("a", c.make("f"));
    reg.add("b", c.make("g"));
    reg.remove("a");
    reg.add("a", c.make("h"));
    reg.update(1);
    EXPECT_EQ(c.seen, (std::vector<std::string>{"g(b,1)", "h(a,1)"}));
    // An unknown id gives nullptr, so a result has to be checked before use.
    EXPECT_EQ(reg.get("never"), nullptr);
    ASSERT_NE(reg.get("b"), nullptr);
    EXPECT_EQ(reg.get("b")->id, "b");
    reg.remove("never");  // nothing happens
    EXPECT_EQ(reg.list().size(), 2u);
}

TEST(CallbackRegistry, EmptyRegistriesAndEntriesWithoutAFunction) {
    CallbackRegistry reg;
    reg.update(nullptr);  // nothing to call
    Calls c;
    // An entry may hold no function; update() passes over it and goes on to "b".
    reg.add("none", nullptr);
    reg.add("b", c.make("g"));
    reg.update(2);
    EXPECT_EQ(c.seen, std::vector<std::string>{"g(b,2)"});
}

TEST(CallbackRegistry, UpdateWalksTheListAsItWasWhenItBegan) {
    CallbackRegistry reg;
    std::vector<std::string> seen;
    reg.add("a", [&](const std::string& id, const nlohmann::json&) {
        seen.push_back(id);
        reg.remove("a");  // removes itself
        reg.remove("b");  // and a later entry: still called in this update
        reg.add("c", [&](const std::string& cid, const nlohmann::json&) { seen.push_back(cid); });
    });
    reg.add("b", [&](const std::string& id, const nlohmann::json&) { seen.push_back(id); });
    // The first update calls "a" and "b", though "a" has just removed both; "c", added meanwhile,
    // waits for the second.
    reg.update(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    seen.clear();
    reg.update(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"c"});
}

TEST(CallbackRegistry, EmbedBindsTheFirstArgument) {
    // 10 becomes `base`, so add(2, 3) is 10 + 2 * 3 = 16.
    auto add = qd::embed(10, [](int base, int x, int y) { return base + x * y; });
    EXPECT_EQ(add(2, 3), 16);
}

}  // namespace
