#include "engine/host/desktop_host.h"
#include "engine/host/shutdown.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/core/errors.h"
#include "engine/display/detail/painter_qt.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/host/detail/host_clock.h"
#include "engine/host/detail/key_names.h"
#include "engine/host/detail/program_end.h"
#include "engine/host/detail/qt_app.h"
#include "engine/host/detail/services.h"
#include "engine/host/detail/stage_place.h"
#include "engine/host/detail/window_qt.h"
#include "engine/host/process_clock.h"
#include "engine/input/detail/controllers.h"
#include "engine/input/detail/motion.h"
#include "engine/input/dispatch.h"
#include "engine/scene/scenes.h"
#include "engine/storage/writer.h"
#include "engine/time/scheduler.h"

namespace engine::host {

namespace {

void sendSystem(input::SystemEventType type) { input::dispatchSystem({.type = type, .url = {}}); }

// The portrait canvas: paints the stage letterboxed into the widget (the
// design area's shape whatever the window's, detail/stage_place.h) and
// turns mouse and keyboard into engine input. Each input goes out at its own
// moment: the engine clock is brought up to the event's timestamp first.
class CanvasWidget : public QWidget {
public:
    explicit CanvasWidget(detail::HostClock& clock) : clock_(clock) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(160, 240);
    }

    std::function<void()> afterPaint;  // runs after each frame has been painted
    // Runs once, soon after the first frame that shows the scenes at rest.
    std::function<void()> whenSettled;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        // The stage paints in device pixels, at its place in the window.
        double dpr = devicePixelRatioF();
        painter.scale(1 / dpr, 1 / dpr);
        const detail::StagePlace place = detail::stagePlace();
        painter.setClipRect(QRectF(place.x, place.y, place.width, place.height));
        painter.translate(place.x, place.y);
        display::qt::paintStage(painter);
        if (afterPaint) afterPaint();
        if (whenSettled && !scene::inTransition()) QTimer::singleShot(0, this, std::exchange(whenSettled, {}));
    }

    void resizeEvent(QResizeEvent*) override {
        double dpr = devicePixelRatioF();
        detail::placeStageInWindow(width() * dpr, height() * dpr);
        update();
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || pressed_) return;
        pressed_ = true;
        catchUp(e);
        auto p = widgetToContent(e->position());
        input::pointerDown(p.x, p.y);
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        if (!pressed_) return;
        catchUp(e);
        auto p = widgetToContent(e->position());
        input::pointerMove(p.x, p.y);
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !pressed_) return;
        pressed_ = false;
        catchUp(e);
        auto p = widgetToContent(e->position());
        input::pointerUp(p.x, p.y);
    }

    // The wheel scrolls what is under the pointer. Qt gives its turn in eighths
    // of a degree, 120 to a notch (touchpads send fractions of one).
    void wheelEvent(QWheelEvent* e) override {
        const QPoint turn = e->angleDelta();
        if (turn.isNull()) return;
        catchUp(e);
        auto p = widgetToContent(e->position());
        const double perUnit = input::kWheelNotchUnits / 120.0;
        input::dispatchWheel(p.x, p.y, turn.x() * perUnit, turn.y() * perUnit);
        e->accept();
    }

    void keyPressEvent(QKeyEvent* e) override { key(e, input::KeyPhase::Down); }
    void keyReleaseEvent(QKeyEvent* e) override { key(e, input::KeyPhase::Up); }

    // Tab is a key of the app here, not focus traversal.
    bool focusNextPrevChild(bool) override { return false; }

    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange) {
            bool minimised = windowState() & Qt::WindowMinimized;
            if (minimised && !suspended_) {
                suspended_ = true;
                clock_.tick();
                sendSystem(input::SystemEventType::Suspend);
                time::setSuspended(true);
            } else if (!minimised && suspended_) {
                suspended_ = false;
                clock_.tick();  // still suspended: the time since the last tick is dropped too
                time::setSuspended(false);
                sendSystem(input::SystemEventType::Resume);
            }
        }
        QWidget::changeEvent(e);
    }

    void closeEvent(QCloseEvent* e) override {
        clock_.tick();
        sendSystem(input::SystemEventType::Exit);
        e->accept();
    }

