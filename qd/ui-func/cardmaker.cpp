/*
 * Turns JSON records into card settings and builds cards as stacks of display layers, where what
 * is added later lies on top. makeLetterCard builds an outer container holding the shadow and an
 * inner container, and the inner one carries the face, letter, points box and frame. For a
 * face-down card it leaves the letter and points out; flipCard adds them later from the settings
 * and data stored in the card. Both share the letter helpers and addPointsBox, so the handles in
 * LetterCard always refer to the layers added last.
 */
#include "qd/ui-func/cardmaker.h"

#include <cctype>

#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace qd::uifunc {

namespace display = engine::display;
using values::member;

// ---- records ------------------------------------------------------------------

void from_json(const Value& j, CardType& t) {
    // Resetting first keeps a reused object from holding old fields, and gives the fallback below
    // its value, the struct's own default colour.
    t = CardType{};
    t.c = values::textOr(j, "c");
    t.r = values::isTrue(j, "r");
    t.clr = values::textOr(j, "clr", t.clr);
}

void from_json(const Value& j, CardSettings& s) {
    s = CardSettings{};
    s.sz = values::number(j, "sz").value_or(0);
    s.szHeight = values::number(j, "szHeight").value_or(0);
    // Stays empty when absent, as `value` does below; an absent `value` means no points text,
    // which differs from a value of 0.
    s.cardRotation = values::number(j, "cardRotation");
    s.back = values::isTrue(j, "back");
    s.display = values::isTrue(j, "display");
    s.flat = values::isTrue(j, "flat");
    if (member(j, "cardType").is_object()) s.cardType = member(j, "cardType").get<CardType>();
    s.cardFont = values::textOr(j, "cardFont");
    s.fontSize = values::number(j, "fontSize").value_or(s.fontSize);
    s.scoreFont = values::textOr(j, "scoreFont");
    s.scoreFontSize = values::number(j, "scoreFontSize").value_or(s.scoreFontSize);
    s.value = values::number(j, "value");
}

void from_json(const Value& j, CardData& d) {
    d = CardData{};
    d.id = member(j, "id");
    d.letter = values::textOr(j, "letter");
    d.value = values::number(j, "value").value_or(0);
}

// ---- drawing --------------------------------------------------------------------

