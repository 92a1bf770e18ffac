#include "engine/host/detail/qt_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include "engine/host/test_host.h"

namespace engine::host {

void ensureQtApp(int& argc, char** argv) {
    if (QCoreApplication::instance()) return;
    new QApplication(argc, argv);  // lives for the whole process
}

bool hasQtApp() { return QCoreApplication::instance() != nullptr; }

bool pumpEvents(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // A yes ends the wait at once: a predicate that takes what it waits for
    // (a message, a word) gives it only once.
    for (;;) {
        if (pred()) return true;
        if (timer.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (pred()) return true;
        QThread::msleep(1);
    }
}

void initQtForTests(int& argc, char** argv) { ensureQtApp(argc, argv); }

}  // namespace engine::host
