#pragma once
// The strip of the maker's other apps: a horizontally scrolling row of cards
// (icon, name, description, corner ribbon) that a host screen puts where it
// likes with insertSlide. A tap on a card opens the app's link, or the
// more-games overlay when the card has none.
//
// The application object sets `app` while it loads (screens loaded later may
// set it again); the module logs its usage events and opens the more-games
// overlay through it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/native/scroll_view.h"
#include "qd/util/values.h"

namespace qd {

class App;
// One app of the list handed to insertSlide.
struct MoreGamesEntry {
    Value id;  // the running app's own id (settings.quendleId) is skipped
    std::optional<std::string> name;
    std::optional<std::string> desc;  // drawn only under a name
    std::optional<std::string> ico;   // icon path under "quendle/" on the remote image base
    std::optional<std::string> link;  // opened by a tap
    std::optional<std::string> flag;  // corner ribbon text
    Value flagclr;                    // ribbon colour (default "000000")

    static MoreGamesEntry fromJson(const Value& record);
};

// The look of a strip.
struct SlideStyle {
    double spacing = 4;             // gap between cards
    double radius = 0;              // card corners (and the icon box's without radius2)
    std::optional<double> radius2;  // icon box corners
    double bkalpha = 1;             // card opacity
    Value clr;                      // card colour (default 0.2, 0.2, 0.2)
    std::string titleFont;
    std::optional<double> titleFontSize;
    Value clrTitle;  // null: the text's default colour
    std::string descFont;
    std::optional<double> descFontSize;
    std::optional<double> descAlpha;
    Value clrTxt;
    std::string transition;  // "scrollIn": the cards slide in after the strip is shown

    static SlideStyle fromJson(const Value& record);
};

class MoreGames {
public:
    explicit MoreGames(App& app) : app(&app) {}

    App* app;

    // Builds the strip in `parent`: as wide as the visible screen, `height`
    // high, its top at y; one card per entry (width / 2 - 1 wide), the first
    // at the strip's left edge plus xOffset. Returns the scrolling view.
    std::shared_ptr<engine::native::ScrollView> insertSlide(engine::display::Group& parent,
                                                            const std::vector<MoreGamesEntry>& list, double y,
                                                            double width, double height, double xOffset,
                                                            const SlideStyle& style);

    // A card's tap: the card's fields `link` and `id`. With a link: opens it
    // in the browser and logs "quendle" "games" id; without: logs "quendle"
    // "games" "all" and shows the more-games overlay. Always true.
    bool goMoreGame(const engine::input::TapEvent& event);
};

}  // namespace qd
