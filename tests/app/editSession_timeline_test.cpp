// The timeline strip: its geometry on a 320-wide screen, the width of a
// closed section, the travel of marks and their removal at 47000 ms,
// highlight and tag marks, the checkpoint, and a long session whose strip
// stays the same size because what has scrolled out is removed.
#include <cmath>

#include "editSession_strip_support.h"
#include "engine/time/transitions.h"

namespace {

using namespace editstrip;

// Gives these tests a suite name of their own; the whole fixture is inherited, so each test starts
// with a new screen and a started session at clock 0.
class Strip : public StripTest {};

// These numbers set the scale for the tests below: a mark starts at 220 and travels 230 units,
// ending 10 beyond the left edge. Over 47000 ms that is about 4.9 units a second.
TEST_F(Strip, Geometry) {
    EXPECT_DOUBLE_EQ(strip().nowX, 220);
    EXPECT_DOUBLE_EQ(strip().stripWidth, 220);
    EXPECT_DOUBLE_EQ(strip().travel, 230);
    EXPECT_DOUBLE_EQ(strip().centerY, 70);  // header 50, band 40
    const auto b = strip().cc->contentBounds();
    EXPECT_NEAR(b.xMin, 0, 1e-9);
    EXPECT_NEAR(b.xMax, 220, 1e-9);
    EXPECT_NEAR(b.height(), 35, 1e-9);
    EXPECT_EQ(strip().cuttime->text(), "00:00");
}

// Ten seconds of travel is 230 * 10000 / 47000 = 48.9 units. The closed section gives up 1 unit as
// a gap before the next one, which leaves 47.9, inside the 0.5 tolerance around 48.
TEST_F(Strip, KeepAfterTenSecondsDrawsAboutFortyEightUnits) {
    host.advance(10000);
    screen->setEdit("check");
    host.advance(300);  // the pop-in is over
    const auto& sec = *screen->lastSection;
    EXPECT_NEAR(sec.group->width(), 48, 0.5);
    const auto b = sec.group->contentBounds();
    // The closed section keeps moving after the edit: in the 300 ms since, it has gone 1.47 units
    // left, so its right end is near 217.5. The live section that replaced it begins 1 unit
    // further right, near 218.5.
    EXPECT_NEAR(b.xMax, strip().nowX - 1 - 230 * 300 / 47000.0, 0.2) << "its right end 1 short of the now-point";
    EXPECT_NEAR(screen->liveSectionLeft(), strip().nowX - 230 * 300 / 47000.0, 0.01);
    ASSERT_TRUE(strip().arrow);
    // 17.5 is half the 35-unit height of the strip, so the arrow sits 8 units below its lower
    // edge, at y 95.5.
    EXPECT_NEAR(strip().arrow->y, strip().centerY + 17.5 + 8, 1e-9);
    EXPECT_NEAR(strip().arrow->alpha, 0.3, 1e-9);

    // The save's keep and cut in the same frame: the second has no width.
    screen->setEdit("check");
    // No time passes between these two edits, so the section closed here spans 0 ms. Its width
    // must come out as 0, not as -1 from the 1-unit gap.
    screen->setEdit("cancel");
    EXPECT_DOUBLE_EQ(screen->lastSection->group->width(), 0);
    host.advance(200);
    EXPECT_EQ(strip().checkpoint->numChildren(), 1u) << "replaced checkpoints leave";
}

// Follows one mark through its whole life by stepping the clock to just before and just after the
// points that matter: the left edge, the end of travel and the removal.
TEST_F(Strip, MarksTravelAndLeaveAt47000) {
    screen->setEdit("mark");
    auto mark = screen->lastMarker->group;
    EXPECT_DOUBLE_EQ(mark->x, 220);
    // At 44900 ms the mark's x is 220 - 219.7 = 0.3, so its body still straddles the left edge.
    // Removal at this point would make it vanish in view.
    host.advance(44900);
    EXPECT_GT(mark->contentBounds().xMax, 0) << "still partly on the strip";
    host.advance(2000);
    EXPECT_LT(mark->x, 0);
    EXPECT_FALSE(mark->removed());  // removed only when its travel ends
    EXPECT_NEAR(mark->x, 220 - 230 * 46900 / 47000.0, 0.2);
    // Brings the total to 47100 ms, just past the end of the travel.
    host.advance(200);
    EXPECT_TRUE(mark->removed());
    EXPECT_TRUE(screen->lastMarker->edit) << "a removed mark keeps its entry";

    // The live section stops 10 beyond the left edge when nothing closes it.
    EXPECT_NEAR(strip().bar->x, -10, 1e-6);
    EXPECT_FALSE(strip().bar->removed());
}

// A highlight reaches back from the now-point by its length, scaled by the 220-unit strip width
// and not by the 230-unit travel. For 15 s that is 70.2 units, which puts the start mark at 149.8.
// Lengths over 47 s do not fit: the line is held at 220 and the start mark is present but at alpha
// 0.
TEST_F(Strip, HighlightMarks) {
    struct Row {
        double len;
        double startX;
        double markAlpha;
        double lineWidth;
    };
    for (const Row& r : {Row{15, 220 - 220 * 15000 / 47000.0, 1, 220 * 15000 / 47000.0}, Row{60, 220, 0, 220},
                         Row{120, 220, 0, 220}}) {
        // Each row needs a new screen, and restart() also replaces root, so autoClose and the
        // button have to be set up again after it.
        restart();
        screen->autoClose = false;
        // 130 s is longer than the longest row's 120 s, so every highlight lies inside the elapsed
        // session.
        host.advance(130000);
        const auto before = strip().track->numChildren();
        engine::input::TapEvent tap;
        auto button = root->addRect(0, 0, 10, 10);
        button->fields = {{"highlightTime", r.len}, {"highlightLabel", "x"}};
        tap.target = button.get();
        screen->addHighlight(&tap);
        EXPECT_EQ(strip().track->numChildren(), before + 3) << "start mark, line, end mark";
        auto start = onStrip("timeline.mark.h");
        auto line = onStrip("timeline.highlightLine");
        ASSERT_EQ(line.size(), 1u);
        // onStrip matches by prefix and can also return longer names, so the start mark is picked
        // out by its exact name.
        const auto starts = std::count_if(start.begin(), start.end(),
                                          [](auto* o) { return o->name == "timeline.mark.h"; });
        ASSERT_EQ(starts, 1);
        auto* mark = *std::find_if(start.begin(), start.end(), [](auto* o) { return o->name == "timeline.mark.h"; });
        EXPECT_NEAR(mark->x, r.startX, 0.01) << r.len;
        EXPECT_DOUBLE_EQ(mark->alpha, r.markAlpha) << r.len;
        EXPECT_NEAR(line[0]->width(), r.lineWidth, 0.01) << r.len;
        EXPECT_NEAR(line[0]->contentBounds().xMax, 220, 0.01);
        host.advance(47100);
        EXPECT_TRUE(onStrip("timeline.mark.h").empty());
        EXPECT_TRUE(onStrip("timeline.highlightLine").empty());
    }
}

// addTagMarkUI is called directly here, without a tap, and the mark it returns carries no entry.
// The index counts from 1, so row 5 is compared with tagList[4]; its sequence tag has the marker
// image turned by 180 degrees.
TEST_F(Strip, TagMarks) {
    struct Row {
        int idx;
        bool sequence;
    };
    for (const Row& r : {Row{1, false}, Row{5, true}}) {  // built-in: Good ... Sequence 2
        auto mk = screen->addTagMarkUI(r.idx);
        ASSERT_TRUE(mk);
        EXPECT_TRUE(mk->isTag);
        EXPECT_FALSE(mk->edit);
        EXPECT_DOUBLE_EQ(mk->group->y, -4);
        EXPECT_DOUBLE_EQ(mk->markerImage->rotation, r.sequence ? 180 : 0);
        display::Text* label = nullptr;
        for (const auto& c : mk->group->children())
            if (auto* t = dynamic_cast<display::Text*>(c.get())) label = t;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), *screen->tagList[r.idx - 1].t);
        EXPECT_DOUBLE_EQ(label->xScale, 0.9);
    }
    host.advance(47100);
    EXPECT_TRUE(onStrip("timeline.tag").empty());
}

