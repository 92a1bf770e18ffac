#pragma once
// The desktop program on a private, bare X server (Xvfb, no window manager):
// the X server and the program as child processes, and what xwininfo and
// xprop tell of the windows. The tests skip when the X tools are missing.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace desktoptest {

inline bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

inline bool allOnPath(std::initializer_list<const char*> programs) {
    for (const char* p : programs)
        if (!onPath(p)) return false;
    return true;
}

// The output of a shell command (its stderr dropped).
inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A child process in a process group of its own, ended (with its group) when
// the test ends unless it has ended already. With `output`, its stdout and
// stderr go to that file.
struct Child {
    pid_t pid = -1;
    std::optional<int> status;  // the wait status, once it ended

    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& output = {}) {
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        auto overridden = [&env](const char* entry) {
            for (const auto& e : env)
                if (std::string(entry).rfind(e.substr(0, e.find('=') + 1), 0) == 0) return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (!overridden(*e)) envp.push_back(*e);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&files, 1, 2);
        }
        if (posix_spawnp(&pid, args[0], &files, &attr, args.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
    }
    ~Child() {
        if (pid <= 0 || status) return;
        kill(-pid, SIGKILL);
        int s = 0;
        waitpid(pid, &s, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits up to `deadline` for the process to end; its wait status, or nothing.
    std::optional<int> waitFor(std::chrono::milliseconds deadline) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (!status && pid > 0) {
            int s = 0;
            if (waitpid(pid, &s, WNOHANG) == pid) {
                status = s;
                break;
            }
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return status;
    }
};

// A private X server; `display` is "" when it did not start.
struct XServer {
    std::string display;
    std::unique_ptr<Child> process;

    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        process = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]),
                                                                   "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                          std::vector<std::string>{});
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
};

struct XWindow {
    std::string id, name;
    int x = 0, y = 0, width = 0, height = 0;
};

// The root's children, topmost first, as xwininfo lists them.
inline std::vector<XWindow> topLevels(const std::string& display) {
    std::vector<XWindow> out;
    static const std::regex line(R"re(^\s+(0x[0-9a-f]+) "([^"]*)": \([^)]*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))re");
    std::istringstream in(run("DISPLAY=" + display + " xwininfo -root -children"));
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_search(l, m, line)) continue;
        out.push_back({m[1], m[2], std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[3]), std::stoi(m[4])});
    }
    return out;
}

inline bool viewable(const std::string& display, const std::string& id) {
    return run("DISPLAY=" + display + " xwininfo -id " + id).find("IsViewable") != std::string::npos;
}

// Waits up to `deadline` for a file to hold `text`; whether it does.
inline bool waitForText(const std::string& path, const std::string& text, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (readText(path).find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The app's window once it is on the screen (waiting up to `deadline`).
inline std::optional<XWindow> waitForAppWindow(const std::string& display, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        for (const auto& w : topLevels(display))
            if (w.name == "Brevola" && viewable(display, w.id)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

}  // namespace desktoptest
