// Segments, highlights and clip tags: the entries and their order, default
// labels and counters, the open segment and its badge, highlight times,
// tag entries with the tag list stored once, and the two colour lists.
#include "editSession_strip_support.h"
#include "engine/native/text_field.h"

namespace {

using namespace editstrip;
using nlohmann::json;

class Segments : public StripTest {
protected:
    void SetUp() override {
        StripTest::SetUp();
        screen->autoClose = false;  // the panels are not part of these tests
    }
    // A panel button carrying its fields, and the tap on it.
    engine::input::TapEvent tapOn(json fields) {
        auto b = root->addRect(0, 0, 10, 10);
        b->fields = std::move(fields);
        buttons.push_back(b);
        engine::input::TapEvent e;
        e.target = b.get();
        return e;
    }
    void typeName(const std::string& name) {
        screen->nameField = std::make_shared<engine::native::TextField>(false, 200, 30);
        screen->nameField->setText(name);
    }
    std::vector<json> untimedFrom(std::size_t from) {
        std::vector<json> out;
        for (std::size_t i = from; i < cuts().size(); ++i) out.push_back(untimed(cuts()[i]));
        return out;
    }
    std::vector<std::shared_ptr<display::Rect>> buttons;
};

json seg(const std::string& f, const std::string& label) {
    return {{"e", "m"}, {"color", "Blue"}, {"f", f}, {"label", label}};
}

TEST_F(Segments, StartEndAndReplace) {
    EditScreen& s = *screen;
    host.advance(3000);
    s.addSegment(nullptr, "new");
    EXPECT_EQ(untimedFrom(0), (std::vector<json>{{{"e", "*"}}, seg("seg", "Segment 1")}));
    EXPECT_EQ(cuts()[1].t, 3000);
    ASSERT_TRUE(s.openSegment && s.openSegment->bar);
    auto firstLine = s.openSegment->bar;
    host.advance(300);
    EXPECT_EQ(s.segmentBadgeText->text(), "Segment 1");
    EXPECT_NEAR(s.segmentBadge->alpha, 1, 1e-9);

    // A new segment from the panel while one is open: the open line ends at
    // this moment, no "segx" is written, the typed name is used and emptied.
    host.advance(9700);
    typeName("Interview");
    auto tap = tapOn({{"segmentType", "new"}});
    s.addSegment(&tap, "end");  // the button's kind wins over the argument
    EXPECT_EQ(untimedFrom(2), (std::vector<json>{{{"e", "*"}}, seg("seg", "Interview")}));
    EXPECT_EQ(s.nameField->text(), "");
    EXPECT_EQ(s.segmentCount, 2);
    EXPECT_EQ(s.segmentBadgeText->text(), "Interview");
    EXPECT_DOUBLE_EQ(firstLine->anchorX, 1);
    EXPECT_NEAR(firstLine->x, strip().nowX - 2, 1e-9);
    EXPECT_NEAR(firstLine->width(), 230 * 10000 / 47000.0, 0.5) << "the length reached in 10 s";
    EXPECT_NE(s.openSegment->bar, firstLine);

    // The end: a keep, then "segx" with the count as its default label.
    host.advance(1000);
    s.addSegment(nullptr, "end");
    EXPECT_EQ(untimedFrom(4), (std::vector<json>{{{"e", "*"}}, seg("segx", "End Segment 2")}));
    EXPECT_FALSE(s.openSegment);
    host.advance(300);
    EXPECT_NEAR(s.segmentBadge->alpha, 0, 1e-9);
    EXPECT_EQ(s.segmentBadgeText->text(), "");

    // An end with none open still writes its entry; the keep entries closed sections.
    s.addSegment(nullptr, "end");
    EXPECT_EQ(untimed(cuts().back()), seg("segx", "End Segment 2"));
    EXPECT_EQ(s.cutCount, 4);

    // An ended line is removed once it has left the strip; the running one stays.
    host.advance(48000);
    EXPECT_TRUE(firstLine->removed());
}

TEST_F(Segments, EndWithoutAnySegmentAndStartInStandby) {
    screen->addSegment(nullptr, "end");
    EXPECT_EQ(untimedFrom(0), (std::vector<json>{{{"e", "*"}}, seg("segx", "End Segment 0")}));

    screen->setEdit("pause");
    const std::size_t from = cuts().size();
    screen->addSegment(nullptr, "new");
    EXPECT_EQ(untimedFrom(from), (std::vector<json>{{{"e", "x"}}, seg("seg", "Segment 1")}));
    EXPECT_EQ(screen->editState, EditState::Rolling);
}

TEST_F(Segments, Highlights) {
    struct Row {
        double at;  // session time of the tap (ms)
        std::optional<json> button;
        std::string typed;
        json entry;  // untimed
        double t;
    };
    const std::vector<Row> rows = {
        {50000,
         json{{"highlightTime", 120}, {"highlightLabel", "2 min"}},
         "",
         {{"e", "m"},
          {"f", "h"},
          {"label", "Highlight 1"},
          {"desc", "Highlight: 2 min"},
          {"len", 120},
          {"color", "Yellow"}},
         0},
        {60000,
         std::nullopt,
         "",
         {{"e", "m"}, {"f", "h"}, {"label", "Highlight 2"}, {"desc", "Highlight: "}, {"len", 15}, {"color", "Yellow"}},
         45000},
        {90000,
         json{{"highlightTime", 30}, {"highlightLabel", "30 sec"}},
         "Goal!",
         {{"e", "m"}, {"f", "h"}, {"label", "Goal!"}, {"desc", "Highlight: 30 sec"}, {"len", 30}, {"color", "Yellow"}},
         60000},
    };
    for (const Row& r : rows) {
        host.advance(r.at - screen->sessionTimeNow());
        const std::size_t before = cuts().size();
        if (r.button) {
            typeName(r.typed);
            auto tap = tapOn(*r.button);
            screen->addHighlight(&tap);
        } else {
            screen->addHighlight();
        }
        ASSERT_EQ(cuts().size(), before + 1) << "a highlight closes no section";
        EXPECT_EQ(untimed(cuts().back()), r.entry);
        EXPECT_DOUBLE_EQ(cuts().back().t.value_or(-1), r.t);
    }
    EXPECT_EQ(screen->cutCount, 0);
    EXPECT_EQ(screen->highlightCount, 3);
}

TEST_F(Segments, TagsAndTheStoredTagList) {
    EXPECT_FALSE(screen->currentSession->tags);
    auto tile = tapOn({{"tagIdx", 4}});
    host.advance(1500);
    screen->addTag(tile);
    host.advance(500);
    screen->addTag(tile);
    ASSERT_EQ(cuts().size(), 2u);
    for (const auto& e : cuts()) EXPECT_EQ(untimed(e), json({{"e", "t"}, {"tg", 4}}));
    EXPECT_EQ(cuts()[0].t, 1500);
    ASSERT_TRUE(screen->currentSession->tags);
    EXPECT_EQ(*screen->currentSession->tags, screen->tagList);
    EXPECT_EQ(onStrip("timeline.tag").size(), 2u);

    // A record that already has tags keeps them.
    std::vector<brevola::SessionTag> own(1);
    own[0].t = "Mine";
    own[0].e = "c";
    screen->currentSession->tags = own;
    screen->addTag(tile);
    EXPECT_EQ(*screen->currentSession->tags, own);

    // A tile that has gone does nothing.
    buttons.back()->removeSelf();
    screen->addTag(tile);
    EXPECT_EQ(cuts().size(), 3u);
}

TEST_F(Segments, NothingAfterTheSave) {
    screen->sessionSaved = true;
    auto tile = tapOn({{"tagIdx", 1}});
    screen->addSegment(nullptr, "new");
    screen->addHighlight();
    screen->addTag(tile);
    EXPECT_TRUE(cuts().empty());
    EXPECT_EQ(screen->segmentCount, 0);
}

TEST(EditColours, Lists) {
    const std::vector<std::pair<std::string, std::string>> marker = {{"Blue", "007fe3"},   {"Cyan", "00ced0"},
                                                                     {"Green", "00ad00"},  {"Yellow", "f09d00"},
                                                                     {"Red", "e02401"},    {"Pink", "ff44c8"},
                                                                     {"Purple", "8e13fa"}, {"Fuchsia", "c02e6f"}};
    const std::vector<std::pair<std::string, std::string>> clip = {{"Orange", "d76603"}, {"Yellow", "c29f1e"},
                                                                   {"Lime", "92b515"},   {"Green", "448f64"},
                                                                   {"Teal", "019798"},   {"Blue", "4376a0"},
                                                                   {"Purple", "98719f"}, {"Pink", "e78bb4"},
                                                                   {"Brown", "986501"},  {"Tan", "aca38d"}};
    auto pairs = [](const std::vector<brevola::NamedColor>& l) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& c : l) out.emplace_back(c.name, c.clr);
        return out;
    };
    EXPECT_EQ(pairs(brevola::markerColors()), marker);
    EXPECT_EQ(pairs(brevola::clipColors()), clip);
    EXPECT_EQ(brevola::colorOfName(brevola::markerColors(), "Blue"), "007fe3");
    EXPECT_EQ(brevola::colorOfName(brevola::clipColors(), "Blue"), "4376a0");
    EXPECT_EQ(brevola::colorOfName(brevola::clipColors(), "purple"), std::nullopt);
}

}  // namespace