// Where marks stand on the clock or on each other, the later one is drawn
// whole over the earlier: no glyphs of two labels mixed.
TEST_F(Strip, LaterMarksCoverTheClockAndEarlierTagLabels) {
    auto tile = root->addRect(-50, -50, 10, 10);
    tile->fields = {{"tagIdx", 4}};  // "Sequence 1"
    engine::input::TapEvent tagTap;
    tagTap.target = tile.get();
    // The two tags are 300 ms apart, only 1.5 units on the strip, so their labels must overlap.
    // The marker and the segment follow in the same frame as the second tag, at the now-point.
    host.advance(1000);
    screen->addTag(tagTap);
    host.advance(300);
    screen->addTag(tagTap);
    screen->setEdit("mark");
    screen->addSegment(nullptr, "new");
    host.advance(2500);  // clock ticks
    screen->tickClock();

    const display::Group& track = *strip().track;
    const int clock = track.indexOf(strip().cuttime.get());
    // A negative clock index would let every comparison below pass, so the clock must first be
    // found among the track's children.
    ASSERT_GE(clock, 0);
    auto marks = onStrip("timeline.tag");
    for (auto* m : onStrip("timeline.marker")) marks.push_back(m);
    for (auto* m : onStrip("timeline.mark.seg")) marks.push_back(m);
    // Two tags, one marker and one segment mark. The prefixes do not overlap: "timeline.marker"
    // does not match "timeline.mark.seg".
    ASSERT_EQ(marks.size(), 4u);
    for (auto* m : marks) EXPECT_GT(track.indexOf(m), clock) << m->name << " under the clock";

    // The later tag's label stands on an opaque plate over the earlier tag.
    auto tags = onStrip("timeline.tag");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_GT(track.indexOf(tags[1]), track.indexOf(tags[0]));
    const auto& later = static_cast<const display::Group&>(*tags[1]);
    const display::DisplayObject* plate = nullptr;
    const display::Text* label = nullptr;
    for (const auto& c : later.children()) {
        if (c->name == "timeline.tag.plate") plate = c.get();
        if (auto* t = dynamic_cast<const display::Text*>(c.get())) label = t;
    }
    ASSERT_TRUE(plate && label);
    // Children are drawn in order, so the plate has to come before its label: it then hides what
    // lies beneath the group without covering the label's own text.
    EXPECT_LT(later.indexOf(plate), later.indexOf(label));
    EXPECT_EQ(plate->alpha, 1);
    const auto p = plate->contentBounds(), l = label->contentBounds();
    EXPECT_LE(p.xMin, l.xMin);
    EXPECT_GE(p.xMax, l.xMax);
    EXPECT_LE(p.yMin, l.yMin + 0.5);
    EXPECT_GE(p.yMax, l.yMax - 0.5);
}

