// The desktop backends: Qt widgets over the desktop host's canvas.
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWindow>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/errors.h"
#include "engine/display/detail/textures_qt.h"
#include "engine/display/stage.h"
#include "engine/host/detail/window_qt.h"
#include "engine/native/detail/alert_dialog_qt.h"
#include "engine/native/detail/backend.h"
#include "engine/native/detail/web_engine_qt.h"
#include "engine/native/testing.h"
#include "engine/scene/scenes.h"

namespace engine::native {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Where the widgets go: the canvas and its content-to-pixel mapping.
struct Canvas {
    std::function<QWidget*()> widget;
    std::function<QRect(double, double, double, double)> map;
    std::unique_ptr<QWidget> standIn;  // smoke tests: a bare widget in place of the host's window
    bool holdsEarlyWebViews = false;   // the host's window: see DesktopWeb

    double pixelsPerUnit() const {
        QRect r = map(0, 0, 100, 100);
        return r.height() > 0 ? r.height() / 100.0 : 1.0;
    }
};

std::shared_ptr<Canvas> hostCanvas() {
    auto c = std::make_shared<Canvas>();
    c->widget = [] { return host::canvasWidget(); };
    c->map = [](double x, double y, double w, double h) { return host::contentRectToWidget(x, y, w, h); };
    c->holdsEarlyWebViews = true;
    return c;
}

std::shared_ptr<Canvas> standInCanvas(int pw, int ph) {
    auto c = std::make_shared<Canvas>();
    c->standIn = std::make_unique<QWidget>();
    c->standIn->resize(pw, ph);
    QWidget* w = c->standIn.get();
    c->widget = [w] { return w; };
    c->map = [](double x, double y, double cw, double ch) {
        const auto& a = display::contentArea();
        auto px = [&](double v, double origin) { return static_cast<int>(std::lround((v - origin) * a.scale)); };
        return QRect(px(x, a.screenOriginX), px(y, a.screenOriginY), static_cast<int>(std::lround(cw * a.scale)),
                     static_cast<int>(std::lround(ch * a.scale)));
    };
    return c;
}

// Turns the widget's focus changes into Began and Ended.
class FocusWatcher : public QObject {
public:
    explicit FocusWatcher(TextField* field) : field_(field) {}
    void detach() { field_ = nullptr; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!field_) return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::FocusIn) field_->userInput(TextInputPhase::Began, field_->text());
        if (event->type() == QEvent::FocusOut) field_->userInput(TextInputPhase::Ended, field_->text());
        return QObject::eventFilter(watched, event);
    }

private:
    TextField* field_;
};

// Keeps native widgets on the display objects they stand for: position, size
// and visibility are read from the tree on a timer (so moves, window resizes
// and hidden parents follow) and after every change.
class WidgetLayer {
public:
    explicit WidgetLayer(std::shared_ptr<Canvas> canvas) : canvas_(std::move(canvas)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { layoutAll(); });
        timer_.start(33);
    }
    ~WidgetLayer() {
        timer_.stop();
        for (auto& [object, widget] : items_) drop(widget);
    }
    void add(const display::DisplayObject* object, QWidget* widget) {
        items_[object] = widget;
        layout(object, widget);
    }
    QWidget* find(const display::DisplayObject* object) const {
        auto it = items_.find(object);
        return it == items_.end() ? nullptr : it->second.data();
    }
    void remove(const display::DisplayObject* object) {
        auto it = items_.find(object);
        if (it == items_.end()) return;
        drop(it->second);
        items_.erase(it);
    }
    void layoutAll() {
        for (auto& [object, widget] : items_) layout(object, widget);
    }
    Canvas& canvas() { return *canvas_; }

private:
    // Deleted later: the removal may come from inside one of the widget's own signals.
    static void drop(const QPointer<QWidget>& widget) {
        if (!widget) return;
        QObject::disconnect(widget, nullptr, nullptr, nullptr);
        for (QObject* child : widget->children()) {
            if (auto* watcher = dynamic_cast<FocusWatcher*>(child)) {
                widget->removeEventFilter(watcher);
                watcher->detach();
            }
        }
        widget->hide();
        widget->deleteLater();
    }
    void layout(const display::DisplayObject* object, const QPointer<QWidget>& widget) {
        if (!widget) return;
        QWidget* parent = canvas_->widget();
        if (parent && widget->parentWidget() != parent) widget->setParent(parent);
        if (!parent || object->removed() || !object->effectivelyVisible()) {
            widget->hide();
            return;
        }
        auto b = object->contentBounds();
        QRect r = canvas_->map(b.xMin, b.yMin, b.width(), b.height());
        if (widget->geometry() != r) widget->setGeometry(r);
        if (widget->isHidden()) {
            widget->show();
            widget->raise();
        }
    }

    std::shared_ptr<Canvas> canvas_;
    std::map<const display::DisplayObject*, QPointer<QWidget>> items_;
    QTimer timer_;
};

