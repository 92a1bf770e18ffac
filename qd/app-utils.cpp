/*
 * Backs the application's shared helpers: text and colour conversion, file lookup and clean-up by
 * age, a disk cache for downloaded images, and the passing on of system and reachability events.
 * An image request first looks in its folder; a miss queues the request, downloads under a
 * temporary name, moves the file into place and then answers the queued requests with the same
 * path and folder. Timers, engine listeners and download callbacks capture `this` along with a
 * weak copy of life_, and do nothing once that token has expired. Registered functions run through
 * engine::guard.
 */
#include "qd/app-utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include "engine/codec/json.h"
#include "engine/core/errors.h"
#include "engine/device/device.h"
#include "engine/input/dispatch.h"
#include "engine/native/system.h"
#include "engine/time/clock.h"
#include "engine/time/timers.h"
#include "qd/app.h"
#include "qd/config.h"
#include "qd/debuglog.h"
#include "qd/util/values.h"

namespace qd {

namespace storage = engine::storage;
using engine::display::Color;
using storage::Folder;

namespace string {
std::vector<std::string> split(std::string_view text, std::string_view separator, std::vector<std::string> list) {
    return values::split(text, separator, std::move(list));
}
}  // namespace string

// Connectivity is learnt in one of two ways. Where changes are reported, a listener on the service
// host feeds networkListener; elsewhere the flag starts out true and a timer checks again after
// 60000 ms.
AppUtils::AppUtils(App& owner) : app(owner) {
    // The copy must be weak: a strong one inside a listener would keep the token alive, and lock()
    // would go on succeeding after the destructor's reset.
    std::weak_ptr<int> life = life_;
    systemListenerId_ = engine::input::addSystemListener([this, life](const engine::input::SystemEvent& e) {
        if (life.lock()) onSystemEvent(e);
    });
    if (engine::net::reachabilityChangesReported()) {
        reachabilityListenerId_ =
            engine::net::addReachabilityListener(serviceHost(), [this, life](const engine::net::Reachability& r) {
                if (life.lock()) networkListener(ReachabilityEvent::from(r));
            });
    } else {
        isReachable = true;
        engine::time::after(
            60000,
            [this, life] {
                if (life.lock()) checkNet();
            },
            life);
    }
    // Seeds isReachable without waiting for a first change report; no network listener is called
    // for it.
    checkNet();
}

// The token goes first, so a callback arriving while the listeners are being removed already finds
// it expired. An id of 0 means that nothing was registered.
AppUtils::~AppUtils() {
    life_.reset();
    if (systemListenerId_) engine::input::removeListener(systemListenerId_);
    if (reachabilityListenerId_) engine::net::removeReachabilityListener(reachabilityListenerId_);
}

// ---- text -----------------------------------------------------------------------

std::vector<std::string> AppUtils::split(std::string_view text, std::string_view separator,
                                         std::vector<std::string> list) {
    return values::split(text, separator, std::move(list));
}

bool AppUtils::isValidEmail(std::string_view text) {
    // Static, so the expression is compiled once, on the first call, and reused afterwards.
    static const std::regex pattern("[A-Za-z0-9.%+-]+@[A-Za-z0-9.%+-]+\\.[A-Za-z0-9]{2,4}");
    return std::regex_search(text.begin(), text.end(), pattern);
}

// Encodes in the form style: ASCII letters and digits stay, a space becomes '+', a newline becomes
// an encoded CR LF pair, and the remaining bytes become %XX. It works byte by byte, so a two-byte
// UTF-8 character gives two escapes. "a b/c" becomes "a+b%2Fc".
std::string AppUtils::urlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Three characters per byte covers a %XX escape; text with many newlines, at six each, may
    // still make the string grow.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Plain char may be signed; without the cast a byte above 127 could turn into a negative
        // index into hex.
        auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "%0D%0A";
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High half first, then low: '/' is 0x2F, so 47 >> 4 is 2 and 47 & 15 is 15, giving
            // "2F".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::size_t> AppUtils::lastIndexOf(std::string_view text, std::string_view part) {
    return values::lastIndexOf(text, part);
}

namespace {
// The precision is held to 0..20, and snprintf cuts a result that would not fit the buffer instead
// of writing past it.
std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 20), value);
    return buf;
}
}  // namespace

