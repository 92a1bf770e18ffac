/*
 * Supplies the data and pictures that game chat tests run on, and reads back what the chat has put
 * on the display. The names in chatSettings() and game() must agree with the files putPictures()
 * writes: the sticker path "stk/" with "smile" belongs to stk/smile.png, and a player's img is the
 * avatar file itself. Call putPictures() before the chat looks for a picture. bubbleTexts() and
 * inChatLayer() find objects by their name in the display tree and skip removed ones, so renaming
 * an object in the chat makes them return nothing.
 */
#pragma once
// Shared fixture of the game chat tests: the chat settings of a host game, a
// game of three players, sticker and avatar pictures drawn into the caches
// folder (as if downloaded before), a plain game screen to show the panel
// over, and what the chat shows: the panel's bubbles, toasts and stickers.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/storage/files.h"
#include "qd/chat/chatsys.h"
#include "qd/util/values.h"
#include "support/display_query.h"

namespace chattest {

using qd::Value;
namespace display = engine::display;

inline Value chatSettings() {
    // Font and size are common to both bubbles; each then gets its own text colour, dark on the
    // white bubble and white on the blue one.
    const Value tx = {{"font", "Roboto-Regular.ttf"}, {"size", 12}};
    Value bubble = {{"color", "ffffff"}, {"tx", tx}};
    bubble["tx"]["color"] = "222222";
    Value mine = {{"color", "2e7dd2"}, {"tx", tx}};
    mine["tx"]["color"] = "ffffff";
    // Two text groups stand around one sticker group, so a group's place in the list and its type
    // are separate things. "love.png" carries its ending while the other three stickers do not,
    // though all four files end in .png; both spellings must lead to a picture.
    return {{"q",
             {{{"type", "text"},
               {"name", "Quick"},
               {"list",
                {{{"m", "Good game!"}, {"e", 1}},
                 {{"m", "Your turn"}},
                 {{"m", "Nice move"}},
                 {{"m", "Hurry up!"}},
                 {{"m", "Well played"}},
                 {{"m", "Oops"}},
                 {{"m", "Thanks!"}},
                 {{"m", "Rematch?"}}}}},
              {{"type", "sticker"},
               {"path", "stk/"},
               {"list", {{{"i", "smile"}}, {{"i", "love.png"}}, {{"i", "cool"}}, {{"i", "wow"}}}}},
              {{"type", "text"}, {"name", "Taunts"}, {"list", {{{"m", "Is that all?"}}, {{"m", "Too easy"}}}}}}},
            {"bubble", bubble},
            {"bubbleme", mine},
            {"panel", {{"color", "1f2430"}}}};
}

// The players differ in what they carry: bob has a "myname" beside his "name", and cy has no
// profile, hence no avatar path.
inline Value game() {
    return {
        {"id", 7},
        {"players",
         {{{"id", "me1"}, {"name", "ann"}, {"profile", {{"imgpath", "usr"}, {"img", "usr/ann.png"}}}},
          {{"id", "b2"}, {"name", "bob"}, {"myname", "Bob"}, {"profile", {{"imgpath", "usr"}, {"img", "usr/bob.png"}}}},
          {{"id", "c3"}, {"name", "cy"}}}}};
}

inline void save(const display::DisplayObject& picture, const std::string& name) {
    // The folder is what stands before the last slash, "stk" for "stk/smile.png", and is made
    // before the picture is written. The name needs a slash: without one, substr() would return
    // the whole name and the directory would take the file's place.
    engine::storage::makeDirectory(name.substr(0, name.rfind('/')), engine::storage::Folder::Caches);
    display::writeObjectPng(picture, *engine::storage::pathFor(name, engine::storage::Folder::Caches), 2);
}

// The head is centred on 0, 0, so callers place eyes and mouth as offsets from its middle, within
// the radius of 38. They are added after the head and so lie over it.
inline std::shared_ptr<display::Group> face(display::Color skin) {
    auto g = std::make_shared<display::Group>();
    auto head = g->addCircle(0, 0, 38);
    head->setFillColor(skin);
    head->setStrokeColor({0.35, 0.25, 0.05, 1});
    head->strokeWidth = 3;
    return g;
}

inline void smile(display::Group& g) {
    // y grows downwards: the ends at y 10 sit above the middle at y 24, which makes the mouth
    // curve up at the sides.
    auto line = g.addLine(-20, 10, -12, 20);
    line->append(0, 24);
    line->append(12, 20);
    line->append(20, 10);
    line->setStrokeColor({0.2, 0.1, 0, 1});
    line->strokeWidth = 4;
}

// Stickers and avatars in the caches folder, where the chat looks first.
inline void putPictures() {
    {
        auto g = face({1, 0.84, 0.2, 1});
        for (double x : {-13.0, 13.0}) g->addCircle(x, -10, 5)->setFillColor(0.1, 0.1, 0.1);
        smile(*g);
        save(*g, "stk/smile.png");
    }
    {
        auto g = std::make_shared<display::Group>();
        for (double x : {-17.0, 17.0}) g->addCircle(x, -10, 21)->setFillColor(0.9, 0.15, 0.3);
        // A square of 42 turned by 45 degrees reaches about 29.7 from its centre, so its lower
        // corner lands near y 38 as the tip of the heart, and its upper part fills the gap between
        // the two circles.
        auto tip = g->addRect(0, 8, 42, 42);
        tip->rotation = 45;
        tip->setFillColor(0.9, 0.15, 0.3);
        save(*g, "stk/love.png");
    }
    {
        auto g = face({0.55, 0.8, 1, 1});
        for (double x : {-14.0, 14.0}) g->addRoundedRect(x, -9, 22, 13, 4)->setFillColor(0.05, 0.05, 0.1);
        // The bridge of the glasses: the lenses end at x -3 and 3, and this bar runs from -5 to 5,
        // so it overlaps both and leaves no gap.
        g->addRect(0, -11, 10, 3)->setFillColor(0.05, 0.05, 0.1);
        smile(*g);
        save(*g, "stk/cool.png");
    }
    {
        auto g = face({1, 0.6, 0.25, 1});
        for (double x : {-13.0, 13.0}) g->addCircle(x, -12, 6)->setFillColor(0.1, 0.1, 0.1);
        g->addCircle(0, 14, 9)->setFillColor(0.25, 0.05, 0.05);
        save(*g, "stk/wow.png");
    }
    // cy gets no picture here, in keeping with the missing profile in game().
    const std::pair<const char*, display::Color> avatars[] = {{"ann", {0.85, 0.35, 0.55, 1}},
                                                              {"bob", {0.25, 0.6, 0.35, 1}}};
    for (const auto& [name, colour] : avatars) {
        auto g = std::make_shared<display::Group>();
        g->addRect(0, 0, 60, 60)->setFillColor(colour);
        // The shift from 'a' to 'A' turns "ann" into "A"; it holds for names that begin with a
        // lower-case ASCII letter only.
        auto letter = g->addText(
            {.text = std::string(1, char(name[0] - 'a' + 'A')), .font = "Roboto-Regular.ttf", .fontSize = 34});
        letter->setFillColor(1, 1, 1);
        save(*g, std::string("usr/") + name + ".png");
    }
}

// A plain game screen: a board of letter tiles under a title.
inline void drawGameScene(display::Group& view) {
    const display::ContentArea& area = display::contentArea();
    // Centred on the visible area instead of the content origin, so the background covers the
    // whole screen when the two differ.
    const double cx = area.screenOriginX + area.visibleWidth / 2;
    auto bk = view.addRect(cx, area.screenOriginY + area.visibleHeight / 2, area.visibleWidth, area.visibleHeight);
    bk->fill = display::Paint::gradient({0.12, 0.2, 0.45, 1}, {0.35, 0.12, 0.4, 1});
    auto title = view.addText({.text = "ROUND 3", .font = "Kanit-ExtraBold.ttf", .fontSize = 22});
    title->x = cx;
    title->y = area.screenOriginY + 40;
    // One letter for each of the 16 tiles; in rows of four they read CHAT, WORD, PLAY, GAME.
    const std::string letters = "CHATWORDPLAYGAME";
    for (int i = 0; i < 16; ++i) {
        // Tiles of 56 at steps of 62 leave gaps of 6. Taking 1.5 from the column centres the row:
        // columns 0 and 3 fall at cx - 93 and cx + 93. Tile 5 is column 1, row 1, at cx - 31 and y
        // 192.
        const double x = cx + (i % 4 - 1.5) * 62, y = 130 + (i / 4) * 62;
        view.addRoundedRect(x, y, 56, 56, 8)->setFillColor(0.95, 0.92, 0.85);
        auto t = view.addText({.text = std::string(1, letters[static_cast<std::size_t>(i)]),
                               .font = "Kanit-ExtraBold.ttf",
                               .fontSize = 26});
        t->x = x;
        t->y = y;
        t->setFillColor(0.2, 0.2, 0.3);
    }
}

// The texts of the panel's bubbles (under view), from the top of the list down.
inline std::vector<std::string> bubbleTexts(display::Group& view) {
    std::vector<std::pair<double, std::string>> rows;
    testsupport::walk(view, [&](display::DisplayObject& o) {
        if (o.removed() || (o.name != "chatBubble" && o.name != "chatBubbleMine")) return;
        auto texts = testsupport::textsIn(o);
        // The last text found in a bubble counts as its message, so any other text in it has to
        // come earlier. A bubble without text still gets an empty entry, which keeps the number of
        // bubbles right.
        rows.emplace_back(o.contentBounds().yMin, texts.empty() ? std::string() : texts.back());
    });
    // The walk follows the display tree, not the screen, so rows are ordered by their top edge;
    // equal tops fall back to the order of the texts.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.second);
    return out;
}

// The objects of the game chat's layer with that name (toasts "chatToast", stickers "chatSticker").
inline std::vector<display::DisplayObject*> inChatLayer(const std::string& name) {
    // The pointers are borrowed from the display tree, so use them before the chat removes the
    // objects.
    std::vector<display::DisplayObject*> out;
    testsupport::walk(qd::gameChat().group(), [&](display::DisplayObject& o) {
        if (o.name == name && !o.removed()) out.push_back(&o);
    });
    return out;
}

}  // namespace chattest
