// The edit screen's panels on a recording session: one panel per slot and
// closePanels, Marker Settings writing into its entry, the picker's CHAPTER
// pick, Clip Settings' colours, cut and undo alerts, AUTO CLOSE, Tag Clips,
// native fields out of sight under covers, and nothing edited after the save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editSession_screen_support.h"
#include "engine/native/testing.h"
#include "qd/app-utils.h"

using nlohmann::json;
namespace display = engine::display;
namespace native = engine::native;

namespace {

using brevola::CutEntry;
using brevola::EditScreen;
using editscreen::ScreenTest;

// Each test starts from a recording session that has run for a second, drives the screen through
// its own methods or through taps on named controls, and then checks the stored entries, the panel
// pointers and the drawn colours together. setEdit appends an entry and leaves lastMarker or
// lastSection describing what it drew, so it has to run before either is dereferenced. Their edit
// is an index into the session's cuts, which entry() turns back into the record. Panels change
// that entry in place, so the index stays good while a test opens and closes them.
class PanelTest : public ScreenTest {
protected:
    EditScreen* s = nullptr;
    void SetUp() override {
        ScreenTest::SetUp();
        s = &start();
        host.advance(1000);
    }
    // at() throws on an index past the end, so a wrong index fails the test instead of reading
    // stray memory. The reference lasts only until the next entry is appended, since cuts is a
    // vector and may move.
    CutEntry& entry(std::size_t i) { return s->currentSession->cuts.at(i); }
    // Bottom panels in the view (a closed one is gone once it has slid away).
    int bottomPanels() {
        // This check moves the clock: without the 300 ms a panel still sliding out would be
        // counted beside the one that replaced it.
        host.advance(300);
        return static_cast<int>(
            apptest::findAll([](const display::DisplayObject& o) { return o.name.rfind("panel:", 0) == 0; }, view())
                .size());
    }
    static display::Color hexColor(const std::string& h) { return qd::AppUtils::hexToRGB(h); }
};

TEST_F(PanelTest, OnePanelPerSlotAndClosePanelsLeavesTheCovers) {
    s->showSegmentPanel();
    EXPECT_EQ(bottomPanels(), 1);
    s->showHighlightPanel();
    // The segment panel has a pointer of its own, while highlights and tags share toolPanel. For
    // the tag panel the pointer alone would prove nothing, so its title is checked as well.
    EXPECT_FALSE(s->segmentPanel);
    ASSERT_TRUE(s->toolPanel);
    EXPECT_EQ(bottomPanels(), 1);
    s->showTagPanel();
    EXPECT_EQ(bottomPanels(), 1);
    EXPECT_TRUE(text("Tag Clips", s->toolPanel.get()));

    s->setEdit("check");
    ASSERT_TRUE(s->lastSection);
    s->showClipPanel(*s->lastSection);
    ASSERT_TRUE(s->clipPanel);
    s->showOptionsPanel();  // closes the bottom panels first
    // The count is zero although Clip Settings is still open: covers do not carry the "panel:"
    // name prefix, so only the bottom slot is counted.
    EXPECT_EQ(bottomPanels(), 0);
    s->closePanels();
    EXPECT_TRUE(s->clipPanel);
    EXPECT_TRUE(s->optionsPanel);
}

TEST_F(PanelTest, MarkerSettingsWritesLabelDescriptionColourAndChapter) {
    s->setEdit("mark");
    ASSERT_TRUE(s->lastMarker);
    const std::size_t at = *s->lastMarker->edit;
    s->showMarkerPanel(&*s->lastMarker);
    host.advance(300);
    ASSERT_TRUE(s->markerPanel);
    EXPECT_TRUE(text("Marker Settings", s->markerPanel.get()));

    // One tap has to reach three places: the entry stores the colour's name, the marker already
    // drawn takes its fill, and the swatches show the choice by dimming the others to 0.2.
    tapNamed("markerSwatch:Green", s->markerPanel.get());
    EXPECT_EQ(entry(at).color, "Green");
    EXPECT_EQ(s->lastMarker->markerImage->fill.color, hexColor("00ad00"));
    EXPECT_DOUBLE_EQ(s->lastMarker->group->alpha, 1);
    for (const auto& sw : s->markerSwatches) EXPECT_DOUBLE_EQ(sw->alpha, sw->name == "markerSwatch:Green" ? 1 : 0.2);

    // CHAPTER twice leaves no fx; three times leaves it on.
    for (const char* expected : {"chapter", "", "chapter"}) {
        tapNamed("chapterToggle", s->markerPanel.get());
        // value_or reads a missing fx as an empty string, so the middle round accepts either a
        // removed or an emptied value.
        EXPECT_EQ(entry(at).fx.value_or(""), expected);
    }
    // The loop ended on its third tap with the chapter on, which is why the caption is at full
    // strength here.
    EXPECT_DOUBLE_EQ(s->fxCaption->alpha, 1);

    ASSERT_TRUE(s->nameField && s->descField);
    EXPECT_EQ(s->nameField->look().placeholder, "Label");
    EXPECT_EQ(s->descField->look().placeholder, "Description");
    native::testing::typeText(*s->nameField, "Intro");
    native::testing::typeText(*s->descField, "The host walks in");
    // The typed texts are checked only once CLOSE has dropped both the panel and editMarker, so
    // they must have reached the entry by then.
    tapText("CLOSE", s->markerPanel.get());
    EXPECT_FALSE(s->markerPanel);
    EXPECT_FALSE(s->editMarker);
    EXPECT_EQ(entry(at).label, "Intro");
    EXPECT_EQ(entry(at).desc, "The host walks in");

    // Opened again: the stored texts fill the fields; emptied ones keep them.
    s->showMarkerPanel(&*s->lastMarker);
    ASSERT_TRUE(s->nameField);
    EXPECT_EQ(s->nameField->text(), "Intro");
    native::testing::typeText(*s->nameField, "");
    s->closePanels();
    EXPECT_EQ(entry(at).label, "Intro");
}

TEST_F(PanelTest, GoodTakeMarkEditsItsKeepEntry) {
    s->setEdit("check", "mark");
    ASSERT_TRUE(s->lastMarker);
    const std::size_t at = *s->lastMarker->edit;
    // The marker of a good take points at the keep entry, not at an entry of kind "m", so a colour
    // picked in the panel has to land on the keep.
    EXPECT_EQ(entry(at).e, "*");
    s->showMarkerPanel(&*s->lastMarker);
    host.advance(300);
    tapNamed("markerSwatch:Pink", s->markerPanel.get());
    EXPECT_EQ(entry(at).color, "Pink");
}

TEST_F(PanelTest, ChapterPickOfTheMarkerPickerOpensMarkerSettings) {
    s->setEdit("mark");
    const std::size_t at = *s->lastMarker->edit;
    // Starting from Red makes the later Blue a proof that the pick overwrote a colour that was
    // already there.
    entry(at).color = "Red";
    auto circle = std::make_shared<display::Rect>(27, 27);
    // The handler takes its choice from the fields of the tapped object, so a plain Rect is enough
    // to drive it: idx 1 gives Blue, and extype adds the chapter and opens Marker Settings.
    circle->fields["idx"] = 1;
    circle->fields["extype"] = "chapter";
    engine::input::TapEvent tap;
    // The event holds a bare pointer, so circle must outlive both picks that use this tap.
    tap.target = circle.get();
    s->onPickMarkerColor(tap);
    EXPECT_EQ(entry(at).color, "Blue");
    EXPECT_EQ(entry(at).fx, "chapter");
    ASSERT_TRUE(s->markerPanel);
    for (const auto& sw : s->markerSwatches) EXPECT_DOUBLE_EQ(sw->alpha, sw->name == "markerSwatch:Blue" ? 1 : 0.2);
    EXPECT_EQ(s->fxCaption->fill.color, hexColor(brevola::shell().btnclr));

    // A clip pick colours the section closed last.
    s->closePanels();
    s->setEdit("check");
    // Assigning the whole map also drops extype, so the clip pick sees an index only; 5 gives
    // Teal.
    circle->fields = {{"idx", 5}};
    s->onPickClipColor(tap);
    EXPECT_EQ(s->currentSession->cuts.back().color, "Teal");
    EXPECT_EQ(s->lastSection->rr->fill.color, hexColor("019798"));
}

TEST_F(PanelTest, ClipSettingsColoursCutsAndTheUndoAlertRestores) {
    s->setEdit("check");
    ASSERT_TRUE(s->lastSection);
    // The copy keeps handles to the same drawn objects, so later checks through section.rr and
    // section.group see what the screen does to the strip.
    const brevola::TimelineSection section = *s->lastSection;
    const std::size_t at = section.edit;

    s->showClipPanel(section);
    ASSERT_TRUE(s->clipPanel);
    EXPECT_FALSE(qd::app().alertPopup);  // a kept section never asks to undo
    host.advance(500);
    tapNamed("clipSwatch:Teal", s->clipPanel.get());
    EXPECT_EQ(entry(at).color, "Teal");
    EXPECT_EQ(section.rr->fill.color, hexColor("019798"));
    EXPECT_FALSE(s->clipPanel);

    s->showClipPanel(section);
    host.advance(500);
    // The button only asks; the entry turns from "*" to "x" in place once the alert is confirmed,
    // and no second entry is needed for the cut.
    tapText("CUT CLIP", s->clipPanel.get());
    EXPECT_EQ(alertText(), "Cut this clip section?");
    tapAlertButton("Cut Clip");
    EXPECT_EQ(entry(at).e, "x");
    EXPECT_EQ(section.rr->fill.color, (display::Color{1, 0, 0}));
    EXPECT_FALSE(s->clipPanel);

    // Now the section asks to undo, and never opens Clip Settings.
    struct Step {
        const char* button;
        const char* e;
        json gag;  // null: no key
    };
    // The steps build on each other: each one starts from the state the last one left, so setting
    // the blooper a second time shows that removing it left nothing in the way.
    const Step steps[] = {{"Set Blooper", "x", true},
                          {"Remove Blooper", "x", nullptr},
                          {"Set Blooper", "x", true},
                          {"Undo Cut", "*", false}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.button);
        s->showClipPanel(section);
        EXPECT_FALSE(s->clipPanel);
        EXPECT_EQ(alertText(), "Undo this cut?\r\n\r\n");
        tapAlertButton(st.button);
        EXPECT_EQ(entry(at).e, st.e);
        // The check goes through JSON to tell a missing key from a stored false: a missing gag
        // reads as null, which matches Remove Blooper, while Undo Cut leaves the key there as
        // false.
        const json j = entry(at);
        EXPECT_EQ(j.value("gag", json()), st.gag);
    }
    EXPECT_EQ(section.rr->fill.color, (display::Color{0, 0.9, 0}));
    EXPECT_FALSE(section.group->removed());
}

