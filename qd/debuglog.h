#pragma once
// Category loggers, the global print and the log mirror.
//
// Every module asks for the logger of its category once and keeps it:
//     DebugModule& log = app.getDebugModule("comms");
//     log.log("reply", record);
// A line is "[" category "] " and, for each argument, a blank and the
// argument's text (a record as JSON, nothing as "nil"). A logger whose
// category is off tests one flag and returns: its arguments are taken by
// reference and never formatted.
//
// The global print (`qd::print`) is the "def" logger; the engine's own
// diagnostics go through it too. Lines of log, warn and error can be
// mirrored as UDP datagrams to a developer's machine on port 7575.
//
// Values that look like secrets never reach a line: members named like
// "appsecret", "appuserid", "...secret...", "...password..." are masked in
// records, and the app's API credentials are masked wherever they appear.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace qd {

class App;
class DebugLog;

namespace logdetail {

// One argument of a log call: a reference to it and the way to print it.
struct Arg {
    const void* value;
    void (*format)(const void* value, std::string& out, const DebugLog* log);
};

void appendText(std::string& out, std::string_view text, const DebugLog* log);  // handles "v:" names
void appendJson(std::string& out, const nlohmann::json& value, const DebugLog* log);
void appendNumber(std::string& out, double value);
void appendInteger(std::string& out, long long value);
void appendUnsigned(std::string& out, unsigned long long value);

template <class T>
void formatArg(const void* p, std::string& out, const DebugLog* log) {
    using U = std::remove_cv_t<T>;
    const U& v = *static_cast<const U*>(p);
    if constexpr (std::is_same_v<U, bool>) {
        out += v ? " true" : " false";
    } else if constexpr (std::is_same_v<U, std::nullptr_t> || std::is_same_v<U, std::nullopt_t>) {
        out += " nil";
    } else if constexpr (std::is_same_v<U, nlohmann::json>) {
        appendJson(out, v, log);
    } else if constexpr (std::is_array_v<U>) {
        appendText(out, std::string_view(v), log);
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        if constexpr (std::is_pointer_v<U>) {
            if (v == nullptr) {
                out += " nil";
                return;
            }
        }
        appendText(out, std::string_view(v), log);
    } else if constexpr (std::is_same_v<U, char>) {
        appendText(out, std::string_view(&v, 1), log);
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        appendInteger(out, static_cast<long long>(v));
    } else if constexpr (std::is_integral_v<U>) {
        appendUnsigned(out, static_cast<unsigned long long>(v));
    } else if constexpr (std::is_floating_point_v<U>) {
        appendNumber(out, static_cast<double>(v));
    } else if constexpr (requires {
                             v.has_value();
                             *v;
                         }) {
        if (!v.has_value()) {
            out += " nil";
        } else {
            using Inner = std::remove_cvref_t<decltype(*v)>;
            formatArg<Inner>(&*v, out, log);
        }
    } else {
        // Records with a JSON form (to_json).
        appendJson(out, nlohmann::json(v), log);
    }
}

// What a log call takes: text, numbers, booleans, JSON values, nothing,
// optionals of these, and records with a JSON form.
template <class T>
concept Loggable = std::is_same_v<std::remove_cv_t<T>, nlohmann::json> || std::is_arithmetic_v<T> ||
    std::is_same_v<std::remove_cv_t<T>, std::nullptr_t> || std::is_same_v<std::remove_cv_t<T>, std::nullopt_t> ||
    std::is_convertible_v<const T&, std::string_view> || std::is_array_v<T> || requires(const T& v) {
    v.has_value();
    *v;
} || requires(const T& v) {
    nlohmann::json(v);
};

template <class T>
Arg arg(const T& value) {
    return Arg{&value, &formatArg<T>};
}

}  // namespace logdetail

// The logger of one category.
class DebugModule {
public:
    DebugModule(DebugLog* owner, std::string category, bool enabled)
        : category(std::move(category)), enabled(enabled), owner_(owner) {}
    DebugModule(const DebugModule&) = delete;
    DebugModule& operator=(const DebugModule&) = delete;

    std::string category;
    bool enabled = true;  // fixed when the logger is made

