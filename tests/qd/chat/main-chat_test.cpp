// The game chat panel: the log as bubbles in order, sending typed texts,
// quick messages and stickers, the mute cover, the chosen set, closing, and
// screenshots of the panel and of a toast.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chat_support.h"
#include "engine/display/render.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/storage/files.h"
#include "qd/app-utils.h"
#include "qd/chat/chatsys.h"
#include "qd/chat/main-chat.h"
#include "qd/gameNet/game.h"
#include "qd/sceneNames.h"
#include "qd/ui/ui_test_support.h"

namespace {

using namespace uitest;
namespace nt = engine::native::testing;
namespace native = engine::native;
namespace scene = engine::scene;

class ChatPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::storage::resetBackend();
        Value settings = baseSettings();
        settings["remoteImageBasePath"] = "https://img.example/";
        settings["chatsys"] = chattest::chatSettings();
        freshApp(settings);
        qd::App& a = qd::app();
        a.setProp("quendle.id", "me1");
        a.setProp("quendle.name", "ann");
        chattest::putPictures();
        qd::gameModel().sender = [this](const std::string& cmd, const Value& body) {
            if (cmd == "gamespace") sent.push_back(body["msg"]);
        };
        game = qd::gameList::putGameData(chattest::game());
        qd::gameModel().matchGame = game;
        chat().setgame(game);
    }
    void TearDown() override { qd::resetApp(); }
    static qd::GameChat& chat() { return qd::gameChat(); }

    void open() {
        chat().openChatPanel();
        host.advance(600);
    }
    static display::Group& panelView() { return scene::shownOverlay()->view(); }
    // The objects of the open panel with that name.
    static std::vector<display::DisplayObject*> named(const std::string& name) {
        std::vector<display::DisplayObject*> out;
        walk(panelView(), [&](display::DisplayObject& o) {
            if (o.name == name && !o.removed()) out.push_back(&o);
        });
        return out;
    }
    static display::DisplayObject& one(const std::string& name) {
        auto all = named(name);
        EXPECT_FALSE(all.empty()) << name;
        return *all.at(0);
    }
    void tapOn(const display::DisplayObject& o) {
        const display::Point c = centre(o);
        host.tap(c.x, c.y);
        host.advance(50);
    }
    static std::vector<std::string> bubbleTexts() { return chattest::bubbleTexts(panelView()); }
    // A tap on the backdrop above the list (stickers may float in the middle).
    void tapBackdrop() {
        const display::ContentArea& area = display::contentArea();
        host.tap(area.screenOriginX + area.visibleWidth / 2, area.screenOriginY + 4);
        host.advance(600);
    }
    native::TextField* typeIntoBox(const std::string& text) {
        tapOn(one("chatBox"));
        auto fields = nt::textFields();
        if (fields.empty()) return nullptr;
        nt::typeText(*fields.back(), text);
        return fields.back();
    }
    static display::Image& arrow() {
        auto& send = static_cast<display::Group&>(one("chatSend"));
        return static_cast<display::Image&>(*send.children().back());
    }

    engine::host::TestHost host;
    qd::GamePtr game;
    std::vector<Value> sent;
};

TEST_F(ChatPanelTest, TheLogShowsOldestFirstAsTextNewMessagesJoinAtTheBottom) {
    const std::string markup = "<b>bold?</b> ../../etc/passwd";
    chat().chatmsg({{"m", "first"}}, "b2");
    chat().chatmsg({{"m", "second, mine"}}, "me1");
    chat().chatmsg({{"m", markup}}, "b2");
    open();
    EXPECT_TRUE(chat().chatWindow);
    EXPECT_EQ(bubbleTexts(), (std::vector<std::string>{"first", "second, mine", markup}));

    // Own bubbles at the right, others' at the left, 10 in from the edges.
    const display::ContentArea& area = display::contentArea();
    EXPECT_NEAR(one("chatBubbleMine").contentBounds().xMax, area.screenOriginX + area.visibleWidth - 10, 0.5);
    EXPECT_NEAR(one("chatBubble").contentBounds().xMin, area.screenOriginX + 10, 0.5);

    // Heard while open: at the bottom, without a toast.
    const std::size_t toasts = chat().texts.size();  // those of the messages before
    chat().receive({{"m", "fourth"}}, "b2");
    host.advance(200);
    EXPECT_EQ(bubbleTexts().back(), "fourth");
    EXPECT_EQ(chat().texts.size(), toasts);
    // The newest bubble is in sight above the panel.
    auto bubbles = named("chatBubble");
    const display::DisplayObject* newest = *std::max_element(bubbles.begin(), bubbles.end(), [](auto* a, auto* b) {
        return a->contentBounds().yMin < b->contentBounds().yMin;
    });
    EXPECT_LT(newest->contentBounds().yMax, one("chatBody").contentBounds().yMin);
    EXPECT_GT(newest->contentBounds().yMin, area.screenOriginY);
}

