#include "engine/host/detail/program_end.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/core/errors.h"

namespace engine::host::detail {

namespace {

// How long a thread that saw the display go waits for the loop's thread to
// take up the writing of what the app holds.
constexpr int kFlushWaitMs = 1000;
// And for that writing to end.
constexpr int kFlushEndMs = 5000;

struct Watch {
    std::atomic<bool> running{false};  // the event loop runs under the watch
    std::atomic<bool> ending{false};   // one thread is ending the process
    std::atomic<bool> flushClaimed{false}, flushDone{false};
    char name[64] = "program";
    std::function<void()> closeWindow, flush;
    QtMessageHandler previousHandler = nullptr;
    int signalPipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    bool exitHandlerAdded = false;
};

Watch& watch() {
    // Never destroyed: the exit handler and other threads may read it to the end.
    static Watch* w = new Watch;
    return *w;
}

// What the app holds is written once, by whoever ends the process: on the
// event loop's thread unless that thread is stuck for good.
void flushOnce() {
    Watch& w = watch();
    if (w.flushClaimed.exchange(true)) return;
    if (w.flush) guard("the end of the program", w.flush);
    w.flushDone = true;
}

bool onLoopThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Ends the process with `status`, after the line. The first thread to get here
// ends it; any other waits for that. With `flush`, the app first hears its
// exit on the loop's thread: at once when this is that thread, else the loop
// is asked for it and given a little time to take it up.
[[noreturn]] void endNow(const char* what, int status, bool flush) {
    Watch& w = watch();
    const bool first = !w.ending.exchange(true);
    const bool loop = onLoopThread();
    if (flush && loop) flushOnce();
    if (!first) {
        for (;;) pause();
    }
    if (flush && !loop) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { flushOnce(); }, Qt::QueuedConnection);
        for (int waited = 0; !w.flushClaimed && waited < kFlushWaitMs; waited += 10) QThread::msleep(10);
        // The loop's thread did not come: it waits on what this thread holds
        // (Xlib's lock of the display, taken by a GL call here), and never
        // runs again. The app hears its exit here then.
        flushOnce();
        for (int waited = 0; !w.flushDone && waited < kFlushEndMs; waited += 10) QThread::msleep(10);
    }
    std::fprintf(stderr, "%s: %s\n", w.name, what);
    std::fflush(nullptr);
    std::_Exit(status);
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Watch& w = watch();
    if (w.running && saysDisplayConnectionBroke(message.toStdString())) {
        // Qt ends the process when this returns, on whichever thread saw it.
        endNow("the display connection was lost", 1, true);
    }
    // Qt hands out its default handler as the previous one when none was installed.
    if (w.previousHandler) w.previousHandler(type, context, message);
}

// exit() while the loop runs: not the program's own end.
void onExit(int status, void*) {
    Watch& w = watch();
    if (!w.running) return;
    char line[96];
    std::snprintf(line, sizeof line, "ended by a library with status %d while running", status);
    endNow(line, status != 0 ? status : 1, false);
}

extern "C" void onQuitSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (write(watch().signalPipe[1], &byte, 1) < 0) {
        // The pipe is full: a close is already on its way.
    }
    errno = saved;
}

void setSignals(void (*handler)(int)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

bool saysDisplayConnectionBroke(const std::string& message) {
    // Qt's xcb and Wayland platforms: "The X11 connection broke ...", "The Wayland connection broke ...".
    return message.find("connection broke") != std::string::npos;
}

ProgramEndWatch::ProgramEndWatch(std::string programName, std::function<void()> closeWindow,
                                 std::function<void()> flush) {
    Watch& w = watch();
    std::snprintf(w.name, sizeof w.name, "%s", programName.empty() ? "program" : programName.c_str());
    w.closeWindow = std::move(closeWindow);
    w.flush = std::move(flush);
    w.previousHandler = qInstallMessageHandler(onMessage);
    if (!w.exitHandlerAdded) w.exitHandlerAdded = on_exit(onExit, nullptr) == 0;

    if (w.signalPipe[0] < 0 && pipe2(w.signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        engine::log("desktop: no pipe for the quit signals; SIGTERM ends the program at once");
        w.signalPipe[0] = w.signalPipe[1] = -1;
    }
    if (w.signalPipe[0] >= 0) {
        w.notifier = std::make_unique<QSocketNotifier>(w.signalPipe[0], QSocketNotifier::Read);
        QObject::connect(w.notifier.get(), &QSocketNotifier::activated, [] {
            Watch& wa = watch();
            char buf[16];
            while (read(wa.signalPipe[0], buf, sizeof buf) > 0) {
            }
            setSignals(SIG_DFL);  // a second signal ends the process at once
            if (wa.closeWindow) guard("quit signal", wa.closeWindow);
        });
        setSignals(onQuitSignal);
    }
    w.running = true;
}

ProgramEndWatch::~ProgramEndWatch() {
    Watch& w = watch();
    w.running = false;
    setSignals(SIG_DFL);
    w.notifier.reset();
    qInstallMessageHandler(w.previousHandler);
    w.previousHandler = nullptr;
    w.closeWindow = {};
    w.flush = {};
}

}  // namespace engine::host::detail
