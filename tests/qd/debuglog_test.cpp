// Category loggers, the global print, the log mirror, debug.out and the debug switches.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/device/device.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/net/fake.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/debug.h"
#include "qd/debuglog.h"

namespace {

namespace storage = engine::storage;
using qd::Value;

// A record whose JSON form counts how often it was made.
struct Counted {
    // Points at a counter in the test's own frame; the record does not own it, so it must stay
    // within that test.
    int* formatted;
};
// nlohmann finds this by argument-dependent lookup whenever a Counted becomes a Value. The
// increment goes through the pointer, so conversions of temporaries and copies land in the same
// counter.
void to_json(nlohmann::json& j, const Counted& c) {
    ++*c.formatted;
    j = {{"counted", true}};
}

class Logging : public ::testing::Test {
protected:
    // The reset comes first, so that app points at a new application object and the sink is set on
    // that object's log. The sink captures this and feeds console. Clearing the fake UDP layer
    // drops datagrams left from before the test body.
    void SetUp() override {
        qd::resetApp();
        app = &qd::app();
        app->debuglog->setConsole([this](const std::string& line) { console.push_back(line); });
        engine::net::fakeUdp()->clear();
    }
    // Runs while console and host still exist, which matters because the sink installed in SetUp
    // writes into this fixture.
    void TearDown() override { qd::resetApp(); }
    // Flattens each datagram to "host data", so a test can compare destination and payload in one
    // string. The port is checked here on each read instead of in the tests.
    std::vector<std::string> datagrams() const {
        std::vector<std::string> out;
        for (const auto& d : engine::net::fakeUdp()->datagrams()) {
            EXPECT_EQ(d.port, 7575);
            out.push_back(d.host + " " + d.data);
        }
        return out;
    }
    qd::DebugLog& log() { return *app->debuglog; }
    // Gives nullopt when the file cannot be read, which is how a test tells "nothing was written"
    // from "an empty file was written".
    static std::optional<std::string> debugFile() {
        return storage::readFile(qd::DebugLog::kDebugFile, storage::Folder::ApplicationSupport);
    }

