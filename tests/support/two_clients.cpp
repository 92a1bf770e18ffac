/*
 * Both ends of a two-process test live here and talk in lines of JSON, each an object with an
 * event and its data. In the parent, Run makes two accounts and starts the running program once
 * per role, passing scenario, server and accounts as arguments; in the child, runChild finds the
 * registered role and calls it with a Client. A child's reports leave on standard output and are
 * queued per process for expect; the parent's words enter through standard input and wait in the
 * client for heard. The parent reads its children only while expect or finish runs Qt's event
 * loop.
 */
#include "support/two_clients.h"

#include <array>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <utility>

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include "engine/codec/json.h"
#include "engine/host/shutdown.h"
#include "engine/host/test_host.h"
#include "fixtures/server_channel.h"
#include "support/test_support.h"

namespace twoclients {

using nlohmann::json;

namespace {

constexpr const char* kRoleFlag = "--two-client-role=";
// Marks a report among whatever else the child prints. Lines without it are kept in the output
// text but never become events.
constexpr const char* kLinePrefix = "@two-clients ";

// A function-local static because Scenario objects register from static initializers of other
// source files, whose order is not fixed: the map is built by whichever call comes first.
std::map<std::string, std::pair<Role, Role>>& scenarios() {
    static std::map<std::string, std::pair<Role, Role>> all;
    return all;
}

// Nothing is escaped, so id and secret must not contain a comma. The name may, since parseAccount
// splits at the first two commas only.
std::string accountArg(const Account& a) { return a.id + "," + a.secret + "," + a.name; }

// "u1,s1,Ann,B" gives id "u1", secret "s1" and name "Ann,B". With a single comma the secret runs
// to the end of the text and the name stays empty.
Account parseAccount(const std::string& text) {
    Account a;
    const auto first = text.find(',');
    const auto second = first == std::string::npos ? first : text.find(',', first + 1);
    a.id = text.substr(0, first);
    if (first != std::string::npos) a.secret = text.substr(first + 1, second - first - 1);
    if (second != std::string::npos) a.name = text.substr(second + 1);
    return a;
}

// {event, data} of a line, or nothing.
std::optional<json> parseWord(const std::string& line) {
    auto v = engine::codec::parseJson(line);
    // Only "event" is required. The readers index "data" on a mutable value, so a missing one
    // reads as null.
    if (!v || !v->is_object() || !v->contains("event")) return std::nullopt;
    return v;
}

// Runs Qt's event loop for up to ms (it wakes on every event; nothing sleeps).
void serveFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// ---- the client process ----------------------------------------------------------

Client::Client(std::string role, std::string server, Account me, Account other)
    : role_(std::move(role)), server_(std::move(server)), me_(std::move(me)), other_(std::move(other)) {
    engine::host::TestHostOptions options;
    // The server runs in the parent process, so it can be reached only over a real connection.
    options.realNetwork = true;
    host_ = std::make_unique<engine::host::TestHost>(options);
}

// Defined here, where TestHost is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
Client::~Client() = default;

void Client::say(const std::string& event, const json& data) {
    // std::endl also flushes: on a pipe the report could otherwise stay in the buffer while the
    // parent waits for it.
    std::cout << kLinePrefix << engine::codec::dumpJson(json{{"event", event}, {"data", data}}) << std::endl;
}

bool Client::waitFor(const std::function<bool()>& pred, const std::string& what, int timeoutMs) {
    const bool ok = host_->pumpUntil(
        [&] {
            // The step comes before the check, so pred sees the state it led to.
            host_->advance(10);
            return pred();
        },
        timeoutMs);
    if (!ok) say("timeout", {{"what", what}});
    return ok;
}

// Runs inside waitFor's predicate and so must not block: poll with a zero timeout asks first, and
// read is called only when it has something to return. Complete lines become words, lines
// parseWord rejects are dropped, and an unfinished tail stays in input_ for the next call.
bool Client::readParent() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (::poll(&in, 1, 0) > 0 && (in.revents & POLLIN)) {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // POLLIN can also be set at the end of input, where read gives 0; without this exit the
        // loop would spin.
        if (n <= 0) break;
        input_.append(buffer, static_cast<std::size_t>(n));
    }
    for (auto end = input_.find('\n'); end != std::string::npos; end = input_.find('\n')) {
        if (auto word = parseWord(input_.substr(0, end))) words_.push_back(*word);
        input_.erase(0, end + 1);
    }
    return true;
}

// Words that arrive while another is awaited stay in words_, so they may be heard in a different
// order than they were told. Of two equal words the older is taken first.
std::optional<json> Client::heard(const std::string& event, int timeoutMs) {
    std::optional<json> found;
    waitFor(
        [&] {
            readParent();
            for (auto it = words_.begin(); it != words_.end(); ++it) {
                if ((*it)["event"] == event) {
                    found = (*it)["data"];
                    // The iterator is invalid after the erase, so the data is copied before it and
                    // the search ends right after it.
                    words_.erase(it);
                    return true;
                }
            }
            return false;
        },
        "the parent's word " + event, timeoutMs);
    return found;
}

// Registering a name again replaces the earlier pair.
Scenario::Scenario(const std::string& name, Role a, Role b) { scenarios()[name] = {std::move(a), std::move(b)}; }

// Gives 2 for an unknown scenario or role and 0 once the role has returned, even if a wait in it
// ran out: that shows only as a "timeout" event, not in the exit code.
std::optional<int> runChild(int argc, char** argv) {
    std::string roleArg, server, me, other;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto take = [&](const char* flag, std::string& into) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (a.rfind(flag, 0) == 0) into = a.substr(std::strlen(flag));
        };
        take(kRoleFlag, roleArg);
        take("--server=", server);
        take("--me=", me);
        take("--other=", other);
    }
    if (roleArg.empty()) return std::nullopt;
    // "my-road/A" splits into scenario "my-road" and role "A". Without a slash the role is empty
    // and is refused below.
    const auto slash = roleArg.find('/');
    const std::string name = roleArg.substr(0, slash);
    const std::string role = slash == std::string::npos ? "" : roleArg.substr(slash + 1);
    auto it = scenarios().find(name);
    if (it == scenarios().end() || (role != "A" && role != "B")) {
        std::cerr << "no two-client scenario " << roleArg << "\n";
        return 2;
    }
    engine::host::initQtForTests(argc, argv);
    {
        // The inner scope destroys the client, and with it the test host, before the shutdown
        // hooks run.
        Client client(role, server, parseAccount(me), parseAccount(other));
        (role == "A" ? it->second.first : it->second.second)(client);
        client.say("end");
    }
    engine::host::runShutdownHooks();
    return 0;
}