private:
    // The engine clock up to the event's moment (the present for an event
    // without a timestamp, such as one sent by the program itself).
    void catchUp(const QInputEvent* e) {
        const double now = clock_.present();
        const quint64 stamp = e->timestamp();
        clock_.catchUpTo(stamp ? stamps_.momentOf(static_cast<std::uint32_t>(stamp), now) : now);
    }

    void key(QKeyEvent* e, input::KeyPhase phase) {
        if (e->isAutoRepeat()) return;
        catchUp(e);
        if (isShakeKey(e->key())) {
            if (phase == input::KeyPhase::Down) {
                input::MotionEvent shake;
                shake.isShake = true;
                input::dispatchMotion(shake);
            }
            return;
        }
        std::string name = keyNameForQtKey(e->key(), e->nativeScanCode());
        if (name.empty()) return;
        input::KeyEvent event;
        event.keyName = name;
        event.phase = phase;
        auto mods = e->modifiers();
        event.isShift = mods & Qt::ShiftModifier;
        event.isCtrl = mods & Qt::ControlModifier;
        event.isAlt = mods & Qt::AltModifier;
        // An unhandled "back" does nothing more on the desktop (a phone would leave the app).
        input::dispatchKey(event);
    }

    detail::HostClock& clock_;
    detail::EventStamps stamps_;
    bool pressed_ = false;
    bool suspended_ = false;
};

struct CommandLine {
    std::string screenshot;  // --screenshot FILE: write the stage here before quitting
    int quitAfterMs = -1;    // --quit-after MS: close the window after MS ms
    // --report-first-frame[=SCENE]: once a frame showing SCENE (default
    // "main-intro") has been painted, print "first-frame-ms <ms since the
    // process started>" and quit.
    std::string firstFrameScene;
};

CommandLine parseCommandLine(int argc, char** argv) {
    CommandLine cl;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0) cl.screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--quit-after") == 0) cl.quitAfterMs = std::atoi(argv[++i]);
    }
    for (int i = 1; i < argc; ++i) {
        const char* flag = "--report-first-frame";
        const std::size_t n = std::strlen(flag);
        if (std::strncmp(argv[i], flag, n) != 0) continue;
        if (argv[i][n] == '\0') cl.firstFrameScene = "main-intro";
        else if (argv[i][n] == '=' && argv[i][n + 1] != '\0') cl.firstFrameScene = argv[i] + n + 1;
    }
    if (!cl.screenshot.empty() && cl.quitAfterMs < 0) cl.quitAfterMs = 1000;
    return cl;
}

// Is the current scene the named one, with its view on the stage and not
// hidden or fully transparent (an entering fade starts at opacity 0)?
bool sceneShows(const std::string& name) {
    if (scene::currentSceneName() != name) return false;
    const display::Group& view = scene::currentScene()->view();
    const display::DisplayObject* top = &view;
    while (top->parent()) top = top->parent();
    return top == &display::stage().root() && view.effectivelyVisible();
}

// Whole ms until the frame timer's next tick: the next frame's moment, at most 16.
int nextTickMs() { return std::clamp(static_cast<int>(std::ceil(time::msUntilNextFrame())), 1, 16); }

}  // namespace

