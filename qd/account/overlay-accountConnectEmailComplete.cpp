// "qd.account.overlay-accountConnectEmailComplete": confirms the connection
// and shows the account's name. It consults the code overlay's hooks, so an
// app that replaces the code overlay replaces this one as well.
#include <memory>
#include <string>

#include "engine/display/stage.h"
#include "engine/native/text_field.h"
#include "qd/account/screens.h"
#include "qd/app.h"
#include "qd/sceneNames.h"
#include "qd/translations.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::accountscreens {

namespace display = engine::display;
using engine::scene::SceneEvent;

namespace {

// A closing page without fields or requests of its own: it reads the account's name from the
// properties, and both the panel's callback and the button lead home.
class CompleteOverlay : public AccountScreen {
public:
    CompleteOverlay()
        : AccountScreen(&CustUI::accountConnectEmailCodeCreate, &CustUI::accountConnectEmailCodeShow,
                        &CustUI::accountConnectEmailCodeHide) {}

protected:
    void build(const SceneEvent&) override {
        App& a = app();
        // The third argument gives the panel the same goHome action as the button below.
        PanelBody panel = connectPanel(view(), 190, [] { app().goHome(); });
        if (!panel.container) return;
        display::Container& box = *panel.container;

        auto done = addCentredText(box, t("Account Connected"), bodyFont(), 0, panel.top + 12, 0, panelTextColour());
        FontStyle big = bodyFont();
        big.size = 24;
        // The name sits 8 below the measured height of the line above it, so a taller heading
        // moves it down.
        auto name = addCentredText(box, values::toText(a.getProp("quendle.name")), big, 0, done->y + done->height() + 8,
                                   0, panelTextColour());
        name->name = "accountName";

        // Measured up from the panel's lower edge: a gap of 8 plus half the button. With the
        // fallback height of 35 the centre is 25.5 above the edge.
        addActionButton(box, t("Play ") + appName(), 0, panel.bottom - 8 - buttonStyle("b1").height.value_or(35) / 2,
                        box.width() - 40, [] { app().goHome(); });
    }

    // This page has nothing to type into, so a focus left over from an earlier field is given up
    // along with its keyboard.
    void shown(const SceneEvent&) override { engine::native::setKeyboardFocus(nullptr); }
};

}  // namespace

void registerOverlayAccountConnectEmailComplete() {
    ui::registerIfFree(kOverlayAccountConnectEmailComplete, [] { return std::make_unique<CompleteOverlay>(); });
}

}  // namespace qd::accountscreens