TEST_F(ChatPanelTest, TheWheelScrollsTheLogBackAndForth) {
    for (int i = 1; i <= 20; ++i) chat().chatmsg({{"m", "message " + std::to_string(i)}}, i % 2 ? "b2" : "me1");
    open();
    auto& log = static_cast<native::ScrollView&>(one("chatMessages"));
    const double end = log.scrollPosition().y;  // opened at its newest message
    ASSERT_LT(end, 0);
    const display::Point over = centre(log);
    EXPECT_TRUE(host.wheel(over.x, over.y, 2));  // away from the user: back to older messages
    EXPECT_DOUBLE_EQ(log.scrollPosition().y, end + 2 * engine::input::kWheelNotchUnits);
    EXPECT_TRUE(host.wheel(over.x, over.y, -5));  // and down again, no further than the log's end
    EXPECT_DOUBLE_EQ(log.scrollPosition().y, log.height() - log.contentHeight());
}

TEST_F(ChatPanelTest, LongTextsWrapAtSixtyPercentAndShortOnesGetAFortyHighBubble) {
    chat().chatmsg({{"m", "ok"}}, "b2");
    chat().chatmsg({{"m", "a rather long message that cannot fit on one line of a phone's chat list"}}, "b2");
    open();
    auto bubbles = named("chatBubble");
    ASSERT_EQ(bubbles.size(), 2u);
    std::sort(bubbles.begin(), bubbles.end(),
              [](auto* a, auto* b) { return a->contentBounds().yMin < b->contentBounds().yMin; });
    EXPECT_DOUBLE_EQ(bubbles[0]->contentBounds().height(), 40);
    const auto* longText = dynamic_cast<display::Text*>(
        static_cast<display::Group*>(bubbles[1])->children().back().get());
    ASSERT_TRUE(longText);
    const double W = display::contentArea().visibleWidth;
    EXPECT_DOUBLE_EQ(longText->wrapWidth(), W * 0.6);
    EXPECT_GT(bubbles[1]->contentBounds().height(), 40);
}

TEST_F(ChatPanelTest, TheSendButtonClosesWhenEmptySendsTypedTextAndRefusesAnOverlongOne) {
    open();
    // Text: sent as {m}, the field emptied, the arrow back to a black 270, the bubble at the right.
    native::TextField* field = typeIntoBox("hello all");
    ASSERT_TRUE(field);
    EXPECT_DOUBLE_EQ(arrow().rotation, 180);
    EXPECT_EQ(arrow().fill.color, (display::Color{0, 0.7, 0, 1}));
    tapOn(one("chatSend"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Value{{"m", "hello all"}}));
    EXPECT_EQ(field->text(), "");
    EXPECT_DOUBLE_EQ(arrow().rotation, 270);
    EXPECT_EQ(arrow().fill.color, (display::Color{0, 0, 0, 1}));
    EXPECT_EQ(bubbleTexts(), std::vector<std::string>{"hello all"});
    EXPECT_EQ(named("chatBubbleMine").size(), 1u);

    // Over the bound: a note, nothing sent, the text kept to be shortened.
    const std::string big(qd::GameChat::maxTextBytes + 1, 'x');
    nt::typeText(*field, big);
    tapOn(one("chatSend"));
    EXPECT_EQ(sent.size(), 1u);
    ASSERT_TRUE(qd::app().alertPopup);
    EXPECT_EQ(qd::app().alertPopup->cbox->title->text(), "Message too long");
    EXPECT_EQ(field->text(), big);
    qd::app().utils->closeAlertPop();
    host.advance(500);

    // Empty: the panel closes.
    nt::typeText(*field, "");
    tapOn(one("chatSend"));
    host.advance(600);
    EXPECT_EQ(scene::overlayName(), "");
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_FALSE(chat().chatWindow);
    EXPECT_FALSE(chat().callbacks.get(qd::chatpanel::kListenerId));
    // Closed: messages are toasted again.
    chat().receive({{"m", "back"}}, "b2");
    EXPECT_EQ(chat().texts.size(), 1u);
}

// The return key on an empty field: nothing sent, nothing drawn, the panel stays.
TEST_F(ChatPanelTest, SubmittingAnEmptyFieldSendsAndDrawsNothing) {
    open();
    native::TextField* field = typeIntoBox("");
    ASSERT_TRUE(field);
    nt::submitField(*field);
    host.advance(600);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(bubbleTexts().empty());
    EXPECT_EQ(scene::overlayName(), qd::kOverlayMainChat);
    // Typed text still goes with the return key.
    nt::typeText(*field, "gg");
    nt::submitField(*field);
    host.advance(50);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Value{{"m", "gg"}}));
    EXPECT_EQ(bubbleTexts(), std::vector<std::string>{"gg"});
}

