// "qd.gameNet.matchSys.playerList": the lobby's friend list (see the header).
#include "qd/gameNet/matchSys/playerList.h"

#include <algorithm>
#include <cctype>

#include "engine/native/scroll_view.h"
#include "qd/account/friend.h"
#include "qd/account/screens.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/gameNet/matchSys/matchSys.h"
#include "qd/gameNet/matchSys/panels.h"
#include "qd/gameNet/matchSys/playerAdd.h"

namespace qd {

namespace display = engine::display;
namespace native = engine::native;
using values::member;

namespace {

constexpr double kMargin = 6;
constexpr double kHeaderHeight = 26;
constexpr double kSectionGap = 14;
const display::Color kOnline{0.16, 0.75, 0.3, 1};
const display::Color kOffline{0.6, 0.6, 0.6, 1};

// anchorX 0 puts the text's left edge at x, 1 its right edge.
std::shared_ptr<display::Text> addText(display::Group& group, const std::string& text, double size, double x, double y,
                                       double anchorX, const display::Color& colour) {
    auto t = group.addText({.text = text, .font = lobbyFont(), .fontSize = size});
    t->anchorX = anchorX;
    t->x = x;
    t->y = y;
    t->setFillColor(colour);
    return t;
}

}  // namespace

// A list that still has its container is raised as it stands. Names and online states are read in
// build, so changes to them appear after a close and a new show.
void PlayerList::show(MatchSys& matchSys) {
    matchSys_ = &matchSys;
    if (!live(matchSys.matchUI.contPlayerList)) build();
    raisePanel(matchSys.matchUI, matchSys.matchUI.contPlayerList, "playerList");
}

// Lays everything out from the top down with `y` as the running edge. With a button height of 35,
// the button centres on 49.5 and y becomes 81; a first heading then sits at 91, its first row
// spans 103 to 135 and the next starts at 137.
void PlayerList::build() {
    MatchUI& ui = matchSys_->matchUI;
    auto cont = newPanel(ui, ui.contPlayerList);
    if (!cont) return;
    auto scroll = panelScrollView(*cont, *cont);
    ui.friendScroll = scroll;
    display::Group& content = *scroll->content();
    const double w = scroll->width();
    const display::Color ink = AppUtils::getClr(accountscreens::panelTextColour());

    // The player's own code.
    auto strip = content.addRoundedRect(w / 2, kHeaderHeight / 2, w, kHeaderHeight, 4);
    strip->setFillColor(0, 0, 0, 0.25);
    addText(content, "Play Friend", 12, kMargin, kHeaderHeight / 2, 0, ink);
    const Value code = app().getProp("quendle.referralId");
    addText(content, "My Code: " + (code.is_null() ? std::string("???") : values::toText(code)), 12, w - kMargin,
            kHeaderHeight / 2, 1, ink);
    double y = kHeaderHeight + kMargin;

    std::weak_ptr<const int> life = alive_;
    MatchSys* lobby = matchSys_;
    const ButtonStyle style = accountscreens::buttonStyle("b1");
    const double h = style.height.value_or(35);
    accountscreens::addActionButton(content, "Add Player Code / Invite Friends", w / 2, y + h / 2, cont->width(),
                                    [this, life, lobby] {
                                        if (!life.expired() && matchSys_ == lobby) lobby->showAddPlayer();
                                    });
    y += h + kSectionGap;

    // Named friends, online ones first, each part in the list's order.
    Friends& f = friends();
    std::vector<Value> online, offline;
    // Friends without a usable id or a text name are left out. The checked id is written back as
    // text, so the row's tap hands on that form; the entry is moved last, after its fields have
    // been read.
    for (Value& entry : f.getList()) {
        const std::string id = playerIdOf(entry);
        if (id.empty() || !member(entry, "name").is_string()) continue;
        entry["id"] = id;
        (f.online.count(id) ? online : offline).push_back(std::move(entry));
    }
    // Weak on purpose: the rows' listeners belong to objects inside this panel, and a strong
    // handle there would make the panel keep itself alive.
    display::WeakHandle<display::DisplayObject> panel = cont;
    auto row = [&](const Value& friendRecord, bool isOnline) {
        // The group sits at the row's centre, so x inside it runs from -w/2 to w/2: at a width of
        // 300 the dot is at -136 and "PLAY" ends at 140.
        auto box = content.addGroup();
        box->x = w / 2;
        box->y = y + kRowHeight / 2;
        box->name = "friendRow";
        box->addRoundedRect(0, 0, w, kRowHeight, 4)->setFillColor(0.88, 0.88, 0.88);
        auto dot = box->addImage("img/circle60.png", 12, 12);
        dot->x = -w / 2 + 14;
        dot->setFillColor(isOnline ? kOnline : kOffline);
        auto play = addText(*box, "PLAY", 10, w / 2 - 10, 0, 1, kOnline);
        play->visible = isOnline;
        addText(*box, values::upperAscii(values::toText(friendRecord["name"])), 14, -w / 2 + 28, 0, 0,
                {0.15, 0.15, 0.15, 1});
        // One flag per row, shared by all copies of its listener, so onPlayerTap can tell a first
        // tap from a repeated one.
        auto added = std::make_shared<bool>(false);
        box->addTapListener([life, lobby, friendRecord, added, panel](const engine::input::TapEvent&) {
            if (life.expired() || !lobby->playerAdd) return true;
            return lobby->playerAdd->onPlayerTap(friendRecord, added, panel);
        });
        y += kRowHeight + kRowGap;
    };
    auto section = [&](const char* heading, const std::vector<Value>& list, bool isOnline) {
        // An empty part takes no room, not even its heading; the gap between the parts likewise
        // depends on there being online friends.
        if (list.empty()) return;
        addText(content, heading, 14, kMargin, y + 10, 0, ink);
        y += 22;
        for (const Value& entry : list) row(entry, isOnline);
    };
    section("On Line", online, true);
    if (!online.empty()) y += kSectionGap;
    section("Off Line", offline, false);
    scroll->setContentSize(kScrollAreaWidth, std::max(kScrollAreaHeight, y + kMargin));
}

void PlayerList::close() {
    if (!matchSys_) return;
    MatchUI& ui = matchSys_->matchUI;
    if (auto scroll = live(ui.friendScroll)) scroll->removeSelf();
    if (auto cont = live(ui.contPlayerList)) cont->removeSelf();
    // With both handles cleared, the next show builds the list anew from the friends of that
    // moment.
    ui.friendScroll = {};
    ui.contPlayerList = {};
}

}  // namespace qd
