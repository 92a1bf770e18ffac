// The recording backend of the test host: remembers what the app asked for
// and lets a test answer as the user would (engine/native/testing.h).
#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "engine/native/detail/backend.h"
#include "engine/native/testing.h"

namespace engine::native {

namespace {

// Ends an open request with `args`: false when none is open. The slot is
// emptied first, so that the answer may open a new request.
template <class Signature, class... Args>
bool answerOpen(std::function<Signature>& slot, Args&&... args) {
    if (!slot) return false;
    // The callback runs from a local, so it stays alive even if it stores a new one in the slot.
    // While it runs the slot is already null: answering the same request again from inside it
    // returns false.
    auto done = std::exchange(slot, nullptr);
    done(std::forward<Args>(args)...);
    return true;
}

class FakeAlerts : public AlertBackend {
public:
    void open(AlertId id, const std::string& title, const std::string& text,
              const std::vector<std::string>& buttons) override {
        // Appended, so the list runs from oldest to newest and topAlert() can read the back.
        alerts.push_back({id, title, text, buttons});
    }
    // Drops the record without calling alertAnswered, since the app closing an alert is not an
    // answer. An unknown id does nothing.
    void close(AlertId id) override { take(id); }
    // Removes the alert and hands back its record; nullopt means no alert with that id was open,
    // which dismissAlert uses as its check.
    std::optional<testing::AlertRecord> take(AlertId id) {
        auto it = std::find_if(alerts.begin(), alerts.end(), [id](const auto& a) { return a.id == id; });
        if (it == alerts.end()) return std::nullopt;
        // Copied before the erase, which destroys the element that the iterator points to.
        auto record = *it;
        alerts.erase(it);
        return record;
    }
    std::vector<testing::AlertRecord> alerts;
};

class FakeFields : public FieldBackend {
public:
    // Keeps a bare pointer and owns nothing, so destroy() has to run before the field's memory
    // goes; textFields() dereferences what is listed here.
    void create(TextField& field) override { fields.push_back(&field); }
    void update(TextField&) override {}
    void destroy(const TextField* field) override {
        fields.erase(std::remove(fields.begin(), fields.end(), field), fields.end());
        // Focus is cleared without an Ended event; the pointer is only compared here, never
        // dereferenced.
        if (focused == field) focused = nullptr;
    }
    // A platform raises the focus events when the app moves the focus, too.
    void setFocus(TextField* field) override {
        TextField* old = focused;
        if (old == field) return;
        // Set before any event goes out, because a handler may move the focus again and must see
        // the current state.
        focused = field;
        if (old) old->userInput(TextInputPhase::Ended, old->text());
        // The Ended handler may have changed the focus. Moving from A to B, if A's handler focuses
        // C, the nested call sends Ended to B and Began to C; back here focused is C, not B, so B
        // gets no late Began. The same test skips a field destroyed meanwhile, as destroy() nulls
        // focused.
        if (field && focused == field) field->userInput(TextInputPhase::Began, field->text());
    }
    std::vector<TextField*> fields;
    TextField* focused = nullptr;
};

class FakeWeb : public WebBackend {
public:
    void create(WebView& view) override { views.push_back(&view); }
    void update(WebView&) override {}
    void load(WebView& view, const WebLoad& load) override {
        // For HTML only the base address is kept, after a prefix, and the text itself is not
        // logged: base "app/" becomes "html:app/". Loads of the other kind are logged as given.
        loads[&view].push_back(load.kind == WebLoad::Kind::Html ? "html:" + load.baseUrl : load.value);
    }
    void stop(WebView&) override {}
    void destroy(const WebView* view) override {
        views.erase(std::remove(views.begin(), views.end(), view), views.end());
        // The log is keyed by address, so a leftover entry would show up as the history of a later
        // view allocated at the same place.
        loads.erase(view);
    }
    std::vector<WebView*> views;
    std::map<const WebView*, std::vector<std::string>> loads;
};

class FakeSystem : public SystemBackend {
public:
    bool openUrl(const std::string& url) override {
        if (!urlAvailable) return false;
        urls.push_back(url);
        return true;
    }
    bool showStorePage(const StorePage& page) override {
        if (!storeAvailable) return false;
        storePages.push_back(page);
        return true;
    }
    bool showReviewPopup(const StorePage&) override {
        if (!storeAvailable) return false;
        ++reviews;
        return true;
    }
    bool canShare() override { return shareAvailable; }
    bool share(const ShareRequest& request, std::function<void(const ShareResult&)> done) override {
        // A refused share leaves no record, and its callback is dropped without being called.
        if (!shareAvailable) return false;
        shares.push_back(request);
        // Several shares can be open at once, unlike permission and photo requests, which have one
        // slot each. The request stays in shares after its callback has been taken from here.
        openShares.push_back(std::move(done));
        return true;
    }
    void statusBarChanged(bool) override {}
    void systemUiModeChanged(SystemUiMode) override {}
    void idleTimerChanged(bool) override {}
    void haptic(Haptic kind) override { hapticLog.push_back(kind); }
    bool requestPermissions(const std::vector<std::string>& permissions, PermissionUrgency urgency,
                            std::function<void(std::vector<std::string>)> done) override {
        // A new request replaces the open one, which ends with nothing granted.
        answerOpen(permissionDone, std::vector<std::string>{});
        permissionAsk = {permissions, urgency};
        permissionDone = std::move(done);
        return true;
    }
    bool hasPhotoSource(PhotoSource source) override {
        return source == PhotoSource::Library ? libraryAvailable : cameraAvailable;
    }
    bool pickPhoto(PhotoSource source, std::function<void(std::optional<std::string>)> done) override {
        answerOpen(photoDone, std::nullopt);  // a new request replaces the open one, which ends cancelled
        photoSource = source;
        photoDone = std::move(done);
        return true;
    }

