// The edit action: every row of its state table (entries appended with their
// fields, the state after, what the strip draws, the count, the flash), the
// guards before the start and after the save, the haptics, Undo Last Cut and
// the hints of the first action.
#include <algorithm>
#include <optional>
#include <set>

#include "editSession_strip_support.h"

namespace {

using namespace editstrip;
using nlohmann::json;
using engine::native::Haptic;

// Channels run from 0 to 1. Red does double duty in the table: it is the flash of a cut, and also
// of a standby, a resume and anything done in standby, even a marker.
const display::Color kGreenFlash{0, 1, 0}, kRedFlash{1, 0, 0}, kBlueFlash{0, 0, 1};
// kOrangeKeep is what the colour rows draw although their entries carry the colour name "purple":
// the entry's name and the section's fill are checked separately, so neither can be derived from
// the other here.
const display::Color kKeep{0, 0.7, 0}, kCut{1, 0, 0}, kOrangeKeep{1, 0.6, 0};
// Written as bytes over 255, so the channels come to about 0.843, 0.4 and 0.012. It fills the good
// take's section and also tints its mark.
const display::Color kGoodTake{0xd7 / 255.0, 0x66 / 255.0, 0x03 / 255.0};

// The tolerance of 0.005 lets a channel be off by one 8-bit step (1/255, about 0.0039) but not by
// two (about 0.0078). Alpha is left out, so a test that cares about opacity must check it on its
// own.
void expectColor(const display::Color& got, const display::Color& want, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, 0.005) << what;
    EXPECT_NEAR(got.g, want.g, 0.005) << what;
    EXPECT_NEAR(got.b, want.b, 0.005) << what;
}

// One row of the state table: the starting state, the two arguments of setEdit, and what must have
// changed afterwards. Counts and lists are differences against the moment before the action, so a
// row does not depend on how the session was brought there.
struct ActionCase {
    const char* name;
    bool fromStandby;
    const char* action;
    const char* extra;
    // In the order they are appended and without their time, which the test compares separately
    // with the session time at the action.
    std::vector<json> appended;
    EditState after;
    std::vector<display::Color> sections;  // new sections in the order they were closed
    // Not the number of sections: a resume closes two sections but counts 1, and a cut in standby
    // appends an entry yet counts 0.
    int counted;                           // added to cutCount
    // False means that the earlier plain cut must still be the remembered one, not that no cut is
    // remembered.
    bool becomesLastCut;
    std::optional<double> markAlpha;  // a marker mark drawn at this alpha
    display::Color flash;
};

// A good take appends this marker entry first and the keep or resume entry second, both at the
// same time. Both good-take rows share it.
const json kMarkGood = {{"e", "m"}, {"color", "Orange"}, {"take", "*"}};

// An entry describes the stretch that ends with the action. That is why "check" appends "*" while
// rolling but "x" from standby: what it closes there is the standby period. The rows that resume
// therefore list two sections, the standby period first and then an empty one in the colour of the
// action. The rows that stay in standby close no section at all.
const std::vector<ActionCase> kTable = {
    {"keep", false, "check", "", {{{"e", "*"}}}, EditState::Rolling, {kKeep}, 1, false, {}, kGreenFlash},
    {"cut", false, "cancel", "", {{{"e", "x"}}}, EditState::Rolling, {kCut}, 1, true, {}, kRedFlash},
    {"blooper", false, "gag", "", {{{"e", "x"}, {"gag", true}}}, EditState::Rolling, {kCut}, 1, true, {}, kRedFlash},
    {"marker", false, "mark", "", {{{"e", "m"}}}, EditState::Rolling, {}, 0, false, 0.4, kBlueFlash},
    {"good take",
     false,
     "check",
     "mark",
     {kMarkGood, {{"e", "*"}, {"color", "Orange"}, {"take", "*"}}},
     EditState::Rolling,
     {kGoodTake},
     1,
     false,
     1.0,
     kGreenFlash},
    {"standby", false, "pause", "", {{{"e", "*"}}}, EditState::Standby, {kKeep}, 1, false, {}, kRedFlash},
    {"standby and cut", false, "pause", "cancel", {{{"e", "x"}}}, EditState::Standby, {kCut}, 1, false, {}, kRedFlash},
    {"colour",
     false,
     "color",
     "",
     {{{"e", "*"}, {"color", "purple"}}},
     EditState::Rolling,
     {kOrangeKeep},
     1,
     false,
     {},
     kGreenFlash},
    {"track", false, "track", "", {{{"e", "*"}, {"track", 2}}}, EditState::Rolling, {kKeep}, 1, false, {}, kGreenFlash},
    {"resume by keep", true, "check", "", {{{"e", "x"}}}, EditState::Rolling, {kCut, kKeep}, 1, false, {}, kRedFlash},
    {"resume by standby", true, "pause", "", {{{"e", "x"}}}, EditState::Rolling, {kCut, kKeep}, 1, false, {}, kRedFlash},
    {"good take resumes",
     true,
     "check",
     "mark",
     {kMarkGood, {{"e", "x"}, {"color", "Orange"}, {"take", "*"}}},
     EditState::Rolling,
     {kCut, kGoodTake},
     1,
     false,
     1.0,
     kRedFlash},
    {"colour resumes",
     true,
     "color",
     "",
     {{{"e", "x"}, {"color", "purple"}}},
     EditState::Rolling,
     {kOrangeKeep, kOrangeKeep},
     1,
     false,
     {},
     kRedFlash},
    {"track resumes",
     true,
     "track",
     "",
     {{{"e", "x"}, {"track", 2}}},
     EditState::Rolling,
     {kKeep, kKeep},
     1,
     false,
     {},
     kRedFlash},
    {"cut in standby", true, "cancel", "", {{{"e", "x"}}}, EditState::Standby, {}, 0, false, {}, kRedFlash},
    {"blooper in standby",
     true,
     "gag",
     "",
     {{{"e", "x"}, {"gag", true}}},
     EditState::Standby,
     {},
     0,
     false,
     {},
     kRedFlash},
    {"marker in standby", true, "mark", "", {{{"e", "m"}}}, EditState::Standby, {}, 0, false, 0.4, kRedFlash},
};

