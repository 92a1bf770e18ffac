// Links to the product's web site, the PC/Mac connect dialog, the welcome
// page, and the small tap and removal helpers the app's screens share.
#include "app/links.h"

#include <cctype>
#include <memory>

#include "app/drawHelpers.h"
#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "engine/display/stage.h"
#include "engine/native/system.h"
#include "engine/native/web_view.h"
#include "engine/scene/scenes.h"
#include "engine/time/timers.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/config.h"

namespace brevola {

namespace display = engine::display;

namespace {

const display::Color kWhite{1, 1, 1, 1};

// The close icon, 17 in from the box's top and right edges.
void addCloseIcon(display::Group& box, double W, double top) {
    // Box coordinates have x = 0 in the middle, so the right edge is W / 2; a box 300 wide puts
    // the icon's centre at x = 133.
    auto icon = box.addImage("qd/img/ui/close.png", 18, 18);
    icon->x = W / 2 - 17;
    icon->y = top + 17;
    icon->alpha = 0.6;
}

// The "OK" bar, centred 30 above the box's bottom edge. Drawn only: the tap
// that closes the dialog is the alert's own.
void addOkBar(display::Group& box, double W, double H, const std::string& font) {
    // Measured with the box centred on y = 0: a height of 430 puts the bar's centre at 185, and
    // the bar spans 165 to 205.
    const double y = H / 2 - 30;
    auto bar = box.addRoundedRect(0, y, W - 15, 40, 5);
    bar->setFillColor(kWhite);
    bar->alpha = 0.1;
    draw::addText(box, "OK", font, 14, 0, y);
}

// The alert's content box when the alert is the framework's own.
std::shared_ptr<qd::AlertContentBox> contentBox(const std::shared_ptr<display::Group>& shown) {
    // Callers read the size from `rr`, so a group of another type, or a box without `rr`, gives
    // null and they stop before adding content.
    auto box = std::dynamic_pointer_cast<qd::AlertContentBox>(shown);
    return (box && box->rr) ? box : nullptr;
}

// True while the box is the open alert and not closing.
bool alertStillOpen(const std::shared_ptr<qd::AlertContentBox>& box) {
    if (!box) return false;
    // The box only points weakly to its layer. The layer must exist, be the app's current alert
    // and not be closing; otherwise a late callback could act on an alert opened afterwards.
    auto layer = box->popup.lock();
    auto& app = qd::app();
    return layer && app.alertPopup == layer && !layer->closing;
}

}  // namespace

// ---- addresses ---------------------------------------------------------------------

std::string productSiteUrl() {
    // Trailing slashes go so that a path with a leading slash joins cleanly. An empty result means
    // that no site is set, which productPageUrl passes on as "".
    std::string base = qd::config::serverSetting("web.product");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string productPageUrl(std::string_view path) {
    const std::string base = productSiteUrl();
    if (base.empty()) return "";
    // The path is joined unchanged, so any separating slash has to come from the path.
    return base + std::string(path);
}

bool isWebAddress(std::string_view address) {
    auto startsWith = [&](std::string_view scheme) {
        if (address.size() <= scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

bool openProductPage(std::string_view path) {
    const std::string url = productPageUrl(path);
    if (url.empty()) {
        qd::app().dbg().log("no product site address set; not opening", std::string(path));
        return false;
    }
    engine::native::openUrl(url);
    return true;
}

void qdShowOverlay(const std::string& scene, const std::string& /*effect*/, double /*time*/) {
    // An unknown scene is logged and the current one stays. The effect and time have no influence
    // on the change of scene.
    if (scene.empty() || !engine::scene::isRegistered(scene)) {
        qd::app().dbg().log("qdShowOverlay: no scene named", scene);
        return;
    }
    qd::app().gotoScene(scene);
}

void installLinkHooks(qd::CustUI& hooks) {
    // Both hooks are plain forwarders that capture nothing; this one looks up the shell at each
    // call, so it holds no reference to a particular Shell.
    hooks.promoPopupCheck = [](const std::string& check) { return shell().promoPopupCheck(check); };
    hooks.qdShowOverlay = [](const std::string& scene, const std::string& effect, double time) {
        brevola::qdShowOverlay(scene, effect, time);
    };
}

// ---- links --------------------------------------------------------------------------

bool Shell::onGoLink(const engine::input::TapEvent& event) {
    // The link travels in the tapped object's "link" field. A missing target or a value that is
    // not a string opens nothing, yet the tap still counts as handled.
    if (!event.target) return true;
    const auto& link = event.target->fields.value("link", Value());
    if (!link.is_string()) return true;
    return onGoLink(link.get<std::string>());
}

bool Shell::onGoLink(const std::string& link) {
    if (link.empty()) return true;
    if (link == "userguide") {
        goHelpUserGuide();
        return true;
    }
    if (link == "download") {
        openProductPage(kPageDownload);
    } else if (link == "main") {
        openProductPage("");
    } else if (link == "contact" || link == "comments") {
        openProductPage(kPageContact);
    } else if (link == "overview") {
        openProductPage(kPageFeatures);
    } else if (isWebAddress(link)) {
        engine::native::openUrl(link);
    } else {
        qd::app().dbg().log("onGoLink: not a web address, not opened");
    }
    return true;
}

bool Shell::goRemoteInfo() {
    openProductPage(kPageRemote);
    return true;
}

bool Shell::onGoLinkDownload(const engine::input::TapEvent* /*event*/) {
    openProductPage(kPageDownloadGeneral);
    return true;
}

// ---- connect dialog -------------------------------------------------------------------

bool Shell::syncCodeTap() {
    const double Wv = display::contentArea().visibleWidth;
    // No options are passed, so the visible "OK" is the bar drawn at the end.
    std::vector<qd::AlertOption> none;
    qd::AlertOptions options;
    options.minHeight = 430;
    options.minWidth = Wv - 20;
    auto box = contentBox(qd::app().showAlert(name + " (PC/MAC)", "", none, options));
    if (!box) return true;
    connectDialog = box;
    // The size comes from the finished box because the options only set minimums. The content
    // below is placed from `top` downwards, except the OK bar, which hangs from the bottom edge.
    const double W = box->rr->width(), H = box->rr->height();
    const double top = box->rr->y - H / 2;
    // Read once, so the subtitle, download box and panel caption all describe the same state.
    const bool isConnected = connected;

    // 1-3: subtitle, close icon, the three-step diagram.
    auto subtitle = draw::addText(*box,
                                  isConnected ? "Process media with Brevola Sequencer"
                                              : "Connect Brevola Mobile with your PC/MAC",
                                  font1, 12, 0, top + 42, 0.7);
    addCloseIcon(*box, W, top);
    insertFlow(*box, subtitle->y + 28, 1000);

    // 4: the download box; its tap opens the download page and keeps the dialog open.
    const double dlW = W - 15, dlH = 110;
    // With the subtitle at top + 42, the download box spans top + 184 to top + 294 and the code
    // panel top + 306 to top + 368. At the minimum height of 430 the OK bar starts at top + 380,
    // so 12 units remain between them; taller content needs a larger minimum.
    const double dlTop = subtitle->y + 142;
    auto download = box->addRoundedRect(0, dlTop + dlH / 2, dlW, dlH, 5);
    download->setFillColor(qd::AppUtils::getClr(btnclr));
    download->addTapListener([](const engine::input::TapEvent&) {
        shell().goDownload();
        return true;
    });
    auto heading = draw::addText(*box, isConnected ? "Brevola Sequencer (PC/MAC)" : "Download Brevola (PC/MAC)",
                                 btnfont1, 15, 0, dlTop + 20);

    if (!isConnected) {
        // 5: where to browse to on the computer.
        auto browse = draw::addText(*box, "ON YOUR COMPUTER BROWSE TO", font1, 11, 0, heading->y + 16, 0.6);
        // Offsets inside the 110-high box: heading at 20, caption at 36, field centred at 69 and
        // the last line at 95.
        const double fieldY = browse->y + 33;
        auto field = box->addRoundedRect(0, fieldY, W - 40, 35, 4);
        field->setFillColor(0, 0, 0);
        field->alpha = 0.3;
        // Stays blank when no product site is set.
        auto address = draw::addText(*box, productPageUrl(kPageGo), font1, 16, 0, fieldY);
        draw::addText(*box, "Process media & edit your video!", font1, 9, 0, address->y + 26, 0.6);
    } else {
        // 6: the four steps, left-aligned.
        const char* steps[] = {"1. Start Brevola on your computer", "2. Select media files",
                               "3. Generate sequences/timelines", "4. Import and edit your video!"};
        // The steps sit 42, 58, 74 and 90 below the box's top; a fifth at 106 would crowd its edge
        // at 110.
        double y = heading->y + 22;
        for (const char* step : steps) {
            auto t = draw::addText(*box, step, font1, 11, -W / 2 + 20, y, 0.8);
            // addText centres by default, so x would be the middle of the line. Anchor 0 makes it
            // the left edge, 20 in from the box's side, and lines up all the steps.
            t->align = display::TextAlign::Left;
            t->anchorX = 0;
            y += 16;
        }
    }

    // 7: the sync-code panel.
    const double panelH = 62;
    const double panelTop = dlTop + dlH + 12;
    const double panelMid = panelTop + panelH / 2;
    auto panel = box->addRoundedRect(0, panelMid, dlW, panelH, 6);
    panel->setFillColor(kWhite);
    panel->alpha = 0.05;
    draw::addText(*box, isConnected ? "SYNC CODE" : "START BREVOLA (PC/MAC) & SET SYNC CODE", font1, 9, 0,
                  panelTop + panelH - 15, 0.5);
    // Without a code the panel and its caption are still drawn, only the large text is left out.
    if (const std::string code = syncCode(); !code.empty()) draw::addText(*box, code, font1, 25, 0, panelMid - 7);

    // 8
    addOkBar(*box, W, H, font1);
    return true;
}

// ---- welcome dialog ---------------------------------------------------------------------

bool Shell::showWelcomeScreen() {
    if (!welcome) return true;
    // A copy, so the values read below do not depend on `welcome` staying unchanged while the
    // alert is being opened.
    const Value record = *welcome;
    const std::string link = record.value("link", Value()).is_string() ? record["link"].get<std::string>() : "";
    // Checked before the alert is made, so a missing or unsuitable link shows no dialog at all.
    if (!isWebAddress(link)) return true;
    // value() returns a temporary, which binding to a const reference keeps alive to the end of
    // the function. A height that is not a number counts as absent.
    const Value& heightValue = record.value("height", Value());
    const std::optional<double> height = heightValue.is_number() ? std::optional<double>(heightValue.get<double>())
                                                                 : std::nullopt;

    std::vector<qd::AlertOption> none;
    qd::AlertOptions options;
    // The 115 is 55 above the web view plus 60 below it. The OK bar covers 10 to 50 above the
    // bottom edge, leaving 10 between view and bar. A height of 300 asks for a box of 415; without
    // one, 432 leaves a view of 317.
    options.minHeight = height ? *height + 115 : 432;
    options.minWidth = display::contentArea().visibleWidth - 20;
    auto box = contentBox(qd::app().showAlert("Brevola Mobile", "", none, options));
    if (!box) return true;
    welcomeDialog = box;
    const double W = box->rr->width(), H = box->rr->height();
    const double top = box->rr->y - H / 2;
    const Value& title = record.value("title", Value());
    draw::addText(*box, title.is_string() ? title.get<std::string>() : "", font1, 12, 0, top + 42, 0.7);
    addCloseIcon(*box, W, top);
    addOkBar(*box, W, H, font1);

    // The web view comes once the dialog has sprung in; a dialog closed by then gets none.
    const double viewH = height.value_or(432 - 115);
    // Held weakly so that neither the timer nor the URL listener keeps a closed dialog alive.
    engine::display::WeakHandle<qd::AlertContentBox> weakBox = box;
    engine::time::after(
        200,
        [weakBox, link, W, top, viewH] {
            auto b = weakBox.lock();
            if (!alertStillOpen(b)) return;
            // The y given is the view's centre, hence half its height added to the upper edge at
            // top + 55.
            auto view = engine::native::createWebView(b.get(), 0, top + 55 + viewH / 2, W, viewH);
            view->setBackground(false);
            view->setUrlListener([weakBox](const engine::native::UrlRequestEvent& e) {
                if (e.kind != engine::native::UrlEventKind::Request) return false;
                // Matches the literal text only: "page?start=1" closes the dialog, while
                // "page?a=1&start=1" does not, because there "start" follows "&".
                if (e.url.find("?start=") == std::string::npos) return false;
                // The close call names no dialog, so this first makes sure that the welcome dialog
                // is still the open alert.
                if (alertStillOpen(weakBox.lock())) qd::app().utils->onAlertTap(nullptr);
                return true;
            });
            // Requested after the listener is set, so the first page load is already reported to
            // it.
            view->request(link);
            shell().welcomeWebView = view;
        },
        std::weak_ptr<const void>(box));
    return true;
}

// ---- answers to the framework and small helpers --------------------------------------------

bool Shell::promoPopupCheck(const std::string& /*check*/) const { return false; }

void Shell::removeSelf(const engine::display::WeakHandle<engine::display::DisplayObject>& object) {
    // An object that no longer exists is skipped, so a delayed call is harmless.
    if (auto o = object.lock()) o->removeSelf();
}

bool Shell::removeSelfTarget(const engine::input::TapEvent& event) {
    // An object already taken off the display is not removed twice, as when a second tap arrives
    // for it.
    if (event.target && !event.target->removed()) event.target->removeSelf();
    return true;
}

std::string Shell::trimString(std::string_view text) {
    // The cast matters: isspace is undefined for negative values, which bytes above 0x7F can be
    // where char is signed.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    // `b` and `e` close in on the half-open range to keep: "  a b " ends with b = 2 and e = 5,
    // giving "a b". Text of spaces alone meets at b == e and gives "".
    std::size_t b = 0, e = text.size();
    while (b < e && space(text[b])) ++b;
    while (e > b && space(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace brevola