// Each tap on the strip rebuilds the section from what it finds there, so the
// blooper icon follows the entry whichever earlier tap drew it.
TEST_F(PanelTest, BlooperIconFollowsTheEntryAcrossTapsOnTheStrip) {
    host.advance(2000);
    s->setEdit("cancel");
    ASSERT_TRUE(s->lastSection);
    const brevola::TimelineSection section = *s->lastSection;
    // Counts the icons still attached under the section's group, so an icon drawn twice would show
    // as 2 and one left behind as 1 where 0 is expected.
    auto icons = [&] {
        return apptest::findAll(
                   [](const display::DisplayObject& o) {
                       auto* i = dynamic_cast<const display::Image*>(&o);
                       return i && i->path() == "img/imgGag.png" && !i->removed();
                   },
                   section.group.get())
            .size();
    };
    struct Step {
        const char* button;
        std::size_t icons;
        // Null means no picture is taken for the step.
        const char* screenshot = nullptr;
    };
    const Step steps[] = {{"Set Blooper", 1},
                          {"Remove Blooper", 0},
                          {"Set Blooper", 1},
                          {"Remove Blooper", 0},
                          {"Set Blooper", 1, "editSession-blooper-set"},
                          {"Undo Cut", 0, "editSession-blooper-undone"}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.button);
        ASSERT_TRUE(section.onStrip());
        const auto b = section.group->contentBounds();
        // The tap goes in through the host at the middle of the section's bounds, so it takes the
        // strip's own input path rather than calling showClipPanel. The bounds are read anew in
        // each round.
        host.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        EXPECT_EQ(alertText(), "Undo this cut?\r\n\r\n");
        tapAlertButton(st.button);
        EXPECT_EQ(icons(), st.icons);
        if (st.screenshot) host.screenshot(st.screenshot);
    }
    EXPECT_EQ(entry(section.edit).e, "*");
    EXPECT_EQ(entry(section.edit).gag, std::optional<bool>(false));
    EXPECT_EQ(section.rr->fill.color, (display::Color{0, 0.9, 0}));
}