// ---- alerts ---------------------------------------------------------------

// Each alert is its own window over the app's, modal to it and centred on it.
// One is on the screen at a time, the newest; the others wait beneath it, as
// they would on a phone. One asked for before the app's window shows waits for
// the window: shown first, it would end up beneath the window (a bare X server
// stacks by order of mapping) and, with its parent not yet on screen, modal to
// nothing. When the window is made anew (the first web view asks for another
// kind of surface), the alert is shown again, over and modal to the new one.
class DesktopAlerts : public AlertBackend, public QObject {
public:
    explicit DesktopAlerts(std::shared_ptr<Canvas> canvas) : canvas_(std::move(canvas)) {
        // A new window comes with several id changes: the alert is shown again once, after the last.
        reshow_.setSingleShot(true);
        reshow_.setInterval(50);
        QObject::connect(&reshow_, &QTimer::timeout, this, [this] { showNewest(true); });
    }
    ~DesktopAlerts() override {
        reshow_.stop();
        if (watched_) watched_->removeEventFilter(this);
        for (auto& [id, alert] : alerts_) close(alert);
    }
    void open(AlertId id, const std::string& title, const std::string& text,
              const std::vector<std::string>& buttons) override {
        QWidget* window = canvas_->widget();
        auto* box = new AlertDialog(window, title, text, buttons);
        alerts_[id] = box;
        QObject::connect(box, &QDialog::finished, [this, id](int) {
            auto it = alerts_.find(id);
            if (it == alerts_.end()) return;
            const int index = it->second ? it->second->answer() : 0;
            alerts_.erase(it);
            alertAnswered(id, index);
            showNewest(false);
        });
        watch(window);
        showNewest(false);
    }
    void close(AlertId id) override {
        auto it = alerts_.find(id);
        if (it == alerts_.end()) return;
        QPointer<AlertDialog> box = it->second;
        alerts_.erase(it);
        close(box);
        showNewest(false);
    }
    int openCount() const { return static_cast<int>(alerts_.size()); }
    bool click(AlertId id, int index) {
        auto it = alerts_.find(id);
        if (it == alerts_.end() || !it->second) return false;
        QPointer<QAbstractButton> button = it->second->button(index);
        if (!button) return false;
        button->click();
        return true;
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == watched_) {
            switch (event->type()) {
                // After the window's own mapping, which follows its show event.
                case QEvent::Show: QTimer::singleShot(0, this, [this] { showNewest(false); }); break;
                case QEvent::WinIdChange: reshow_.start(); break;
                case QEvent::Move:
                case QEvent::Resize:
                    for (auto& [id, box] : alerts_)
                        if (box && box->isVisible()) box->placeOver(watched_);
                    break;
                default: break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch(QWidget* window) {
        if (!window || window == watched_) return;
        if (watched_) watched_->removeEventFilter(this);
        watched_ = window;
        window->installEventFilter(this);
    }
    void showNewest(bool again) {
        if (watched_ && !watched_->isVisible()) return;
        AlertDialog* newest = nullptr;
        for (auto it = alerts_.rbegin(); it != alerts_.rend() && !newest; ++it) newest = it->second.data();
        for (auto& [id, box] : alerts_)
            if (box && box != newest && box->isVisible()) box->hide();
        if (!newest) return;
        if (newest->isVisible() && !again) return;
        // The window system learns whom an alert belongs to when it is shown.
        if (newest->isVisible()) newest->hide();
        if (watched_ && newest->windowHandle() && watched_->windowHandle())
            newest->windowHandle()->setTransientParent(watched_->windowHandle());
        newest->placeOver(watched_);
        newest->show();
        newest->raise();
        newest->activateWindow();
    }
    static void close(const QPointer<AlertDialog>& box) {
        if (!box) return;
        QObject::disconnect(box, nullptr, nullptr, nullptr);
        box->hide();
        box->deleteLater();
    }
    std::shared_ptr<Canvas> canvas_;
    std::map<AlertId, QPointer<AlertDialog>> alerts_;
    QPointer<QWidget> watched_;
    QTimer reshow_;
};

// ---- text fields ----------------------------------------------------------

Qt::Alignment alignmentOf(display::TextAlign a) {
    switch (a) {
        case display::TextAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
        case display::TextAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

class DesktopFields : public FieldBackend {
public:
    explicit DesktopFields(std::shared_ptr<WidgetLayer> layer) : layer_(std::move(layer)) {}
    void create(TextField& field) override {
        QWidget* parent = layer_->canvas().widget();
        TextField* f = &field;
        QWidget* widget;
        if (field.multiline()) {
            auto* box = new QPlainTextEdit(parent);
            QObject::connect(box, &QPlainTextEdit::textChanged, [this, f, box] {
                if (updating_) return;
                f->userInput(TextInputPhase::Editing, box->toPlainText().toStdString());
            });
            widget = box;
        } else {
            auto* line = new QLineEdit(parent);
            QObject::connect(line, &QLineEdit::textEdited,
                             [f](const QString& t) { f->userInput(TextInputPhase::Editing, t.toStdString()); });
            QObject::connect(line, &QLineEdit::returnPressed,
                             [f] { f->userInput(TextInputPhase::Submitted, f->text()); });
            widget = line;
        }
        auto* watcher = new FocusWatcher(f);
        watcher->setParent(widget);  // a child of the widget: goes with it, and drop() finds it
        widget->installEventFilter(watcher);
        widget->hide();
        layer_->add(f, widget);
        update(field);
    }
    void update(TextField& field) override {
        QWidget* w = layer_->find(&field);
        if (!w) return;
        const auto& look = field.look();
        updating_ = true;
        // The app's own font files, as its texts use them.
        QFont font = display::fontFor(look.font, look.fontSize);
        font.setHintingPreference(QFont::PreferDefaultHinting);
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(look.fontSize * layer_->canvas().pixelsPerUnit()))));
        w->setFont(font);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Text, QColor::fromRgbF(look.color.r, look.color.g, look.color.b, look.color.a));
        w->setPalette(pal);
        w->setStyleSheet(look.background ? QString() : QStringLiteral("background: transparent; border: none;"));
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            line->setPlaceholderText(qs(look.placeholder));
            line->setAlignment(alignmentOf(look.align));
            line->setEchoMode(look.secure ? QLineEdit::Password : QLineEdit::Normal);
            line->setReadOnly(!look.editable);
            line->setFrame(look.background);
            if (line->text().toStdString() != field.text()) line->setText(qs(field.text()));
        } else if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
            box->setPlaceholderText(qs(look.placeholder));
            box->setReadOnly(!look.editable);
            box->setFrameShape(look.background ? QFrame::StyledPanel : QFrame::NoFrame);
            if (box->toPlainText().toStdString() != field.text()) box->setPlainText(qs(field.text()));
        }
        updating_ = false;
    }
    void destroy(const TextField* field) override { layer_->remove(field); }
    void setFocus(TextField* field) override {
        if (!field) {
            if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
            return;
        }
        if (QWidget* w = layer_->find(field)) {
            layer_->layoutAll();
            w->setFocus(Qt::OtherFocusReason);
        }
    }
    WidgetLayer& layer() { return *layer_; }

