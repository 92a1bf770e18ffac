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
    while (!pred()) {
        if (timer.elapsed() >= timeoutMs) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!pred()) QThread::msleep(1);
    }
    return true;
}

void initQtForTests(int& argc, char** argv) { ensureQtApp(argc, argv); }

}  // namespace engine::host