class EditActions : public StripTest {
protected:
    // Returned in the strip's order, where a newly closed section comes before the older ones.
    // StateTable compares these pointers by identity to find the new sections, and
    // StandbyEnterAndResume relies on the order when it picks one by index.
    std::vector<display::DisplayObject*> sections() const { return onStrip("timeline.section"); }
};

// Each row brings a new session to its starting state, records the counts and objects that exist,
// performs one action and compares the differences. The later checks advance the host clock, so
// those on times and on sections at the now-point have to come before them.
TEST_F(EditActions, StateTable) {
    for (const ActionCase& c : kTable) {
        SCOPED_TRACE(c.name);
        restart();  // a fresh screen and session per row
        // Bound inside the loop because restart() replaces the screen; a reference taken once
        // before the loop would be left pointing at the first row's screen.
        EditScreen& s = *screen;
        host.advance(4000);
        s.setEdit("cancel");  // a plain cut before: the last cut unless the row makes a new one
        // An index into the cut list, like lastCutEntry. The pause that follows in standby rows
        // appends another entry, so it has to be taken here and not just before the action.
        const std::size_t priorCut = cuts().size() - 1;
        host.advance(2000);
        if (c.fromStandby) {
            s.setEdit("pause");
            host.advance(3000);
        }
        ASSERT_EQ(s.editState, c.fromStandby ? EditState::Standby : EditState::Rolling);
        const std::size_t before = cuts().size();
        const int countBefore = s.cutCount;
        const auto sectionsBefore = sections();
        const auto marksBefore = onStrip("timeline.marker").size();
        // Read before the action. The host clock stands still until the next advance, so the
        // appended entries must carry this time exactly, both of them for a good take.
        const double now = s.sessionTimeNow();

        s.setEdit(c.action, c.extra);

        // Stops the row on a mismatch, because the loop below indexes the list by the expected
        // number of entries.
        ASSERT_EQ(cuts().size() - before, c.appended.size());
        for (std::size_t i = 0; i < c.appended.size(); ++i) {
            EXPECT_EQ(untimed(cuts()[before + i]), c.appended[i]) << "entry " << i;
            // A missing time turns into -1, which can't equal the session time, at least 6000 ms
            // by now, so an untimed entry fails instead of being dereferenced.
            EXPECT_DOUBLE_EQ(cuts()[before + i].t.value_or(-1), now) << "entry " << i;
        }
        EXPECT_EQ(s.editState, c.after);
        EXPECT_EQ(s.cutCount - countBefore, c.counted);
        EXPECT_EQ(s.cutCountText->text(), EditScreen::cutCountLabel(s.cutCount));
        EXPECT_EQ(s.lastCutEntry, c.becomesLastCut ? cuts().size() - 1 : priorCut);

        // The new sections: inserted behind the others, so the first closed lies deepest.
        auto now_ = sections();
        // Whatever was not in the snapshot is new. Walking the strip in its own order yields the
        // new sections latest closed first; the reversal below turns them into the order used by
        // the table.
        std::vector<display::DisplayObject*> added;
        for (auto* o : now_) {
            if (std::find(sectionsBefore.begin(), sectionsBefore.end(), o) == sectionsBefore.end()) added.push_back(o);
        }
        std::reverse(added.begin(), added.end());
        ASSERT_EQ(added.size(), c.sections.size());
        for (std::size_t i = 0; i < added.size(); ++i) {
            // The cast is unchecked and relies on a section being a group whose first child is the
            // filled rectangle. A change to how sections are built has to be followed here.
            auto* group = static_cast<display::Group*>(added[i]);
            expectColor(group->child(0)->fill.color, c.sections[i], "section " + std::to_string(i));
        }
        if (c.after == EditState::Rolling && c.fromStandby) {
            EXPECT_DOUBLE_EQ(added.back()->width(), 0) << "the resume closes an empty section at the now-point";
        }
        // The live section is the stretch still being recorded, so its colour follows the state
        // after the action: blue while rolling, red in standby. It is not one of the closed
        // sections checked above.
        expectColor(strip().barRect->fill.color,
                    c.after == EditState::Rolling ? display::Color{0, 0.5, 1} : display::Color{1, 0, 0},
                    "live section");
        EXPECT_EQ(s.rollingIcon->alpha, c.after == EditState::Rolling ? 1 : 0);

        const auto marks = onStrip("timeline.marker");
        EXPECT_EQ(marks.size() - marksBefore, c.markAlpha ? 1u : 0u);
        if (c.markAlpha) {
            ASSERT_TRUE(s.lastMarker);
            EXPECT_DOUBLE_EQ(s.lastMarker->group->alpha, *c.markAlpha);
            // For a good take this is the keep entry, not the marker's own. With n entries before,
            // the marker entry is n and the keep n + 1, and the mark is bound to n + 1. For a
            // plain marker, its own entry is the last one.
            EXPECT_EQ(s.lastMarker->edit, cuts().size() - 1) << "bound to the last entry appended";
        }

        // Looks at the flash twice: 100 ms in, when it must still be near its full opacity, and
        // 1.1 s in, when it must have settled. While rolling it goes from about 0.5 to 0; in
        // standby it stays at 0.2 under the overlay.
        host.advance(100);
        expectColor(s.flashRect->fill.color, c.flash, "flash");
        EXPECT_NEAR(s.flashRect->alpha, c.after == EditState::Rolling ? 0.5 : 0.2, 0.05);
        host.advance(1000);
        EXPECT_NEAR(s.flashRect->alpha, c.after == EditState::Rolling ? 0 : 0.2, 0.001);
        EXPECT_NEAR(s.standbyOverlay.group->alpha, c.after == EditState::Standby ? 1 : 0, 0.001);
    }
}