// After 10 s the live section's left end is at 171.1. Once the timeline is stopped, a further 5 s
// must not move it at all.
TEST_F(Strip, SaveStopsTheLiveSection) {
    host.advance(10000);
    screen->stopTimeline();
    const double x = strip().bar->x;
    EXPECT_NEAR(x, 220 - 230 * 10000 / 47000.0, 0.01);
    host.advance(5000);
    EXPECT_DOUBLE_EQ(strip().bar->x, x);
}

// Two hours with an action every 3 s (keeps, cuts, markers, standby, good
// takes, segments, highlights, tags): the strip holds what is visible and no
// more, so its size after two hours is that after a few minutes.
TEST_F(Strip, LongSessionKeepsTheStripBounded) {
    screen->autoClose = false;
    auto tile = root->addRect(0, 0, 10, 10);
    tile->fields = {{"tagIdx", 2}};
    engine::input::TapEvent tagTap;
    tagTap.target = tile.get();
    const char* actions[] = {"check", "cancel", "mark", "pause", "pause", "gag", "check"};
    std::size_t atFiveMinutes = 0, transitionsAtFive = 0, most = 0;
    // 2400 steps of 3 s each. Step 100 is therefore the five-minute point, by when the strip has
    // been replaced more than six times over and its size has settled.
    const int steps = 2 * 3600 / 3;
    for (int i = 1; i <= steps; ++i) {
        host.advance(3000);
        // The last digit of i chooses segments, highlights, tags and good takes; the other steps
        // run through the seven actions by i % 7. As 10 and 7 share no factor, the combinations
        // repeat only after 70 steps. Segments alternate between "new" at 7 and "end" at 17.
        switch (i % 10) {
            case 7: screen->addSegment(nullptr, i % 20 == 7 ? "new" : "end"); break;
            case 8: screen->addHighlight(); break;
            case 9: screen->addTag(tagTap); break;
            case 0: screen->setEdit("check", "mark"); break;
            default: screen->setEdit(actions[i % 7]);
        }
        if (i > 100) most = std::max(most, stripObjects());
        if (i == 100) {
            atFiveMinutes = stripObjects();
            transitionsAtFive = engine::time::transitionCount();
        }
    }
    // The session record does keep growing, to more than one entry per step, while the strip stays
    // bounded.
    EXPECT_EQ(cuts().size() > static_cast<std::size_t>(steps), true);
    // The allowance of 40 covers the differing mix of marks in view from step to step. One object
    // left behind per action would add about 2300.
    EXPECT_LE(most, atFiveMinutes + 40) << "the strip after two hours: " << stripObjects();
    EXPECT_LE(engine::time::transitionCount(), transitionsAtFive + 40);
    EXPECT_LE(strip().track->numChildren(), 150u);
}

