// Letter cards: the layers of face, space, "?" and face-down cards, turning a
// card up, the bitmap-font letters, remote art and the empty outline.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/ui-func/cardmaker.h"

namespace {

namespace display = engine::display;
using qd::uifunc::CardData;
using qd::uifunc::CardSettings;
using qd::uifunc::LetterCard;

// Looks at direct children only and keeps their drawing order, back to front. The pointers are
// borrowed from the group, so they must not be used after it changes or goes away.
std::vector<const display::DisplayObject*> childrenOf(const display::Group& g, display::ObjectKind kind) {
    std::vector<const display::DisplayObject*> out;
    for (const auto& c : g.children()) {
        if (c->kind() == kind) out.push_back(c.get());
    }
    return out;
}

class CardMaker : public ::testing::Test {
protected:
    engine::host::TestHost host;
    CardSettings settings;
    CardData data;

    void SetUp() override {
        qd::resetApp();
        // A 40 by 52 card with three points. Tests change single fields before they build a card,
        // so the sizes they expect follow from these numbers.
        settings = qd::Value{{"sz", 40},
                             {"szHeight", 52},
                             {"cardType", {{"c", "wood"}, {"clr", "ff0000"}}},
                             {"cardFont", "Kanit-Regular.ttf"},
                             {"fontSize", 20},
                             {"scoreFont", "Kanit-Regular.ttf"},
                             {"scoreFontSize", 9},
                             {"value", 3}}
                       .get<CardSettings>();
        data = qd::Value{{"id", 12}, {"letter", "q"}}.get<CardData>();
    }
    // Corner offsets of an object from the card's face: left and top, right and bottom.
    static display::Bounds inset(const LetterCard& card, const display::DisplayObject& o) {
        // Right and bottom are subtracted the other way round, so a positive number means inside
        // the face on all four sides. The bounds are upright boxes, so the card must not be
        // rotated when this is used.
        auto face = card.rrScore->contentBounds();
        auto b = o.contentBounds();
        return {b.xMin - face.xMin, b.yMin - face.yMin, face.xMax - b.xMax, face.yMax - b.yMax};
    }
};

TEST_F(CardMaker, RecordsTakeTheirDefaults) {
    // The points shown on a card come from the settings, where value is 3, and not from this 0.
    EXPECT_EQ(data.value, 0);  // no value given
    EXPECT_EQ(data.id, 12);
    auto plain = qd::Value{{"sz", 30}, {"cardType", {{"c", "x"}}}}.get<CardSettings>();
    EXPECT_EQ(plain.cardType.clr, "000000");
    EXPECT_FALSE(plain.cardType.r);
    EXPECT_FALSE(plain.value.has_value());
    EXPECT_FALSE(plain.back || plain.flat || plain.display);
}

TEST_F(CardMaker, FaceCardHasItsLayersInPlace) {
    // The tilt goes to the inner card group, not to the object that is returned.
    settings.cardRotation = 8;
    auto card = qd::uifunc::makeLetterCard("q", data, settings);
    // The outer size is the card size plus 6 each way: 40 + 6 and 52 + 6.
    EXPECT_EQ(card->width(), 46);
    EXPECT_EQ(card->height(), 58);
    EXPECT_EQ(card->leti, "q");
    EXPECT_EQ(card->id, 12);
    EXPECT_FALSE(card->space);
    ASSERT_TRUE(card->card);
    EXPECT_EQ(card->card->rotation, 8);
    card->card->rotation = 0;  // measure the layers upright

    // The highlight, face and fade layers: sizes, corners, what shows.
    EXPECT_EQ(card->rr, card->rrswap);
    // The face is one unit smaller than the card each way and the fade layer two. Only the face
    // starts visible; the others wait at alpha 0.
    struct Layer {
        const char* name;
        display::RoundedRect* layer;
        double w, h, radius, alpha;
    } layers[] = {{"rr", card->rr.get(), 39, 51, 4, 0},
                  {"rrScore", card->rrScore.get(), 39, 51, 7, 1},
                  {"rrCardBK", card->rrCardBK.get(), 39, 51, 7, 0},
                  {"fade", card->fade.get(), 38, 50, 5, 0}};
    for (const auto& l : layers) {
        ASSERT_TRUE(l.layer) << l.name;
        EXPECT_EQ(l.layer->width(), l.w) << l.name;
        EXPECT_EQ(l.layer->height(), l.h) << l.name;
        EXPECT_EQ(l.layer->radius, l.radius) << l.name;
        EXPECT_EQ(l.layer->alpha, l.alpha) << l.name;
    }
    EXPECT_EQ(card->card->child(1), card->rr.get());  // the second of the two highlight layers
    EXPECT_EQ(card->rrScore->fill.kind, display::Paint::Kind::Image);
    // The picture's file name is the card type's "c".
    EXPECT_EQ(card->rrScore->fill.image, "img/gameTypes/cards/wood.jpg");

    ASSERT_TRUE(card->tt);
    EXPECT_EQ(card->tt->text(), "q");
    EXPECT_EQ(card->tt->font(), "Kanit-Regular.ttf");
    EXPECT_EQ(card->tt->fontSize(), 20);
    EXPECT_EQ(card->tt->fill.color, (display::Color{1, 1, 1, 1}));
    EXPECT_NEAR(inset(*card, *card->tt).xMin, 7, 1e-9);
    EXPECT_NEAR(inset(*card, *card->tt).yMin, 7, 1e-9);

    // The points box: a third of the face, 3 in from its bottom left corner, in the type's colour.
    ASSERT_TRUE(card->pointbk);
    // A third of the face width, 39 / 3, not of the card's 40.
    EXPECT_DOUBLE_EQ(card->pointbk->width(), 13);
    EXPECT_EQ(card->pointbk->radius, 2);
    EXPECT_EQ(card->pointbk->fill.color, (display::Color{1, 0, 0, 1}));
    EXPECT_NEAR(inset(*card, *card->pointbk).xMin, 3, 1e-9);
    EXPECT_NEAR(inset(*card, *card->pointbk).yMax, 3, 1e-9);
    ASSERT_TRUE(card->pointtx && card->powerbk && card->powertx);
    EXPECT_EQ(card->pointtx->text(), "3");
    EXPECT_EQ(card->value, 3);
    // The power layers exist from the start but are hidden, and they lie above the points they
    // would cover.
    EXPECT_EQ(card->powertx->text(), "3");
    EXPECT_EQ(card->powerbk->alpha, 0);
    EXPECT_EQ(card->powertx->alpha, 0);
    EXPECT_GT(card->card->indexOf(card->powertx.get()), card->card->indexOf(card->pointtx.get()));

    // The frame over everything; the shadow behind the card, 3 left and 3 down.
    ASSERT_TRUE(card->frame && card->shadow);
    EXPECT_EQ(card->card->children().back().get(), card->frame.get());
    EXPECT_EQ(card->frame->path(), "img/baseCard1.png");
    // The first child is drawn first, so the shadow lies under the card group. It belongs to the
    // outer object and does not turn with the card.
    EXPECT_EQ(card->child(0), card->shadow.get());
    EXPECT_EQ(card->shadow->alpha, 0.3);
    EXPECT_EQ(card->shadow->radius, 6);
    auto cb = card->card->contentBounds();
    auto sb = card->shadow->contentBounds();
    // Left is the smaller x and down the larger y. The equal widths show that the shadow is moved,
    // not enlarged.
    EXPECT_NEAR(sb.xMin, cb.xMin - 3, 1e-9);
    EXPECT_NEAR(sb.yMax, cb.yMax + 3, 1e-9);
    EXPECT_NEAR(sb.width(), cb.width(), 1e-9);
}

TEST_F(CardMaker, NarrowFacesHaveSmallCorners) {
    // The radius changes between sz 25 and 26 with the height left alone, so it is the width that
    // decides.
    for (auto [sz, radius] : {std::pair{24.0, 2.0}, {25.0, 2.0}, {26.0, 7.0}}) {
        settings.sz = sz;
        auto card = qd::uifunc::makeLetterCard("a", data, settings);
        EXPECT_EQ(card->rrScore->radius, radius) << sz;
        EXPECT_EQ(card->rrCardBK->radius, radius) << sz;
    }
}

TEST_F(CardMaker, SpaceAndQuestionCards) {
    auto space = qd::uifunc::makeLetterCard("*", data, settings);
    EXPECT_TRUE(space->space);
    EXPECT_FALSE(space->tt);
    EXPECT_NE(space->rrScore->fill.kind, display::Paint::Kind::Image);  // no art
    auto images = childrenOf(*space->card, display::ObjectKind::Image);
    // Children come in drawing order, so the space picture is first and the frame last.
    ASSERT_EQ(images.size(), 2u);  // the space picture and the frame
    auto* pic = static_cast<const display::Image*>(images[0]);
    EXPECT_EQ(pic->path(), "img/space.png");
    EXPECT_NEAR(pic->width(), 40 / 1.7, 1e-9);
    EXPECT_EQ(pic->alpha, 0.4);
    // A space card still has its points box; only the display setting takes it away.
    EXPECT_TRUE(space->pointbk);

    settings.display = true;
    EXPECT_FALSE(qd::uifunc::makeLetterCard("*", data, settings)->pointbk);
    // Put back before the "?" card is built, so that the missing points there are due to the
    // letter alone.
    settings.display = false;

    auto question = qd::uifunc::makeLetterCard("?", data, settings);
    ASSERT_TRUE(question->tt);
    EXPECT_EQ(question->tt->text(), "?");
    EXPECT_FALSE(question->pointbk || question->pointtx || question->powerbk || question->powertx);
}

TEST_F(CardMaker, FlatCardHasNoShadow) {
    settings.flat = true;
    auto card = qd::uifunc::makeLetterCard("a", data, settings);
    EXPECT_FALSE(card->shadow);
    // The field stays empty although the picture is drawn, so code that uses frame must check it
    // first.
    EXPECT_FALSE(card->frame);
    EXPECT_EQ(card->numChildren(), 1u);  // the card alone
    auto images = childrenOf(*card->card, display::ObjectKind::Image);
    ASSERT_EQ(images.size(), 1u);  // the frame picture is still drawn
    EXPECT_EQ(static_cast<const display::Image*>(images[0])->path(), "img/baseCard1.png");
}

TEST_F(CardMaker, FaceDownCardTurnsUpOnce) {
    settings.back = true;
    data.letter = "q";
    auto card = qd::uifunc::makeLetterCard("q", data, settings);
    EXPECT_FALSE(card->tt);
    EXPECT_EQ(card->rrScore->fill.image, "img/gameTypes/cards/wood.jpg");
    // Face down, the box is there without its number, and the card's value stays unset so that
    // nothing gives it away.
    ASSERT_TRUE(card->pointbk);
    EXPECT_FALSE(card->pointtx || card->powerbk || card->powertx);
    EXPECT_FALSE(card->value.has_value());
    EXPECT_TRUE(childrenOf(*card->card, display::ObjectKind::Text).empty());

    // Turning up adds the letter and fills in value from the settings stored with the card.
    ASSERT_TRUE(qd::uifunc::flipCard(*card));
    EXPECT_TRUE(card->flipped);
    EXPECT_EQ(card->value, 3);
    EXPECT_EQ(card->cardData.value, 3);
    EXPECT_EQ(card->rrScore->fill.image, "img/gameTypes/cards/wood.jpg");  // the art stays

    // The upper-case letter 7 in and 5 down from the card's corner, over four dark copies.
    ASSERT_TRUE(card->tt);
    EXPECT_EQ(card->tt->text(), "Q");
    auto cardBox = card->card->contentBounds();
    auto letter = card->tt->contentBounds();
    EXPECT_NEAR(letter.xMin - cardBox.xMin, 7, 1e-9);
    EXPECT_NEAR(letter.yMin - cardBox.yMin, 5, 1e-9);
    std::vector<std::pair<double, double>> shifts;
    for (auto* o : childrenOf(*card->card, display::ObjectKind::Text)) {
        auto* t = static_cast<const display::Text*>(o);
        // The points are text objects too, so they and the white letter itself are skipped; only
        // the dark copies remain.
        if (t->text() != "Q" || t == card->tt.get()) continue;
        EXPECT_EQ(t->fill.color, (display::Color{0, 0, 0, 1}));
        EXPECT_EQ(t->alpha, 0.7);
        EXPECT_LT(card->card->indexOf(t), card->card->indexOf(card->tt.get()));  // under the white letter
        shifts.emplace_back(t->x - card->tt->x, t->y - card->tt->y);
    }
    EXPECT_EQ(shifts, (std::vector<std::pair<double, double>>{{2, 2}, {-2, -2}, {2, -2}, {-2, 2}}));

    // One points box, a third of the card wide, now with its points and effect layers.
    EXPECT_EQ(childrenOf(*card->card, display::ObjectKind::RoundedRect).size(), 5u + 2u);  // 5 layers, box, power box
    // A box left over from the face-down state would have made eight rectangles, so the old one is
    // replaced and not kept.
    ASSERT_TRUE(card->pointbk && card->pointtx && card->powerbk && card->powertx);
    // Here the width is a third of the card, 40 / 3 = 13.33, while a card made face up uses its
    // face and gets 13.
    EXPECT_NEAR(card->pointbk->width(), 40.0 / 3, 1e-9);
    EXPECT_EQ(card->pointtx->text(), "3");

    // The child count shows that a refused second flip leaves the card untouched and adds no
    // second letter.
    auto count = card->card->numChildren();
    EXPECT_FALSE(qd::uifunc::flipCard(*card));  // already up
    EXPECT_EQ(card->card->numChildren(), count);
    settings.back = false;
    auto face = qd::uifunc::makeLetterCard("q", data, settings);
    EXPECT_FALSE(qd::uifunc::flipCard(*face));  // never face down
    EXPECT_FALSE(face->flipped);
}

TEST_F(CardMaker, BitmapLettersNeedTheMakerAndItsFontSet) {
    std::vector<display::TextOptions> asked;
    auto& ui = qd::app().custui;
    // Returns an ordinary text object and records the options, so the calls can be checked without
    // a bitmap font.
    ui.fm = [&](const display::TextOptions& o) -> display::Handle {
        asked.push_back(o);
        return std::make_shared<display::Text>(o);
    };
    // The maker alone is not enough: without a font set name the card falls back to normal text.
    auto plain = qd::uifunc::makeLetterCard("a", data, settings);  // no font set yet
    EXPECT_TRUE(plain->tt);
    EXPECT_TRUE(asked.empty());

    ui.fm_fontset = "ff2";
    auto card = qd::uifunc::makeLetterCard("a", data, settings);
    // A bitmap letter is kept in textobj and tt stays empty, so callers must not rely on tt.
    EXPECT_FALSE(card->tt);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "a");
    EXPECT_EQ(asked[0].font, "fonts/ff2.fnt");
    // The bitmap letter has a size of its own; the settings ask for 20.
    EXPECT_EQ(asked[0].fontSize, 18);
    // Positions count from the centre, so this is the face's left edge plus 15: -19.5 + 15 = -4.5.
    // The top edge plus 18 gives -7.5.
    EXPECT_DOUBLE_EQ(asked[0].x, -39.0 / 2 + 15);
    EXPECT_DOUBLE_EQ(asked[0].y, -51.0 / 2 + 18);
    ASSERT_TRUE(card->textobj);
    EXPECT_EQ(card->textobj->parent(), card->card.get());