// The kept take lasts 10 s and the strip shows 47 s on 230 units, so its section begins 230 *
// 10000 / 47000, about 48.9 units, left of the now-point. The mark must stand there and not at the
// now-point, where the action happened.
TEST_F(EditActions, GoodTakeMarkStandsAtTheStartOfTheKeptTake) {
    host.advance(5000);
    screen->setEdit("check");
    host.advance(10000);
    screen->setEdit("check", "mark");
    const auto& section = *screen->lastSection;
    ASSERT_TRUE(screen->lastMarker);
    EXPECT_DOUBLE_EQ(screen->lastMarker->group->x, section.group->x);
    EXPECT_NEAR(section.group->x, strip().nowX - 49, 0.5);
    EXPECT_DOUBLE_EQ(section.rr->alpha, 0.7);
    expectColor(screen->lastMarker->markerImage->fill.color, kGoodTake, "mark tint");
}

TEST_F(EditActions, NothingBeforeTheStartOrAfterTheSave) {
    for (const char* when : {"before the start", "after the save"}) {
        SCOPED_TRACE(when);
        restart();
        if (std::string(when) == "before the start") {
            // The flag is turned off on a screen that is already recording, which puts the guard
            // alone to the test.
            screen->recordingActive = false;
        } else {
            screen->setEdit("check");
            // Set directly instead of saving, so no closing entries are added. The snapshot below
            // comes after the "check", whose entry is therefore part of the expected record.
            screen->sessionSaved = true;
        }
        const auto entries = cuts();
        // The haptics log is compared by its length: a refused action must not be felt either,
        // since a vibration would tell the user that something was recorded.
        const auto haptics = engine::native::testing::haptics().size();
        for (const char* a : {"check", "cancel", "gag", "mark", "pause", "color", "track"}) screen->setEdit(a);
        screen->setEdit("check", "mark");
        screen->undoLastCut();
        EXPECT_EQ(cuts(), entries);
        EXPECT_EQ(engine::native::testing::haptics().size(), haptics);
    }
}