private:
    std::shared_ptr<WidgetLayer> layer_;
    bool updating_ = false;
};

// ---- web views ------------------------------------------------------------

// Calls back on every paint of the widget it watches.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(std::function<void()> painted) : painted_(std::move(painted)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> painted_;
};

// Web views asked for before the host's window is on screen (the home
// screen's hidden one) are built once the window has painted its first scene
// at rest: building the first web engine page takes a tenth of a second and
// more, which would otherwise hold back the first frames. Until then a view
// keeps its last load (a load replaces the one before it); its page events
// come later, as they always come asynchronously.
class DesktopWeb : public WebBackend {
public:
    explicit DesktopWeb(std::shared_ptr<WidgetLayer> layer)
        : layer_(std::move(layer)), watcher_([this] { windowPainted(); }) {}
    void create(WebView& view) override {
        if (shouldHold()) {
            held_.emplace_back(&view, std::nullopt);
            return;
        }
        build(view);
    }
    void update(WebView& view) override {
        if (heldEntry(&view)) return;  // applied when it is built
        if (QWidget* widget = layer_->find(&view))
            webengine::module()->setBackground(widget, view.background() ? QColor(Qt::white) : QColor(Qt::transparent));
    }
    void load(WebView& view, const WebLoad& load) override {
        if (auto* entry = heldEntry(&view)) {
            entry->second = load;
            return;
        }
        QWidget* widget = layer_->find(&view);
        if (!widget) {
            failLater(view);
            return;
        }
        if (load.kind == WebLoad::Kind::Html)
            webengine::module()->setHtml(widget, qs(load.value), QUrl(qs(load.baseUrl)));
        else webengine::module()->load(widget, QUrl(qs(load.value)));
    }
    void stop(WebView& view) override {
        if (auto* entry = heldEntry(&view)) {
            entry->second.reset();
            return;
        }
        if (QWidget* widget = layer_->find(&view)) webengine::module()->stop(widget);
    }
    void destroy(const WebView* view) override {
        std::erase_if(held_, [view](const auto& entry) { return entry.first == view; });
        std::erase(failed_, view);
        if (QWidget* widget = layer_->find(view)) webengine::module()->detach(widget);
        layer_->remove(view);
    }

private:
    using HeldView = std::pair<WebView*, std::optional<WebLoad>>;

