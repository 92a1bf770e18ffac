#pragma once
// The framework's modal alert as a test sees and answers it: its title, text
// and button captions, and a tap on one of its buttons.

#include <optional>
#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "support/display_query.h"

namespace testsupport {

struct SeenAlert {
    std::string title, text;
    std::vector<std::string> buttons;  // captions, in display order
};

// The open alert; nothing when none is open or it is closing.
inline std::optional<SeenAlert> openAlert() {
    auto layer = qd::app().alertPopup;
    if (!layer || !layer->cbox || layer->closing) return std::nullopt;
    SeenAlert seen;
    if (layer->cbox->title) seen.title = layer->cbox->title->text();
    if (layer->cbox->text) seen.text = layer->cbox->text->text();
    for (const auto& b : layer->cbox->buttonList) seen.buttons.push_back(b->fields["alertOption"].value("t", ""));
    return seen;
}

// Lets the open alert scale in (400 ms), taps its button with this caption and
// lets `thenMs` pass (the alert closes). False when no alert is open or it has
// no such button.
inline bool tapAlertButton(engine::host::TestHost& host, const std::string& caption, double thenMs = 250) {
    host.advance(400);
    auto layer = qd::app().alertPopup;
    if (!layer || !layer->cbox) return false;
    for (const auto& b : layer->cbox->buttonList) {
        if (b->fields["alertOption"].value("t", "") != caption) continue;
        const auto at = centreOf(*b);
        host.tap(at.x, at.y);
        if (thenMs > 0) host.advance(thenMs);
        return true;
    }
    return false;
}

}  // namespace testsupport