// The closing entries must get past the guard that refuses ordinary actions after the save, and
// the guard must hold again once they are written. After 5 s of rolling they are "*" and "x", both
// at that same time; in standby the first is "x" as well.
TEST_F(EditActions, ClosingEntriesOfTheSavePassAndEndTheRecord) {
    for (bool standby : {false, true}) {
        SCOPED_TRACE(standby ? "standby" : "rolling");
        restart();
        host.advance(3000);
        if (standby) screen->setEdit("pause");
        host.advance(2000);
        screen->sessionSaved = true;  // the save may mark itself first
        // Taken after the pause, so the entry that began the standby is not counted among the
        // closing ones.
        const std::size_t before = cuts().size();
        const int count = screen->cutCount;
        screen->appendClosingEntries();
        ASSERT_EQ(cuts().size(), before + 2);
        EXPECT_EQ(cuts()[before].e, standby ? "x" : "*");
        EXPECT_EQ(cuts()[before + 1].e, "x");
        EXPECT_EQ(cuts()[before + 1].t, cuts()[before].t) << "a cut of zero length";
        EXPECT_EQ(screen->cutCount, count + 2);
        screen->setEdit("cancel");
        EXPECT_EQ(cuts().size(), before + 2) << "closed again after the closing entries";
    }
}

// The rows run one after another on a single screen, so their order matters: the first "pause"
// enters standby and the second leaves it, and both must feel the same.
TEST_F(EditActions, HapticsPerAction) {
    const std::vector<std::pair<std::string, Haptic>> rows = {
        {"cancel", Haptic::Success}, {"check", Haptic::Warning}, {"gag", Haptic::Warning},
        {"mark", Haptic::Warning},   {"pause", Haptic::Warning}, {"pause", Haptic::Warning},
    };
    for (const auto& [action, kind] : rows) {
        screen->setEdit(action);
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // logged.
        ASSERT_FALSE(engine::native::testing::haptics().empty());
        EXPECT_EQ(engine::native::testing::haptics().back(), kind) << action;
    }
    brevola::shell().vibrate = false;
    const auto n = engine::native::testing::haptics().size();
    screen->setEdit("cancel");
    EXPECT_EQ(engine::native::testing::haptics().size(), n);
}

TEST_F(EditActions, UndoLastCutRule) {
    EditScreen& s = *screen;
    host.advance(2000);
    s.setEdit("gag");
    const std::size_t blooper = cuts().size() - 1;
    // A copy, because the following actions replace lastSection. Its rr is used after the undo to
    // check the colour of the blooper's section.
    auto blooperSection = *s.lastSection;
    host.advance(2000);
    s.setEdit("pause", "cancel");  // standby and cut: not a last cut
    s.setEdit("cancel");           // a cut in standby: not a last cut either
    s.setEdit("pause");            // resume
    EXPECT_EQ(s.lastCutEntry, blooper);

    EXPECT_TRUE(s.undoLastCut());
    // Only the kind of the entry turns from "x" to "*"; the gag flag stays, so the record still
    // shows that the take was a blooper.
    EXPECT_EQ(untimed(cuts()[blooper]), json({{"e", "*"}, {"gag", true}}));
    expectColor(blooperSection.rr->fill.color, kKeep, "undone section");
    EXPECT_FALSE(s.lastCutEntry);
    EXPECT_FALSE(s.lastCutSection);

    const auto entries = cuts();
    // The return value is true here too, so a caller can't use it to tell whether an entry was
    // changed.
    EXPECT_TRUE(s.undoLastCut());  // nothing remembered: nothing changes
    EXPECT_EQ(cuts(), entries);

    // A cut whose section has left the strip: only the entry changes.
    s.setEdit("cancel");
    const std::size_t late = cuts().size() - 1;
    auto lateSection = *s.lastCutSection;
    // The strip spans 47 000 ms, so 100 ms more takes the section closed just now past its far
    // end. The copy above still reaches it after its removal.
    host.advance(47100);
    EXPECT_TRUE(lateSection.group->removed());
    s.undoLastCut();
    EXPECT_EQ(cuts()[late].e, "*");
    expectColor(lateSection.rr->fill.color, kCut, "a removed section is not recoloured");
}

