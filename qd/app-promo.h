#pragma once
// The server-driven promo box: a picture card (or a game-event card) that the
// downloaded configuration's `promoBox` record puts over the screen.
//
// The configuration listener stores the record in `promoBox` and calls
// goPromoOpenDelay; 2000 ms later the box opens unless a busy overlay shows
// (then it tries again every 3000 ms). Each promotion with an id is shown once
// per device (property "promo"), a forced one once per run. A tap on the card
// goes to the record's scene, opens its web address (http and https only) or
// its store page; the close box or a tap beside the card dismisses it.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/time/timers.h"
#include "qd/util/values.h"

namespace qd {

class App;
class AppPromo {
public:
    explicit AppPromo(App& app);
    ~AppPromo();
    AppPromo(const AppPromo&) = delete;
    AppPromo& operator=(const AppPromo&) = delete;

    void setApp(App& app);

    // The record waiting to be shown (null: none); cleared after each try.
    Value promoBox;

    // Runs goPromoOpen after the delay (a newer call replaces a pending try).
    void goPromoOpenDelay(double delayMs = 2000);
    // Tries to show the waiting record.
    void goPromoOpen();
    // Checks the record and draws the box.
    void showPromoPopup(Value record);
    // Dismisses the box and acts on the tapped card's record (nullptr: backdrop
    // or close box). Always ends the tap.
    bool goPromo(const Value* record);

    // The box on screen (nullptr when none).
    std::shared_ptr<engine::display::Container> promobox() const { return promobox_.lock(); }
    // The id of the forced promotion shown this run (null: none).
    const Value& forceid() const { return forceid_; }

private:
    void draw(const Value& record);

    App* app_;
    engine::display::WeakHandle<engine::display::Container> promobox_;
    Value forceid_;
    engine::time::TimerId timer_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// Enters a registered scene as the current scene (effect and time are not
// used); an unregistered name changes nothing. A tapped card that names a
// scene goes through the app's hook custui.qdShowOverlay when it has one,
// else through this.
void qdShowOverlay(const std::string& scene, const std::string& effect = "fade", double time = 200);

}  // namespace qd
