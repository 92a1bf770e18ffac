#pragma once
// Utilities: text, colours, files, remote images, system events, reachability,
// the modal alert and 9-slice drawing. Held by the application object as `utils`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/net/http.h"
#include "engine/net/reachability.h"
#include "engine/storage/files.h"
#include "qd/game-ui.h"
#include "qd/util/values.h"

namespace qd {

class App;
namespace string {
// Text split at every separator, empty pieces kept ("a/b/" -> "a", "b", "");
// the pieces are appended to `list`.
std::vector<std::string> split(std::string_view text, std::string_view separator, std::vector<std::string> list = {});
}  // namespace string

// ---- remote images -------------------------------------------------------------

// A rectangle that receives a photo as its fill.
struct PhotoRect {
    engine::display::WeakHandle<engine::display::DisplayObject> rect;  // the rectangle shown
    engine::display::WeakHandle<engine::display::DisplayObject>
        fillrect;  // receives the image; insertPhoto sets it to rect
    double fillxScale = 1, fillYScale = 1;
    bool autoScale = false;  // keep the image's proportions (covering the rectangle, cut along its longer side)
    // Set after filling.
    engine::display::WeakHandle<engine::display::DisplayObject> image;
    bool pic = false;

    static std::shared_ptr<PhotoRect> of(const engine::display::Handle& rect) {
        auto p = std::make_shared<PhotoRect>();
        p->rect = rect;
        return p;
    }
};

// What a download handler learns.
struct RemoteImageResult {
    bool err = false;  // no image: no answer, an error status, or an error document
    int status = 0;    // HTTP status, 0 when none arrived
    std::string url;   // the address asked
    std::string file;  // full path of the cached image; empty when err
};

struct RemoteImageRequest {
    std::function<void(RemoteImageRequest& request, const RemoteImageResult& result)> func;
    std::shared_ptr<PhotoRect> rect;              // photo requests
    std::string imgpath;                          // the image's path relative to the folder
    std::optional<engine::storage::Folder> bdir;  // default: the caches folder
    std::optional<std::string> baseurl;           // default: settings.remoteImagePath
    std::string ipath;                            // set by loadRemoteImage to the requested path
};

// One image download that has ended (the argument of onImageDownloadComplete).
struct ImageDownloadEvent {
    std::string path;  // the image's path relative to its folder
    engine::storage::Folder folder = engine::storage::Folder::Caches;
    RemoteImageResult result;
};

// ---- modal alert ------------------------------------------------------------------

struct AlertOption;
// A button's handler: the tap event (nullptr when the alert was closed without one) and the record.
using AlertHandler = std::function<void(const engine::input::TapEvent* event, const AlertOption& option)>;

// One alert button.
struct AlertOption {
    std::string t;      // caption
    AlertHandler func;  // optional
    bool main = false;  // the primary button
    std::string clr;    // optional six-digit hex fill overriding the style's
    Value o;            // free value for the handler
    // A label text, or a record {t, main, clr, o}.
    static AlertOption fromJson(const Value& v);
    Value toJson() const;  // without func
};
using AlertOptionList = std::vector<AlertOption>;

struct AlertOptions {
    // Objects (native text fields) moved out of sight while the alert is open.
    std::vector<engine::display::WeakHandle<engine::display::DisplayObject>> hide;
    std::optional<bool> capture;      // false: a plain dark backdrop instead of the blurred screen
    Value style;                      // an AlertStyle record; null: style.alerts.a1
    std::optional<double> minWidth;   // the box's width (default 260), also below 260
    std::optional<double> minHeight;  // the box's least height
    bool stack = false;               // buttons one above the other
    engine::display::Handle box;      // set for the showAlertCustScreen hook: the plain box
    // {capture, style, minWidth, minHeight, stack}; null gives the defaults.
    static AlertOptions fromJson(const Value& v);
    Value toJson() const;  // without hide and box
};

class AlertLayer;

// The content box that showAlert returns: the size of the alert layer, its
// origin at the screen centre.
class AlertContentBox : public engine::display::Container {
public:
    using Container::Container;
    engine::display::WeakHandle<engine::display::DisplayObject> bk;  // the backdrop
    engine::display::WeakHandle<AlertLayer> popup;                   // the alert layer
    std::shared_ptr<engine::display::Text> title, titleText;         // the same object
    std::shared_ptr<engine::display::Text> text;
    std::shared_ptr<engine::display::RoundedRect> rr, innerBox;  // the same box, centred at the origin
    std::vector<engine::display::Handle> buttonList;             // display order
};

// The alert layer (app.alertPopup): the visible area, above every screen and overlay.
class AlertLayer : public engine::display::Container {
public:
    using Container::Container;
    AlertOptions settings;
    engine::display::WeakHandle<engine::display::DisplayObject> bk, bk2;
    std::shared_ptr<AlertContentBox> cbox;
    std::optional<AlertOption> alertOption;  // exactly one button: its record
    bool captured = false;                   // bk is the blurred capture
    bool closing = false;                    // the closing animation runs
    // The view of the scene it opened over: the alert asks about that scene
    // and is closed when the scene is left.
    engine::display::WeakHandle<engine::display::Group> sceneView;
    // The buttons' records, by button object.
    std::vector<std::pair<const engine::display::DisplayObject*, AlertOption>> buttonOptions;
    const AlertOption* optionFor(const engine::display::DisplayObject* target) const;
};

// A white text at (x, y) in `parent`, as the screens draw their labels; a
// left or right alignment anchors it at that edge, wrap > 0 breaks its lines
// at that width.
std::shared_ptr<engine::display::Text> whiteText(engine::display::Group& parent, const std::string& text,
                                                 const std::string& font, double size, double x, double y,
                                                 double alpha = 1,
                                                 engine::display::TextAlign align = engine::display::TextAlign::Center,
                                                 double wrap = 0);

class AppUtils {
public:
    explicit AppUtils(App& app);
    ~AppUtils();
    AppUtils(const AppUtils&) = delete;
    AppUtils& operator=(const AppUtils&) = delete;