    bool shouldHold() {
        if (released_ || !layer_->canvas().holdsEarlyWebViews) return false;
        QWidget* window = layer_->canvas().widget();
        if (!window || (window->isVisible() && held_.empty())) return false;
        if (!watching_) {
            window->installEventFilter(&watcher_);
            watching_ = true;
        }
        return true;
    }
    HeldView* heldEntry(const WebView* view) {
        for (auto& entry : held_)
            if (entry.first == view) return &entry;
        return nullptr;
    }
    // Called before the paint: the frame being painted shows the scenes at rest.
    void windowPainted() {
        if (releasing_ || scene::inTransition()) return;
        releasing_ = true;
        QTimer::singleShot(0, &watcher_, [this] { buildHeld(); });
    }
    void buildHeld() {
        if (QWidget* window = layer_->canvas().widget()) window->removeEventFilter(&watcher_);
        released_ = true;
        auto held = std::move(held_);
        held_.clear();
        for (auto& [view, pending] : held) {
            build(*view);
            if (pending) load(*view, *pending);
        }
    }
    // Without the web engine module a view stays a blank area whose loads fail.
    void build(WebView& view) {
        webengine::Module* engine = webengine::module();
        if (!engine) {
            failed_.push_back(&view);
            return;
        }
        WebView* v = &view;
        webengine::PageHooks hooks;
        hooks.navigation = [v](const QUrl& url) { return v->offerNavigation(url.toString().toStdString()); };
        hooks.loadFinished = [v](bool ok) { v->loadFinished(ok, ok ? "" : "the page did not load"); };
        layer_->add(v, engine->createView(layer_->canvas().widget(), std::move(hooks)));
        update(view);
    }

    // Its page events come asynchronously, as a real page's would.
    void failLater(WebView& view) {
        if (std::find(failed_.begin(), failed_.end(), &view) == failed_.end()) return;
        QTimer::singleShot(0, &watcher_, [this, v = &view] {
            if (std::find(failed_.begin(), failed_.end(), v) != failed_.end())
                v->loadFinished(false, "web views are not available");
        });
    }

    std::shared_ptr<WidgetLayer> layer_;
    std::vector<HeldView> held_;
    std::vector<const WebView*> failed_;
    bool watching_ = false, releasing_ = false, released_ = false;
    PaintWatcher watcher_;  // last: it goes first, with any build it has scheduled
};

// ---- system ---------------------------------------------------------------