TEST_F(ChatPanelTest, TilesSendTheirRecordQuickTextsUnchangedStickersAsAFlyingPicture) {
    open();
    // The first set (quick texts) is chosen: its tile sends its record, extras kept, typed text dropped.
    typeIntoBox("typed and lost");
    tapOn(*findText(panelView(), "Good game!")->parent());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Value{{"m", "Good game!"}, {"e", 1}}));
    EXPECT_EQ(bubbleTexts(), std::vector<std::string>{"Good game!"});

    // The sticker set: a tile sends the sticker message, which flies and adds no bubble.
    tapOn(*named("chatTab")[1]);
    auto tiles = named("chatTile");
    ASSERT_EQ(tiles.size(), 4u);
    tapOn(*tiles[0]);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1],
              (Value{{"m", "ICON GOES HERE smile"}, {"i", "smile"}, {"img", {{"path", "stk/"}, {"i", "smile"}}}}));
    EXPECT_EQ(bubbleTexts().size(), 1u);
    int stickers = 0;
    walk(chat().group(), [&](display::DisplayObject& o) { stickers += o.name == "chatSticker"; });
    EXPECT_EQ(stickers, 1);
}

TEST_F(ChatPanelTest, MutingCoversTheBodyAndATapOnTheCoverUnmutes) {
    open();
    auto& cover = one("chatMuteCover");
    EXPECT_DOUBLE_EQ(cover.alpha, 0);
    EXPECT_EQ(findImages(one("chatMute"), "qd/img/mdi-volume_up.png").size(), 1u);

    tapOn(one("chatMute"));
    EXPECT_TRUE(chat().isMuted());
    EXPECT_EQ(qd::app().getProp("chatMute"), true);
    EXPECT_DOUBLE_EQ(cover.alpha, 1);
    EXPECT_TRUE(findText(cover, "Chat Muted"));
    EXPECT_EQ(findImages(one("chatMute"), "qd/img/mdi-volume_off.png").size(), 1u);
    // Under the cover the tiles take no tap: a tap there unmutes instead.
    tapOn(*findText(panelView(), "Good game!")->parent());
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(chat().isMuted());
    EXPECT_DOUBLE_EQ(cover.alpha, 0);
    // The mute button works both ways.
    tapOn(one("chatMute"));
    tapOn(one("chatMute"));
    EXPECT_FALSE(chat().isMuted());
}

TEST_F(ChatPanelTest, TheChosenSetHoldsForTheRunAndWithoutAGameTheListIsEmpty) {
    open();
    tapOn(*named("chatTab")[2]);
    EXPECT_TRUE(findText(panelView(), "Is that all?"));
    tapBackdrop();
    ASSERT_EQ(scene::overlayName(), "");

    chat().setgame(nullptr);
    open();
    EXPECT_EQ(qd::app().cisetidx, 3);
    EXPECT_EQ(chat().isetidx, 3);
    auto tabs = named("chatTab");
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_DOUBLE_EQ(tabs[2]->alpha, 1);
    EXPECT_DOUBLE_EQ(tabs[0]->alpha, 0.5);
    EXPECT_TRUE(findText(panelView(), "Is that all?"));
    EXPECT_FALSE(findText(panelView(), "Good game!"));
    EXPECT_TRUE(named("chatBubble").empty());
    EXPECT_TRUE(named("chatBubbleMine").empty());
}

TEST_F(ChatPanelTest, WithoutTheHostsGameChatSendingDoesNothing) {
    open();
    auto kept = qd::app().gameChat;
    qd::app().gameChat.reset();
    tapOn(one("chatSend"));
    EXPECT_EQ(scene::overlayName(), qd::kOverlayMainChat);
    EXPECT_TRUE(sent.empty());
    qd::app().gameChat = kept;
}

TEST_F(ChatPanelTest, Screenshots) {
    chattest::drawGameScene(scene::currentScene()->view());
    chat().chatmsg({{"m", "Good luck, have fun!"}}, "b2");
    chat().chatmsg({{"m", "You too! May the best player win."}}, "me1");
    chat().chatmsg({{"m", "Nice move"}}, "c3");
    chat().chatmsg({{"m", "That last turn was a close one, I thought I had it for sure."}}, "b2");
    chat().chatmsg({{"m", "Rematch?"}}, "me1");
    host.advance(4000);  // their toasts have left
    open();
    EXPECT_FALSE(host.screenshot("chat-panel-quick.png").empty());

    tapOn(*named("chatTab")[1]);
    tapOn(*named("chatTile")[1]);
    host.advance(400);
    EXPECT_FALSE(host.screenshot("chat-panel-stickers.png").empty());
    tapBackdrop();
    ASSERT_EQ(scene::overlayName(), "");
    host.advance(3000);

    chat().receive({{"m", "Your turn! Take your time, there is no rush at all."}}, "b2");
    host.advance(400);
    EXPECT_FALSE(host.screenshot("chat-toast.png").empty());
}

}  // namespace
