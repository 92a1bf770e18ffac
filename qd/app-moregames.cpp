/*
 * Builds a scrolling strip of app cards and handles the taps on them. The fromJson functions turn
 * records into entries and a style; insertSlide lays the cards out in one group inside a scroll
 * view and stores each entry's link and id in its card's fields. goMoreGame reads those fields
 * back on a tap, so the list need not outlive the call. The tap listeners hold a plain pointer to
 * the module, which therefore has to outlive the strip.
 */
#include "qd/app-moregames.h"

#include <algorithm>
#include <utility>

#include "engine/display/stage.h"
#include "engine/native/system.h"
#include "engine/storage/files.h"
#include "engine/time/easing.h"
#include "engine/time/transitions.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace qd {
namespace {

namespace display = engine::display;

// The font the ribbon's text uses (the platform's default font).
const std::string kAccentFont;

constexpr double kRibbonHeight = 15;
constexpr double kRibbonInset = 14;  // the band's centre, in from the corner along each edge

}  // namespace

MoreGamesEntry MoreGamesEntry::fromJson(const Value& record) {
    MoreGamesEntry e;
    e.id = values::member(record, "id");
    e.name = values::text(record, "name");
    e.desc = values::text(record, "desc");
    e.ico = values::text(record, "ico");
    e.link = values::text(record, "link");
    e.flag = values::text(record, "flag");
    e.flagclr = values::member(record, "flagclr");
    return e;
}

SlideStyle SlideStyle::fromJson(const Value& record) {
    SlideStyle s;
    s.spacing = values::number(record, "spacing").value_or(4);
    s.radius = values::number(record, "radius").value_or(0);
    // Left unset when absent, so that insertSlide can fall back to `radius`: a radius of 6 with no
    // radius2 gives the icon box corners of 6 as well.
    s.radius2 = values::number(record, "radius2");
    s.bkalpha = values::number(record, "bkalpha").value_or(1);
    s.clr = values::member(record, "clr");
    s.titleFont = values::text(record, "titleFont").value_or("");
    // The optional sizes and descAlpha stay unset when absent; insertSlide then leaves the text's
    // own default alone.
    s.titleFontSize = values::number(record, "titleFontSize");
    s.clrTitle = values::member(record, "clrTitle");
    s.descFont = values::text(record, "descFont").value_or("");
    s.descFontSize = values::number(record, "descFontSize");
    s.descAlpha = values::number(record, "descAlpha");
    s.clrTxt = values::member(record, "clrTxt");
    s.transition = values::text(record, "transition").value_or("");
    return s;
}