// Works on the magnitude and puts the sign back in front. The decimals count only from a million
// up: 1234567 with one decimal gives "1.2 MIL+", while smaller numbers keep the digits that
// numberText writes.
std::string AppUtils::numberFormat(double number, int decimals) {
    double a = std::fabs(number);
    std::string sign = number < 0 ? "-" : "";
    if (a >= 1e9) return sign + fixed(a / 1e9, decimals) + " BIL+";
    if (a >= 1e6) return sign + fixed(a / 1e6, decimals) + " MIL+";
    if (a >= 1000) {
        std::string plain = values::numberText(a);
        // Finds where the whole part ends, so that the comma is counted from there and not from
        // the end of a fraction. The value is at least 1000, hence four or more whole digits and
        // no underflow in whole - 3; below a million one comma is enough. "45678.5" has whole = 5
        // and becomes "45,678.5".
        std::size_t whole = plain.find_first_not_of("0123456789");
        if (whole == std::string::npos) whole = plain.size();
        plain.insert(whole - 3, ",");
        return sign + plain;
    }
    return values::numberText(number);
}

// The progress lives in the text's own fields, so each text counts independently. Passing a total
// restarts it from "0"; passing none takes one step on from the stored values.
void AppUtils::countup(const std::shared_ptr<engine::display::Text>& text, std::optional<double> total, double time) {
    if (!text || text->removed()) return;
    if (total) {
        text->fields["totalValue"] = *total;
        text->fields["totalTime"] = time;
        text->fields["slice"] = 0;
        text->fields["sliceTime"] = time / 50;
        text->setText("0");
    }
    countStep(text);
}

// Each step adds 3 to slice and shows that percentage of the total, rounded down. For 200 the
// texts run 6, 12, 18 and so on to 198 at slice 99; slice 102 gives 204, which ends the count at
// the 34th step, after 33 waits of sliceTime. A zero total ends at once.
void AppUtils::countStep(const std::shared_ptr<engine::display::Text>& text) {
    auto& f = text->fields;
    double total = values::toNumberOr(f["totalValue"], 0);
    double slice = values::toNumberOr(f["slice"], 0) + 3;
    f["slice"] = slice;
    double shown = std::floor(total * slice / 100);
    if (shown >= total) {
        // Writes the total itself, since shown may have gone past it. Only this last text gets
        // numberFormat's separators and units.
        text->setText(numberFormat(total));
        return;
    }
    text->setText(values::numberText(shown));
    text->alpha = 1;
    // The pending step holds the text weakly, so a timer does not keep a discarded label alive; if
    // the handle no longer locks, the count simply stops.
    engine::display::WeakHandle<engine::display::Text> weak(text);
    std::weak_ptr<int> life = life_;
    engine::time::after(
        values::toNumberOr(f["sliceTime"], 0),
        [this, weak, life] {
            auto t = weak.lock();
            if (t && life.lock()) countStep(t);
        },
        life);
}

// ---- colours ----------------------------------------------------------------------

namespace {
// Accepts both letter cases; -1 tells channel that the character is no hex digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// A pair of hex digits as 0..1; a pair that is missing or not hex reads as 0.
double channel(const std::string& hex, std::size_t at) {
    // Written as at + 1 because hex.size() - 1 would wrap around to a huge number for an empty
    // string.
    if (at + 1 >= hex.size()) return 0;
    int hi = hexDigit(hex[at]), lo = hexDigit(hex[at + 1]);
    if (hi < 0 || lo < 0) return 0;
    // Dividing by 255 makes "FF" exactly 1; "80" is 8 * 16 + 0 = 128, about 0.502.
    return (hi * 16 + lo) / 255.0;
}
}  // namespace

Color AppUtils::hexToRGB(std::string_view hex) {
    std::string clean;
    for (char c : hex) {
        if (c != '#') clean += c;
    }
    return Color{channel(clean, 0), channel(clean, 2), channel(clean, 4), 1};
}

// Accepts a hex string or an array of numbers. Array values pass through unscaled, so they must
// already be in the 0..1 range that hexToRGB produces; a fourth element is ignored. Null, other
// types and strings of three characters or fewer give opaque black.
Color AppUtils::getClr(const Value& colour) {
    if (colour.is_string()) {
        const auto& s = colour.get_ref<const std::string&>();
        if (s.size() > 3) return hexToRGB(s);
        return Color{0, 0, 0, 1};
    }
    if (colour.is_array()) {
        // The index is checked first because reading past the end of a const JSON array is
        // undefined behaviour.
        auto at = [&](std::size_t i) { return i < colour.size() ? values::toNumberOr(colour[i], 0) : 0.0; };
        return Color{at(0), at(1), at(2), 1};
    }
    return Color{0, 0, 0, 1};
}