// The label is empty at zero and singular at one. A lone marker leaves it empty, and a good take
// raises it by one although it appends two entries.
TEST_F(EditActions, CutCountText) {
    EXPECT_EQ(EditScreen::cutCountLabel(0), "");
    EXPECT_EQ(EditScreen::cutCountLabel(1), "[1 cut]");
    EXPECT_EQ(EditScreen::cutCountLabel(4), "[4 cuts]");
    EXPECT_EQ(screen->cutCountText->text(), "");
    screen->setEdit("mark");
    EXPECT_EQ(screen->cutCountText->text(), "");
    screen->setEdit("check", "mark");
    EXPECT_EQ(screen->cutCountText->text(), "[1 cut]");
    screen->setEdit("cancel");
    EXPECT_EQ(screen->cutCountText->text(), "[2 cuts]");
}

// The hints fade out fully when connected and to 0.3 when not. A session that already holds an
// entry is a continued one: the mark is then not its first action and the hints stay at 0.8.
TEST_F(EditActions, FirstActionFadesTheHints) {
    struct Row {
        bool connected;
        bool continued;
        double alpha;
    };
    for (const Row& r : {Row{true, false, 0}, Row{false, false, 0.3}, Row{true, true, 0.8}}) {
        restart();
        brevola::shell().connected = r.connected;
        if (r.continued) {
            // Pushed straight into the list, because going through setEdit would itself be the
            // first action and fade the hints.
            CutEntry earlier;
            earlier.t = 100;
            earlier.e = "*";
            cuts().push_back(earlier);
        }
        screen->setEdit("mark");
        host.advance(150);
        for (const auto& t : screen->hintTexts) EXPECT_NEAR(t->alpha, r.alpha, 0.001) << t->text();
    }
}

TEST_F(EditActions, StandbyEnterAndResume) {
    EditScreen& s = *screen;
    host.advance(6000);
    s.setEdit("pause");
    // By 300 ms the fades must be over: the tight tolerances below expect end values, not values
    // on the way.
    host.advance(300);
    EXPECT_EQ(s.editState, EditState::Standby);
    EXPECT_NEAR(s.standbyOverlay.group->alpha, 1, 1e-9);
    EXPECT_NEAR(s.standbyOverlay.check->alpha, 0.5, 1e-9);
    EXPECT_NEAR(s.standbyOverlay.play->xScale, 1, 1e-9);
    EXPECT_NEAR(s.standbyIcon->alpha, 0.5, 1e-9);
    const double standbyStart = *s.lastEditTime;

    host.advance(4700);
    s.setEdit("check");  // resumes
    EXPECT_EQ(s.editState, EditState::Rolling);
    EXPECT_EQ(untimed(cuts().back()), json({{"e", "x"}}));
    // The 300 ms spent on the overlay plus 4700 ms make the 5000 ms between the two edits.
    EXPECT_DOUBLE_EQ(*s.lastEditTime - standbyStart, 5000);
    host.advance(300);
    EXPECT_NEAR(s.standbyOverlay.group->alpha, 0, 1e-9);
    EXPECT_NEAR(s.standbyOverlay.check->alpha, 0, 1e-9);
    EXPECT_EQ(s.rollingIcon->alpha, 1);
    EXPECT_EQ(s.standbyIcon->alpha, 0);
    // The standby period on the strip: red, about 5 s wide.
    auto secs = sections();
    ASSERT_GE(secs.size(), 2u);
    // Index 1 because the resume closed two sections and the empty one, closed last, comes first.
    // The width is 230 * 5000 / 47000, about 24.5, less 1 unit: about 23.5.
    EXPECT_NEAR(secs[1]->width(), 230 * 5000 / 47000.0 - 1, 0.5);
}

// An empty timeline stands for a screen without a strip. The good take gives two entries and the
// cut a third, so the cut is entry 2 while the count is 2. With no section to remember, the undo
// must still change the entry.
TEST_F(EditActions, NoStripStillRecords) {
    screen->timeline = brevola::Timeline{};
    screen->setEdit("check", "mark");
    screen->setEdit("cancel");
    ASSERT_EQ(cuts().size(), 3u);
    EXPECT_EQ(screen->cutCount, 2);
    EXPECT_EQ(screen->lastCutEntry, 2u);
    EXPECT_FALSE(screen->lastCutSection);
    EXPECT_TRUE(screen->undoLastCut());
    EXPECT_EQ(cuts()[2].e, "*");
}

}  // namespace