    template <logdetail::Loggable... Args>
    void log(const Args&... args) {
        if (enabled) write(Mode::Log, {logdetail::arg(args)...});
    }
    // First part "WARNING:".
    template <logdetail::Loggable... Args>
    void warn(const Args&... args) {
        if (enabled) write(Mode::Warn, {logdetail::arg(args)...});
    }
    // First part "ERROR:".
    template <logdetail::Loggable... Args>
    void error(const Args&... args) {
        if (enabled) write(Mode::Error, {logdetail::arg(args)...});
    }
    // The line framed by lines of dashes, to the console only.
    template <logdetail::Loggable... Args>
    void wrap(const Args&... args) {
        if (enabled) write(Mode::Wrap, {logdetail::arg(args)...});
    }
    // The line in a native alert "debug" with one button "OK"; also when disabled.
    template <logdetail::Loggable... Args>
    void popup(const Args&... args) {
        write(Mode::Popup, {logdetail::arg(args)...});
    }
    // The line a log call with these arguments writes (whether enabled or not).
    template <logdetail::Loggable... Args>
    std::string line(const Args&... args) const {
        return format(Mode::Log, {logdetail::arg(args)...});
    }

private:
    enum class Mode { Log, Warn, Error, Wrap, Popup };
    void write(Mode mode, std::initializer_list<logdetail::Arg> args);
    std::string format(Mode mode, std::initializer_list<logdetail::Arg> args) const;
    DebugLog* owner_;
};

// The module: the loggers of the run, the flag table, the console and the mirror.
class DebugLog {
public:
    // Starts logging with the built-in flag table (init (app, builtInFlags())).
    explicit DebugLog(App& app);
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    static constexpr int kMirrorPort = 7575;
    static constexpr std::uint64_t kDebugFileLimit = 1000000;
    static constexpr const char* kDebugFile = "debug.out";

    // "def" and "dlev" on; "comms", "chat", "levels", "gameControl" off; no mirror.
    static nlohmann::json builtInFlags();

    // A new, enabled logger that belongs to no table.
    std::unique_ptr<DebugModule> create(const std::string& category);
    // The logger of the category for this run (made on first request: disabled
    // when a flag table is set and does not name the category as true).
    DebugModule& getDebugModule(const std::string& category);

    // Keeps the flag table, makes the global print the "def" logger, logs
    // "debuglog init" and sets the mirror from `dumptonet` / `dumptoip`.
    void init(App& app, const nlohmann::json& flags);
    const nlohmann::json& flags() const { return flags_; }

    // The mirror's address; "" while lines are not mirrored.
    const std::string& mirrorAddress() const { return mirrorAddress_; }

    // Where console lines go; by default the process's standard output.
    using Console = std::function<void(const std::string& line)>;
    void setConsole(Console console) { console_ = std::move(console); }

    // The simulator's debug file: appends the value's text as one line to
    // "debug.out" in the user-data folder and prints it. Elsewhere nothing.
    void debugprint(const nlohmann::json& value);

    // Used by the loggers.
    void writeConsole(const std::string& line);
    void mirror(const std::string& line);
    std::string maskSecrets(std::string line) const;
    const App* app() const { return app_; }

    // The loggers the application object keeps ("general", "dlev").
    DebugModule* general = nullptr;
    DebugModule* dlev = nullptr;

private:
    App* app_;
    nlohmann::json flags_;  // null until init
    std::map<std::string, std::unique_ptr<DebugModule>, std::less<>> loggers_;
    std::string mirrorAddress_;
    Console console_;
    bool inEngineLine_ = false;
    // debug.out: 0 not opened yet in this run, 1 open, -1 could not be opened.
    int debugFile_ = 0;
    std::string debugFilePath_;
};

namespace logdetail {
// The logger the global print writes through: the "def" logger of the
// running application object, or a stand-in that writes to the console.
DebugModule& printLogger();
}  // namespace logdetail

// The global print: a "def" line.
template <logdetail::Loggable... Args>
void print(const Args&... args) {
    logdetail::printLogger().log(args...);
}

// The global debugprint (simulator only; see DebugLog::debugprint).
void debugprint(const nlohmann::json& value);

}  // namespace qd
