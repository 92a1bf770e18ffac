#pragma once
// Private to the engine: the backend interfaces behind the native UI.
// The front ends (alert.cpp, text_field.cpp, ...) keep the app-facing state
// and call these; the desktop backends (Qt) and the recording fakes implement them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/native/alert.h"
#include "engine/native/system.h"
#include "engine/native/text_field.h"
#include "engine/native/web_view.h"

namespace engine::native {

class AlertBackend {
public:
    virtual ~AlertBackend() = default;
    // Opens an alert; the backend later calls alertAnswered(id, index or 0).
    virtual void open(AlertId id, const std::string& title, const std::string& text,
                      const std::vector<std::string>& buttons) = 0;
    // Closes it without an answer.
    virtual void close(AlertId id) = 0;
};

class FieldBackend {
public:
    virtual ~FieldBackend() = default;
    virtual void create(TextField& field) = 0;
    virtual void update(TextField& field) = 0;  // look or text changed
    virtual void destroy(const TextField* field) = 0;
    virtual void setFocus(TextField* field) = 0;
};

struct WebLoad {
    enum class Kind { Url, Html } kind = Kind::Url;
    std::string value;    // the address or the HTML text
    std::string baseUrl;  // Html: the base address
};

class WebBackend {
public:
    virtual ~WebBackend() = default;
    virtual void create(WebView& view) = 0;
    virtual void update(WebView& view) = 0;
    virtual void load(WebView& view, const WebLoad& load) = 0;
    virtual void stop(WebView& view) = 0;
    virtual void destroy(const WebView* view) = 0;
};

class SystemBackend {
public:
    virtual ~SystemBackend() = default;
    virtual bool openUrl(const std::string& url) = 0;
    virtual bool showStorePage(const StorePage& page) = 0;
    virtual bool showReviewPopup(const StorePage& page) = 0;
    virtual bool canShare() = 0;
    virtual bool share(const ShareRequest& request, std::function<void(const ShareResult&)> done) = 0;
    virtual void statusBarChanged(bool hidden) = 0;
    virtual void systemUiModeChanged(SystemUiMode mode) = 0;
    virtual void idleTimerChanged(bool enabled) = 0;
    virtual void haptic(Haptic kind) = 0;
    // Asks for the permissions; `done` gets the granted ones, later.
    virtual bool requestPermissions(const std::vector<std::string>& permissions, PermissionUrgency urgency,
                                    std::function<void(std::vector<std::string> granted)> done) = 0;
    virtual bool hasPhotoSource(PhotoSource source) = 0;
    // Asks for a picture; `done` gets the chosen file's path, or nullopt when cancelled.
    virtual bool pickPhoto(PhotoSource source, std::function<void(std::optional<std::string>)> done) = 0;
};

AlertBackend& alertBackend();
FieldBackend& fieldBackend();
WebBackend& webBackend();
SystemBackend& systemBackend();

// Front-end side, called by the backends.
void alertAnswered(AlertId id, int index);  // index 0: cancelled

// Front-end resets (native.cpp calls them from resetBackend).
void resetAlerts();
void resetFields();
void resetSystem();

// The backends, made by fake.cpp and desktop_*.cpp.
struct Backends {
    std::unique_ptr<AlertBackend> alerts;
    std::unique_ptr<FieldBackend> fields;
    std::unique_ptr<WebBackend> web;
    std::unique_ptr<SystemBackend> system;
};
Backends makeFakeBackends();
Backends makeDesktopBackends();
// Desktop backends over a stand-in canvas widget of the given pixel size (smoke tests).
Backends makeDesktopBackendsWithStandInCanvas(int pixelWidth, int pixelHeight);

}  // namespace engine::native