// ---- files --------------------------------------------------------------------------

bool AppUtils::fileExists(std::string_view name, Folder folder) const {
    // A name for which pathFor gives no path counts as absent.
    auto path = storage::pathFor(name, folder);
    return path && storage::isFile(*path);
}

// The order decides which copy wins: a file in application support hides one of the same name in
// the caches, and both hide the bundled one. Without strict, a name found nowhere still yields
// Resource, so the result alone does not prove that the file exists.
std::optional<Folder> AppUtils::getFileDir(std::string_view name, bool strict) const {
    if (name.empty()) return std::nullopt;
    // The user-data folder is the application-support folder, so three folders cover the four places.
    for (Folder f : {Folder::ApplicationSupport, Folder::Caches, Folder::Resource}) {
        if (fileExists(name, f)) return f;
    }
    if (strict) return std::nullopt;
    return Folder::Resource;
}

// Null stands alike for no usable path, an unreadable or empty file, and text that does not parse;
// callers cannot tell these from a file that holds a JSON null.
Value AppUtils::loadJsonFile(std::string_view name) const {
    auto folder = getFileDir(name);
    auto path = folder ? storage::pathFor(name, *folder) : std::nullopt;
    if (!path) {
        app.getDebugModule("def").log("file not found:", std::string(name));
        return nullptr;
    }
    auto bytes = storage::readFile(*path);
    if (!bytes || bytes->empty()) return nullptr;
    auto json = engine::codec::parseJson(*bytes);
    return json ? *json : Value();
}

void AppUtils::makeFolder(std::string_view path, Folder folder) const {
    // Other folders are left alone without any report.
    if (folder != Folder::Documents && folder != Folder::Caches && folder != Folder::Temporary) return;
    // Grows the path one level at a time, so each parent is made before its child. Empty pieces
    // are skipped: "a//b/" makes "a", then "a/b".
    std::string built;
    for (const auto& part : values::split(path, "/")) {
        if (part.empty()) continue;
        built += built.empty() ? part : "/" + part;
        if (!storage::makeDirectory(built, folder)) return;  // a refused or failed component ends the walk
    }
}

// Shared by the cache and temporary clean-ups. Deletes entries strictly older than the limit: with
// 3600, one changed 3601 seconds ago goes and one changed exactly 3600 seconds ago stays.
// Directories are walked but not removed, even when they end up empty.
void AppUtils::clearOld(std::string_view path, Folder folder, double maxAgeSeconds) const {
    auto dir = storage::pathFor(path, folder);
    // A link, at the start or anywhere below, is never followed: it may lead
    // out of the app's folders. A link whose own time is old goes like a file
    // (removing it leaves its target alone).
    if (!dir || !storage::isInsideAppFolders(*dir)) return;
    if (storage::entryKind(*dir) != storage::EntryKind::Directory) return;
    double now = engine::time::wallSeconds();
    // Walk with an explicit stack; entries that vanish meanwhile are skipped.
    std::vector<std::string> pending{*dir};
    while (!pending.empty()) {
        std::string current = std::move(pending.back());
        pending.pop_back();
        auto entries = storage::listEntries(current);
        if (!entries) continue;
        for (const auto& e : *entries) {
            std::string full = current + "/" + e.name;
            if (e.kind == storage::EntryKind::Directory) {
                pending.push_back(full);
            } else if (e.kind != storage::EntryKind::Missing && now - static_cast<double>(e.modified) > maxAgeSeconds) {
                storage::removeFile(full);  // a failed deletion is ignored
            }
        }
    }
}

void AppUtils::checkClearCacheDir(std::string_view path, double maxAgeSeconds) const {
    clearOld(path, Folder::Caches, maxAgeSeconds);
}

void AppUtils::checkClearTempDir(std::string_view path, double maxAgeSeconds) const {
    clearOld(path, Folder::Temporary, maxAgeSeconds);
}

// ---- remote images ------------------------------------------------------------------

