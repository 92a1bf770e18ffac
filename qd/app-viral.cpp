#include "qd/app-viral.h"

#include "engine/native/system.h"
#include "qd/app.h"

namespace qd {
namespace {

std::optional<std::string> textAt(const Value& root, const char* record, const char* key) {
    if (!root.is_object()) return std::nullopt;
    auto r = root.find(record);
    if (r == root.end() || !r->is_object()) return std::nullopt;
    auto v = r->find(key);
    if (v == r->end() || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

}  // namespace

bool AppViral::openSharing(const engine::input::TapEvent* /*event*/, ShareOptions options) {
    App& a = *app_;
    const std::string text = options.text ? *options.text
                                          : textAt(a.settings, "social", "shareText")
                                                .value_or(textAt(a.settings, "text", "share").value_or(""));
    const std::optional<std::string> image = options.image ? options.image : textAt(a.settings, "social", "shareImage");
    const engine::storage::Folder folder = options.imageFolder.value_or(engine::storage::Folder::Resource);
    std::string link;
    if (options.link) {
        link = *options.link;
    } else if (a.getShareLink) {
        link = a.getShareLink();
    } else {
        link = a.getAppStoreLink();
    }
    const std::string source = options.source.value_or("openPanel");

    callback = std::move(options.callback);
    a.logEvent("social", "share-begin", source);

    // One sheet serves both platforms: the activity sheet on iOS, the social popup elsewhere.
    if (!engine::native::canShare()) return true;
    engine::native::ShareRequest request;
    request.text = text;
    if (image && !image->empty()) {
        if (std::optional<std::string> path = engine::storage::pathFor(*image, folder)) request.images.push_back(*path);
    }
    if (!link.empty()) request.urls.push_back(link);
    const std::string type = a.getPlatformName() == "ios" ? "activity" : "social";
    std::weak_ptr<bool> alive = alive_;
    request.listener = [this, alive, type](const engine::native::ShareResult& result) {
        if (alive.expired() || !callback) return;
        Value event = {{"name", "popup"},
                       {"type", type},
                       {"action", result.completed ? "sent" : "cancelled"},
                       {"activity", result.activity}};
        // The callback of the latest share hears the result.
        auto fn = callback;
        fn(event);
    };
    engine::native::share(request);
    return true;
}

}  // namespace qd