    settings.back = true;
    data.letter = "b";
    auto down = qd::uifunc::makeLetterCard("b", data, settings);
    ASSERT_TRUE(qd::uifunc::flipCard(*down));
    // Still only one new request, so building the card face down asked for no letter; the flip
    // did.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, "B");
    // After a flip the offsets start at the card's edges and not the face's, which gives -5 and
    // -8.
    EXPECT_DOUBLE_EQ(asked[1].x, -20 + 15);
    EXPECT_DOUBLE_EQ(asked[1].y, -26 + 18);
    // A bitmap letter gets no dark copies, unlike the plain text letter, which would have four.
    EXPECT_EQ(childrenOf(*down->card, display::ObjectKind::Text).size(), 3u);  // the letter, points, power points
}

TEST_F(CardMaker, RemoteArtIsFetchedOnceThenTakenFromTheCache) {
    // The base address has to be in the settings before a card is built, since building it starts
    // the request.
    qd::app().settings["remoteImagePath"] = "http://images.test/";
    settings.cardType.r = true;
    auto& http = *engine::net::fakeHttp();

    auto first = qd::uifunc::makeLetterCard("a", data, settings);
    ASSERT_EQ(http.pendingCount(), 1u);
    const auto* request = http.pending();
    EXPECT_EQ(request->url, "http://images.test/cards/wood.jpg");
    // Until the answer comes the card is usable but has no picture.
    EXPECT_NE(first->rrScore->fill.kind, display::Paint::Kind::Image);
    ASSERT_TRUE(http.answer(request->id, 200, "\xFF\xD8\xFF\xE0 jpeg bytes", {{"Content-Type", "image/jpeg"}}));
    // No time passes; this only lets the host run the work that the answer has queued.
    host.advance(0);
    EXPECT_EQ(first->rrScore->fill.kind, display::Paint::Kind::Image);
    EXPECT_EQ(engine::storage::readFile("cards/wood.jpg", engine::storage::Folder::Caches),
              std::string("\xFF\xD8\xFF\xE0 jpeg bytes"));

    auto second = qd::uifunc::makeLetterCard("b", data, settings);
    // requests() also counts answered ones, so 1 means that the second card asked for nothing. It
    // has its picture at once, without a step of the host.
    EXPECT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(second->rrScore->fill.kind, display::Paint::Kind::Image);
    EXPECT_EQ(second->rrScore->fill.image, first->rrScore->fill.image);
}

