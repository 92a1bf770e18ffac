// Touch editing: the swipe recogniser on the full-screen touch surface, the
// edit buttons around the target (tap buttons, and the keep and marker
// buttons with their double touch and hold), and the radial colour picker
// that a hold or a double touch opens around the keep or marker button.
//
// Every gesture ends in setEdit (which ignores it while no session records)
// or in the picker; what a picked colour changes is the panels' part.
#include <cmath>
#include <numbers>
#include <string>

#include "app/sceneEditSession.h"
#include "engine/time/clock.h"
#include "qd/app-utils.h"

namespace brevola {

namespace display = engine::display;
namespace ttime = engine::time;
using engine::input::TouchPhase;
using engine::time::Property;

namespace {

constexpr double kAxisLockMin = 10;      // a touch locks to an axis beyond this travel...
constexpr double kAxisLockMax = 120;     // ...and the target follows it up to here
constexpr double kArmDistance = 100;     // beyond this up or down the corner icons light
constexpr double kDiagonalFrom = 60;     // an armed touch slides the target sideways from here
constexpr double kDiagonalWithin = 110;  // ...for this far from where it began to
constexpr double kActionDistance = 50;   // the least travel that acts
constexpr double kDiagonalSide = 85;     // beyond this sideways a vertical swipe is a diagonal
constexpr double kDoubleMs = 1000;       // double touch or double tap
constexpr double kHoldMs = 500;
constexpr double kIconDim = 0.1, kIconLit = 0.4, kIconDisarmed = 0.2;
constexpr double kIconFadeMs = 200;
constexpr double kPickerRadius = 60, kPickerItem = 27, kPickerStaggerMs = 25;

std::string fieldText(const display::DisplayObject* object, const char* name) {
    if (!object) return "";
    const auto it = object->fields.find(name);
    return it != object->fields.end() && it->is_string() ? it->get<std::string>() : "";
}

double fieldNumber(const display::DisplayObject& object, const char* name, double otherwise) {
    const auto it = object.fields.find(name);
    return it != object.fields.end() && it->is_number() ? it->get<double>() : otherwise;
}

}  // namespace

// ---- feedback ------------------------------------------------------------------------

void EditScreen::pulseControl(const std::shared_ptr<display::DisplayObject>& control) {
    if (!control || control->removed()) return;
    // A pulse replaces the control's previous one (which would fight over the scale).
    if (auto it = pulses_.find(control.get()); it != pulses_.end()) ttime::cancelTransition(it->second);
    control->xScale = control->yScale = 1;
    ttime::TransitionSpec t;
    t.values = {{Property::XScale, 1.3}, {Property::YScale, 1.3}};
    t.time = 300;
    t.delay = 100;
    t.easing = ttime::easing::continuousLoop;
    t.iterations = 1;
    pulses_[control.get()] = ttime::transitionTo(control, std::move(t));
}

void EditScreen::fadeIcon(const std::shared_ptr<Image>& icon, double alpha) {
    if (!icon || icon->removed()) return;
    // Only the latest fade of an icon runs, so that a quick arm-and-end settles where the end says.
    if (auto it = iconFades_.find(icon.get()); it != iconFades_.end()) ttime::cancelTransition(it->second);
    ttime::TransitionSpec t;
    t.values = {{Property::Alpha, alpha}};
    t.time = kIconFadeMs;
    iconFades_[icon.get()] = ttime::transitionTo(icon, std::move(t));
}

// ---- swipe recogniser ----------------------------------------------------------------

bool EditScreen::onSwipeTouch(const engine::input::TouchEvent& event) {
    if (event.phase == TouchPhase::Began) {
        swipeStartX = event.x;
        swipeStartY = event.y;
        return true;
    }
    const double up = swipeStartY - event.y;    // > 0: above the start
    const double left = swipeStartX - event.x;  // > 0: left of the start
    const bool haveTarget = swipeTarget && !swipeTarget->removed();
    const double homeX = haveTarget ? fieldNumber(*swipeTarget, "startx", swipeTarget->x) : 0;
    const double homeY = haveTarget ? fieldNumber(*swipeTarget, "starty", swipeTarget->y) : 0;

    if (event.phase == TouchPhase::Moved) {
        // 1. Vertical lock: the target follows the finger up or down.
        if ((swipeAxis == SwipeAxis::None || swipeAxis == SwipeAxis::Vertical) && std::fabs(up) > kAxisLockMin &&
            std::fabs(up) <= kAxisLockMax) {
            if (haveTarget) {
                swipeTarget->y = homeY - up;
                if (!swipeArmed) swipeTarget->x = homeX;
            }
            swipeAxis = SwipeAxis::Vertical;
        }
        // 2. Horizontal lock (only when step 1 did not lock vertically).
        if ((swipeAxis == SwipeAxis::None || swipeAxis == SwipeAxis::Horizontal) && std::fabs(left) > kAxisLockMin &&
            std::fabs(left) <= kAxisLockMax) {
            if (haveTarget) {
                swipeTarget->x = homeX - left;
                swipeTarget->y = homeY;
            }
            swipeAxis = SwipeAxis::Horizontal;
        }
        // 3. Diagonal: an armed touch slides the target sideways with the finger.
        if (swipeArmed) {
            if (std::fabs(up) >= kDiagonalFrom) {
                if (!diagonalRefX) diagonalRefX = event.x;
                if (haveTarget && std::fabs(*diagonalRefX - event.x) <= kDiagonalWithin)
                    swipeTarget->x = homeX + (event.x - *diagonalRefX);
            } else {
                if (haveTarget) swipeTarget->x = homeX;
                diagonalRefX.reset();
            }
        }
        // 4. Arming and disarming: the corner icons of the touch's side.
        if (std::fabs(up) > kArmDistance) {
            if (!swipeArmed) {
                swipeArmed = true;
                swipeArmedAbove = up > 0;
                if (swipeArmedAbove) {
                    fadeIcon(goodTakeIcon, kIconLit);
                    if (haveTarget) ttime::cancelTransitions(swipeTarget.get());
                } else {
                    fadeIcon(blooperIcon, kIconLit);
                    fadeIcon(cutStandbyIcon, kIconLit);
                }
            }
        } else {
            diagonalRefX.reset();
            if (swipeArmed) {
                swipeArmed = false;
                if (swipeArmedAbove) {
                    fadeIcon(goodTakeIcon, kIconDisarmed);
                } else {
                    fadeIcon(blooperIcon, kIconDim);
                    fadeIcon(cutStandbyIcon, kIconDim);
                }
            }
        }
        return true;
    }

    // Ended or cancelled: decide by where the finger ended.
    if (swipeAxis == SwipeAxis::Vertical && std::fabs(up) >= kActionDistance) {
        const bool farLeft = left > kDiagonalSide, farRight = -left > kDiagonalSide;
        if (up > 0) {
            if (farLeft) {
                setEdit("pause");
                pulseControl(keepStandbyIcon);
            } else if (farRight) {
                setEdit("check", "mark");
                pulseControl(goodTakeIcon);
            } else {
                setEdit("check");
                pulseControl(keepButton);
            }
        } else {
            if (farRight) {
                setEdit("gag");
                pulseControl(blooperIcon);
            } else if (farLeft) {
                // Standby and cut while rolling only; the cut button pulses either way.
                if (editState == EditState::Rolling) setEdit("pause", "cancel");
                pulseControl(cutButton);
            } else {
                setEdit("cancel");
                pulseControl(cutButton);
            }
        }
    } else if (swipeAxis == SwipeAxis::Horizontal) {
        if (left < kActionDistance) {
            setEdit("mark");
            pulseControl(markerButton);
        } else {
            setEdit("pause");
            pulseControl(standbyButton);
            pulseControl(standbyPlay);
        }
    }

    swipeArmed = false;
    diagonalRefX.reset();
    swipeAxis = SwipeAxis::None;
    fadeIcon(goodTakeIcon, kIconDim);
    fadeIcon(blooperIcon, kIconDim);
    fadeIcon(cutStandbyIcon, kIconDim);
    if (haveTarget) {
        ttime::cancelTransitions(swipeTarget.get());
        ttime::TransitionSpec back;
        back.values = {{Property::X, homeX}, {Property::Y, homeY}};
        back.time = 250;
        back.easing = ttime::easing::outQuad;
        ttime::transitionTo(swipeTarget, std::move(back));
    }
    return true;
}

// ---- tap buttons ---------------------------------------------------------------------

bool EditScreen::onButtonTap(const engine::input::TapEvent& event) {
    display::DisplayObject* target = event.target;
    if (!target) return false;
    const std::string type = fieldText(target, "editType");
    const std::string extra = fieldText(target, "editTypeExtra");
    const double now = ttime::now();

    if (type == "check") {
        if (pickerItems) {
            closeColorPicker();
            return false;
        }
        if (lastGoodTakeTapMillis && now - *lastGoodTakeTapMillis < kDoubleMs) {
            openColorPicker(keepButton, "check");
            return false;
        }
        lastGoodTakeTapMillis = now;
    }

    pulseControl(target->handle());
    if (pickerItems) closeColorPicker();

    if (type == "cut-pause") {
        if (editState == EditState::Rolling) setEdit("pause", "cancel");
    } else {
        setEdit(type, extra);
    }
    return false;
}

// ---- keep and marker buttons ---------------------------------------------------------

bool EditScreen::onButtonTouch(const engine::input::TouchEvent& event) {
    display::DisplayObject* target = event.target;
    if (!target) return false;
    const std::string type = fieldText(target, "editType");

    if (event.phase == TouchPhase::Began) {
        if (pickerItems) {
            closeColorPicker();
            return false;
        }
        const double now = ttime::now();
        auto button = target->handle();
        if (lastTouchedButton && fieldText(lastTouchedButton.get(), "editType") == type) {
            lastTouchedButton = button;
            if (lastButtonTouchMillis && now - *lastButtonTouchMillis < kDoubleMs) {
                openColorPicker(button, type);
                return false;
            }
        }
        lastButtonTouchMillis = now;
        lastTouchedButton = button;
        setEdit(type == "check" ? "check" : "mark");
        ttime::cancelTransitions(button.get());
        pulseControl(button);
        // One hold at a time: a touch on the other button replaces the pending one.
        if (holdTimer) ttime::cancelTimer(holdTimer);
        const std::weak_ptr<int> alive = alive_;
        holdTimer = ttime::after(
            kHoldMs,
            [this, alive] {
                if (!alive.expired()) eventTouchHoldGo();
            },
            alive_);
        return false;
    }

    if ((event.phase == TouchPhase::Ended || event.phase == TouchPhase::Cancelled) && lastTouchedButton && holdTimer) {
        target->xScale = target->yScale = 1;
        ttime::cancelTimer(holdTimer);
        holdTimer = 0;
    }
    return false;
}

void EditScreen::eventTouchHoldGo() {
    holdTimer = 0;
    if (!lastTouchedButton || lastTouchedButton->removed()) return;
    openColorPicker(lastTouchedButton, fieldText(lastTouchedButton.get(), "editType"));
    lastTouchedButton.reset();
}

// ---- radial colour picker ------------------------------------------------------------

void EditScreen::openColorPicker(const std::shared_ptr<display::DisplayObject>& anchor, const std::string& kind) {
    if (pickerItems || !anchor || anchor->removed()) return;
    pickerItems.emplace();
    pickerAnchor = anchor;
    if (kind == "check") {
        const auto& colors = clipColors();
        for (std::size_t i = 0; i < colors.size(); ++i)
            addPickerItem(static_cast<int>(i) + 1, anchor, 270 + 30.0 * static_cast<double>(i), colors[i], kind);
    } else {
        const auto& colors = markerColors();
        if (!colors.empty()) addPickerItem(1, anchor, 150, colors.front(), kind, "chapter");
        for (std::size_t i = 0; i < colors.size(); ++i)
            addPickerItem(static_cast<int>(i) + 1, anchor, 180 + 30.0 * static_cast<double>(i), colors[i], kind);
    }
}

EditScreen::PickerItem EditScreen::addPickerItem(int index, const std::shared_ptr<display::DisplayObject>& anchor,
                                                 double angleDeg, const NamedColor& color, const std::string& kind,
                                                 const std::string& extraKind) {
    PickerItem item;
    if (!anchor || anchor->removed()) return item;
    // On top of the layer the anchor lies in (the scene's view), in the anchor's coordinates.
    display::Group* layer = anchor->parent();
    if (!layer) return item;
    const bool clip = kind == "check";
    const bool chapter = extraKind == "chapter";

    item.group = layer->addGroup();
    item.group->name = "picker:" + color.name + (chapter ? ":chapter" : "");
    item.group->x = anchor->x;
    item.group->y = anchor->y;
    item.group->alpha = 0;
    item.cir = item.group->addImage("img/circle-full.png", kPickerItem, kPickerItem);
    item.cir->setFillColor(qd::AppUtils::hexToRGB(color.clr));
    item.cir->fields["idx"] = index;
    item.cir->fields["color"] = {{"clr", color.clr}, {"name", color.name}};
    if (chapter) item.cir->fields["extype"] = "chapter";
    std::shared_ptr<Image> mark;
    if (clip) {
        mark = item.group->addImage("qd/img/ui/check.png", 13.5, 13.5);
    } else if (chapter) {
        mark = item.group->addImage("qd/img/ui/level-menu.png", 13.5, 18);
        mark->alpha = 0.8;
    } else {
        mark = item.group->addImage("img/marker.png", 18, 18);
        mark->alpha = 0.8;
    }
    mark->setFillColor(1, 1, 1);

    const std::weak_ptr<int> alive = alive_;
    item.cir->addTapListener([this, alive, clip](const engine::input::TapEvent& e) {
        if (alive.expired()) return true;
        if (clip) onPickClipColor(e);
        else onPickMarkerColor(e);
        return true;
    });

    const double theta = angleDeg * std::numbers::pi / 180;
    ttime::TransitionSpec out;
    out.values = {{Property::X, anchor->x + kPickerRadius * std::sin(theta)},
                  {Property::Y, anchor->y + kPickerRadius * std::cos(theta)},
                  {Property::Alpha, 1}};
    out.time = 300;
    out.delay = (index - 1) * kPickerStaggerMs;
    out.easing = ttime::easing::outBack;
    ttime::transitionTo(item.group, std::move(out));

    if (pickerItems) pickerItems->push_back(item);
    return item;
}

}  // namespace brevola
