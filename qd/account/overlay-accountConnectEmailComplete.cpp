// "qd.account.overlay-accountConnectEmailComplete": confirms the connection
// and shows the account's name. It consults the code overlay's hooks, so an
// app that replaces the code overlay replaces this one as well.
#include <memory>
#include <string>

#include "engine/display/stage.h"
#include "engine/native/text_field.h"
#include "qd/account/screens.h"
#include "qd/app.h"
#include "qd/translations.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::accountscreens {

namespace disp = engine::display;
using engine::scene::SceneEvent;

namespace {

class CompleteOverlay : public AccountScreen {
public:
    CompleteOverlay()
        : AccountScreen(&CustUI::accountConnectEmailCodeCreate, &CustUI::accountConnectEmailCodeShow,
                        &CustUI::accountConnectEmailCodeHide) {}

protected:
    void build(const SceneEvent&) override {
        App& a = app();
        const disp::ContentArea& area = disp::contentArea();
        PanelOptions po;
        po.width = area.width - 50;
        po.height = 190;
        po.onClose = [] { app().goHome(); };
        PanelBody panel = a.ui->newPanel(view(), appName() + " Connect", panelStyle(), po);
        if (!panel.container) return;
        disp::Container& box = *panel.container;

        auto done = addCentredText(box, t("Account Connected"), bodyFont(), 0, panel.top + 12, 0, panelTextColour());
        FontStyle big = bodyFont();
        big.size = 24;
        auto name = addCentredText(box, values::toText(a.getProp("quendle.name")), big, 0,
                                   done->y + done->height() + 8, 0, panelTextColour());
        name->name = "accountName";

        const ButtonStyle b1 = buttonStyle("b1");
        ButtonOptions o;
        o.w = box.width() - 40;
        o.x = 0;
        o.y = panel.bottom - 8 - b1.height.value_or(35) / 2;
        o.onTap = [](const engine::input::TapEvent&) {
            app().goHome();
            return true;
        };
        a.ui->newButton(box, t("Play ") + appName(), b1, o).object->name = "play";
    }

    void shown(const SceneEvent&) override { engine::native::setKeyboardFocus(nullptr); }
};

}  // namespace

void registerOverlayAccountConnectEmailComplete() {
    ui::registerIfFree(kCompleteOverlay, [] { return std::make_unique<CompleteOverlay>(); });
}

}  // namespace qd::accountscreens