    // What the device is able to do, as set by the test. A request refused because of these is not
    // recorded.
    bool urlAvailable = true, storeAvailable = true, shareAvailable = true;
    bool libraryAvailable = true, cameraAvailable = true;
    std::vector<std::string> urls;
    std::vector<StorePage> storePages;
    int reviews = 0;
    std::vector<ShareRequest> shares;
    std::vector<std::function<void(const ShareResult&)>> openShares;
    std::vector<Haptic> hapticLog;
    PhotoSource photoSource = PhotoSource::Library;
    std::function<void(std::optional<std::string>)> photoDone;
    testing::PermissionAsk permissionAsk;
    std::function<void(std::vector<std::string>)> permissionDone;
};

// The pointer form of dynamic_cast gives nullptr when another backend is installed, so the testing
// functions below then do nothing or return an empty result.
FakeAlerts* fakeAlerts() { return dynamic_cast<FakeAlerts*>(&alertBackend()); }
FakeFields* fakeFields() { return dynamic_cast<FakeFields*>(&fieldBackend()); }
FakeWeb* fakeWeb() { return dynamic_cast<FakeWeb*>(&webBackend()); }
FakeSystem* fakeSystem() { return dynamic_cast<FakeSystem*>(&systemBackend()); }

}  // namespace

Backends makeFakeBackends() {
    Backends b;
    b.alerts = std::make_unique<FakeAlerts>();
    b.fields = std::make_unique<FakeFields>();
    b.web = std::make_unique<FakeWeb>();
    b.system = std::make_unique<FakeSystem>();
    return b;
}

namespace testing {

std::vector<AlertRecord> openAlerts() {
    auto* f = fakeAlerts();
    return f ? f->alerts : std::vector<AlertRecord>{};
}

std::optional<AlertRecord> topAlert() {
    auto* f = fakeAlerts();
    if (!f || f->alerts.empty()) return std::nullopt;
    return f->alerts.back();
}

bool pressAlertButton(AlertId id, int index) {
    auto* f = fakeAlerts();
    if (!f) return false;
    auto it = std::find_if(f->alerts.begin(), f->alerts.end(), [id](const auto& a) { return a.id == id; });
    // Buttons count from 1: with two buttons 1 and 2 are accepted, while 0 and 3 return false and
    // leave the alert open. Index 0 means cancelled and is sent by dismissAlert.
    if (it == f->alerts.end() || index < 1 || index > static_cast<int>(it->buttons.size())) return false;
    // Taken out before the answer is delivered, so the app's handler no longer finds it open and
    // may open another. The iterator is invalid from here on.
    f->take(id);
    alertAnswered(id, index);
    return true;
}

bool dismissAlert(AlertId id) {
    auto* f = fakeAlerts();
    if (!f || !f->take(id)) return false;
    alertAnswered(id, 0);
    return true;
}

std::vector<TextField*> textFields() {
    auto* f = fakeFields();
    std::vector<TextField*> out;
    if (!f) return out;
    for (auto* field : f->fields) {
        // A field can be marked removed while still listed, until destroy() is called for it.
        if (!field->removed()) out.push_back(field);
    }
    return out;
}

void focusField(TextField& field) {
    auto* f = fakeFields();
    if (!f || field.removed() || f->focused == &field) return;
    // Goes through the front end rather than straight to the fake's setFocus, so the app-facing
    // side takes part in the change.
    setKeyboardFocus(&field);
}

void typeText(TextField& field, const std::string& text) {
    auto* f = fakeFields();
    if (!f || field.removed() || !field.look().editable) return;
    focusField(field);
    // Focus handlers may have refused or moved the focus; the text is then dropped.
    if (f->focused == &field) field.userInput(TextInputPhase::Editing, text);
}

void submitField(TextField& field) {
    if (!fakeFields() || field.removed()) return;
    field.userInput(TextInputPhase::Submitted, field.text());
}

void leaveField(TextField& field) {
    auto* f = fakeFields();
    // Without this test, leaving an unfocused field would take the focus from another one.
    if (f && f->focused == &field) setKeyboardFocus(nullptr);
}

std::vector<WebView*> webViews() {
    auto* f = fakeWeb();
    std::vector<WebView*> out;
    if (!f) return out;
    for (auto* view : f->views) {
        if (!view->removed()) out.push_back(view);
    }
    return out;
}

std::vector<std::string> webLoads(const WebView& view) {
    auto* f = fakeWeb();
    if (!f) return {};
    // Uses find, since operator[] would add an entry for a view that has loaded nothing.
    auto it = f->loads.find(&view);
    return it == f->loads.end() ? std::vector<std::string>{} : it->second;
}

bool fireUrlRequest(WebView& view, const std::string& url) {
    if (!fakeWeb()) return false;
    return view.offerNavigation(url);
}

void finishLoad(WebView& view, bool ok, const std::string& errorMessage) {
    // The fake's load() only logs, so a load ends when the test calls this.
    if (fakeWeb()) view.loadFinished(ok, errorMessage);
}

std::vector<std::string> openedUrls() {
    auto* f = fakeSystem();
    return f ? f->urls : std::vector<std::string>{};
}

std::vector<StorePage> storePagesShown() {
    auto* f = fakeSystem();
    return f ? f->storePages : std::vector<StorePage>{};
}

int reviewPopupsShown() {
    auto* f = fakeSystem();
    return f ? f->reviews : 0;
}

std::vector<ShareRequest> sharesShown() {
    auto* f = fakeSystem();
    return f ? f->shares : std::vector<ShareRequest>{};
}

bool finishShare(bool completed, const std::string& activity) {
    auto* f = fakeSystem();
    if (!f || f->openShares.empty()) return false;
    auto done = std::move(f->openShares.back());
    // Newest share first: with two open, the first call answers the second share. The entry is
    // popped before the callback runs, so the callback may share again.
    f->openShares.pop_back();
    done(ShareResult{completed, activity});
    return true;
}

std::vector<Haptic> haptics() {
    auto* f = fakeSystem();
    return f ? f->hapticLog : std::vector<Haptic>{};
}

void setOpenUrlAvailable(bool on) {
    if (auto* f = fakeSystem()) f->urlAvailable = on;
}
void setStoreAvailable(bool on) {
    if (auto* f = fakeSystem()) f->storeAvailable = on;
}
void setShareAvailable(bool on) {
    if (auto* f = fakeSystem()) f->shareAvailable = on;
}
void setPhotoSourceAvailable(PhotoSource source, bool on) {
    if (auto* f = fakeSystem()) (source == PhotoSource::Library ? f->libraryAvailable : f->cameraAvailable) = on;
}

std::optional<PermissionAsk> pendingPermissionRequest() {
    auto* f = fakeSystem();
    // The callback slot tells whether a request is open; permissionAsk keeps its old value after
    // the answer.
    if (!f || !f->permissionDone) return std::nullopt;
    return f->permissionAsk;
}

bool answerPermissions(const std::vector<std::string>& granted) {
    auto* f = fakeSystem();
    return f && answerOpen(f->permissionDone, granted);
}

std::optional<PhotoSource> pendingPhotoSource() {
    auto* f = fakeSystem();
    if (!f || !f->photoDone) return std::nullopt;
    return f->photoSource;
}

bool answerPhoto(const std::string& file) {
    auto* f = fakeSystem();
    // Any string counts as a chosen file, even an empty one; cancelling is the separate nullopt
    // below.
    return f && answerOpen(f->photoDone, file);
}

bool cancelPhoto() {
    auto* f = fakeSystem();
    return f && answerOpen(f->photoDone, std::nullopt);
}

}  // namespace testing

}  // namespace engine::native