    App& app;

    // ---- text ---------------------------------------------------------------
    static std::vector<std::string> split(std::string_view text, std::string_view separator,
                                          std::vector<std::string> list = {});
    static bool isValidEmail(std::string_view text);
    static std::string urlEncode(std::string_view text);
    // 1-based start of the last (non-overlapping) occurrence.
    static std::optional<std::size_t> lastIndexOf(std::string_view text, std::string_view part);
    static std::string numberFormat(double number, int decimals = 0);
    // Counts a text up to `total` over about `time` ms; later steps pass no total.
    void countup(const std::shared_ptr<engine::display::Text>& text, std::optional<double> total, double time = 0);

    // ---- colours --------------------------------------------------------------
    static engine::display::Color getClr(const Value& colour);
    static engine::display::Color hexToRGB(std::string_view hex);

    // ---- files ------------------------------------------------------------------
    bool fileExists(std::string_view name, engine::storage::Folder folder) const;
    std::optional<engine::storage::Folder> getFileDir(std::string_view name, bool strict = false) const;
    Value loadJsonFile(std::string_view name) const;  // null: nothing
    void makeFolder(std::string_view path, engine::storage::Folder folder) const;
    void checkClearCacheDir(std::string_view path, double maxAgeSeconds) const;
    void checkClearTempDir(std::string_view path, double maxAgeSeconds) const;