// ---- the parent ------------------------------------------------------------------

struct Run::Impl {
    struct Process {
        std::string role;
        Account account;
        QProcess process;
        std::string output;   // everything printed, for failure messages
        std::string partial;  // the unfinished last line of standard output
        std::deque<json> events;
        bool ended = false;
    };
    // Index 0 is role A, index 1 role B; the constructor of Run fills both.
    std::array<std::unique_ptr<Process>, 2> processes;

    Process* of(const std::string& role) {
        for (auto& p : processes) {
            if (p->role == role) return p.get();
        }
        return nullptr;
    }
    // Standard output goes to two places: to output in full, and to partial until a newline
    // completes the line. A chunk may stop anywhere, so "@two-cli" waits there for its rest.
    static void collect(Process& p) {
        const QByteArray err = p.process.readAllStandardError();
        p.output.append(err.constData(), static_cast<std::size_t>(err.size()));
        const QByteArray out = p.process.readAllStandardOutput();
        const std::string text(out.constData(), static_cast<std::size_t>(out.size()));
        p.output += text;
        p.partial += text;
        for (auto end = p.partial.find('\n'); end != std::string::npos; end = p.partial.find('\n')) {
            const std::string line = p.partial.substr(0, end);
            p.partial.erase(0, end + 1);
            if (line.rfind(kLinePrefix, 0) != 0) continue;
            if (auto word = parseWord(line.substr(std::strlen(kLinePrefix)))) p.events.push_back(*word);
        }
    }
    void serve(int ms) {
        serveFor(ms);
        for (auto& p : processes) collect(*p);
    }
};