    // A member, so it is constructed before SetUp touches the application object and destroyed
    // after TearDown has reset it.
    engine::host::TestHost host;
    qd::App* app = nullptr;
    std::vector<std::string> console;
};

TEST_F(Logging, BuiltInFlagsDecideWhichLoggersWrite) {
    qd::DebugModule& dlev = app->getDebugModule("dlev");
    // Identity, not equality: a name leads to one logger object however it is fetched, so a
    // reference kept by a caller stays the one in the table.
    EXPECT_EQ(&dlev, &app->getDebugModule("dlev"));
    EXPECT_EQ(&dlev, &app->dlev());
    EXPECT_EQ(&app->dbg(), &app->getDebugModule("general"));
    for (const char* on : {"def", "dlev"}) EXPECT_TRUE(app->getDebugModule(on).enabled) << on;
    for (const char* off : {"general", "syslog", "comms", "chat", "levels", "gameControl", "test", "anything"}) {
        EXPECT_FALSE(app->getDebugModule(off).enabled) << off;
    }
    app->dbg().log("not written");
    app->getDebugModule("comms").error("not written");
    app->dlog("written");
    // Comparing the entire vector also proves that the two calls before it wrote nothing. The line
    // has two spaces because the prefix "[dlev] " ends in one and each argument brings its own.
    EXPECT_EQ(console, std::vector<std::string>{"[dlev]  written"});
    // A logger made outside the table, or before any table, writes.
    EXPECT_TRUE(log().create("general")->enabled);
}

TEST_F(Logging, LineFormat) {
    // The variables have to be set before the cases below, because the array's initialisers call
    // line() at once and the "v:" arguments are looked up there.
    app->setVariable("sessionName", "Take-1");
    app->setVariable("rec", Value{{"a", 1}});
    app->setVariable("off", false);
    qd::DebugModule& d = app->getDebugModule("def");
    struct Case {
        std::string line, expected;
    };
    // The inner list has no string keys, so nlohmann builds it as the array [true,null] and not as
    // an object.
    const Value record = {{"a", 1}, {"b", {true, nullptr}}};
    // A bare null or an empty optional reads "nil", while a null inside a JSON value stays "null".
    // A "v:" argument becomes "name:value;". One that finds nothing, or finds false, adds its
    // message without a leading space, so two in a row run together after "[def] " and the next
    // argument, " end", brings its own space. With no arguments only "[def] " remains.
    const Case cases[] = {
        {d.line("debuglog init"), "[def]  debuglog init"},
        {d.line("text", record), R"([def]  text {"a":1,"b":[true,null]})"},
        {d.line(true, false, nullptr, std::nullopt, 3, -4, 2.5, 3.0), "[def]  true false nil nil 3 -4 2.5 3"},
        {d.line(Value("plain"), Value(7), Value(nullptr), Value(1.25)), "[def]  plain 7 nil 1.25"},
        {d.line(std::string("s"), std::string_view("v"), std::optional<int>(5), std::optional<int>()),
         "[def]  s v 5 nil"},
        {d.line("name", "v:sessionName", "v:rec"), R"([def]  name sessionName:Take-1; rec:{"a":1};)"},
        {d.line("v:missing", "v:off", "end"),
         "[def] No variable named 'missing' found.No variable named 'off' found. end"},
        {d.line(), "[def] "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);

    d.warn("careful");
    d.error("broken", 404);
    // The level word stands before the first argument, after the usual prefix, and the remaining
    // arguments follow as in a plain log call.
    EXPECT_EQ(console, (std::vector<std::string>{"[def]  WARNING: careful", "[def]  ERROR: broken 404"}));
}

TEST_F(Logging, ADisabledLoggerFormatsNothing) {
    int formatted = 0;
    qd::DebugModule& off = app->getDebugModule("comms");
    // The record is passed as it is, not as a Value, so a conversion can happen only inside the
    // logger. A disabled logger must therefore test its flag before it builds the line.
    off.log("reply", Counted{&formatted});
    off.warn(Counted{&formatted});
    off.error(Counted{&formatted});
    off.wrap(Counted{&formatted});
    EXPECT_EQ(formatted, 0);
    EXPECT_TRUE(console.empty());
    // The counterpart that shows the counter works: an enabled logger converts the same kind of
    // record, and exactly once.
    app->dlev().log("reply", Counted{&formatted});
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(console.back(), R"([dlev]  reply {"counted":true})");
}

TEST_F(Logging, WrapWritesSixConsoleLinesAndPopupAlwaysShows) {
    Value flags = qd::DebugLog::builtInFlags();
    flags["dumptonet"] = true;
    flags["dumptoip"] = "10.0.0.9";
    log().init(*app, flags);
    // init writes to the console itself, so both records are emptied to leave just the output of
    // wrap.
    console.clear();
    engine::net::fakeUdp()->clear();

    app->dlev().wrap("boxed");
    const std::string dashes(74, '-');
    // The order is blank, dashes, text, blank, dashes, blank. Each is a separate call of the
    // console sink, not one string with line breaks.
    EXPECT_EQ(console, (std::vector<std::string>{"", dashes, "[dlev]  boxed", "", dashes, ""}));
    // The mirror is switched on above, so an empty list means that wrap bypasses it and not that
    // there was no address.
    EXPECT_TRUE(datagrams().empty());

    app->dbg().popup("shown", 1);  // disabled, still shown
    // The alert is read from the fake native layer. It carries the formatted line with the
    // logger's prefix, so popup shares the formatting of log but not its enabled test.
    auto alert = engine::native::testing::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "debug");
    EXPECT_EQ(alert->text, "[general]  shown 1");
    EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
}

TEST_F(Logging, TheMirrorSendsEachLineToPort7575) {
    Value flags = qd::DebugLog::builtInFlags();
    flags["dumptonet"] = true;
    flags["dumptoip"] = "192.168.1.20";
    log().init(*app, flags);
    EXPECT_EQ(log().mirrorAddress(), "192.168.1.20");
    EXPECT_EQ(console.back(), "[def]  GO DEBUG IP : 192.168.1.20");

    app->dlog("one", Value{{"k", 1}});
    app->getDebugModule("def").error("two");
    app->dbg().log("disabled");
    qd::print("three");
    // The payload equals the console line, with no line break added. The exact list also shows
    // that the disabled logger's line is not sent, and that the address line init wrote to the
    // console is not mirrored.
    EXPECT_EQ(datagrams(), (std::vector<std::string>{"192.168.1.20 [dlev]  one {\"k\":1}",
                                                     "192.168.1.20 [def]  ERROR: two", "192.168.1.20 [def]  three"}));

    // No address, or the mirror switched off: nothing is sent.
    for (Value f : {Value{{"def", true}, {"dumptonet", true}, {"dumptoip", ""}},
                    Value{{"def", true}, {"dumptonet", false}, {"dumptoip", "192.168.1.20"}}}) {
        // Each init replaces the state of the one before, so the address set above must be gone.
        // Both tables keep "def" on; print still has an enabled logger, and the silence comes from
        // the mirror settings.
        log().init(*app, f);
        engine::net::fakeUdp()->clear();
        qd::print("quiet");
        EXPECT_TRUE(datagrams().empty());
        EXPECT_EQ(log().mirrorAddress(), "");
    }
}

TEST_F(Logging, TheGlobalPrintAndEngineLinesAreDefLines) {
    qd::print("hello", 2);
    engine::log("engine diagnostic");
    // Engine code that knows nothing of the categories ends up in the same sink, under the same
    // prefix as print.
    EXPECT_EQ(console, (std::vector<std::string>{"[def]  hello 2", "[def]  engine diagnostic"}));
}

TEST_F(Logging, SecretsNeverReachALine) {
    // These values are put into the settings before init. The second print below has them in free
    // text with no key beside them, so masking by key name alone would let them through.
    app->settings["api"] = {{"appuserid", "user-4711"}, {"appsecret", "s3cr3t-value"}, {"url", "https://api"}};
    Value flags = qd::DebugLog::builtInFlags();
    flags["dumptonet"] = true;
    flags["dumptoip"] = "10.0.0.2";
    log().init(*app, flags);
    engine::net::fakeUdp()->clear();
    console.clear();

    qd::print("settings", app->settings);
    qd::print("signed with s3cr3t-value for user-4711");
    // These two values are not in the settings, so here it is the key that marks them, also inside
    // a nested object.
    qd::print(Value{{"nested", {{"password", "hunter22"}, {"clientSecret", "zzz"}}}});
    for (const auto& line : console) {
        for (const char* secret : {"s3cr3t-value", "user-4711", "hunter22", "zzz"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    // Guards against a log that passes by masking everything: an ordinary setting in the same
    // object has to survive.
    EXPECT_NE(console[0].find("https://api"), std::string::npos);  // the rest stays
    for (const auto& d : datagrams()) EXPECT_EQ(d.find("s3cr3t-value"), std::string::npos) << d;

    // A value built deeper than the JSON depth bound: what lies below it is masked, never walked.
    Value deep = Value::array({"hunter22"});
    // Each round wraps the value in one more array, giving 100001 levels around the string. Moving
    // is essential: copying a nlohmann value walks its full depth recursively, so copies would
    // cost more each round and could exhaust the stack.
    for (int i = 0; i < 100000; ++i) {
        Value outer = Value::array();
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    console.clear();
    qd::print(deep);
    // An assertion, because back() on an empty vector is undefined.
    ASSERT_FALSE(console.empty());
    EXPECT_NE(console.back().find("\"***\""), std::string::npos);
    EXPECT_EQ(console.back().find("hunter22"), std::string::npos);
}

TEST_F(Logging, DebugprintAppendsToDebugOutInTheSimulator) {
    qd::debugprint("text line");
    qd::debugprint(false);
    qd::debugprint(nullptr);  // nothing
    qd::debugprint(Value{{"a", 1}});
    qd::debugprint(2.5);
    // The file gets the bare text and a line break, without the "[def]" prefix that the console
    // shows. False is written as text, whereas null leaves no trace in either place.
    EXPECT_EQ(debugFile(), "text line\nfalse\n{\"a\":1}\n2.5\n");
    EXPECT_EQ(console,
              (std::vector<std::string>{"[def]  creating new debug file, ours is too large", "[def]  text line",
                                        "[def]  false", R"([def]  {"a":1})", "[def]  2.5"}));
}

TEST_F(Logging, DebugOutStartsOverOnlyWhenTooLargeAtTheFirstCall) {
    // One byte past the limit, the smallest size that counts as too large.
    const std::string big(qd::DebugLog::kDebugFileLimit + 1, 'x');
    const std::string small = "earlier run\n";
    // Written before the first debugprint of this application object, since that call is the one
    // that looks at the size.
    ASSERT_TRUE(storage::writeFileAtomic(qd::DebugLog::kDebugFile, storage::Folder::ApplicationSupport, small));
    qd::debugprint("appended");
    EXPECT_EQ(debugFile(), small + "appended\n");

    // Makes the next debugprint a first call again. From here on the fixture's app pointer is
    // stale and its sink is no longer installed, so the rest goes through qd::app() and the file.
    qd::resetApp();  // the next run finds a file past the limit
    qd::app();
    ASSERT_TRUE(storage::writeFileAtomic(qd::DebugLog::kDebugFile, storage::Folder::ApplicationSupport, big));
    qd::debugprint("fresh");
    EXPECT_TRUE(debugFile() == "fresh\n");

    // Growing past the limit during the run keeps the file.
    auto path = storage::pathFor(qd::DebugLog::kDebugFile, storage::Folder::ApplicationSupport);
    // Appends past debugprint, so the file grows beyond the limit while the same application
    // object has already made its size check.
    ASSERT_TRUE(storage::appendFile(*path, big));
    qd::debugprint("still appended");
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing the oversized content.
    EXPECT_TRUE(debugFile() == "fresh\n" + big + "still appended\n");
}

TEST_F(Logging, DebugprintDoesNothingOnADevice) {
    // Has to precede the first debugprint, so that no file exists from an earlier call.
    engine::device::fake()->edit().environment = "device";
    qd::debugprint("x");
    EXPECT_FALSE(debugFile());
    EXPECT_TRUE(console.empty());
}

TEST_F(Logging, DebugSwitchesDecideTheMirror) {
    qd::DebugSys& sys = *app->debugsys;
    sys.setRemoteDebug("10.1.1.1");  // before init: logs, changes nothing
    EXPECT_EQ(console.back(), "[def]  DEBUG IP: 10.1.1.1");
    EXPECT_EQ(log().mirrorAddress(), "");

    // The stored address needs both parts: the debug setting switched on and the property filled
    // in. The blocks below take away one at a time.
    app->settings["debug"] = {{"on", true}};
    app->setProp("debugip", "10.2.2.2");
    sys.init(*app, log(), qd::DebugLog::builtInFlags());
    EXPECT_EQ(log().mirrorAddress(), "10.2.2.2");

    // After init a change reaches the log's mirror at once, without another init, and an empty
    // address turns it off.
    sys.setRemoteDebug("10.3.3.3");
    EXPECT_EQ(log().mirrorAddress(), "10.3.3.3");
    sys.setRemoteDebug("");
    EXPECT_EQ(log().mirrorAddress(), "");

    app->setProp("debugip", nullptr);
    sys.init(*app, log(), qd::DebugLog::builtInFlags());
    EXPECT_EQ(log().mirrorAddress(), "");
    // The default given here is true, so a missing key would fail: init must have written an
    // explicit false into its flags.
    EXPECT_EQ(sys.flags()->value("dumptonet", true), false);

    // Debug off: the stored address is not used.
    app->settings["debug"]["on"] = false;
    app->setProp("debugip", "10.2.2.2");
    sys.init(*app, log(), qd::DebugLog::builtInFlags());
    EXPECT_EQ(log().mirrorAddress(), "");
}

// The mirror against a real UDP socket on the loopback interface.
TEST(LoggingRealNetwork, TheMirrorReachesALoopbackSocket) {
    engine::host::TestHost host({.realNetwork = true});
    qd::resetApp();
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(qd::DebugLog::kMirrorPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket is bound before anything is printed, because UDP drops a datagram that finds no
    // receiver. A port held by another process says nothing about the mirror, so that case skips,
    // after closing the socket and resetting as the normal path does.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        qd::resetApp();
        GTEST_SKIP() << "port 7575 is in use";
    }
    ::fcntl(fd, F_SETFL, O_NONBLOCK);

    Value flags = qd::DebugLog::builtInFlags();
    flags["dumptonet"] = true;
    flags["dumptoip"] = "127.0.0.1";
    qd::app().debuglog->setConsole([](const std::string&) {});
    qd::app().debuglog->init(qd::app(), flags);
    qd::print("over the wire");

    std::string got;
    // The socket is non-blocking, so recv returns -1 at once while nothing has arrived and the
    // host keeps being pumped. One recv takes one datagram, and the length comes from n because
    // the payload has no terminator.
    host.pumpUntil([&] {
        char buf[512];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) got.assign(buf, static_cast<size_t>(n));
        return !got.empty();
    });
    ::close(fd);
    qd::resetApp();
    EXPECT_EQ(got, "[def]  over the wire");
}

}  // namespace
