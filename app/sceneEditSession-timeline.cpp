// The timeline strip: the band under the header that shows the last 45
// seconds or so of the session. Everything enters at the now-point, 100 units
// left of the screen's right edge, and drifts left by (screen width - 90) in
// timelineWindow. Each moving object gets one linear transition when it is
// placed, and that transition's completion removes it: nothing walks the strip
// and nothing is moved frame by frame, so the strip holds only what is
// visible, however long the session runs.
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/drawHelpers.h"
#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneEditSession.h"
#include "engine/time/clock.h"
#include "qd/app-utils.h"

namespace brevola {

namespace display = engine::display;
namespace ttime = engine::time;

namespace {

using ttime::animate;

constexpr const char* kMonoFont = "UbuntuMono-Regular.ttf";
constexpr const char* kSegmentClr = "02a5e9";
constexpr const char* kGoodTakeClr = "d76603";

display::Color hex(std::string_view h) { return qd::AppUtils::hexToRGB(h); }

// The live section has its own pair of colors; kKeep and kCut are for sections already closed.
const display::Color kLiveRolling{0, 0.5, 1};
const display::Color kLiveStandby{1, 0, 0};
const display::Color kKeep{0, 0.7, 0};
const display::Color kCut{1, 0, 0};
const display::Color kYellow{1, 1, 0};
const display::Color kTagPlate{0.11, 0.12, 0.16};  // the strip's band over the screen's background
const display::Color kBlack{0, 0, 0};

using draw::addText;  // white, centred unless told otherwise

}  // namespace

// ---- building ---------------------------------------------------------------------

void EditScreen::buildTimeline(const SceneHeader& header, Group* parent) {
    // Without a parent the strip goes on the screen's view; if that is missing too, nothing is
    // built and the previous state stays untouched.
    if (!parent) parent = viewHandle().get();
    if (!parent) return;
    const ScreenMeasures m = ScreenMeasures::current();
    Timeline& tl = timeline;
    // Starting from an empty state drops the travel id and barMovingSince of an earlier strip,
    // which liveSectionLeft would otherwise count from.
    tl = Timeline{};

    const double headerHeight = header.band ? header.band->height() : 50;
    const double bandTop = m.safeTop + headerHeight;
    tl.centerY = bandTop + 20;
    const double stripOffset = m.Wv - m.cx + m.left - 100;
    // m.cx cancels out, leaving m.left + m.Wv - 100. With left 0 and a width of 400 the now-point
    // is at 300, the strip is 300 wide and the travel is 310.
    tl.nowX = m.cx + stripOffset;
    tl.stripLeft = m.left;
    tl.stripWidth = m.Wv - 100;
    // 10 more than the strip's width, so an object placed at the now-point ends 10 beyond the
    // strip's left edge before it is removed.
    tl.travel = m.Wv - 90;
    tl.height = 35;

    tl.group = parent->addGroup();
    tl.group->name = "timeline";
    tl.band = tl.group->addRect(m.left + m.Wv / 2, tl.centerY, m.Wv, 40);
    tl.band->setFillColor(0, 0, 0);
    tl.band->alpha = 0.3;

    tl.nowLine = tl.group->addLine(tl.nowX, tl.centerY - 25, tl.nowX, tl.centerY + 25);
    tl.nowLine->setStrokeColor({1, 0, 0});
    tl.nowLine->strokeWidth = 1;
    tl.nowLine->alpha = 0;
    tl.pointer = tl.group->addImage("img/pointer.png", 43, 43);
    tl.pointer->x = tl.nowX;
    tl.pointer->y = tl.centerY - 4;
    tl.pointer->setFillColor(1, 0, 0);
    tl.pointer->alpha = 0.8;

    // The container's right edge is the now-point and its clip hides whatever lies to the right of
    // it. That is what lets the live bar and an open segment's line be drawn far too long and
    // still seem to grow.
    tl.cc = tl.group->addContainer(tl.stripWidth, tl.height);
    tl.cc->name = "timeline.cc";
    tl.cc->anchorX = 1;
    tl.cc->x = tl.nowX;
    tl.cc->y = tl.centerY;
    auto faint = tl.cc->addRect(0, 0, tl.stripWidth, tl.height);
    faint->setFillColor(1, 1, 1);
    faint->alpha = 0.05;
    // The contents are placed in content x and in y from the centre line.
    tl.track = tl.cc->addGroup();
    // The container's own origin is its centre, at nowX - stripWidth / 2; this offset cancels it,
    // so content x equals x in the parent group. In the example above the centre is 150, the track
    // is at -150, and a child at 300 lands on the now-point.
    tl.track->x = -(tl.nowX - tl.stripWidth / 2);

    // Only the left edge matters: it marks where the live section began. Placed at nowX the bar is
    // wholly clipped, and it comes into view as it drifts left.
    tl.bar = display::make<display::Container>(tl.track.get(), m.Wv, 50);
    tl.bar->name = "timeline.bar";
    tl.bar->anchorX = 0;
    tl.bar->x = tl.nowX;
    tl.bar->alpha = 0.4;
    tl.barRect = tl.bar->addRect(0, 0, m.Wv, 50);
    tl.barRect->setFillColor(kLiveRolling);
    auto line = tl.bar->addRect(0, tl.height / 2 - 0.5, m.Wv, 1);
    line->setFillColor(1, 1, 1);

    // Kept outside the clipped container, because the arrow is centred on the strip's lower edge
    // and its lower half would be cut off.
    tl.checkpoint = parent->addGroup();
    tl.checkpoint->name = "timeline.checkpoint";
    tl.arrow = tl.checkpoint->addImage("qd/img/button-back.png", 22, 22);
    tl.arrow->rotation = 90;
    tl.arrow->x = tl.nowX;
    tl.arrow->y = tl.centerY + tl.height / 2;
    tl.arrow->alpha = 0;

    tl.cuttime = addText(*tl.track, "00:00", kMonoFont, 11, tl.nowX - 5, 0);
    tl.cuttime->anchorX = 1;
    tl.cuttime->align = display::TextAlign::Right;
    tl.cuttime->alpha = 0.7;
    // Added to the group and not to the track, since it stands right of the now-point, where the
    // clip would hide it.
    tl.barTx = addText(*tl.group, "00:00", kMonoFont, 23, m.left + m.Wv - 42, tl.centerY);
    tl.barTx->alpha = 0.6;

    // The container and the time text were added after these two and would cover them where they
    // overlap.
    tl.nowLine->toFront();
    tl.pointer->toFront();
}

// ---- travel -----------------------------------------------------------------------

ttime::TransitionId EditScreen::startTravel(const std::shared_ptr<display::DisplayObject>& object, bool keep) {
    // Distance and duration are the same whatever the starting x, so objects all move at one speed
    // and keep their spacing. With keep set, the object stays where the travel ends: this is for
    // the bar, arrows and open segment lines, which other code still reads or replaces.
    if (!object) return 0;
    ttime::TransitionSpec t;
    t.values = {{ttime::Property::X, object->x - timeline.travel}};
    t.time = timelineWindow;
    if (!keep) {
        // Held weakly so that the transition's callback does not keep alive an object that was
        // removed earlier.
        std::weak_ptr<display::DisplayObject> weak = object;
        t.onComplete = [weak] {
            if (auto o = weak.lock()) o->removeSelf();
        };
    }
    return ttime::transitionTo(object, std::move(t));
}

// Derives the live section's left edge from the elapsed time, by the same linear motion as
// startTravel, rather than from the bar's last drawn position. Halfway through the window, with
// nowX 300 and travel 310, it is 300 - 155 = 145.
double EditScreen::liveSectionLeft() const {
    const Timeline& tl = timeline;
    if (!tl.bar) return tl.nowX;
    // A bar at rest has no start time, and its own x is then exact.
    if (!tl.barMovingSince) return tl.bar->x;
    // Clamped because a section may run longer than the window; its left edge then stays at nowX -
    // travel, where the bar stopped too.
    const double f = std::clamp((ttime::now() - *tl.barMovingSince) / timelineWindow, 0.0, 1.0);
    return tl.nowX - tl.travel * f;
}

void EditScreen::startTimeline() {
    Timeline& tl = timeline;
    if (!tl.bar || tl.bar->removed()) return;
    // A travel still running would keep moving the bar after it is put back at the now-point.
    ttime::cancelTransition(tl.barTravel);
    tl.bar->x = tl.nowX;
    tl.barTravel = startTravel(tl.bar, true);
    tl.barMovingSince = ttime::now();
    placeCheckpoint(true);
}

void EditScreen::stopTimeline() {
    Timeline& tl = timeline;
    if (!tl.bar || tl.bar->removed()) return;
    // Taken before barMovingSince is cleared, since without it the function only returns the bar's
    // x.
    const double left = liveSectionLeft();
    ttime::cancelTransition(tl.barTravel);
    tl.barTravel = 0;
    tl.barMovingSince.reset();
    // From here liveSectionLeft returns this value, so a section closed while the strip stands
    // still gets the right width.
    tl.bar->x = left;
}

// Marks where the live section begins. The first call moves the arrow made by buildTimeline; later
// calls fade that one out and bring in a new one at the now-point.
void EditScreen::placeCheckpoint(bool first) {
    Timeline& tl = timeline;
    if (!tl.checkpoint || tl.checkpoint->removed()) return;
    const double bottom = tl.centerY + tl.height / 2;
    if (first && tl.arrow && !tl.arrow->removed()) {
        // The built arrow rises into place from 10 lower.
        tl.arrow->x = tl.nowX;
        tl.arrow->y = bottom + 10;
        animate(tl.arrow, {{ttime::Property::Y, bottom}, {ttime::Property::Alpha, 0.3}}, 100);
        // The rise changes y and alpha and the travel changes x, so both can run on the arrow at
        // once.
        startTravel(tl.arrow, true);
        return;
    }
    if (tl.arrow && !tl.arrow->removed()) {
        auto old = tl.arrow;
        std::weak_ptr<display::DisplayObject> weak = old;
        // The old arrow travels with keep set, so nothing else removes it: this fade's completion
        // has to.
        animate(old, {{ttime::Property::Y, old->y + 8}, {ttime::Property::Alpha, 0}}, 100, 0, ttime::easing::linear,
                [weak] {
                    if (auto o = weak.lock()) o->removeSelf();
                });
    }
    tl.arrow = tl.checkpoint->addImage("qd/img/button-back.png", 22, 22);
    tl.arrow->rotation = 90;
    tl.arrow->x = tl.nowX;
    // Enters from 40 below the strip's edge and comes to rest 8 below it.
    tl.arrow->y = bottom + 40;
    tl.arrow->alpha = 0;
    animate(tl.arrow, {{ttime::Property::Y, bottom + 8}, {ttime::Property::Alpha, 0.3}}, 150);
    startTravel(tl.arrow, true);
}

// ---- sections ---------------------------------------------------------------------

namespace {
constexpr const char* kBlooperIconName = "timeline.blooper";
}  // namespace

// The icon is found by name among the group's children because the struct holds no pointer to it.
// A section put together anew in a tap handler can therefore find it as well.
std::shared_ptr<Image> TimelineSection::blooperIcon() const {
    if (!onStrip()) return nullptr;
    for (const auto& child : group->children()) {
        if (child->name == kBlooperIconName && !child->removed()) return std::dynamic_pointer_cast<Image>(child);
    }
    return nullptr;
}

// Can be called repeatedly with the same value: an icon already there is not added twice, and
// hiding one that is absent does nothing.
void TimelineSection::showBlooperIcon(bool shown) const {
    if (!onStrip()) return;
    auto icon = blooperIcon();
    if (!shown) {
        if (icon) icon->removeSelf();
        return;
    }
    if (icon) return;
    icon = group->addImage("img/imgGag.png", 14, 14);
    icon->name = kBlooperIconName;
    // Measured from the section's centre: in a section 100 wide the icon is centred at 40, which
    // leaves 3 free at its right edge.
    icon->x = group->width() / 2 - 10;
}

// Turns the stretch from the live section's left edge to now into a section of its own and
// restarts the live bar. The kind colors the section just closed, while the state, the one that
// begins now, colors the live bar.
std::optional<TimelineSection> EditScreen::addSection(const std::string& kind, EditState state, std::size_t entry) {
    Timeline& tl = timeline;
    if (!tl.bar || tl.bar->removed() || !tl.track || !currentSession || entry >= currentSession->cuts.size()) {
        return std::nullopt;
    }
    const CutEntry& e = currentSession->cuts[entry];

    // Has to be read before the bar is put back at the now-point below; afterwards the start of
    // the closed section is lost.
    const double left = liveSectionLeft();
    ttime::cancelTransition(tl.barTravel);
    tl.barTravel = 0;
    const bool rolling = state == EditState::Rolling;
    tl.barRect->setFillColor(rolling ? kLiveRolling : kLiveStandby);
    showEditStateIcons(rolling);

    // One unit less leaves a gap between neighbours. Two cuts in quick succession could make it
    // negative (300 - 299.5 - 1), hence the floor at 0.
    const double width = std::max(0.0, tl.nowX - left - 1);
    TimelineSection s;
    s.edit = entry;
    s.group = std::make_shared<display::Container>(width, tl.height);
    s.group->name = "timeline.section";
    s.group->anchorX = 0;
    s.group->x = left;
    s.group->alpha = 0.6;
    // Inserted at the bottom of the track, so the live bar and marks already there stay above it.
    tl.track->insert(0, s.group);
    s.rr = s.group->addRect(0, 0, width, tl.height);
    if (kind == "check") {
        // A kept section whose entry has a color is drawn in orange, whichever color that is;
        // without one it is green.
        s.rr->setFillColor(e.color ? hex("ff9900") : kKeep);
    } else {
        s.rr->setFillColor(kCut);
        s.rr->fields["edit"] = static_cast<std::uint64_t>(entry);
    }
    auto line = s.group->addRect(0, tl.height / 2 - 0.5, width, 1);
    line->setFillColor(1, 1, 1);
    line->alpha = 0.6;
    if (e.track && *e.track > 1) {
        s.tracki = s.group->addImage("img/cliptrack.png", 14, 14);
        s.tracki->x = width / 2 - 10;
    }
    s.showBlooperIcon(e.gag.value_or(false));
    // The tap handler holds the parts weakly: the section owns the handler.
    std::weak_ptr<display::Container> wg = s.group;
    std::weak_ptr<Rect> wr = s.rr;
    std::weak_ptr<Image> wt = s.tracki;
    s.group->addTapListener([this, alive = std::weak_ptr<int>(alive_), wg, wr, wt, entry](const auto&) {
        if (alive.expired()) return true;
        // Locking may give null for parts that are gone, or for a track icon that never existed;
        // only the group is required to open the panel.
        TimelineSection tapped{wg.lock(), wr.lock(), wt.lock(), entry};
        if (tapped.group) showClipPanel(tapped);
        return true;
    });
    lastSection = s;

    tl.bar->x = tl.nowX;
    tl.barTravel = startTravel(tl.bar, true);
    // Set together with the travel, because liveSectionLeft computes the next section's start from
    // this moment.
    tl.barMovingSince = ttime::now();

    startTravel(s.group);
    animate(s.group, {{ttime::Property::YScale, 0}}, 50);
    // Waits out the 50 ms collapse, then springs the section back to full height. Only the y scale
    // is involved, so the drift goes on undisturbed.
    animate(s.group, {{ttime::Property::YScale, 1}}, 150, 50, ttime::easing::outBack);
    placeCheckpoint(false);
    return s;
}

// ---- marks ------------------------------------------------------------------------

TimelineMarker EditScreen::drawEditMarker(std::size_t entry, double x, bool goodTake) {
    TimelineMarker mk;
    mk.edit = entry;
    if (!timeline.track || timeline.track->removed()) return mk;
    mk.group = timeline.track->addGroup();
    mk.group->name = "timeline.marker";
    mk.group->x = x;
    auto outer = mk.group->addImage("img/marker.png", 25, 25);
    outer->alpha = 0.7;
    mk.markerImage = mk.group->addImage("img/marker.png", 21, 21);
    if (goodTake) {
        mk.group->alpha = 1;
        mk.markerImage->setFillColor(hex(kGoodTakeClr));
    } else {
        mk.group->alpha = 0.4;
    }
    std::weak_ptr<Group> wg = mk.group;
    std::weak_ptr<Image> wi = mk.markerImage;
    mk.group->addTapListener([this, alive = std::weak_ptr<int>(alive_), wg, wi, entry](const auto&) {
        if (alive.expired()) return true;
        TimelineMarker tapped{wg.lock(), wi.lock(), entry, false};
        // The marker is a local rebuilt for this tap, so the pointer is valid only during the
        // call.
        if (tapped.group) showMarkerPanel(&tapped);
        return true;
    });
    startTravel(mk.group);
    return mk;
}

std::optional<TimelineMarker> EditScreen::addMarkerUI(std::size_t entry, std::optional<double> len) {
    Timeline& tl = timeline;
    if (!tl.track || tl.track->removed() || !currentSession || entry >= currentSession->cuts.size()) {
        return std::nullopt;
    }
    const CutEntry& e = currentSession->cuts[entry];
    const std::string f = e.f.value_or("");
    // The track's y is counted from the centre line: with a height of 35 these are -17.5 and 17.5.
    const double top = -tl.height / 2, bottom = tl.height / 2;
    lightQuickButtons();

    TimelineMarker mk;
    mk.edit = entry;
    mk.group = std::make_shared<Group>();
    mk.group->name = "timeline.mark." + f;
    mk.group->x = tl.nowX;
    mk.group->y = top + 10;
    // The highlight's length as a share of the window. If the window is 45 s and the strip 300
    // wide, 15 s gives a third, and the start mark goes 100 left of the now-point.
    double fraction = len ? *len * 1000 / timelineWindow : 0;
    if (len && fraction < 1) mk.group->x -= tl.stripWidth * fraction;
    auto outer = mk.group->addImage("img/marker.png", 25, 25);
    mk.markerImage = mk.group->addImage("img/marker.png", 21, 21);
    mk.markerImage->setFillColor(kBlack);
    mk.markerImage->alpha = 0.4;

    if (f == "seg" || f == "segx") {
        // Segment marks are turned over and set at the lower edge, which keeps them apart from
        // highlight marks at the upper one.
        mk.group->rotation = 180;
        mk.group->y = bottom - 10;
        outer->setFillColor(hex(kSegmentClr));
        if (f == "segx") {
            auto square = mk.group->addRect(0, 0, 4, 4);
            square->setFillColor(1, 1, 1);
        } else {
            mk.group->addImage("img/segmentIcon.png", 11, 11);
            // The segment's line: from its start to beyond the strip's right
            // end; the strip's clip shows it from the start to now.
            auto line = std::make_shared<Rect>(tl.stripWidth + 200, 5);
            // Even after the full travel, stripWidth + 10, the right end is still 190 beyond the
            // now-point, so the line of a long segment does not come loose from it.
            line->name = "timeline.segmentLine";
            line->anchorX = 0;
            line->x = tl.nowX;
            line->y = bottom - 2.5;
            line->setFillColor(hex(kSegmentClr));
            line->alpha = 0;
            tl.track->insert(line);
            animate(line, {{ttime::Property::Alpha, 0.9}}, 200);
            // Replaces the empty OpenSegment set by addSegment. The start time and travel id are
            // what endSegmentLine needs to cut the line, and keep is set because a segment may
            // stay open longer than the window.
            openSegment = OpenSegment{line, ttime::now(), startTravel(line, true)};
        }
    } else if (f == "h") {
        outer->setFillColor(kYellow);
        const bool capped = fraction >= 1;
        fraction = std::min(fraction, 1.0);
        // A highlight as long as the window or longer began outside the strip, so its start mark
        // is hidden and the line fills the whole width.
        if (capped) mk.group->alpha = 0;
        auto line = std::make_shared<Rect>(tl.stripWidth * fraction, 5);
        line->name = "timeline.highlightLine";
        // Anchored at its right end, so it reaches back from now to the start mark, and the travel
        // removes it only once that end has left the strip.
        line->anchorX = 1;
        line->x = tl.nowX;
        line->y = top + 2.5;
        line->setFillColor(kYellow);
        line->alpha = 0;
        tl.track->insert(line);
        animate(line, {{ttime::Property::Alpha, 0.9}}, 200);
        startTravel(line);
        // The highlight's end: the same look at the now-point; it takes no
        // taps, so they reach the section beneath.
        auto end = tl.track->addGroup();
        end->name = "timeline.mark.hEnd";
        end->x = tl.nowX;
        end->y = mk.group->y;
        end->addImage("img/marker.png", 25, 25)->setFillColor(kYellow);
        auto inner = end->addImage("img/marker.png", 21, 21);
        inner->setFillColor(kBlack);
        inner->alpha = 0.4;
        startTravel(end);
    }
    tl.track->insert(mk.group);
    // Does nothing but take the tap, which would otherwise reach the section beneath and open its
    // clip panel.
    mk.group->addTapListener([](const auto&) { return true; });
    startTravel(mk.group);
    return mk;
}

std::optional<TimelineMarker> EditScreen::addTagMarkUI(std::int64_t tagIdx) {
    Timeline& tl = timeline;
    if (!tl.track || tl.track->removed()) return std::nullopt;
    // Indexes start at 1: tagIdx 1 is tagList[0]. Both ends are checked, so 0 or an index past the
    // list gives a mark with an empty label.
    const SessionTag* tag = tagIdx >= 1 && static_cast<std::size_t>(tagIdx) <= tagList.size() ? &tagList[tagIdx - 1]
                                                                                              : nullptr;
    const bool sequence = tag && tag->e.value_or("") == "s";

    TimelineMarker mk;
    mk.isTag = true;
    mk.group = tl.track->addGroup();
    mk.group->name = "timeline.tag";
    mk.group->x = tl.nowX;
    mk.group->y = -4;
    auto outer = mk.group->addImage("img/baseline_bookmark_white_48dp.png", 18, 18);
    mk.markerImage = mk.group->addImage("img/baseline_bookmark_white_48dp.png", 16, 16);
    // A tag whose e is "s" is told apart by an upturned icon in a fixed blue instead of the button
    // color.
    if (sequence) {
        outer->rotation = 180;
        mk.markerImage->rotation = 180;
        mk.markerImage->setFillColor(0, 0.5, 1);
    } else {
        mk.markerImage->setFillColor(hex(shell().btnclr));
    }
    auto label = addText(*mk.group, tag ? tag->t.value_or("") : "", shell().font1, 8, 0, 13);
    label->xScale = 0.9;
    // Tags tapped close together stand on each other: each label sits on a
    // plate of its own, so the later one covers the earlier instead of mixing
    // their letters.
    auto plate = display::make<display::Rect>(nullptr, label->width() * label->xScale + 4, label->height());
    // The plate uses the label's scaled width plus 2 on each side: a label 50 wide gives 50 * 0.9
    // + 4 = 49.
    plate->name = "timeline.tag.plate";
    plate->y = label->y;
    plate->setFillColor(kTagPlate);
    // Takes the label's own place in the group, which puts it directly beneath the text but above
    // the icons.
    mk.group->insert(static_cast<std::size_t>(mk.group->indexOf(label.get())), plate);
    mk.group->addTapListener([this, alive = std::weak_ptr<int>(alive_)](const auto&) {
        if (!alive.expired()) showTagPanel();
        return true;
    });
    startTravel(mk.group);
    return mk;
}

// Cuts the open segment's overlong line down to the part between its start and now. It leaves
// openSegment as it is; the caller resets or replaces it.
void EditScreen::endSegmentLine() {
    if (!openSegment) return;
    OpenSegment seg = *openSegment;
    auto line = seg.bar;
    // There may be no line: addSegment's empty OpenSegment keeps none when the strip was gone at
    // the start.
    if (!line || line->removed()) return;
    const Timeline& tl = timeline;
    // Stopped before the line is resized and moved, or the old travel would go on setting its x.
    ttime::cancelTransition(seg.travel);
    const double f = std::clamp((ttime::now() - seg.startedAt) / timelineWindow, 0.0, 1.0);
    // The same reckoning as in liveSectionLeft: halfway through the window, with nowX 300 and
    // travel 310, the start is at 145 and the line becomes 155 wide.
    const double left = tl.nowX - tl.travel * f;
    line->setSize(std::max(0.0, tl.nowX - left), line->height());
    // The anchor changes from the left end to the right one, so x now means the segment's end. The
    // 2 units leave a gap before the line of a segment that starts at once: the line above spans
    // 143 to 298.
    line->anchorX = 1;
    line->x = tl.nowX - 2;
    // Once ended it only moves out of the strip: removed when it has left,
    // so long sessions with many segments keep the strip small.
    startTravel(line);
}

}  // namespace brevola
