/*
 * Turns the arguments of a log call into one line and sends it to the console, the mirror or an
 * alert. A logger formats the line, and its DebugLog masks the app's credentials and writes it
 * out. App makes its DebugLog on first use, and the constructor fills the flag table before it
 * asks for further loggers, because a logger is switched on or off from that table when it is
 * made. The global print and the engine's diagnostics share the "def" logger, and the destructor
 * detaches both if they still belong to the object being destroyed.
 */
#include "qd/debuglog.h"

#include <algorithm>
#include <cstdio>

#include "engine/codec/json.h"
#include "engine/core/errors.h"
#include "engine/device/device.h"
#include "engine/native/alert.h"
#include "engine/net/sockets.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace qd {

namespace {

DebugModule* gPrint = nullptr;    // the running object's "def" logger
DebugLog* gPrintOwner = nullptr;  // the module that owns it

const std::string kDashes(74, '-');

// Names are compared in lower case. "appuserid" has to match whole, the other two words match
// anywhere: "clientSecretKey" counts, "appUserIdOld" does not.
bool isSecretKey(std::string_view key) {
    std::string k = values::lowerAscii(key);
    return k == "appuserid" || k.find("secret") != std::string::npos || k.find("password") != std::string::npos;
}

// Both walks stop at the JSON depth bound: what lies deeper (never parsed,
// only built) is taken as holding a secret and masked whole.
bool tooDeep(const Value& v, int depth) {
    return (v.is_object() || v.is_array()) && depth >= engine::codec::kMaxJsonDepth;
}

bool holdsSecret(const Value& v, int depth = 0) {
    if (tooDeep(v, depth)) return true;
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (isSecretKey(it.key()) || holdsSecret(it.value(), depth + 1)) return true;
        }
    } else if (v.is_array()) {
        for (const auto& e : v) {
            if (holdsSecret(e, depth + 1)) return true;
        }
    }
    return false;
}

Value redacted(const Value& v, int depth = 0) {
    if (tooDeep(v, depth)) return "***";
    if (v.is_object()) {
        Value out = Value::object();
        for (auto it = v.begin(); it != v.end(); ++it) {
            // A null under a secret name stays null, so the line still shows that nothing was set:
            // {"appsecret":null,"password":"x1"} becomes {"appsecret":null,"password":"***"}.
            // Other values are replaced whole, nested records included.
            out[it.key()] = isSecretKey(it.key()) && !it.value().is_null() ? Value("***")
                                                                           : redacted(it.value(), depth + 1);
        }
        return out;
    }
    if (v.is_array()) {
        Value out = Value::array();
        for (const auto& e : v) out.push_back(redacted(e, depth + 1));
        return out;
    }
    return v;
}

// A record as JSON with its secret members masked.
std::string dumpRecord(const Value& v) { return engine::codec::dumpJson(holdsSecret(v) ? redacted(v) : v); }

// The plain text of a value (no leading blank): text as it is, records as JSON.
std::string plainText(const Value& v) {
    switch (v.type()) {
        case Value::value_t::null: return "nil";
        case Value::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case Value::value_t::string: return v.get<std::string>();
        case Value::value_t::number_integer: return std::to_string(v.get<std::int64_t>());
        case Value::value_t::number_unsigned: return std::to_string(v.get<std::uint64_t>());
        case Value::value_t::number_float: return engine::codec::formatNumber(v.get<double>());
        default: return dumpRecord(v);
    }
}