bool AppUtils::loadRemoteImage(const std::string& path, std::shared_ptr<RemoteImageRequest> request) {
    // A result of true means the file is already in the folder: the request is not queued and its
    // func will not run, so the caller must use the file itself. With false the answer comes
    // through func. A request without func still fills the cache.
    Folder folder = request && request->bdir ? *request->bdir : Folder::Caches;
    bool safe = !path.empty() && storage::isSafeName(path);
    if (safe && fileExists(path, folder)) return true;
    if (request && request->func) {
        // Path and folder together are the key by which onImageDownloadComplete finds the request,
        // so ipath is set before the request is queued, and it is queued before the download
        // starts.
        request->ipath = path;
        if (!downloadHandlers_) downloadHandlers_.emplace();
        downloadHandlers_->push_back(request);
    }
    std::string base = request && request->baseurl ? *request->baseurl
                                                   : engine::codec::getString(app.settings, "remoteImagePath");
    // The two are joined as they stand, so the base has to bring its own closing slash.
    std::string url = base + path;
    if (!safe) {
        // A path from outside that would leave the folder: nothing is fetched; the request fails.
        app.getDebugModule("dlev").log("refused image path:", path);
        std::weak_ptr<int> life = life_;
        // Goes through a timer so that the caller has its false before func hears of the failure,
        // and so that a refusal reaches func by the same route as a failed download.
        engine::time::after(
            0,
            [this, life, path, folder, url] {
                if (!life.lock()) return;
                ImageDownloadEvent event{path, folder, {}};
                event.result.err = true;
                event.result.url = url;
                onImageDownloadComplete(event);
            },
            life);
        return false;
    }
    // The temporary name lies in the same subfolder as the image, so that folder is made before
    // the download: "a/b/c.png" needs "a/b".
    if (auto slash = path.rfind('/'); slash != std::string::npos) makeFolder(path.substr(0, slash), folder);
    app.getDebugModule("dlev").log("DOWNLAOD PATH: " + url);
    // A second request for an image still on its way starts a download of its own. Whichever ends
    // first answers both requests, and the later one finds nobody waiting.
    startDownload(path, folder, url);
    return false;
}

// The serial rises with each download of any image: if "a/b.png" is the third, it is written to
// "a/b.png.dl3".
void AppUtils::startDownload(const std::string& path, Folder folder, const std::string& url) {
    // The answer lands under a name of its own and takes the image's name only once
    // it is known to be an image, so an error page never sits in the cache as the image
    // and two downloads of one image do not write the same file.
    std::string tempName = path + ".dl" + std::to_string(++downloadSerial_);
    std::weak_ptr<int> life = life_;
    engine::net::download(url, storage::folderPath(folder), tempName,
                          [this, life, path, folder, tempName](const engine::net::HttpReply& reply) {
                              if (life.lock()) finishDownload(path, folder, tempName, reply);
                          });
}

namespace {
// Catches error pages sent with a success status. The type is compared in lower case, and any type
// containing "xml" is refused, "image/svg+xml" included. A missing header falls through to the
// body, where an unreadable or empty file or an "<Error>" element counts as an error.
bool isErrorDocument(const engine::net::HttpReply& reply, const std::string& file) {
    const std::string type = values::lowerAscii(engine::net::findHeader(reply.headers, "Content-Type").value_or(""));
    if (type.rfind("text/", 0) == 0 || type.find("html") != std::string::npos || type.find("xml") != std::string::npos)
        return true;
    auto bytes = engine::storage::readFile(file);
    return !bytes || bytes->empty() || bytes->find("<Error>") != std::string::npos;
}
}  // namespace

void AppUtils::finishDownload(const std::string& path, Folder folder, const std::string& tempName,
                              const engine::net::HttpReply& reply) {
    ImageDownloadEvent event{path, folder, {}};
    event.result.status = reply.status;
    event.result.url = reply.url;
    // The cheap tests come first, so the file is read only for a 2xx reply that names one.
    bool ok = !reply.isError && reply.status >= 200 && reply.status < 300 && !reply.filePath.empty() &&
              !isErrorDocument(reply, reply.filePath);
    auto target = storage::pathFor(path, folder);
    // From here ok also covers the move; a file that could not take its final name counts as a
    // failed download.
    if (ok && target) ok = storage::moveFile(reply.filePath, *target);
    if (!ok) {
        // Looks up the leftover by tempName, since a failed reply may carry no filePath.
        if (auto temp = storage::pathFor(tempName, folder); temp && storage::exists(*temp)) storage::removeFile(*temp);
    }
    event.result.err = !ok || !target;
    if (!event.result.err) event.result.file = *target;
    // Comes after the move because photo handlers look for the image on disk under its final name.
    onImageDownloadComplete(event);
}

