#pragma once
// The recording backend's side for tests: what the app asked for, and the
// user's answers. Every call does nothing (or answers empty) while the
// desktop backend is installed.

#include <optional>
#include <string>
#include <vector>

#include "engine/native/alert.h"
#include "engine/native/system.h"
#include "engine/native/text_field.h"
#include "engine/native/web_view.h"

namespace engine::native::testing {

// ---- alerts -------------------------------------------------------------
struct AlertRecord {
    AlertId id = 0;
    std::string title, text;
    std::vector<std::string> buttons;
};
std::vector<AlertRecord> openAlerts();  // oldest first
std::optional<AlertRecord> topAlert();  // the newest open one
// Presses button `index` (1-based) of an open alert; false when there is no such alert or button.
bool pressAlertButton(AlertId id, int index);
// The user dismisses it without a button (the listener gets `cancelled`).
bool dismissAlert(AlertId id);

// ---- text fields ----------------------------------------------------------
std::vector<TextField*> textFields();  // live fields and boxes, in creation order
// The user focuses the field (Began), when it has not the focus yet.
void focusField(TextField& field);
// The user types: focus as above, then the text replaces the field's (Editing).
void typeText(TextField& field, const std::string& text);
void submitField(TextField& field);  // the return key (Submitted)
void leaveField(TextField& field);   // the focus goes elsewhere (Ended)

// ---- web views ----------------------------------------------------------
std::vector<WebView*> webViews();
// Every load the app asked for, as the address the view was sent to (HTML loads as "html:" + base address).
std::vector<std::string> webLoads(const WebView& view);
// The page asks to navigate; returns whether the view went there.
bool fireUrlRequest(WebView& view, const std::string& url);
void finishLoad(WebView& view, bool ok = true, const std::string& errorMessage = "");

// ---- system -----------------------------------------------------------------
std::vector<std::string> openedUrls();
std::vector<StorePage> storePagesShown();
int reviewPopupsShown();
std::vector<ShareRequest> sharesShown();
// Ends the share sheet shown last; false when none is open.
bool finishShare(bool completed, const std::string& activity = "");
std::vector<Haptic> haptics();
// Availability the fake reports (all true after a reset).
void setOpenUrlAvailable(bool on);
void setStoreAvailable(bool on);
void setShareAvailable(bool on);
void setPhotoSourceAvailable(PhotoSource source, bool on);

// The open permission request, if any, and the user's answer (false when none is open).
struct PermissionAsk {
    std::vector<std::string> permissions;
    PermissionUrgency urgency = PermissionUrgency::Normal;
};
std::optional<PermissionAsk> pendingPermissionRequest();
bool answerPermissions(const std::vector<std::string>& granted);

// The open photo request, if any.
std::optional<PhotoSource> pendingPhotoSource();
// The user picks `file` (copied into the request's folder); false when no request is open.
bool answerPhoto(const std::string& file);
bool cancelPhoto();

// ---- desktop smoke tests ----------------------------------------------------
// Installs the desktop backends over a bare widget standing in for the canvas.
void installDesktopWithStandInCanvas(int pixelWidth = 640, int pixelHeight = 960);
// What the desktop backend shows for a field or web view right now (after laying out).
struct WidgetProbe {
    bool exists = false;
    bool visible = false;
    int x = 0, y = 0, width = 0, height = 0;  // pixels of the canvas
    std::string text;                         // a field's text, a web view's address
    std::string fontFamily;                   // the family of the widget's font
};
WidgetProbe probeWidget(const display::DisplayObject& object);
int desktopOpenAlertCount();
// Presses button `index` of an open desktop alert (as a click would).
bool desktopClickAlertButton(AlertId id, int index);

}  // namespace engine::native::testing