TEST_F(CardMaker, OutlineIsAnEmptyCardAnchoredLeft) {
    auto outline = qd::uifunc::makeOutline(settings);
    EXPECT_EQ(outline->anchorX, 0);
    // Unlike a letter card, an outline has exactly the size in the settings, with no extra 6.
    EXPECT_EQ(outline->width(), 40);
    EXPECT_EQ(outline->height(), 52);
    ASSERT_EQ(outline->numChildren(), 3u);
    // The layers are nested 4 apart in width: 40, 36 and 32. Only the innermost is visible.
    auto* back = static_cast<const display::RoundedRect*>(outline->child(0));
    EXPECT_EQ(back->width(), 40);
    EXPECT_EQ(back->alpha, 0);
    EXPECT_EQ(back->fill.color, (display::Color{0, 0, 0, 1}));
    EXPECT_EQ(outline->rr, outline->rrswap);
    EXPECT_EQ(outline->rr->width(), 36);
    EXPECT_EQ(outline->rr->alpha, 0);
    EXPECT_EQ(outline->rrScore->width(), 32);
    EXPECT_EQ(outline->rrScore->height(), 44);
    EXPECT_EQ(outline->rrScore->alpha, 1);
    // The cast is unchecked and relies on all three children being rounded rectangles.
    for (const auto& c : outline->children()) EXPECT_EQ(static_cast<const display::RoundedRect*>(c.get())->radius, 7);
}

}  // namespace