Run::Run(const std::string& scenario, fixtures::ServerChannelStandIn& server, RunOptions options)
    : impl_(std::make_unique<Impl>()) {
    fixtures::StandInUser a = server.accounts().create(), b = server.accounts().create();
    if (options.friends) {
        // Each user record lists its own friends, so both must be changed.
        server.accounts().update(a.id, [&](fixtures::StandInUser& u) { u.friends.push_back(b.id); });
        server.accounts().update(b.id, [&](fixtures::StandInUser& u) { u.friends.push_back(a.id); });
    }
    const Account accounts[2] = {{a.id, a.secret, a.name}, {b.id, b.secret, b.name}};
    const char* roles[2] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<Impl::Process>();
        p->role = roles[i];
        p->account = accounts[i];
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("BREVOLA_HOME",
                   QString::fromStdString(testsupport::freshDir("two-clients-" + scenario + "-" + p->role)));
        p->process.setProcessEnvironment(env);
        // The handler keeps a plain pointer: p is moved into the array below, but the Process it
        // points to stays where it is.
        Impl::Process* raw = p.get();
        QObject::connect(&p->process, &QProcess::finished, [raw](int, QProcess::ExitStatus) { raw->ended = true; });
        // Each client gets itself as "me" and its partner as "other": accounts[1 - i] is B for i =
        // 0 and A for i = 1.
        QStringList args = {QString::fromStdString(kRoleFlag + scenario + "/" + p->role),
                            QString::fromStdString("--server=" + server.url()),
                            QString::fromStdString("--me=" + accountArg(accounts[i])),
                            QString::fromStdString("--other=" + accountArg(accounts[1 - i]))};
        p->process.start(QCoreApplication::applicationFilePath(), args);
        impl_->processes[i] = std::move(p);
    }
}

// Clients still running, for instance after an assertion left the test early, are killed and
// waited for before their QProcess goes away.
Run::~Run() {
    for (auto& p : impl_->processes) {
        if (p->process.state() == QProcess::NotRunning) continue;
        p->process.kill();
        p->process.waitForFinished(5000);
    }
}

const Account& Run::account(const std::string& role) const { return impl_->of(role)->account; }

// Stored events are searched before the clock is looked at, so one already collected is returned
// at once. What a role said before its "timeout" is still found; the "timeout" itself stays
// queued, so later calls for something it never said also give up at once.
std::optional<json> Run::expect(const std::string& role, const std::string& event, int timeoutMs) {
    Impl::Process* p = impl_->of(role);
    if (!p) return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        for (auto it = p->events.begin(); it != p->events.end(); ++it) {
            if ((*it)["event"] == event) {
                json data = (*it)["data"];
                p->events.erase(it);
                return data;
            }
            if ((*it)["event"] == "timeout") return std::nullopt;
        }
        // serve collects after running the event loop, so the last reports of a process that has
        // just ended were searched before this test.
        if (p->ended || clock.elapsed() > timeoutMs) return std::nullopt;
        impl_->serve(20);
    }
}

void Run::tell(const std::string& role, const std::string& event, const json& data) {
    Impl::Process* p = impl_->of(role);
    if (!p) return;
    const std::string line = engine::codec::dumpJson(json{{"event", event}, {"data", data}}) + "\n";
    // The write is only queued; the bytes leave when the event loop next runs, in a later expect
    // or finish.
    p->process.write(line.data(), static_cast<qint64>(line.size()));
}

bool Run::finish(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!(impl_->processes[0]->ended && impl_->processes[1]->ended) && clock.elapsed() < timeoutMs) impl_->serve(20);
    bool ok = true;
    for (auto& p : impl_->processes) {
        Impl::collect(*p);
        // An exit code means something only after a normal exit, so a crash is ruled out first.
        ok = ok && p->ended && p->process.exitStatus() == QProcess::NormalExit && p->process.exitCode() == 0;
    }
    return ok;
}

// The text mixes both streams in the order collect read them, which need not be the order they
// were printed in.
std::string Run::output(const std::string& role) const {
    Impl::Process* p = impl_->of(role);
    return p ? "\n---- client " + role + " ----\n" + p->output : std::string();
}

}  // namespace twoclients
