// The desktop program. Until the app's start-up exists it opens the engine's
// sample scene: the app's fonts, an image, a gradient and a button to tap;
// the last key, stick or shake is shown at the bottom.
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/host/desktop_host.h"
#include "engine/input/dispatch.h"
#include "engine/scene/scenes.h"

namespace {

using namespace engine;

class SampleScene : public scene::Scene {
public:
    void create(const scene::SceneEvent&) override {
        const auto& area = display::contentArea();
        auto& v = view();

        auto background = v.addRect(area.screenOriginX + area.visibleWidth / 2,
                                     area.screenOriginY + area.visibleHeight / 2,
                                     area.visibleWidth, area.visibleHeight);
        background->fill = display::Paint::gradient({0.10, 0.12, 0.30, 1}, {0.45, 0.16, 0.42, 1});

        text("Brevola", 60, "Kanit-ExtraBold.ttf", 40);
        text("the engine's sample scene", 98, "Kanit-Regular.ttf", 16);
        text("Roboto: The quick brown fox", 132, "Roboto-Regular.ttf", 15);
        text("Ubuntu: jumps over the lazy dog", 156, "Ubuntu-Regular.ttf", 15);
        text("Lalezar: 0123456789", 182, "Lalezar-Regular.ttf", 18);
        text("UbuntuMono: {x: 1, y: 2}", 208, "UbuntuMono-Regular.ttf", 15);

        auto sun = v.addImage("img/sample.png", 80, 80);
        sun->x = 160;
        sun->y = 280;

        button_ = v.addRoundedRect(160, 380, 220, 60, 16);
        button_->setFillColor(kColors[0]);
        button_->setStrokeColor({1, 1, 1, 0.8});
        button_->strokeWidth = 2;
        label_ = text("Tap me", 380, "Kanit-Regular.ttf", 20);
        button_->addTapListener([this](const input::TapEvent&) {
            ++taps_;
            button_->setFillColor(kColors[taps_ % std::size(kColors)]);
            label_->setText("Tapped " + std::to_string(taps_) + (taps_ == 1 ? " time" : " times"));
            return true;
        });

        status_ = text("Keys, sticks and F5 (shake) show here", 450, "Ubuntu-Regular.ttf", 12);
        listeners_ = {
            input::addKeyListener([this](const input::KeyEvent& e) {
                status_->setText("key " + e.keyName + " " + input::toString(e.phase) +
                                 (e.device.empty() ? "" : " (" + e.device + ")"));
                return false;
            }),
            input::addAxisListener([this](const input::AxisEvent& e) {
                status_->setText("axis " + std::to_string(e.axis) + ": " + std::to_string(e.value));
            }),
            input::addMotionListener([this](const input::MotionEvent& e) {
                if (e.isShake) status_->setText("shake " + std::to_string(++shakes_));
            }),
        };
    }

    void destroy(const scene::SceneEvent&) override {
        for (int id : listeners_) input::removeListener(id);
        listeners_.clear();
        button_.reset();
        label_.reset();
        status_.reset();
    }

private:
    static constexpr display::Color kColors[] = {
        {0.95, 0.45, 0.20, 1}, {0.20, 0.65, 0.45, 1}, {0.25, 0.45, 0.90, 1}, {0.85, 0.25, 0.55, 1}};

    std::shared_ptr<display::Text> text(const std::string& s, double y, const std::string& font, double size) {
        display::TextOptions o;
        o.text = s;
        o.x = 160;
        o.y = y;
        o.font = font;
        o.fontSize = size;
        o.align = display::TextAlign::Center;
        return view().addText(o);
    }

    std::shared_ptr<display::RoundedRect> button_;
    std::shared_ptr<display::Text> label_, status_;
    std::vector<int> listeners_;
    int taps_ = 0, shakes_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    engine::host::DesktopOptions options;
    options.start = [] {
        engine::scene::registerScene("sample", [] { return std::make_unique<SampleScene>(); });
        engine::scene::gotoScene("sample");
    };
    return engine::host::runDesktop(argc, argv, options);
}
