// The plug-in hook: the plug-in's quick button, the "Custom Edit" panel that
// hosts the plug-in, the api the plug-in receives, and the in-progress save
// that a plug-in asks for after each change of its data.
//
// Plug-ins are found by code in a registry of their openEditScreen entries;
// a code without an entry gets the bare panel.
#include <map>

#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneEditSession.h"
#include "engine/time/transitions.h"
#include "qd/app.h"

namespace brevola {

namespace display = engine::display;
namespace ttime = engine::time;

namespace {

std::map<std::string, PluginOpenEditScreen>& plugins() {
    static std::map<std::string, PluginOpenEditScreen> registry;
    return registry;
}

}  // namespace

void registerPlugin(const std::string& code, PluginOpenEditScreen openEditScreen) {
    plugins()[code] = std::move(openEditScreen);
}

void unregisterPlugins() { plugins().clear(); }

void saveCurrentEditSession() {
    if (auto* screen = EditScreen::current()) screen->saveCurrentEditSession();
}

void EditScreen::saveCurrentEditSession() {
    // Only a running session is kept: after the save or the cancel the
    // in-progress file is gone for good and must not come back. A failed
    // write leaves any earlier file whole; the session goes on in memory.
    writeProgress();
}

std::optional<TimelineMarker> EditScreen::getLastMarker() const { return lastMarker; }

void EditScreen::addPluginQuickButton(Group& bar, const display::DisplayObject& tagHitArea) {
    const auto bounds = tagHitArea.contentBounds();
    const auto local = bar.contentToLocal(bounds.xMax + 5 + 15, (bounds.yMin + bounds.yMax) / 2);
    auto rr = bar.addRoundedRect(local.x, local.y, 30, 30, 2);
    rr->alpha = 0;
    rr->name = "pluginQuickButton";
    std::weak_ptr<int> alive = alive_;
    rr->addTapListener([this, alive](const engine::input::TapEvent&) {
        if (alive.expired()) return true;
        return openPluginPanel();
    });
    auto icon = bar.addImage("img/mod-icon-g1.png", 21, 21);
    icon->x = rr->x;
    icon->y = rr->y;
    icon->alpha = 0;
    icon->fields["rr"] = "pluginQuickButton";
    pluginHitArea = rr;
    quickBtns.customIcon = nullptr;
    quickBtns.customIconSet = icon;
}

bool EditScreen::openPluginPanel() {
    closePanels();
    if (quickBtns.customIcon) setQuickBtn(quickBtns.customIcon);
    if (toolPanel && !toolPanel->removed()) return true;

    const auto m = ScreenMeasures::current();
    const double height = m.Hv - 160;
    // The area clips what the plug-in draws, so tall content cannot spill over the bottom bar.
    auto area = std::make_shared<display::Container>(m.Wv, height);
    view().insert(area);
    area->name = "customEditPanel";
    area->anchorX = 0;
    area->anchorY = 0;
    area->x = m.left;
    toolPanel = area;
    const double restY = m.top + 120;
    area->y = m.top + m.Hv;
    area->alpha = 0;
    ttime::TransitionSpec rise;
    rise.values = {{ttime::Property::Y, restY}, {ttime::Property::Alpha, 1}};
    rise.time = 150;
    ttime::transitionTo(area, rise);

    // Panel coordinates: x as on the screen, y from the area's top edge
    // (a container places its children from its centre).
    auto panel = area->addGroup();
    panel->x = -(m.left + m.Wv / 2);
    panel->y = -height / 2;
    auto back = panel->addRect(m.left + m.Wv / 2, height / 2, m.Wv, height);
    back->setFillColor(shell().cc1);
    back->addTapListener([](const engine::input::TapEvent&) { return true; });
    back->addTouchListener([](const engine::input::TouchEvent&) { return true; });
    auto topLine = panel->addRect(m.left + m.Wv / 2, 0.5, m.Wv, 1);
    topLine->setFillColor(1, 1, 1);
    topLine->alpha = 0.2;
    auto bottomLine = panel->addRect(m.left + m.Wv / 2, height - 0.5, m.Wv, 1);
    bottomLine->setFillColor(1, 1, 1);
    bottomLine->alpha = 0.1;
    const display::TextOptions o{.text = "Custom Edit",
                                 .x = m.left + m.Wv / 2,
                                 .y = 20,
                                 .font = shell().btnfont1,
                                 .fontSize = 15,
                                 .align = display::TextAlign::Center};
    auto title = panel->addText(o);

    if (!currentSession || !currentSession->plugins || currentSession->plugins->empty()) return true;
    const auto found = plugins().find(currentSession->plugins->front());
    if (found == plugins().end() || !found->second) return true;

    title->setText("");
    std::weak_ptr<int> alive = alive_;
    PluginApi api;
    api.saveCurrentEditSession = [this, alive] {
        if (!alive.expired()) saveCurrentEditSession();
    };
    api.getLastMarker = [this, alive]() -> std::optional<TimelineMarker> {
        if (alive.expired()) return std::nullopt;
        return getLastMarker();
    };
    api.setEdit = [this, alive](const std::string& action, const std::string& extra) {
        if (!alive.expired()) setEdit(action, extra);
    };
    found->second(*panel, currentSession, api);
    return true;
}

}  // namespace brevola