TEST_F(PanelTest, AutoCloseFollowsItsPropertyAndTheToggle) {
    struct Case {
        json stored;
        bool tapToggle;
        bool closesAfterAdd;
    };
    // The result is the stored value, with null counting as off, flipped by a tap: null with a tap
    // closes the panel after an add, and true with a tap keeps it open.
    const Case cases[] = {
        {nullptr, false, false}, {nullptr, true, true}, {true, false, true}, {true, true, false}, {false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.dump() + (c.tapToggle ? " tapped" : ""));
        // The property is set before the panel opens, because autoClose is expected to match it as
        // soon as the panel is up.
        qd::app().setProp("optAutoClose", c.stored);
        s->showSegmentPanel();
        host.advance(300);
        ASSERT_TRUE(s->segmentPanel);
        EXPECT_EQ(s->autoClose, c.stored == json(true));
        if (c.tapToggle) {
            tapNamed("autoCloseToggle", s->segmentPanel.get());
            // The toggle writes the property as well as the flag, so the choice outlasts this
            // panel.
            EXPECT_EQ(qd::app().getProp("optAutoClose"), !(c.stored == json(true)));
        }
        EXPECT_EQ(s->autoClose, c.closesAfterAdd);
        native::testing::typeText(*s->nameField, "Interview");
        tapText("New Segment", s->segmentPanel.get());
        EXPECT_EQ(s->currentSession->cuts.back().label, "Interview");
        EXPECT_EQ(s->segmentPanel == nullptr, c.closesAfterAdd);
        // The field is looked at only if the panel stayed open; it must then be empty, ready for
        // the next segment's name.
        if (!c.closesAfterAdd) {
            EXPECT_EQ(s->nameField->text(), "");
        }
        s->closePanels();
    }
}