namespace {

const display::Color kWhite{1, 1, 1, 1};
const display::Color kBlack{0, 0, 0, 1};

const char* kSpacePicture = "img/space.png";
const char* kFramePicture = "img/baseCard1.png";
const char* kBitmapFont = "fonts/ff2.fnt";
constexpr double kBitmapFontSize = 18;

// Both the maker and its font set must be present; otherwise letters are drawn as ordinary text in
// the card's font.
bool bitmapLetters() {
    const auto& ui = app().custui;
    return ui.fm && !ui.fm_fontset.is_null();
}

std::shared_ptr<display::RoundedRect> layer(display::Group& parent, double w, double h, double radius,
                                            display::Color fill, double alpha) {
    auto r = parent.addRoundedRect(0, 0, w, h, radius);
    r->setFillColor(fill);
    r->alpha = alpha;
    return r;
}

// The face filled with the card's art, a local picture or a remote one kept in the caches folder.
void fillWithArt(const std::shared_ptr<display::RoundedRect>& face, const CardType& type) {
    if (type.c.empty()) return;
    if (type.r) {
        app().utils->insertPhoto(PhotoRect::of(face), std::nullopt, "cards/" + type.c + ".jpg");
    } else {
        face->fill = display::Paint::imageFill("img/gameTypes/cards/" + type.c + ".jpg");
    }
}

// A text whose top left corner lies at (x, y).
std::shared_ptr<display::Text> cornerText(display::Group& parent, const std::string& text, double x, double y,
                                          const std::string& font, double size, display::Color color,
                                          double alpha = 1) {
    const display::TextOptions o{.text = text, .font = font, .fontSize = size};
    auto t = parent.addText(o);
    t->anchorX = 0;
    t->anchorY = 0;
    t->x = x;
    t->y = y;
    t->setFillColor(color);
    t->alpha = alpha;
    return t;
}

// The letter from the host's bitmap-font maker, inserted into the card.
display::Handle bitmapLetter(display::Group& parent, const std::string& text, double x, double y) {
    const display::TextOptions o{.text = text, .x = x, .y = y, .font = kBitmapFont, .fontSize = kBitmapFontSize};
    auto raw = app().custui.fm(o);
    if (raw) parent.insert(raw);
    return raw;
}

std::shared_ptr<display::Text> centredText(display::Group& parent, const std::string& text, double x, double y,
                                           const std::string& font, double size, double alpha) {
    return whiteText(parent, text, font, size, x, y, alpha);
}

// The points box of side `side`, its bottom left corner 3 in from the face's;
// with points, the points text centred on it and the hidden effect layers.
void addPointsBox(LetterCard& card, double side, double faceW, double faceH, bool withPoints,
                  std::optional<double> points) {
    auto& c = *card.card;
    // Coordinates run from the card's centre with y growing downwards. For a 60 x 80 face and side
    // 20, cx = -30 + 3 + 10 = -17 and cy = 40 - 3 - 10 = 27, so the box ends 3 above the bottom
    // edge at 40.
    double cx = -faceW / 2 + 3 + side / 2;
    double cy = faceH / 2 - 3 - side / 2;
    card.pointbk = c.addRoundedRect(cx, cy, side, side, 2);
    card.pointbk->setFillColor(AppUtils::getClr(Value(card.cardSettings.cardType.clr)));
    if (!withPoints) return;
    const auto& s = card.cardSettings;
    std::string text = points ? values::numberText(*points) : "";
    if (points) {
        card.pointtx = centredText(c, text, cx, cy, s.scoreFont, s.scoreFontSize, 1);
        card.value = points;
    }
    // The effect layers are made even without points; `powertx` then holds an empty text, while
    // `pointtx` and `value` stay unset.
    card.powerbk = c.addRoundedRect(cx, cy, side, side, 2);
    card.powerbk->setFillColor(kBlack);
    card.powerbk->alpha = 0;
    card.powertx = centredText(c, text, cx, cy, s.scoreFont, s.scoreFontSize, 0);
}

}  // namespace

std::shared_ptr<LetterCard> makeLetterCard(const std::string& letter, const CardData& cardData,
                                           const CardSettings& cardSettings) {
    const auto& s = cardSettings;
    // The extra 6 makes room for the shadow's shift of 3: with sz 60 the container's left edge is
    // at -33, just where the shifted shadow's edge falls (-30 - 3).
    auto result = std::make_shared<LetterCard>(s.sz + 6, s.szHeight + 6);
    auto& card = *result;
    card.cardData = cardData;
    card.cardSettings = s;
    card.leti = letter;
    card.space = letter == "*";
    card.id = cardData.id;

    card.card = card.addContainer(s.sz, s.szHeight);
    // Only the inner container turns; the shadow is a child of the outer one and keeps its angle.
    if (s.cardRotation) card.card->rotation = *s.cardRotation;
    auto& c = *card.card;
    double w = s.sz - 1, h = s.szHeight - 1;

    layer(c, w, h, 4, kWhite, 0);
    card.rr = card.rrswap = layer(c, w, h, 4, kWhite, 0);
    // The width tested is already 1 less than sz: sz 25 gives 24 and radius 2, sz 26 gives 25 and
    // radius 7.
    double faceRadius = w < 25 ? 2 : 7;
    card.rrScore = layer(c, w, h, faceRadius, kWhite, 1);
    card.rrCardBK = layer(c, w, h, faceRadius, kWhite, 0);
    card.fade = layer(c, s.sz - 2, s.szHeight - 2, 5, kWhite, 0);

    // Face down is tested first, so a "*" card made face down shows art and no space picture,
    // though `space` is set.
    if (s.back) {
        fillWithArt(card.rrScore, s.cardType);
    } else if (card.space) {
        double side = s.sz / 1.7;
        auto pic = c.addImage(kSpacePicture, side, side);
        pic->alpha = 0.4;
    } else {
        double left = -w / 2, top = -h / 2;
        if (bitmapLetters()) {
            card.textobj = bitmapLetter(c, letter, left + 15, top + 18);
        } else {
            card.tt = cornerText(c, letter, left + 7, top + 7, s.cardFont, s.fontSize, kWhite);
        }
        fillWithArt(card.rrScore, s.cardType);
    }

    // A face-down card gets the box alone, and its points wait for flipCard. For "?" or `display`
    // no box is made, so `pointbk` stays null.
    if (letter != "?" && !s.display) addPointsBox(card, w / 3, w, h, !s.back, s.value);

    auto frame = c.addImage(kFramePicture, s.sz, s.szHeight);
    if (!s.flat) {
        card.frame = frame;
        card.shadow = std::make_shared<display::RoundedRect>(s.sz, s.szHeight, 6);
        card.shadow->x = -3;
        card.shadow->y = 3;
        card.shadow->setFillColor(kBlack);
        card.shadow->alpha = 0.3;
        // Index 0 puts the shadow beneath the inner container, which was added earlier.
        card.insert(0, card.shadow);
    }
    return result;
}