int runDesktop(int argc, char** argv, const DesktopOptions& options) {
    // The engine clock runs from the host's start, as a phone's engine clock
    // runs from launch: the time the application object, the window and the
    // start script take counts towards the first frames.
    detail::HostClock clock(detail::monotonicMs);
    CommandLine cl = parseCommandLine(argc, argv);
    ensureQtApp(argc, argv);
    installServices({.test = false});

    auto window = std::make_unique<CanvasWidget>(clock);
    window->setWindowTitle(QString::fromStdString(options.title));
    const auto& area = display::contentArea();
    window->resize(int(area.width * options.windowScale), int(area.height * options.windowScale));
    setCanvasWidget(window.get());
    {
        double dpr = window->devicePixelRatioF();
        detail::placeStageInWindow(window->width() * dpr, window->height() * dpr);
    }

    CanvasWidget* canvas = window.get();
    time::setPaintHook([canvas] { canvas->update(); });

    // Each tick moves the engine clock up to the present and comes at the next
    // frame's moment, or sooner so that controllers are read at 60 Hz or more;
    // while a controller is connected it is read every millisecond as well, so
    // that its presses carry their moments to the millisecond.
    auto pollControllers = [&clock] {
        input::controllers::poll([&clock](double msAgo) { clock.catchUpTo(clock.present() - msAgo); });
    };
    QTimer controllerTimer;
    controllerTimer.setTimerType(Qt::PreciseTimer);
    controllerTimer.setInterval(1);
    QObject::connect(&controllerTimer, &QTimer::timeout, [&] {
        pollControllers();
        if (!input::controllers::connected()) controllerTimer.stop();
    });
    QTimer frameTimer;
    frameTimer.setTimerType(Qt::PreciseTimer);
    frameTimer.setSingleShot(true);
    auto tick = [&] {
        pollControllers();
        clock.tick();
        frameTimer.start(nextTickMs());
        if (input::controllers::connected() && !controllerTimer.isActive()) controllerTimer.start();
    };
    QObject::connect(&frameTimer, &QTimer::timeout, tick);

    if (!cl.firstFrameScene.empty()) {
        canvas->afterPaint = [canvas, name = cl.firstFrameScene, reported = false]() mutable {
            if (reported || !sceneShows(name)) return;
            reported = true;
            std::printf("first-frame-ms %.1f\n", msSinceProcessStart());
            std::fflush(stdout);
            QTimer::singleShot(0, canvas, [canvas] { canvas->close(); });
        };
    }

    // Controllers and the motion sensor start once the first scene is on the
    // screen: their start-up (SDL, the sensor plugins) would otherwise hold
    // back the first frames. Controllers already plugged in are reported on
    // the first poll after it.
    canvas->whenSettled = [&clock] {
        input::controllers::start();
        input::motion::start([&clock] { clock.tick(); });
    };

    if (options.start) guard("start", options.start);
    window->show();

    QTimer::singleShot(0, [&] {
        tick();  // the frames already due are painted when the window first shows
        sendSystem(input::SystemEventType::Start);
    });
    if (cl.quitAfterMs >= 0) {
        QTimer::singleShot(cl.quitAfterMs, [&] {
            if (!cl.screenshot.empty() && !display::writeStagePng(cl.screenshot))
                log("desktop: cannot write the screenshot " + cl.screenshot);
            canvas->close();
        });
    }

    int rc = 0;
    {
        // A quit signal closes the window; a lost display ends the process
        // here, after the app has heard applicationExit.
        detail::ProgramEndWatch endWatch(
            options.title, [canvas] { canvas->close(); },
            [&clock] {
                clock.tick();
                sendSystem(input::SystemEventType::Exit);
                // What the app wrote as it heard its exit reaches the disk first.
                storage::finishWrites(2000);
            });
        rc = QApplication::exec();
    }

    // Tear the engine down while Qt still lives: views hold text layouts and
    // pictures that must not outlive it.
    frameTimer.stop();
    controllerTimer.stop();
    runShutdownHooks();
    time::setPaintHook({});
    time::resetScheduler();
    scene::resetScenes();
    display::stage().clear();
    input::removeAllListeners();
    resetServices();
    input::controllers::stop();
    input::motion::stop();
    setCanvasWidget(nullptr);
    window.reset();
    return rc;
}

}  // namespace engine::host