// Answers each waiting request for this path and folder, on success and on failure alike. Served
// slots become null instead of being erased, so indexes hold while handlers append new requests.
void AppUtils::onImageDownloadComplete(const ImageDownloadEvent& event) {
    if (!downloadHandlers_) return;
    // Requests added by a handler wait for their own download.
    std::size_t count = downloadHandlers_->size();
    for (std::size_t i = 0; i < count && downloadHandlers_; ++i) {
        // This copy keeps the request alive after its slot is cleared. The slot is cleared before
        // func runs, so a completion raised from inside func cannot serve the same request twice.
        auto entry = (*downloadHandlers_)[i];
        if (!entry) continue;
        Folder folder = entry->bdir.value_or(Folder::Caches);
        if (entry->ipath != event.path || folder != event.folder) continue;
        (*downloadHandlers_)[i] = nullptr;
        if (entry->func) engine::guard("image download handler", [&] { entry->func(*entry, event.result); });
    }
    // The list is dropped only when no slot holds a request any more; downloadHandlers() then
    // reports nothing waiting.
    if (downloadHandlers_ &&
        std::all_of(downloadHandlers_->begin(), downloadHandlers_->end(), [](const auto& e) { return e == nullptr; }))
        downloadHandlers_.reset();
}

void AppUtils::insertPhoto(const std::shared_ptr<PhotoRect>& rect, std::optional<std::string> baseurl,
                           const std::string& path, Folder folder) {
    auto request = std::make_shared<RemoteImageRequest>();
    // The request comes in as a parameter instead of being captured: a request whose own func held
    // a shared pointer to it would never be freed.
    request->func = [this](RemoteImageRequest& r, const RemoteImageResult&) { insertPhotoDownloaded(&r); };
    request->rect = rect;
    request->imgpath = path;
    request->bdir = folder;
    request->baseurl = std::move(baseurl);
    // A cached image is filled in at once; otherwise func repeats these two steps when the
    // download ends.
    if (loadRemoteImage(path, request)) {
        if (rect) rect->fillrect = rect->rect;
        insertPhotoIntoContFill(rect, path, folder);
    }
}

// Judges by the file on disk and not by the result's err, so a photo still appears if another
// download of the same image has succeeded.
void AppUtils::insertPhotoDownloaded(const RemoteImageRequest* request) {
    if (!request) return;
    Folder folder = request->bdir.value_or(Folder::Caches);
    if (!fileExists(request->imgpath, folder)) return;  // the download failed: the rectangle stays as it is
    if (request->rect) request->rect->fillrect = request->rect->rect;
    insertPhotoIntoContFill(request->rect, request->imgpath, folder);
}

void AppUtils::insertPhotoIntoContFill(const std::shared_ptr<PhotoRect>& rect, const std::string& path, Folder folder,
                                       const engine::display::DisplayObject* image) {
    if (!rect) return;
    // The rectangle may have gone while the image was loading; in that case nothing is changed.
    auto shown = rect->rect.lock();
    if (!shown) return;
    auto fillrect = rect->fillrect.lock();
    if (!fillrect) return;
    auto file = storage::pathFor(path, folder);
    // A missing file is not filled in (and not created by renewing its time).
    if (!file || !storage::isFile(*file)) return;
    // The rectangle's own scales hold unless a size is found below, which takes either a given
    // image or autoScale.
    double sx = rect->fillxScale, sy = rect->fillYScale;
    std::optional<std::pair<double, double>> size;
    if (image) {
        size = {image->width(), image->height()};
    } else if (rect->autoScale) {
        auto probe = std::make_shared<engine::display::Image>(*file, 0, 0);  // loaded for its size only
        if (probe->loaded()) size = {probe->width(), probe->height()};
    }
    // Sizes of zero are left out to avoid dividing by them. Only the axis of the longer side is
    // changed, by a factor of at least 1: a 200 x 100 image gives sx = 2, a 100 x 150 image gives
    // sy = 1.5.
    if (size && size->first > 0 && size->second > 0) {
        if (size->second > size->first) sy = size->second / size->first;
        else sx = size->first / size->second;
    }
    // Showing an image renews its time, so the cache clean-up keeps images still in use.
    storage::touch(*file);
    fillrect->fill = engine::display::Paint::imageFill(*file, sx, sy);
    shown->alpha = 1;
    // image and pic are set only after every check has passed, so pic tells that the rectangle was
    // filled.
    rect->image = fillrect;
    rect->pic = true;
}