bool flipCard(LetterCard& card) {
    // `back` stays true after turning, so `flipped` is what stops a second call from stacking
    // another letter and box.
    if (!card.cardSettings.back || card.flipped || !card.card) return false;
    const auto& s = card.cardSettings;
    card.flipped = true;
    // The settings' points win over the data's: 5 and 3 give 5. With neither the result is 0, not
    // empty, so a points text is still made.
    double points = s.value.value_or(card.cardData.value);
    card.cardData.value = points;
    card.value = points;

    auto& c = *card.card;
    std::string letter = values::upperAscii(card.cardData.letter);
    double left = -s.sz / 2, top = -s.szHeight / 2;
    if (bitmapLetters()) {
        card.textobj = bitmapLetter(c, letter, left + 15, top + 18);
    } else {
        // A dark outline: four copies shifted to each diagonal under the white letter.
        const double shifts[4][2] = {{2, 2}, {-2, -2}, {2, -2}, {-2, 2}};
        for (const auto& d : shifts) {
            cornerText(c, letter, left + 7 + d[0], top + 5 + d[1], s.cardFont, s.fontSize, kBlack, 0.7);
        }
        // Added last to lie over the dark copies. Only this text is kept in `tt`; hiding it leaves
        // the four copies showing.
        card.tt = cornerText(c, letter, left + 7, top + 5, s.cardFont, s.fontSize, kWhite);
    }

    // Tests the letter the card was made with, not the data's letter just drawn.
    if (card.leti != "?" && !s.display) {
        // The face-down box (without points) gives way to the full one.
        if (card.pointbk) card.pointbk->removeSelf();
        // Overwrites `pointbk`, so the old box has to be removed before this call.
        addPointsBox(card, s.sz / 3, s.sz - 1, s.szHeight - 1, true, points);
    }
    return true;
}

std::shared_ptr<CardOutline> makeOutline(const CardSettings& cardSettings) {
    const auto& s = cardSettings;
    auto outline = std::make_shared<CardOutline>(s.sz, s.szHeight);
    outline->anchorX = 0;
    layer(*outline, s.sz, s.szHeight, 7, kBlack, 0);
    outline->rr = outline->rrswap = layer(*outline, s.sz - 4, s.szHeight - 4, 7, kWhite, 0);
    // Covers the middle of `rr`: at sz 60 they are 52 and 56 wide, so a visible `rr` shows as a
    // rim of 2.
    outline->rrScore = layer(*outline, s.sz - 8, s.szHeight - 8, 7, kWhite, 1);
    return outline;
}

}  // namespace qd::uifunc
