#pragma once
// Letter cards for a word game: a card face with the game's card art, the
// letter in its top left corner, a small points box in its bottom left
// corner, a frame picture and a drop shadow. A card can be made face down (art
// only) and turned up later, or made as a space card ("*"); "?" makes a card
// without a points box. The card is one object whose named layers the host
// game animates (highlights, fades, points effects).
//
// Pictures: the art "img/gameTypes/cards/<c>.jpg", or with a remote card type
// "cards/<c>.jpg" under the setting remoteImagePath, cached in the caches
// folder; the space picture "img/space.png"; the frame "img/baseCard1.png".
// With the host's bitmap-font text maker (custui.fm and custui.fm_fontset)
// letters are drawn in "fonts/ff2.fnt" at size 18.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "qd/util/values.h"

namespace qd::uifunc {

struct CardType {
    std::string c;               // the art's name ("" = no art)
    bool r = false;              // the art is a remote image
    std::string clr = "000000";  // the points box's colour
};

// One record per kind of card.
struct CardSettings {
    double sz = 0, szHeight = 0;         // width and height
    std::optional<double> cardRotation;  // degrees
    bool back = false;                   // face down: art only
    bool display = false;                // no points box
    bool flat = false;                   // no shadow
    CardType cardType;
    std::string cardFont;
    double fontSize = 14;
    std::string scoreFont;
    double scoreFontSize = 10;
    std::optional<double> value;  // the card's points
};
void from_json(const Value& j, CardType& t);
void from_json(const Value& j, CardSettings& s);

struct CardData {
    Value id;
    std::string letter;
    double value = 0;  // 0 when the record has none
};
void from_json(const Value& j, CardData& d);

// The card: a container 6 wider and higher than the card, holding the card
// and its shadow.
class LetterCard : public engine::display::Container {
public:
    LetterCard(double w, double h) : Container(w, h) {}

    CardData cardData;
    CardSettings cardSettings;
    std::shared_ptr<engine::display::Container> card;  // sz x szHeight, turned by cardRotation
    std::string leti;                                  // the letter it was made with
    bool space = false;
    Value id;  // the data's id
    // Hidden white highlight layer (face size, corner radius 4); rr and rrswap are one layer.
    std::shared_ptr<engine::display::RoundedRect> rr, rrswap;
    std::shared_ptr<engine::display::RoundedRect> rrScore;   // the face
    std::shared_ptr<engine::display::RoundedRect> rrCardBK;  // hidden, the face's shape
    std::shared_ptr<engine::display::RoundedRect> fade;      // hidden white, 2 smaller than the card
    std::shared_ptr<engine::display::Text> tt;               // the letter as a text
    engine::display::Handle textobj;                         // the letter from the bitmap-font maker
    std::shared_ptr<engine::display::RoundedRect> pointbk;   // the points box
    std::shared_ptr<engine::display::Text> pointtx;          // the points shown
    std::optional<double> value;                             // the points shown
    // Hidden black box and points text over the points box, for effects.
    std::shared_ptr<engine::display::RoundedRect> powerbk;
    std::shared_ptr<engine::display::Text> powertx;
    // Set when the card has a shadow.
    std::shared_ptr<engine::display::RoundedRect> shadow;
    std::shared_ptr<engine::display::Image> frame;
    bool flipped = false;
};

// An empty card outline, anchored at its left edge.
class CardOutline : public engine::display::Container {
public:
    CardOutline(double w, double h) : Container(w, h) {}
    std::shared_ptr<engine::display::RoundedRect> rr, rrswap;  // hidden white, 4 smaller
    std::shared_ptr<engine::display::RoundedRect> rrScore;     // visible, 8 smaller
};

std::shared_ptr<LetterCard> makeLetterCard(const std::string& letter, const CardData& cardData,
                                           const CardSettings& cardSettings);

// Turns up a card made face down: the data's letter in upper case with a dark
// outline and the points box with the points, over the art, without
// animation. False (and nothing changes) for a card that was not made face
// down or is already turned up.
bool flipCard(LetterCard& card);

std::shared_ptr<CardOutline> makeOutline(const CardSettings& cardSettings);

}  // namespace qd::uifunc