// ---- system events and reachability -----------------------------------------------------

void AppUtils::addSystemEventFunction(std::function<void(const engine::input::SystemEvent&)> fn) {
    // Calling an empty std::function throws, so such entries are kept out of the list.
    if (fn) systemEventList_.push_back(std::move(fn));
}

void AppUtils::onSystemEvent(const engine::input::SystemEvent& event) {
    // The screen modes are set again on each resume, before the registered functions run.
    if (event.type == engine::input::SystemEventType::Resume) {
        engine::native::setStatusBarHidden(true);
        if (engine::device::platform() == "android") {
            auto level = engine::device::androidApiLevel();
            // Sticky immersive mode came with Android API level 19, so lower levels get the low
            // profile mode. An unknown level is treated as a newer one.
            engine::native::setSystemUiMode(level && *level < 19 ? engine::native::SystemUiMode::LowProfile
                                                                 : engine::native::SystemUiMode::ImmersiveSticky);
        }
    }
    // A function added by one of these runs from the next event on.
    auto list = systemEventList_;
    for (auto& fn : list) engine::guard("system event function", [&] { fn(event); });
}

void AppUtils::addNetworkChangeListener(std::function<void()> fn) {
    if (fn) networkEventLister_.push_back(std::move(fn));
}

std::string AppUtils::serviceHost() {
    std::string url = config::serverSetting("web.service");
    if (auto scheme = url.find("://"); scheme != std::string::npos) url.erase(0, scheme + 3);
    // An '@' after the first '/', '?' or '#' belongs to the path or query and must not be taken
    // for the end of a user part.
    if (auto at = url.find('@'); at != std::string::npos && at < url.find_first_of("/?#")) url.erase(0, at + 1);
    // Handled before the cut at ':' because the address itself contains colons: "[::1]:80" gives
    // "::1".
    if (!url.empty() && url[0] == '[') return url.substr(1, url.find(']') - 1);  // an IPv6 literal
    return url.substr(0, url.find_first_of(":/?#"));
}

// Only three flags are filled from the engine's report; the connection and interaction flags keep
// their false.
AppUtils::ReachabilityEvent AppUtils::ReachabilityEvent::from(const engine::net::Reachability& r) {
    ReachabilityEvent e;
    e.isReachable = r.isReachable;
    e.isReachableViaWiFi = r.viaWiFi;
    e.isReachableViaCellular = r.viaCellular;
    return e;
}

// The flags are all stored before any listener runs, because listeners get no argument and have to
// read them here. They are called only when isReachable flips; a change from WiFi to cellular
// updates the flags silently.
void AppUtils::networkListener(const ReachabilityEvent& event) {
    bool was = isReachable;
    isReachable = event.isReachable;
    isConnectionRequired = event.isConnectionRequired;
    isConnectionOnDemand = event.isConnectionOnDemand;
    isInteractionRequired = event.isInteractionRequired;
    isReachableViaCellular = event.isReachableViaCellular;
    isReachableViaWiFi = event.isReachableViaWiFi;
    if (isReachable == was) return;
    // Iterates over a copy, since a listener may add another and make the original vector
    // reallocate.
    auto list = networkEventLister_;
    for (auto& fn : list) engine::guard("network change listener", [&] { fn(); });
}

// Can only raise the flag: a negative answer leaves it as it was, and a loss of connection comes
// in through networkListener. Listeners are not told of a change made here.
void AppUtils::checkNet() {
    if (engine::net::reachability().isReachable) isReachable = true;
}

std::shared_ptr<engine::display::Text> whiteText(engine::display::Group& parent, const std::string& text,
                                                 const std::string& font, double size, double x, double y, double alpha,
                                                 engine::display::TextAlign align, double wrap) {
    auto t = parent.addText(
        {.text = text, .x = x, .y = y, .font = font, .fontSize = size, .width = wrap, .align = align});
    t->setFillColor(1, 1, 1);
    t->alpha = alpha;
    // The anchor moves to the aligned edge so that x marks that edge; centred text keeps the
    // anchor it was created with.
    if (align == engine::display::TextAlign::Left) t->anchorX = 0;
    if (align == engine::display::TextAlign::Right) t->anchorX = 1;
    return t;
}

}  // namespace qd