void writeStdout(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

// ---- formatting -------------------------------------------------------------

namespace logdetail {

void appendText(std::string& out, std::string_view text, const DebugLog* log) {
    if (text.size() < 2 || text.substr(0, 2) != "v:") {
        out += ' ';
        out += text;
        return;
    }
    // "v:name" shows the run-time variable of that name.
    std::string name(text.substr(2));
    // The variable's text is added as it is, so a value that itself starts with "v:" is not looked
    // up again. With score at 12, "v:score" gives " score:12;".
    Value value;
    if (log && log->app()) value = log->app()->getVariable(name);
    // False counts as not found, like null, while 0 and an empty text are shown.
    if (value.is_null() || (value.is_boolean() && !value.get<bool>())) {
        out += "No variable named '" + name + "' found.";
        return;
    }
    out += ' ';
    out += name;
    out += ':';
    out += plainText(value);
    out += ';';
}

void appendJson(std::string& out, const Value& value, const DebugLog* log) {
    // A bare JSON string is treated like a text argument, "v:" included; strings inside a record
    // are printed unresolved.
    if (value.is_string()) {
        appendText(out, value.get_ref<const std::string&>(), log);
        return;
    }
    out += ' ';
    out += plainText(value);
}

void appendNumber(std::string& out, double value) {
    out += ' ';
    out += engine::codec::formatNumber(value);
}

void appendInteger(std::string& out, long long value) {
    out += ' ';
    out += std::to_string(value);
}

void appendUnsigned(std::string& out, unsigned long long value) {
    out += ' ';
    out += std::to_string(value);
}

DebugModule& printLogger() {
    // Serves prints made before the first DebugLog exists or after the owning one is gone. Having
    // no owner, it writes straight to standard output and has no mirror.
    static DebugModule standIn(nullptr, "def", true);
    return gPrint ? *gPrint : standIn;
}

}  // namespace logdetail

// ---- one logger ---------------------------------------------------------------

std::string DebugModule::format(Mode mode, std::initializer_list<logdetail::Arg> args) const {
    // The prefix ends in a blank and the next part starts with one, so warn("lost", 3) in "comms"
    // gives "[comms]  WARNING: lost 3".
    std::string line = "[" + category + "] ";
    if (mode == Mode::Warn) line += " WARNING:";
    if (mode == Mode::Error) line += " ERROR:";
    for (const auto& a : args) a.format(a.value, line, owner_);
    // Masking runs on the finished line, so a credential is also caught when it came in as plain
    // text or through a "v:" variable.
    return owner_ ? owner_->maskSecrets(std::move(line)) : line;
}

void DebugModule::write(Mode mode, std::initializer_list<logdetail::Arg> args) {
    std::string line = format(mode, args);
    auto console = [&](const std::string& l) {
        if (owner_) {
            owner_->writeConsole(l);
        } else {
            writeStdout(l);
        }
    };
    switch (mode) {
        case Mode::Log:
        case Mode::Warn:
        case Mode::Error:
            console(line);
            if (owner_) owner_->mirror(line);
            break;
        case Mode::Wrap:
            console("");
            console(kDashes);
            console(line);
            console("");
            console(kDashes);
            console("");
            break;
        case Mode::Popup: engine::native::showAlert("debug", line, {"OK"}); break;
    }
}

// ---- the module -----------------------------------------------------------------

DebugLog::DebugLog(App& app) : app_(&app) {
    // init has to come first, as it fills the table the next calls read. "general" and "syslog"
    // are not in the built-in table and so start disabled; "dlev" starts enabled.
    init(app, builtInFlags());
    general = &getDebugModule("general");
    getDebugModule("syslog");
    dlev = &getDebugModule("dlev");
}

DebugLog::~DebugLog() {
    // Another DebugLog may have taken over print and the sink since; then they stay with it.
    // Otherwise the sink must go, because it holds this object's address.
    if (gPrintOwner == this) {
        gPrint = nullptr;
        gPrintOwner = nullptr;
        engine::setLogSink({});
    }
}

Value DebugLog::builtInFlags() {
    return Value{{"def", true},     {"dlev", true},         {"comms", false},    {"chat", false},
                 {"levels", false}, {"gameControl", false}, {"dumptonet", false}};
}

std::unique_ptr<DebugModule> DebugLog::create(const std::string& category) {
    return std::make_unique<DebugModule>(this, category, true);
}

DebugModule& DebugLog::getDebugModule(const std::string& category) {
    auto it = loggers_.find(category);
    // A known category is returned unchanged, so a later init with another table does not switch
    // it; only categories first asked for afterwards follow the new table.
    if (it != loggers_.end()) return *it->second;
    bool on = true;
    if (!flags_.is_null()) {
        auto f = flags_.find(category);
        // Only a JSON true turns a category on: {"chat":1} or a missing entry leaves it off.
        on = f != flags_.end() && f->is_boolean() && f->get<bool>();
    }
    auto logger = create(category);
    logger->enabled = on;
    return *loggers_.emplace(category, std::move(logger)).first->second;
}

void DebugLog::init(App& app, const Value& flags) {
    app_ = &app;
    flags_ = flags.is_object() ? flags : Value::object();
    DebugModule& def = getDebugModule("def");
    gPrint = &def;
    gPrintOwner = this;
    // The engine's diagnostics become "def" lines. A line the engine reports
    // while one of ours is being written (the mirror failing) goes to the
    // console alone, so that it cannot loop.
    engine::setLogSink([this](const std::string& line) {
        if (inEngineLine_) {
            writeConsole("[engine] " + line);
            return;
        }
        inEngineLine_ = true;
        getDebugModule("def").log(line);
        inEngineLine_ = false;
    });
    // On a repeated init this line still goes to the old mirror, as the address is cleared only
    // below.
    def.log("debuglog init");

    mirrorAddress_.clear();
    auto net = flags_.find("dumptonet");
    auto ip = flags_.find("dumptoip");
    bool on = net != flags_.end() && net->is_boolean() && net->get<bool>();
    if (on && ip != flags_.end() && ip->is_string() && !ip->get_ref<const std::string&>().empty()) {
        def.log("GO DEBUG IP :", *ip);
        mirrorAddress_ = ip->get<std::string>();
    }
}

void DebugLog::writeConsole(const std::string& line) {
    if (console_) {
        console_(line);
    } else {
        writeStdout(line);
    }
}

void DebugLog::mirror(const std::string& line) {
    if (mirrorAddress_.empty()) return;
    // Inside the sink the flag is already set and must stay set until the sink resets it, so only
    // the call that raised it here lowers it again.
    bool outer = !inEngineLine_;
    inEngineLine_ = true;
    engine::net::sendDatagram(mirrorAddress_, kMirrorPort, line);  // a lost datagram is a lost line
    if (outer) inEngineLine_ = false;
}

std::string DebugLog::maskSecrets(std::string line) const {
    if (!app_) return line;
    const Value* api = engine::codec::findMember(app_->settings, "api");
    if (!api || !api->is_object()) return line;
    for (auto it = api->begin(); it != api->end(); ++it) {
        if (!isSecretKey(it.key()) || !it.value().is_string()) continue;
        const std::string& secret = it.value().get_ref<const std::string&>();
        // Short values would mask ordinary text by chance, and an empty one would match at each
        // position and keep the loop below running without end.
        if (secret.size() < 4) continue;
        // The search goes on behind the three stars just written, so a mask is never searched
        // again: with secret "abcd", "k=abcd;abcd" becomes "k=***;abcd", then "k=***;***".
        for (auto pos = line.find(secret); pos != std::string::npos; pos = line.find(secret, pos + 3)) {
            line.replace(pos, secret.size(), "***");
        }
    }
    return line;
}

void DebugLog::debugprint(const Value& value) {
    if (!engine::device::isSimulator()) return;
    std::string text;
    switch (value.type()) {
        case Value::value_t::string:
        case Value::value_t::boolean:
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float:
        case Value::value_t::object:
        // Masked here because the file line does not pass through a logger's format; the print at
        // the end masks its own line.
        case Value::value_t::array: text = maskSecrets(plainText(value)); break;
        default: return;  // nothing, and kinds without a text form
    }
    if (debugFile_ == 0) {
        // Opened once per run; a file past the limit starts over.
        debugFile_ = -1;
        // The state is already -1, so a missing path or a failed write keeps the file closed for
        // the rest of the run; values are still printed.
        if (auto path = engine::storage::pathFor(kDebugFile, engine::storage::Folder::ApplicationSupport)) {
            auto size = engine::storage::fileSize(*path);
            bool ready = true;
            // A file that does not exist yet takes this branch too. The size is tested only here,
            // so a file may grow past the limit during the run.
            if (!size || *size > kDebugFileLimit) {
                print("creating new debug file, ours is too large");
                ready = engine::storage::writeFileAtomic(*path, "");
            }
            if (ready) {
                debugFile_ = 1;
                debugFilePath_ = *path;
            }
        }
    }
    if (debugFile_ == 1) engine::storage::appendFile(debugFilePath_, text + "\n");
    print(value);
}

void debugprint(const nlohmann::json& value) {
    if (gPrintOwner) gPrintOwner->debugprint(value);
}

// ---- the application object's logging operations ------------------------------

void App::startLogging() {
    // The constructor already logs while debuglog is still empty, so nothing it calls may come
    // back through App's logger getters, or a second DebugLog would be started inside the first.
    if (!debuglog) debuglog = std::make_unique<DebugLog>(*this);
}

DebugModule& App::getDebugModule(const std::string& category) {
    if (!debuglog) startLogging();
    return debuglog->getDebugModule(category);
}

DebugModule& App::dbg() {
    if (!debuglog) startLogging();
    return *debuglog->general;
}

DebugModule& App::dlev() {
    if (!debuglog) startLogging();
    return *debuglog->dlev;
}

}  // namespace qd