    // ---- remote images ------------------------------------------------------------
    bool loadRemoteImage(const std::string& path, std::shared_ptr<RemoteImageRequest> request);
    void onImageDownloadComplete(const ImageDownloadEvent& event);
    void insertPhoto(const std::shared_ptr<PhotoRect>& rect, std::optional<std::string> baseurl,
                     const std::string& path, engine::storage::Folder folder = engine::storage::Folder::Caches);
    void insertPhotoIntoContFill(const std::shared_ptr<PhotoRect>& rect, const std::string& path,
                                 engine::storage::Folder folder = engine::storage::Folder::Caches,
                                 const engine::display::DisplayObject* image = nullptr);
    void insertPhotoDownloaded(const RemoteImageRequest* request);
    // The requests waiting for their download (nullptr: served); nothing when none waits.
    const std::optional<std::vector<std::shared_ptr<RemoteImageRequest>>>& downloadHandlers() const {
        return downloadHandlers_;
    }

    // ---- system events and reachability ------------------------------------------
    void addSystemEventFunction(std::function<void(const engine::input::SystemEvent&)> fn);
    void onSystemEvent(const engine::input::SystemEvent& event);
    void addNetworkChangeListener(std::function<void()> fn);
    struct ReachabilityEvent {
        bool isReachable = false, isConnectionRequired = false, isConnectionOnDemand = false,
             isInteractionRequired = false, isReachableViaCellular = false, isReachableViaWiFi = false;
        static ReachabilityEvent from(const engine::net::Reachability& r);
    };
    void networkListener(const ReachabilityEvent& event);
    void checkNet();
    // The host whose reachability is watched: the maker's service host, the
    // host of the setting "web.service" ("" when unset: the whole network).
    static std::string serviceHost();
    bool isReachable = false, isConnectionRequired = false, isConnectionOnDemand = false, isInteractionRequired = false,
         isReachableViaCellular = false, isReachableViaWiFi = false;

    static bool doNothing() { return true; }

    // ---- modal alert ------------------------------------------------------------------
    // `buttons` may be reordered in place (two buttons, the first main: it moves to the right).
    std::shared_ptr<AlertContentBox> showAlert(const std::string& title, const std::string& text,
                                               AlertOptionList& buttons, AlertOptions options = {});
    // Buttons as a JSON list of labels or {t, main, clr, o} records; options as AlertOptions JSON.
    std::shared_ptr<AlertContentBox> showAlert(const std::string& title, const std::string& text, const Value& buttons,
                                               const Value& options = Value());
    bool onAlertTap(const engine::input::TapEvent* event);
    bool closeAlertPop();

    // ---- 9-slice drawing -------------------------------------------------------------
    // A button from a sheet 2 srcSize wide and srcSize high (left half at rest, right
    // half pressed), each half cut into nine frames by cutSize; the label in tx.font at
    // tx.size (1 without a label), tx.color at rest and tx.colorOver while pressed.
    std::shared_ptr<engine::display::NineSlice> createButton9(const std::string& image, const std::string& label,
                                                              double width, double height, const ButtonStyle& style);
    std::shared_ptr<engine::display::NineSlice> createButton9(const std::string& image, const std::string& label,
                                                              double width, double height, const Value& style);
    // A 9-slice box from the style's img that does not react to touches.
    std::shared_ptr<engine::display::NineSlice> createBox9(const PanelStyle& style, double width, double height);
    std::shared_ptr<engine::display::NineSlice> createBox9(const Value& style, double width, double height);

private:
    void startDownload(const std::string& path, engine::storage::Folder folder, const std::string& url);
    void finishDownload(const std::string& path, engine::storage::Folder folder, const std::string& tempName,
                        const engine::net::HttpReply& reply);
    void clearOld(std::string_view path, engine::storage::Folder folder, double maxAgeSeconds) const;
    void countStep(const std::shared_ptr<engine::display::Text>& text);

    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // listeners and timers hold it weakly
    std::optional<std::vector<std::shared_ptr<RemoteImageRequest>>> downloadHandlers_;
    std::vector<std::function<void(const engine::input::SystemEvent&)>> systemEventList_;
    std::vector<std::function<void()>> networkEventLister_;
    int systemListenerId_ = 0;
    int reachabilityListenerId_ = 0;
    std::uint64_t downloadSerial_ = 0;
};

}  // namespace qd
