// The yardstick of the desktop program's start-up: a bare Qt window of the
// same size (640 x 960) that paints a gradient and a line of text. After its
// first paint it prints "first-frame-ms <ms since the process started>",
// measured as the desktop host's --report-first-frame does, and quits.
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "engine/host/process_clock.h"

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(31, 32, 40));
        gradient.setColorAt(1, QColor(31, 32, 55));
        painter.fillRect(rect(), gradient);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(36);
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Brevola"));
        if (reported_) return;
        reported_ = true;
        std::printf("first-frame-ms %.1f\n", engine::host::msSinceProcessStart());
        std::fflush(stdout);
        QTimer::singleShot(0, this, [this] { close(); });
    }

private:
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(640, 960);
    window.show();
    return QApplication::exec();
}