std::shared_ptr<engine::native::ScrollView> MoreGames::insertSlide(display::Group& parent,
                                                                   const std::vector<MoreGamesEntry>& list, double y,
                                                                   double width, double height, double xOffset,
                                                                   const SlideStyle& style) {
    const auto& area = display::contentArea();
    engine::native::ScrollViewOptions o;
    o.left = area.screenOriginX;
    o.top = y;
    o.width = area.visibleWidth;
    o.height = height;
    o.friction = 0.9;
    o.background.reset();
    o.verticalScrollDisabled = true;
    auto strip = engine::native::createScrollView(&parent, std::move(o));
    strip->name = "moregames";

    // The cards share one group so that the slide-in moves them together.
    auto cards = strip->content()->addGroup();
    cards->name = "moregames-cards";

    // About two cards fit in `width`: 320 gives cards 159 wide.
    const double cw = width / 2 - 1;
    const double ch = height;
    // The icon box is a square with a margin of 4 above and below: a height of 60 gives a side of
    // 52.
    const double side = ch - 8;
    const Value settings = app ? app->settings : Value::object();
    const std::string self = values::toText(values::member(settings, "quendleId"));
    std::optional<std::string> imageBase = values::text(settings, "remoteImageBasePath");
    // remoteImageBasePath comes first; remoteImagePath is used when that one is absent or empty.
    if (!imageBase || imageBase->empty()) imageBase = values::text(settings, "remoteImagePath");
    const display::Color cardColour = style.clr.is_null() ? display::Color{0.2, 0.2, 0.2, 1}
                                                          : AppUtils::getClr(style.clr);

    MoreGames* module = this;
    int k = 0;
    double right = 0;
    for (const MoreGamesEntry& entry : list) {
        // Skipped before k is raised, so the running app leaves no gap in the row. The ids are
        // compared as text; an entry without an id, or settings without quendleId, skips nothing.
        if (!entry.id.is_null() && !self.empty() && values::toText(entry.id) == self) continue;
        ++k;
        // Centre of card k, counted from 1. With cw 159, spacing 4 and xOffset 10 the first centre
        // is 89.5 and the second 252.5, which puts the left edges at 10 and 173.
        const double cx = cw / 2 + (cw + style.spacing) * (k - 1) + xOffset;
        const double left = cx - cw / 2;
        right = std::max(right, cx + cw / 2);

        auto card = cards->addRoundedRect(cx, ch / 2, cw, ch, style.radius);
        card->name = "moregames-card";
        card->setFillColor(cardColour);
        card->alpha = style.bkalpha;
        // Without a link the field is not set at all; goMoreGame then reads an empty text and
        // opens the overlay.
        if (entry.link) card->fields["link"] = *entry.link;
        card->fields["id"] = entry.id;
        card->addTapListener([module](const engine::input::TapEvent& e) { return module->goMoreGame(e); });

        auto icon = cards->addRoundedRect(left + 4 + side / 2, ch / 2, side, side,
                                          style.radius2.value_or(style.radius));
        icon->name = "moregames-icon";
        // The black box is what shows when the entry has no usable icon path.
        icon->setFillColor(0, 0, 0);
        // The path comes from the list: keep it inside the caches folder.
        if (entry.ico && !entry.ico->empty() && app && app->utils && engine::storage::isSafeName(*entry.ico)) {
            app->utils->insertPhoto(PhotoRect::of(icon), imageBase, "quendle/" + *entry.ico);
        }

        if (entry.flag) {
            auto corner = cards->addContainer(ch, ch);
            corner->x = left + cw - ch / 2;
            corner->y = ch / 2;
            // Measured from the middle of the square at the card's right end. A height of 60 gives
            // 16, so the band's centre lies 14 in from the right and bottom edges. The band is
            // then 90 long, enough to cross the corner from edge to edge, and the text below
            // shares its centre and rotation.
            const double at = ch / 2 - kRibbonInset;
            auto band = corner->addRect(at, at, ch * 1.5, kRibbonHeight);
            band->name = "moregames-ribbon";
            band->rotation = -45;
            band->setFillColor(entry.flagclr.is_null() ? display::Color{0, 0, 0, 1} : AppUtils::getClr(entry.flagclr));
            display::TextOptions t;
            t.text = *entry.flag;
            t.x = at;
            t.y = at;
            t.font = kAccentFont;
            t.fontSize = 8;
            t.align = display::TextAlign::Center;
            auto text = corner->addText(t);
            text->rotation = -45;
            text->setFillColor(1, 1, 1);
        }

        if (entry.name) {
            const double textLeft = left + 4 + side + 5;
            display::TextOptions t;
            t.text = *entry.name;
            t.font = style.titleFont;
            if (style.titleFontSize) t.fontSize = *style.titleFontSize;
            auto name = cards->addText(t);
            name->name = "moregames-name";
            name->anchorX = 0;
            name->anchorY = 0;
            name->x = textLeft;
            name->y = 3;
            if (!style.clrTitle.is_null()) name->setFillColor(AppUtils::getClr(style.clrTitle));

            // Nested under the name because the description is placed by the name's height: a name
            // 14 high ends at 17 and the description starts at 18.
            if (entry.desc) {
                display::TextOptions d;
                d.text = *entry.desc;
                d.font = style.descFont;
                if (style.descFontSize) d.fontSize = *style.descFontSize;
                // With cw 159 and side 52 the text is 87 wide; it starts 61 into the card and ends
                // 11 before the right edge. The lower limit keeps the width positive on very
                // narrow cards.
                d.width = std::max(1.0, cw - side - 20);
                d.align = display::TextAlign::Left;
                auto desc = cards->addText(d);
                desc->name = "moregames-desc";
                desc->anchorX = 0;
                desc->anchorY = 0;
                desc->x = textLeft;
                desc->y = name->height() + 4;
                if (style.descAlpha) desc->alpha = *style.descAlpha;
                if (!style.clrTxt.is_null()) desc->setFillColor(AppUtils::getClr(style.clrTxt));
            }
        }
    }
    // Never narrower than the screen, which also covers an empty list, where `right` is still 0.
    // Three cards of 159 with spacing 4 and no offset end at 485, so a 320 wide screen can scroll
    // by 165.
    strip->setContentSize(std::max(right, area.visibleWidth), ch);

    if (style.transition == "scrollIn") {
        // Out of view to the right at once, back in place after a second.
        // Each strip slides its own cards; a strip gone by then stays as it is
        // (the transition ends with its object).
        cards->x = area.visibleWidth;
        engine::time::TransitionSpec in;
        in.values = {{engine::time::Property::X, 0}};
        // One second out of view and one second of movement: the cards come to rest two seconds
        // after the transition is started.
        in.delay = 1000;
        in.time = 1000;
        in.easing = engine::time::easing::outQuad;
        engine::time::transitionTo(cards, std::move(in));
    }
    return strip;
}

bool MoreGames::goMoreGame(const engine::input::TapEvent& event) {
    if (!app) return true;
    // A tap event without a target is treated like a card without a link and leads to the overlay.
    Value fields = event.target ? event.target->fields : Value::object();
    const std::string link = values::toText(fields.value("link", Value("")));
    if (!link.empty()) {
        engine::native::openUrl(link);
        app->logEvent("quendle", "games", fields.value("id", Value()));
        return true;
    }
    app->logEvent("quendle", "games", "all");
    app->openMoreGamesOverlay();
    return true;
}

}  // namespace qd