class DesktopSystem : public SystemBackend {
public:
    explicit DesktopSystem(std::shared_ptr<Canvas> canvas) : canvas_(std::move(canvas)) {}
    bool openUrl(const std::string& url) override {
        QUrl u(qs(url));
        return u.isValid() && QDesktopServices::openUrl(u);
    }
    // No store app here: the store page's web address opens in the browser.
    bool showStorePage(const StorePage& page) override { return !page.url.empty() && openUrl(page.url); }
    bool showReviewPopup(const StorePage& page) override { return showStorePage(page); }
    bool canShare() override { return true; }
    // The share target on the desktop is a new mail with the text and the links.
    bool share(const ShareRequest& request, std::function<void(const ShareResult&)> done) override {
        QString body = qs(request.text);
        for (const auto& link : request.urls) body += (body.isEmpty() ? "" : "\n") + qs(link);
        QUrl mail(QStringLiteral("mailto:"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("body"), body);
        mail.setQuery(query);
        if (!QDesktopServices::openUrl(mail)) return false;
        QTimer::singleShot(0, [done] { done(ShareResult{true, "mail"}); });
        return true;
    }
    void statusBarChanged(bool) override {}  // a desktop window has no status bar
    void systemUiModeChanged(SystemUiMode) override {}
    void idleTimerChanged(bool) override {}  // the desktop's screen saver is left alone
    void haptic(Haptic kind) override { log(kind == Haptic::Success ? "haptic: success" : "haptic: warning"); }
    // A desktop program has no app permissions: the answer grants nothing.
    bool requestPermissions(const std::vector<std::string>&, PermissionUrgency,
                            std::function<void(std::vector<std::string>)> done) override {
        QTimer::singleShot(0, [done] { done({}); });
        return true;
    }
    bool hasPhotoSource(PhotoSource source) override { return source == PhotoSource::Library; }
    bool pickPhoto(PhotoSource source, std::function<void(std::optional<std::string>)> done) override {
        if (source != PhotoSource::Library) return false;
        auto* dialog = new QFileDialog(canvas_->widget(), QStringLiteral("Choose Photo"),
                                       QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                       QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto answered = std::make_shared<bool>(false);
        QObject::connect(dialog, &QFileDialog::fileSelected, [done, answered](const QString& file) {
            if (*answered) return;
            *answered = true;
            done(file.toStdString());
        });
        QObject::connect(dialog, &QDialog::finished, [done, answered](int) {
            if (*answered) return;
            *answered = true;
            done(std::nullopt);
        });
        dialog->open();
        return true;
    }

private:
    std::shared_ptr<Canvas> canvas_;
};

Backends makeOn(std::shared_ptr<Canvas> canvas) {
    auto layer = std::make_shared<WidgetLayer>(canvas);
    Backends b;
    b.alerts = std::make_unique<DesktopAlerts>(canvas);
    b.fields = std::make_unique<DesktopFields>(layer);
    b.web = std::make_unique<DesktopWeb>(layer);
    b.system = std::make_unique<DesktopSystem>(canvas);
    return b;
}

}  // namespace

Backends makeDesktopBackends() { return makeOn(hostCanvas()); }

Backends makeDesktopBackendsWithStandInCanvas(int pixelWidth, int pixelHeight) {
    return makeOn(standInCanvas(pixelWidth, pixelHeight));
}

namespace testing {

WidgetProbe probeWidget(const display::DisplayObject& object) {
    WidgetProbe probe;
    auto* fields = dynamic_cast<DesktopFields*>(&fieldBackend());
    if (!fields) return probe;
    fields->layer().layoutAll();
    QWidget* w = fields->layer().find(&object);
    if (!w) return probe;
    probe.exists = true;
    probe.visible = !w->isHidden();
    QRect r = w->geometry();
    probe.x = r.x();
    probe.y = r.y();
    probe.width = r.width();
    probe.height = r.height();
    probe.fontFamily = w->font().family().toStdString();
    if (auto* line = qobject_cast<QLineEdit*>(w)) probe.text = line->text().toStdString();
    else if (auto* box = qobject_cast<QPlainTextEdit*>(w)) probe.text = box->toPlainText().toStdString();
    else if (auto* engine = webengine::module(); engine && !engine->url(w).isEmpty())
        probe.text = engine->url(w).toString().toStdString();
    return probe;
}

int desktopOpenAlertCount() {
    auto* alerts = dynamic_cast<DesktopAlerts*>(&alertBackend());
    return alerts ? alerts->openCount() : 0;
}

bool desktopClickAlertButton(AlertId id, int index) {
    auto* alerts = dynamic_cast<DesktopAlerts*>(&alertBackend());
    return alerts && alerts->click(id, index);
}

}  // namespace testing

}  // namespace engine::native