TEST_F(PanelTest, HighlightButtonsAndTagTilesAddEntries) {
    s->showHighlightPanel();
    host.advance(300);
    const char* lengths[] = {"15 sec", "30 sec", "1 min", "2 min"};
    for (const char* l : lengths) EXPECT_TRUE(text(l, s->toolPanel.get())) << l;
    qd::app().setProp("optAutoClose", false);
    // The property changed while the panel was already open, hence the explicit redraw before the
    // tap.
    s->drawAutoClose();
    tapText("1 min", s->toolPanel.get());
    // The lengths are stored in seconds, so "1 min" becomes 60, and "h" marks the entry as a
    // highlight.
    EXPECT_EQ(s->currentSession->cuts.back().len, 60);
    EXPECT_EQ(s->currentSession->cuts.back().f, "h");

    s->showTagPanel();
    host.advance(300);
    const std::size_t before = s->currentSession->cuts.size();
    // Equal tags in a row are not merged: three taps at the same moment must give three entries.
    for (int i = 0; i < 3; ++i) tapText("Good", s->toolPanel.get());
    ASSERT_EQ(s->currentSession->cuts.size(), before + 3);
    EXPECT_EQ(s->currentSession->cuts.back().e, "t");
    EXPECT_EQ(s->currentSession->cuts.back().tg, 1);
    EXPECT_TRUE(s->toolPanel);  // tags leave the panel open
}

TEST_F(PanelTest, NativeFieldsLeaveSightUnderAlertsAndClipSettings) {
    s->setEdit("mark");
    s->showMarkerPanel(&*s->lastMarker);
    host.advance(300);
    // Keeping the handle lets the later checks follow this one field while covers come and go.
    auto field = s->nameField;
    ASSERT_TRUE(field);
    s->setEdit("check");
    s->showClipPanel(*s->lastSection);
    EXPECT_FALSE(field->visible);
    s->closeClipPanel();
    EXPECT_TRUE(field->visible);

    // An alert hides the field in another way than Clip Settings does: it moves the field instead
    // of clearing visible, so the old y is kept to show that Cancel puts it back exactly.
    const double y = field->y;
    s->showUndoLastCut();
    host.advance(300);
    ASSERT_TRUE(qd::app().alertPopup);
    EXPECT_NE(field->y, y);
    tapAlertButton("Cancel");
    EXPECT_DOUBLE_EQ(field->y, y);
}

TEST_F(PanelTest, NothingEditsTheRecordAfterTheSave) {
    s->setEdit("mark");
    s->setEdit("check");
    // Marker and section are copied while they are valid, so the calls after the save are refused
    // for the save and not for want of a target.
    const auto marker = *s->lastMarker;
    const auto section = *s->lastSection;
    s->showMarkerPanel(&marker);
    native::testing::typeText(*s->nameField, "typed before the save");
    // Setting the flag by hand keeps the rest of saving out of the test; the typed label is still
    // pending in the open panel at this point.
    s->sessionSaved = true;
    // The whole record is kept as JSON, so the comparison at the end catches a changed field as
    // well as an added entry.
    const json before = *s->currentSession;

    s->closePanels();  // the save closes the panels: the typed label is not stored
    s->showMarkerPanel(&marker);
    EXPECT_FALSE(s->markerPanel);
    s->showClipPanel(section);
    EXPECT_FALSE(s->clipPanel);
    EXPECT_FALSE(qd::app().alertPopup);
    s->showSegmentPanel();
    s->showHighlightPanel();
    s->showTagPanel();
    EXPECT_FALSE(s->segmentPanel);
    EXPECT_FALSE(s->toolPanel);
    auto circle = std::make_shared<display::Rect>(27, 27);
    circle->fields["idx"] = 2;
    engine::input::TapEvent tap;
    tap.target = circle.get();
    s->onPickClipColor(tap);
    s->onPickMarkerColor(tap);
    EXPECT_EQ(json(*s->currentSession), before);
}

}  // namespace