// The waits add up to 42 s, less than the 47 s of travel, so even the first edit's section is
// still on the strip when the picture is taken.
TEST_F(Strip, Screenshot) {
    screen->autoClose = false;
    auto tile = root->addRect(-50, -50, 10, 10);
    engine::input::TapEvent tagTap;
    tagTap.target = tile.get();
    screen->tagList = brevola::builtInTags();
    auto step = [&](double ms) { host.advance(ms); };
    // The comma operator runs the wait first and then the action, so each line reads as a pause
    // followed by what happens at its end.
    step(2500), screen->setEdit("check");
    step(2000), screen->setEdit("cancel");
    step(1500), screen->addSegment(nullptr, "new");
    step(2500), screen->setEdit("check", "mark");
    step(1500), screen->setEdit("mark");
    step(3000), screen->setEdit("gag");
    // The tile is shared by all the tag taps, so its tagIdx has to be set before each tap that
    // should add a different tag.
    tile->fields = {{"tagIdx", 1}};
    step(1000), screen->addTag(tagTap);
    step(2000), screen->setEdit("track");
    step(2000), screen->setEdit("color");
    step(1500), screen->addHighlight();
    tile->fields = {{"tagIdx", 4}};
    step(1500), screen->addTag(tagTap);
    step(2000), screen->addSegment(nullptr, "end");
    step(2500), screen->setEdit("pause");
    step(3000), screen->setEdit("mark");
    step(2000), screen->setEdit("check");  // resumes
    step(3000), screen->setEdit("cancel");
    step(2500), screen->setEdit("check", "mark");
    tile->fields = {{"tagIdx", 2}};
    step(1500), screen->addTag(tagTap);
    step(2000), screen->setEdit("check");
    step(2500);
    // The fixture creates both icons without a position, so they are placed by hand in the middle
    // of the 50-unit header band.
    screen->rollingIcon->x = 215;
    screen->rollingIcon->y = 25;
    screen->standbyIcon->x = 215;
    screen->standbyIcon->y = 25;
    screen->tickClock();
    EXPECT_NE(host.screenshot("edit-strip"), "");
}

}  // namespace
