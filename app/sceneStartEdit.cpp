// The New Recording setup screen "sceneStartEdit": the layout, the options,
// RESET, the hidden golf names, the entry dialog and the start step that
// hands the session name to the edit session.
#include "app/sceneStartEdit.h"
#include "app/drawHelpers.h"
#include "app/editSessionRecord.h"
#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneNames.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/native/alert.h"
#include "engine/storage/files.h"
#include "engine/time/timers.h"
#include "qd/app-audio.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace brevola {

namespace display = engine::display;
namespace ttime = engine::time;
using engine::time::Property;

namespace {

// Points at the live screen without owning it. The constructor and create set it, and the
// destructor clears it, so the global operations at the end of the file must test it for null.
StartEditScreen* gCurrent = nullptr;

const display::Color kWhite{1, 1, 1, 1};

constexpr const char* kGolfTitle = "Brevola Golf";
constexpr const char* kGolfOffer =
    "Record your strokes while you play with the Brevola mobile app. Then use the PC/Mac application to "
    "automatically generate ready to edit timelines with shot and score overlays for your golf videos.";
constexpr const char* kGolfEnabled =
    "GOLF ENABLED\r\nGet your video camera ready. Click the START button to begin filming videos for this round. "
    "When the counter gets to zero press record on your camera to sync your shots with your video.  You only need "
    "to do this once per round. ";

// Every byte of the lower-cased text is a letter, a digit or one of `extra`.
bool onlyAlnumAnd(std::string_view text, std::string_view extra) {
    // An empty text passes, since all_of holds on an empty range; callers that need some text must
    // check the length themselves. With an empty `extra`, find never matches and just letters and
    // digits remain.
    return std::all_of(text.begin(), text.end(), [extra](char ch) {
        // The cast comes first because std::tolower is undefined for negative values, which a
        // plain char can hold for bytes of 128 and more.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 128) return false;
        const auto l = static_cast<char>(std::tolower(c));
        return (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || extra.find(l) != std::string_view::npos;
    });
}

std::string replaceAll(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// A property that is a non-empty text, else "".
std::string textProperty(const std::string& key) {
    // A value of another type, such as a number or an unset null, also comes back as "", so the
    // fields can be filled from it without a further check.
    const Value v = qd::app().getProp(key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// Compares with the boolean true, so an option that was never set reads as off.
bool isOn(const std::string& key) { return qd::app().getProp(key) == Value(true); }

// One of the start step's refusals: the platform's alert with one "OK".
void refuse(const std::string& message) { engine::native::showAlert(shell().name, message, {"OK"}); }

// The in-progress session file, in the user-data folder (the documents folder when it is not set).
bool progressFileExists() {
    const std::string& folder = qd::app().userDataDirectory;
    if (!folder.empty()) return engine::storage::isFile(folder + "/" + kProgressFileName);
    // pathFor may yield no path; that counts as no session file, and the entry dialog then offers
    // nothing to continue.
    const auto path = engine::storage::pathFor(kProgressFileName, engine::storage::Folder::Documents);
    return path && engine::storage::isFile(*path);
}

// A field on a light rounded box of its own (the native widget draws without a background).
std::shared_ptr<engine::native::TextField> addField(display::Group& group, double x, double y, double w, double h,
                                                    const std::string& placeholder, double size,
                                                    const std::string& text) {
    // The box is added before the field and is slightly larger: the field is 12 narrower and 4
    // lower, which leaves a margin of 6 at each side and 2 above and below. x and y are the centre
    // of both.
    auto back = group.addRoundedRect(x, y, w, h, 5);
    back->setFillColor(kWhite);
    back->alpha = 0.12;
    auto field = engine::native::createTextField(&group, x, y, w - 12, h - 4);
    field->setPlaceholder(placeholder);
    field->setFont(shell().font1, size);
    field->setTextColor(kWhite);
    field->setBackground(false);
    if (!text.empty()) field->setText(text);
    return field;
}

}  // namespace

// ---- shared helpers ---------------------------------------------------------------------

namespace startedit {

std::shared_ptr<display::Text> addLabel(display::Group& group, const std::string& text, double x, double y,
                                        const std::string& font, double size, double alpha, double anchorX) {
    // One anchor value sets both the text alignment and the point that sits on x: 0 starts the
    // text at x, as the field captions do, and the default 0.5 centres it there.
    auto t = draw::addText(group, text, font, size, x, y, alpha, draw::alignForAnchor(anchorX));
    t->anchorX = anchorX;
    return t;
}

void tween(const std::shared_ptr<display::DisplayObject>& object, std::vector<ttime::PropertyTarget> values,
           double time, double delay, ttime::Easing easing) {
    ttime::TransitionSpec t;
    t.values = std::move(values);
    t.time = time;
    t.delay = delay;
    t.easing = easing;
    ttime::transitionTo(object, std::move(t));
}

display::Color buttonColor() { return qd::AppUtils::hexToRGB(shell().btnclr); }

std::shared_ptr<qd::AlertContentBox> contentBox(const std::shared_ptr<display::Group>& shown) {
    // The cast gives nullptr for a null group or one of another type, so callers must test the
    // result.
    return std::dynamic_pointer_cast<qd::AlertContentBox>(shown);
}

}  // namespace startedit

using startedit::addLabel;
using startedit::buttonColor;
using startedit::tween;

// ---- character checks and names ------------------------------------------------------------

bool isAlphaNumericDash(std::string_view text) { return onlyAlnumAnd(text, "-"); }
bool isAlphaNumericSpace(std::string_view text) { return onlyAlnumAnd(text, " "); }
bool isAlphaNumericSpaceCommaColon(std::string_view text) { return onlyAlnumAnd(text, " ,:"); }
bool isAlphaNumericSpaceComma(std::string_view text) { return onlyAlnumAnd(text, " ,"); }
bool isAlphaNumeric(std::string_view text) { return onlyAlnumAnd(text, ""); }

std::string defaultSessionName() {
    // With `sessionIdx` at 4 the name is "brv5". When the property gives no number the name is
    // "brv1". Nothing is written back here, so calling this repeatedly does not use up numbers.
    const auto idx = qd::values::toNumber(qd::app().getProp("sessionIdx"));
    return "brv" + qd::values::numberText(idx ? *idx + 1 : 1);
}

// ---- the screen ---------------------------------------------------------------------------------

StartEditScreen::StartEditScreen() { gCurrent = this; }

// Listeners go first, while the members they rely on still exist. The pointer is cleared only if
// it still names this object, because a newer screen may have taken it over already and must stay
// reachable.
StartEditScreen::~StartEditScreen() {
    removeRemoteListeners();
    if (gCurrent == this) gCurrent = nullptr;
}

StartEditScreen* StartEditScreen::current() { return gCurrent; }

// The handles are weak, so an alert holding this list does not keep the fields alive. Each alert
// opened in this file passes it as its hide list, so a new native field on this screen belongs
// here too.
std::vector<display::WeakHandle<display::DisplayObject>> StartEditScreen::nativeFields() const {
    return {tagField, seqField, nameField};
}

void StartEditScreen::create(const engine::scene::SceneEvent&) {
    gCurrent = this;
    Shell& s = shell();
    auto& v = view();
    const auto m = ScreenMeasures::current();
    // The column leaves 20 free at each side. For a view 320 wide, W is 280 and fieldW() is 280 -
    // 66 - 8 = 206.
    const Column c{m.cx, m.safeTop, m.Wv - 40};

    // A continue chosen on an earlier visit (and then refused or left) does not carry over.
    qd::app().setVariable("sessionContinue", false);
    // Must be set before addNameField, which copies it into the field; the start step also puts it
    // back after the remote's hidden name.
    defaultName = defaultSessionName();

    addUnderlay(m);
    // Background, header (back: home) and the comments strip.
    s.setupScene(v, true, "New Recording", std::string());
    s.setupSceneHelp(v);
    addHelpButton(m);
    // All rows hang off this value, so moving it shifts the whole form. Measured from c.top, the
    // name field is at 84, GET READY at 139, START at 234, the options at 298, the sequence at
    // 344, the tags at 394 and RESET at 427.
    const double nameY = c.top + 84;
    addNameField(c, nameY);
    addStartButton(c, nameY + 150);
    const double optY = nameY + 150 + 42 + 22;
    addOptionRow(c, optY);
    const double seqY = optY + 46;
    addSequenceGroup(c, seqY);
    const double tagY = seqY + 50;
    addClipTagGroup(c, tagY);
    addResetButton(c, tagY + 33);
    // Sets colours and visibility from the stored properties, so it has to run after the toggles,
    // both groups and RESET have been built.
    refreshOptions();
    // GET READY row (with its clock) and the remote badge, between the name field and START.
    buildGetReady(nameY + 55);
    buildRemoteBadge(c.left() + c.W - 20, nameY + 55);
    // Comes last because its unsaved-session alert needs the native fields to exist for its hide
    // list.
    entryDialog();
}

engine::display::TapListener StartEditScreen::guarded(void (StartEditScreen::*fn)()) {
    // The listener may outlive the screen, so it keeps a weak reference to `alive` and touches
    // `this` only while that has not expired. The tap returns true in either case.
    const std::weak_ptr<int> life = alive;
    return [this, life, fn](const engine::input::TapEvent&) {
        if (!life.expired()) (this->*fn)();
        return true;
    };
}

// Dark grey under everything; a tap on the background closes the keyboard.
void StartEditScreen::addUnderlay(const ScreenMeasures& m) {
    // Spans the whole view from m.top, not from the safe top where the column starts, so the area
    // above the safe line is covered as well.
    auto under = view().addRect(m.cx, m.top + m.Hv / 2, m.Wv, m.Hv);
    under->setFillColor(0.2, 0.2, 0.2);
    under->name = "underlay";
    // Captures nothing from the screen, so it needs no lifetime check.
    under->addTapListener([](const engine::input::TapEvent&) {
        engine::native::setKeyboardFocus(nullptr);
        return true;
    });
}

// The help button at the header's right end, left of the logo.
void StartEditScreen::addHelpButton(const ScreenMeasures& m) {
    auto help = view().addGroup();
    help->x = m.left + m.Wv - 68;
    help->y = m.safeTop + 25;
    help->name = "helpButton";
    auto helpBack = help->addCircle(0, 0, 13);
    helpBack->setFillColor(buttonColor());
    help->addImage("img/helpicon.png", 18, 18);
    // Starts invisible and at 0.3 of its size; the tween below waits 600 ms, then brings it to
    // full size and opacity in 150 ms.
    help->alpha = 0;
    help->xScale = help->yScale = 0.3;
    tween(help, {{Property::Alpha, 1}, {Property::XScale, 1}, {Property::YScale, 1}}, 150, 600, ttime::easing::outBack);
    help->addTapListener([](const engine::input::TapEvent&) { return shell().goHelpUserGuide(); });
}

// The session / clip name field, holding the default name.
void StartEditScreen::addNameField(const Column& c, double y) {
    Shell& s = shell();
    auto& v = view();
    addLabel(v, "SESSION / CLIP NAME", c.left() + 2, y - 27, s.font1, 10, 0.6, 0);
    nameField = addField(v, c.cx, y, c.W, 36, "session/clip name", 15, defaultName);
    nameField->name = "nameField";
}

// START, with its subtitle and the emblem beside the caption.
void StartEditScreen::addStartButton(const Column& c, double y) {
    Shell& s = shell();
    startButton = s.createButtonBig(view(), "START", c.cx, y);
    startButton->name = "startButton";
    startButton->butt->setFillColor(buttonColor());
    // Lifts the caption to make room for the subtitle placed at 19 below the button's centre.
    startButton->tx->y = -10;
    auto sub = addLabel(*startButton, s.connected ? "RECORD & EDIT" : "Demo Edit Session", 0, 19, s.font1, 11, 0.8);
    sub->name = "startSubtitle";
    startButton->addTapListener(guarded(&StartEditScreen::goStartEditNow));
    // The emblem fades in, then turns every 3 s without end.
    auto emblem = startButton->addImage("img/circle1.png", 56, 56);
    // Coordinates are relative to the button, which is centred on the column. The image is 56
    // wide, so its right edge lies at W/2 - 42 + 28, which is 14 inside the column's edge.
    emblem->x = c.W / 2 - 42;
    emblem->alpha = 0;
    emblem->name = "startEmblem";
    tween(emblem, {{Property::Alpha, 0.25}}, 300, 900);
    // A separate transition from the fade: both start after 900 ms and touch different properties,
    // so they run side by side. A full 360 degrees ends where it began, which hides the seam
    // between turns.
    ttime::TransitionSpec turn;
    turn.values = {{Property::Rotation, 360}};
    turn.time = 3000;
    turn.delay = 900;
    // Zero stands for endless repetition here, not for no turns.
    turn.iterations = 0;
    ttime::transitionTo(emblem, std::move(turn));
    // A second image on the same spot rather than part of the emblem, so it stays upright while
    // the emblem turns.
    auto emblemMark = startButton->addImage("img/logox2b.png", 22, 22);
    emblemMark->x = emblem->x;
    emblemMark->alpha = 0;
    tween(emblemMark, {{Property::Alpha, 0.6}}, 300, 900);
}

// The option row: RENAME CLIP, SEQUENCE and CLIP TAGS.
void StartEditScreen::addOptionRow(const Column& c, double y) {
    Shell& s = shell();
    auto& v = view();
    const std::weak_ptr<int> life = alive;
    // Three boxes with two gaps of 5 fill the column. With W at 280 each box is 90 wide, the
    // centres lie at 45, 140 and 235 from the left, and the last box ends at exactly 280.
    const double optW = (c.W - 10) / 3;
    const std::pair<const char*, const char*> optionDefs[] = {{"RENAME CLIP", "optRenameClip"},
                                                              {"SEQUENCE", "optSeq"},
                                                              {"CLIP TAGS", "optTag"}};
    // Drops toggles left from an earlier create, so refreshOptions does not draw groups that are
    // no longer in use.
    options.clear();
    for (std::size_t i = 0; i < 3; ++i) {
        OptionToggle o;
        o.key = optionDefs[i].second;
        o.group = v.addGroup();
        o.group->x = c.left() + optW / 2 + static_cast<double>(i) * (optW + 5);
        o.group->y = y;
        o.group->name = std::string("option-") + o.key;
        o.box = o.group->addRoundedRect(0, 0, optW, 28, 4);
        o.check = o.group->addImage("img/checkMark.png", 14, 14);
        o.check->x = -optW / 2 + 13;
        o.caption = addLabel(*o.group, optionDefs[i].first, -optW / 2 + 24, 1, s.btnfont1, 9, 1, 0);
        // The listener needs its own copy of the key, because `o` is a local that is moved into
        // `options` at the end of the loop.
        const std::string key = o.key;
        o.group->addTapListener([this, life, key](const engine::input::TapEvent&) {
            if (!life.expired()) toggleOption(key);
            return true;
        });
        options.push_back(std::move(o));
    }
}

// The sequence group: the sequence name field and the scene-number box.
void StartEditScreen::addSequenceGroup(const Column& c, double y) {
    Shell& s = shell();
    const double left = c.left();
    // The group itself is never moved, so its children use the view's coordinates. It exists so
    // that refreshOptions can hide caption, field and scene box together.
    seqGroup = view().addGroup();
    seqGroup->name = "sequenceGroup";
    addLabel(*seqGroup, "SEQUENCE NAME", left + 2, y - 21, s.font1, 9, 0.6, 0);
    seqField = addField(*seqGroup, left + c.fieldW() / 2, y, c.fieldW(), 30, "sequence name", 14,
                        textProperty("seqName"));
    seqField->name = "sequenceField";
    auto sceneBox = seqGroup->addGroup();
    // Puts the box's right edge on the column's edge. With W at 280 the field covers 0 to 206 and
    // the box 214 to 280, a gap of 8.
    sceneBox->x = left + c.W - Column::kBoxW / 2;
    // The box is 42 high against the field's 30. Raised by 6 it spans y - 27 to y + 15, so both
    // end on the same lower edge.
    sceneBox->y = y - 6;
    sceneBox->name = "sceneNumberBox";
    auto sceneBack = sceneBox->addRoundedRect(0, 0, Column::kBoxW, 42, 5);
    sceneBack->setFillColor(kWhite);
    sceneBack->alpha = 0.12;
    addLabel(*sceneBox, "SCENE #", 0, -12, s.font1, 8, 0.6);
    const Value sceneNum = qd::app().getProp("sceneNum");
    // The label is the working copy of the scene number: the start step reads its text back and
    // stores it. An unset property shows as "1".
    sceneNumLabel = addLabel(*sceneBox, sceneNum.is_null() ? "1" : qd::values::toText(sceneNum), 0, 5, s.btnfont1, 17);
    sceneNumLabel->name = "sceneNumber";
    sceneBox->addTapListener(guarded(&StartEditScreen::openSceneSelect));
}

// The clip-tag group: the tag field and SETUP.
void StartEditScreen::addClipTagGroup(const Column& c, double y) {
    Shell& s = shell();
    const double left = c.left();
    tagGroup = view().addGroup();
    tagGroup->name = "clipTagGroup";
    addLabel(*tagGroup, "CLIP TAGS", left + 2, y - 21, s.font1, 9, 0.6, 0);
    tagField = addField(*tagGroup, left + c.fieldW() / 2, y, c.fieldW(), 30, "tag1,tag2,tag3...", 14,
                        textProperty("clipTags"));
    tagField->name = "clipTagField";
    auto setup = tagGroup->addGroup();
    // Same right-hand slot as the scene box above, but as high as the field, so it needs no
    // vertical shift.
    setup->x = left + c.W - Column::kBoxW / 2;
    setup->y = y;
    setup->name = "tagSetup";
    auto setupBack = setup->addRoundedRect(0, 0, Column::kBoxW, 30, 5);
    setupBack->setFillColor(buttonColor());
    addLabel(*setup, "SETUP", 0, 1, s.btnfont1, 11);
    setup->addTapListener(guarded(&StartEditScreen::openTagEdit));
}

// RESET, which asks before it clears the options.
void StartEditScreen::addResetButton(const Column& c, double y) {
    resetButton = view().addGroup();
    resetButton->x = c.cx;
    resetButton->y = y;
    resetButton->name = "resetButton";
    auto resetBack = resetButton->addRoundedRect(0, 0, 80, 22, 4);
    resetBack->setFillColor(kWhite);
    resetBack->alpha = 0.15;
    addLabel(*resetButton, "RESET", 0, 1, shell().btnfont1, 9, 0.8);
    resetButton->addTapListener(guarded(&StartEditScreen::askReset));
}

void StartEditScreen::show(const engine::scene::SceneEvent& event) {
    // Acts in the Did phase alone, so one showing adds the remote listeners once; hide takes them
    // off in its own Did phase.
    if (event.phase != engine::scene::Phase::Did) return;
    if (shell().remoteEnabled) addRemoteListeners();
    updateTimeTx();
}

void StartEditScreen::hide(const engine::scene::SceneEvent& event) {
    if (event.phase != engine::scene::Phase::Did) return;
    // Whatever listeners this entry added go, even when the remote was switched off meanwhile.
    removeRemoteListeners();
    // The pointers stay set after the widgets are removed. Code that can run later, such as
    // goPluginG1Next, therefore has to ask removed() and not just test for null.
    for (auto* f : {&nameField, &seqField, &tagField}) {
        if (*f && !(*f)->removed()) (*f)->removeSelf();
    }
    if (sceneNumLabel && !sceneNumLabel->removed()) sceneNumLabel->removeSelf();
}

// ---- options and RESET ---------------------------------------------------------------------

void StartEditScreen::toggleOption(const std::string& key) {
    // Whatever is not the boolean true becomes true, so the first tap on an unset option switches
    // it on. The property is written before the redraw, which reads it back.
    qd::app().setProp(key, !isOn(key));
    refreshOptions();
}

// Draws purely from the properties and keeps no state of its own, so it can be called at any time
// after a property changes.
void StartEditScreen::refreshOptions() {
    for (auto& o : options) {
        const bool on = isOn(o.key);
        if (on) {
            o.box->setFillColor(buttonColor());
            o.box->alpha = 0.9;
        } else {
            o.box->setFillColor(kWhite);
            o.box->alpha = 0.2;
        }
        o.check->alpha = on ? 1 : 0.2;
        o.caption->alpha = on ? 1 : 0.5;
    }
    const bool seq = isOn("optSeq"), tags = isOn("optTag");
    // A hidden group takes its field out of sight with it; the field keeps its text.
    if (seqGroup) seqGroup->visible = seq;
    if (tagGroup) tagGroup->visible = tags;
    // RESET clears sequence, scene and tags, so it shows when at least one of those groups does.
    // RENAME CLIP has no influence on it.
    if (resetButton) resetButton->visible = seq || tags;
}

void StartEditScreen::askReset() {
    const std::weak_ptr<int> life = alive;
    std::vector<qd::AlertOption> buttons(2);
    buttons[0].t = "Reset";
    buttons[0].main = true;
    buttons[0].func = [this, life](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (!life.expired()) doReset();
    };
    // Has no func, so choosing it leaves fields and properties as they are.
    buttons[1].t = "Cancel";
    qd::AlertOptions o;
    o.hide = nativeFields();
    qd::app().showAlert(shell().name, "Reset sequence, scene and tags?", buttons, o);
}

// Clears the widgets as well as the properties. Were the fields left filled, the next start step
// would write their old text back. The option toggles and the session name are not touched.
void StartEditScreen::doReset() {
    tagField->setText("");
    seqField->setText("");
    sceneNumLabel->setText("1");
    qd::App& a = qd::app();
    a.setProp("seqName", "");
    a.setProp("clipTags", "");
    a.setProp("sceneNum", "1");
}

// ---- entry dialog -----------------------------------------------------------------------------

void StartEditScreen::entryDialog() {
    qd::App& a = qd::app();
    // The dialogs exclude each other. An unsaved session comes first and returns, then the welcome
    // for an unconnected shell with `plugin` unset, and the time check gets its turn only when
    // neither applied.
    if (progressFileExists()) {
        const std::weak_ptr<int> life = alive;
        std::vector<qd::AlertOption> buttons(2);
        buttons[0].t = "CONTINUE SESSION";
        buttons[0].main = true;
        // Continuing runs the ordinary start step, so the name in the field still has to pass its
        // checks.
        buttons[0].func = [this, life](const engine::input::TapEvent*, const qd::AlertOption&) {
            if (!life.expired()) continueEditSession();
        };
        buttons[1].t = "CANCEL";
        buttons[1].func = [](const engine::input::TapEvent*, const qd::AlertOption&) { brevola::newEditSession(); };
        qd::AlertOptions o;
        o.hide = nativeFields();
        a.showAlert("Brevola Session", "There is an unsaved edit session. Do you want to continue the edit session?",
                    buttons, o);
        return;
    }
    if (!shell().connected && a.getProp("plugin").is_null()) {
        showWelcome();
        return;
    }
    const auto idx = qd::values::toNumber(a.getProp("sessionIdx"));
    // Shows the time check when there is no index yet and then at each multiple of ten: 0, 10 and
    // 20 show it, 7 does not.
    if (!idx || qd::values::floorMod(*idx, 10.0) == 0) showTimeCheck();
}

// ---- the start step ------------------------------------------------------------------------------

void StartEditScreen::goStartEditNow() {
    // Steps run in a fixed order and the first refusal ends the call. The hidden names are
    // compared with the raw text before spaces are replaced, and the sequence, tags and scene
    // number are stored only after all checks have passed.
    qd::App& a = qd::app();
    // 1.
    std::string name = nameField->text();
    // 2. The remote's hidden name.
    if (name == "bvremote") {
        showRemoteInfo();
        nameField->setText(defaultName);
        return;
    }
    // 3.
    if (name.size() <= 2) {
        // Length is counted in bytes on the text as typed: "ab" is refused, "abc" goes on. The
        // default name is worked out afresh for the field.
        refuse("Session names must be at least 3 characters.");
        nameField->setText(defaultSessionName());
        return;
    }
    // 4-5. The golf names: "kwm1" in any case offers golf mode; "kwm0" exactly switches it off.
    if (qd::values::lowerAscii(name) == "kwm1") {
        // Closes the keyboard before the offer opens. "KWM1" gets here too, since the comparison
        // ignores case.
        engine::native::setKeyboardFocus(nullptr);
        showGolfOffer();
        return;
    }
    // Does not return: the same press empties `plugin` and goes on to start a session called
    // "kwm0". "KWM0" does not match and is treated as an ordinary name.
    if (name == "kwm0") a.setProp("plugin", "");
    // 6.
    name = replaceAll(std::move(name), ' ', '-');
    // Spaces have already become dashes, so "My Round 2" is checked and passed on as "My-Round-2".
    // The field keeps showing what was typed.
    if (!isAlphaNumericDash(name)) {
        refuse("Session names can use only letters, numbers, spaces and dashes");
        return;
    }
    // The name becomes part of the session's file name, which must fit the
    // file system's limit.
    if (name.size() > kMaxSessionNameBytes) {
        refuse("Session names can be at most " + std::to_string(kMaxSessionNameBytes) + " characters.");
        return;
    }
    // 7.
    a.setVariable("sessionName", name);
    // 8.
    const std::string seq = seqField->text();
    // An empty text passes, so a sequence name is optional. The check also applies while the group
    // is hidden, because its field keeps its text and that text is stored below.
    if (!isAlphaNumericSpace(seq)) {
        refuse("The sequence name can use only letters, numbers and spaces");
        return;
    }
    // 9.
    const std::string tags = replaceAll(tagField->text(), ';', ',');
    // Semicolons were turned into commas above, so "a;b" is stored as "a,b". Colons must be
    // allowed because the tag editor writes kinds as "c:" and "s:" prefixes.
    if (!isAlphaNumericSpaceCommaColon(tags)) {
        refuse("Clip tags can use only letters, numbers, spaces and commas");
        return;
    }
    // 10.
    a.setProp("seqName", seq);
    a.setProp("clipTags", tags);
    a.setProp("sceneNum", sceneNumLabel->text());
    // 11.
    a.audio->playSound("click");
    // The scene change comes last, once the name, the properties and the scene number are in place
    // for what follows.
    a.gotoScene(kSceneEditSession);
}

void StartEditScreen::continueEditSession() {
    // Has to be set before the start step, which may leave for the edit session straight away. The
    // refusals in that step do not clear it.
    qd::app().setVariable("sessionContinue", true);
    goStartEditNow();
}

// ---- golf mode -------------------------------------------------------------------------------------

void StartEditScreen::showGolfOffer() {
    const std::weak_ptr<int> life = alive;
    std::vector<qd::AlertOption> buttons(2);
    buttons[0].t = "ENABLE";
    buttons[0].main = true;
    buttons[0].func = [this, life](const engine::input::TapEvent*, const qd::AlertOption&) {
        if (!life.expired()) goPluginG1();
    };
    buttons[1].t = "Cancel";
    qd::AlertOptions o;
    o.minHeight = 220;
    o.hide = nativeFields();  // native fields draw above everything, the alert included
    qd::app().showAlert(kGolfTitle, kGolfOffer, buttons, o);
}

void StartEditScreen::goPluginG1() {
    // Golf mode is on from this moment; just the confirmation waits for the timer. Leaving the
    // screen within those 600 ms cancels the message, not the mode.
    qd::app().setProp("plugin", "G1");
    const std::weak_ptr<int> life = alive;
    ttime::after(
        600,
        [this, life] {
            if (!life.expired()) goPluginG1Next();
        },
        alive);
}

void StartEditScreen::goPluginG1Next() {
    // The screen may have been hidden while the timer ran, which removes the field. "round1"
    // passes the start step's checks, so START can be pressed right after the dialog.
    if (nameField && !nameField->removed()) nameField->setText("round1");
    std::vector<qd::AlertOption> buttons(1);
    buttons[0].t = "OK";
    buttons[0].main = true;
    qd::AlertOptions o;
    o.minHeight = 230;
    o.hide = nativeFields();
    qd::app().showAlert(kGolfTitle, kGolfEnabled, buttons, o);
}

// ---- global operations ------------------------------------------------------------------------------

bool goStartEditNow() {
    // True means that a screen was there to act, not that a session started: a refused name gives
    // true as well. The other forwarding functions below report in the same way.
    if (auto* s = StartEditScreen::current()) {
        s->goStartEditNow();
        return true;
    }
    return false;
}

bool continueEditSession() {
    if (auto* s = StartEditScreen::current()) {
        s->continueEditSession();
        return true;
    }
    return false;
}

bool newEditSession() {
    // The alert closes and the file stays (offered again next time); no continue is pending.
    qd::app().setVariable("sessionContinue", false);
    return true;
}

bool goPluginG1() {
    if (auto* s = StartEditScreen::current()) {
        s->goPluginG1();
        return true;
    }
    return false;
}

bool goPluginG1Next() {
    if (auto* s = StartEditScreen::current()) {
        s->goPluginG1Next();
        return true;
    }
    return false;
}

void registerStartEditScene() {
    // Registers a factory, so each call builds a fresh screen with its own `alive`, and the
    // constructor makes that screen the current one.
    engine::scene::registerScene(kSceneStartEdit, [] { return std::make_unique<StartEditScreen>(); });
}

}  // namespace brevola
