#pragma once
// The UI kit: buttons, texts, panels and the default bodies of the framework screens.
//
// Every factory first offers its work to the app's hook of the same name
// (app.custui.newButton, ...); a present hook replaces the default and its
// result is returned unchanged. Sizes are content units; positions are in the
// coordinates of the group drawn into (a scene's or overlay's view has its
// origin at the design area's top-left corner).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/scene/scenes.h"  // default screen bodies (qd/game-ui-screens.cpp)
#include "qd/util/values.h"

namespace qd {

class App;
// A font record {font, size, color, alpha, colorOver}. Sizes may be written
// as text ("12"); colours are hex text or {r, g, b} lists (see AppUtils::getClr).
struct FontStyle {
    std::string font;  // "" = the platform's default font
    double size = 14;
    Value color;  // null: black
    std::optional<double> alpha;
    Value colorOver;  // a 9-slice button's label colour while pressed
    static FontStyle fromJson(const Value& v);
    Value toJson() const;
};

// {size, type ("shadow" or anything else), color, alpha}.
struct BorderStyle {
    double size = 0;
    std::string type;
    Value color;
    double alpha = 1;
    static BorderStyle fromJson(const Value& v);
    Value toJson() const;
};

// A copy drawn `size` units right and down: {size, color, alpha}.
struct ShadowStyle {
    double size = 0;
    Value color;
    double alpha = 1;
    static ShadowStyle fromJson(const Value& v);
    Value toJson() const;
};

// An entry of style.button ("b1", "b1sm", ...).
struct ButtonStyle {
    std::string type;  // "btn9": a 9-slice button; anything else a rounded rectangle
    std::optional<double> height;
    double radius = 0;
    Value color;                    // fill
    std::optional<double> opacity;  // of the fill rectangle only
    std::optional<BorderStyle> border;
    FontStyle tx;
    std::optional<ShadowStyle> tx_shadow;
    std::string img;  // "btn9": the image, 2 srcSize wide and srcSize high
    double srcSize = 0, cutSize = 0;
    std::optional<double> spacing;  // gap of stacked buttons (read by the panels that stack them)
    Value extra = Value::object();  // keys not modelled, kept for toJson
    static ButtonStyle fromJson(const Value& v);
    Value toJson() const;
};

struct ButtonOptions {
    double w = 0;
    std::optional<double> h;                        // default: the style's height
    std::optional<double> x, y;                     // the button's centre (default the group's origin)
    engine::display::TapListener onTap;             // default: the tap-field router app.onTap
    Value color;                                    // overrides the style's fill
    std::optional<bool> container;                  // false ("btn9" only): return the 9-slice button itself
    static ButtonOptions fromJson(const Value& v);  // every field but onTap
};

// What newButton (and newButtonText) return.
struct Button {
    // The clipping group, or (a "btn9" button with container false) the
    // 9-slice button. Tap fields (gotoScene, gotoOverlay, snd, ...) go on it.
    std::shared_ptr<engine::display::Group> object;
    std::shared_ptr<engine::display::RoundedRect> rect;
    std::shared_ptr<engine::display::Text> text;
    std::shared_ptr<engine::display::Text> text_shadow;
    std::shared_ptr<engine::display::NineSlice> button9;  // "btn9" only
};

// {color, alpha}: an icon's tint and opacity.
struct IconStyle {
    Value color;
    double alpha = 1;
    static IconStyle fromJson(const Value& v);
};

// The shape of style.button.level.
struct ImgButtonStyle {
    std::optional<double> size;  // width and height (default 50)
    double radius = 0;
    Value color;
    std::optional<BorderStyle> border;
    IconStyle ico;
    std::optional<ShadowStyle> ico_shadow;
    static ImgButtonStyle fromJson(const Value& v);
};

struct ImgButtonOptions {
    std::optional<double> x, y, w, h;
    engine::display::TapListener onTap;  // none: no tap handler (callers add their own)
    static ImgButtonOptions fromJson(const Value& v);
};

struct ImgButton {
    std::shared_ptr<engine::display::Container> object;
    std::shared_ptr<engine::display::RoundedRect> rect;
    std::shared_ptr<engine::display::Image> img;
    std::shared_ptr<engine::display::Image> img_shadow;
};

// {color, alpha} of a panel's full-screen backdrop.
struct FillStyle {
    Value color;
    double alpha = 1;
    static FillStyle fromJson(const Value& v);
    Value toJson() const;
};

// An entry of style.panel ("p1", ...).
struct PanelStyle {
    std::string type;
    std::optional<double> radius;   // default 4
    std::optional<FillStyle> fill;  // none: a nearly transparent backdrop
    Value bgColor;                  // the body
    Value bgTitleColor;             // the title strip
    Value closeColor;               // close.color: the close icon's tint (null: white)
    FontStyle txTitle, tx, txLabel;
    std::string img;  // as a 9-slice box
    double srcSize = 0, cutSize = 0;
    Value extra = Value::object();
    static PanelStyle fromJson(const Value& v);
    Value toJson() const;
};

struct PanelOptions {
    std::optional<double> width, height;           // default 300 x 410
    bool full = false;                             // the visible area less 10 x 40
    std::optional<bool> close;                     // false: no close box, the backdrop ignores taps
    engine::display::TapListener goClose;          // replaces the closing on backdrop and close box
    std::function<void()> onClose;                 // kept as panelCloseFunc
    std::string type;                              // for a panel hook ("pause", "share", ...)
    bool store = false;                            // a shop panel, for the panel hook
    static PanelOptions fromJson(const Value& v);  // every field but the functions
};

// The panel's body and what goes in it.
struct PanelBody {
    engine::display::Handle body;  // the body rectangle
    // The content's clipping group; its origin is the panel's centre.
    std::shared_ptr<engine::display::Container> container;
    double top = 0, bottom = 0;  // minus and plus half the container's height
    std::shared_ptr<engine::display::Text> textTitle;
    std::shared_ptr<engine::display::Container> close;  // nullptr without a close box
};

struct TextOptions {
    double x = 0, y = 0;
    FontStyle style;
    static TextOptions fromJson(const Value& v);
};

// {w, h, x, y} of the older plain buttons.
struct BoxOptions {
    double w = 0, h = 0, x = 0, y = 0;
    static BoxOptions fromJson(const Value& v);
};

// ---- default screen bodies (qd/game-ui-screens.cpp) ----------------------------
// Where the settings panel's column ends, for the app's settingsExtraButtons hook.
struct SettingsPlacement {
    engine::display::Handle btn;  // the last button drawn (nullptr when none)
    double width = 0;             // the button width
    double x = 0;                 // the column's x
    double y = 0;                 // the last button's y
    double btnspace = 0;          // the row step
};

// A chapter display module (below).
class ChapterDisplay;

class GameUI {
public:
    explicit GameUI(App& app) : app_(&app) {}

    // Keeps the object and names the chapter display the settings ask for
    // (settings.leveldisp.chapterDef.display, default "game-chapterGrid").
    void setApp(App& app);
    // "qd.ui-func." + the display's name, set by setApp.
    std::string chapterDisplayModule;
    std::shared_ptr<ChapterDisplay> chapterDisplay;  // nullptr: no chapter display loaded

    Button newButton(engine::display::Group& group, const std::string& label, const ButtonStyle& style,
                     const ButtonOptions& options);
    ImgButton newImgButton(engine::display::Group& group, const std::string& icon, const ImgButtonStyle& style,
                           const ImgButtonOptions& options);
    std::shared_ptr<engine::display::Text> newText(engine::display::Group& group, const std::string& text,
                                                   const TextOptions& options);
    PanelBody newPanel(engine::display::Group& group, const std::string& title, const PanelStyle& style,
                       const PanelOptions& options);
    // Plays panelClose, takes the keyboard away, hides the overlay (or runs the
    // closePanel hook), then calls panelCloseFunc and the close notification.
    // event: the closing tap, nullptr when closed from code.
    bool closePanel(const engine::input::TapEvent* event = nullptr, const Value& argument = Value());
    bool closePanel(const engine::input::TapEvent& event, const Value& argument = Value()) {
        return closePanel(&event, argument);
    }
    void setPanelCloseCallback(std::function<void(const Value& argument)> fn) { panelCloseNotifyFunc = std::move(fn); }
    // An older, fixed-colour panel: options' width and height only.
    PanelBody insertPanel(engine::display::Group& group, const std::string& title, const PanelOptions& options);
    // With record.img: that image at 350 x 580 on the screen centre.
    void insertBackground(engine::display::Group& group, const Value& record);

    static bool notap() { return true; }
    static bool noTapCloseKeyboard();

    std::shared_ptr<engine::display::Container> newButtonImg(engine::display::Group& group, const std::string& name,
                                                             const BoxOptions& options);
    Button newButtonText(engine::display::Group& group, const std::string& text, const BoxOptions& options);

    // Called by every closePanel; set or cleared by each panel opened with a
    // closing backdrop; closePanel never clears it.
    std::function<void()> panelCloseFunc;
    std::function<void(const Value& argument)> panelCloseNotifyFunc;

    // ---- default screen bodies (qd/game-ui-screens.cpp) ------------------------
    // Each create step returns at once for a "did" event; show and hide steps
    // do nothing unless said otherwise. view: the screen's group.
    using SceneEvent = engine::scene::SceneEvent;
    void settingsCreate(engine::display::Group& view, const SceneEvent& event);
    void settingsShow(engine::display::Group&, const SceneEvent&) {}
    void settingsHide(engine::display::Group&, const SceneEvent&) {}
    // A sound or music switch's tap (event.target is the switch); true.
    bool settingsTogSound(const engine::input::TapEvent& event);
    // The black layer above every scene whose taps open the store page; one more per call.
    void showRequiredUpdate();
#define QD_UI_BODY(name)                                                      \
    void name##Create(engine::display::Group& view, const SceneEvent& event); \
    void name##Show(engine::display::Group&, const SceneEvent&) {}            \
    void name##Hide(engine::display::Group&, const SceneEvent&) {}
    QD_UI_BODY(levelSync)
    QD_UI_BODY(quendle)
    QD_UI_BODY(webView)
    QD_UI_BODY(moreGames)
    QD_UI_BODY(credits)
    QD_UI_BODY(help)
    QD_UI_BODY(store)
    QD_UI_BODY(share)
    QD_UI_BODY(pause)
    QD_UI_BODY(levelcomplete)
    QD_UI_BODY(levelfail)
    QD_UI_BODY(gameOver)
#undef QD_UI_BODY
    // Default steps of the level scene and the level-set scene.
    void levelCreate(engine::display::Group& view, const SceneEvent& event);
    void levelShow(engine::display::Group& view, const SceneEvent& event, const Value& options = Value());
    void levelHide(engine::display::Group&, const SceneEvent&) {}
    void levelDestroy(engine::display::Group&, const SceneEvent&) {}
    void levelsetCreate(engine::display::Group&, const SceneEvent&) {}
    // One level's box in the level-set list; highest: the highest level reached.
    engine::display::Handle createLevelBox(engine::display::Group& group, int levelId, int highest,
                                           const Value& levelSet, const Value& level, const Value& savedData);

    // ---- level and chapter boxes (qd/game-ui-levels.cpp) -----------------------
    // Records are the level files' JSON: a box definition
    // (settings.leveldisp.levelDef / chapterDef: {img, imgLocked, label}), a chapter
    // list {sets, title, background}, a chapter record {id, name, img, imgLocked,
    // label, more}, a level set {id, name, levels, img, imgLocked, label, background}
    // and a level record {id, title, img, w, h, clr, more, lid}.
    //
    // A box: a picture (def img.i) or a rounded rectangle (img.rect), its label
    // under it and, when locked, the lock look. holder: the level set or chapter
    // record whose own `img` (with its imgLocked and label) replaces the
    // definition's; item: the one level record (level boxes only), or null.
    // label / lock: std::nullopt for none. Always returns a box inserted into parent.
    std::shared_ptr<engine::display::Container> createImgBox(engine::display::Group& parent,
                                                             const std::optional<std::string>& label,
                                                             const std::optional<std::string>& lock, const Value& def,
                                                             const Value& holder, const Value& item = Value());
    // One chapter's box, locked ("level") while its id is above the highest level
    // reached; carries fields.levelset = the chapter id; a tap opens the chapter's
    // level grid unless the record is a `more` entry. custui.createChapterBox replaces it.
    engine::display::Handle createChapterBox(engine::display::Group& parent, const Value& chapterList,
                                             const Value& chapter);

    // ---- level-set screen (qd/game-ui-levels.cpp) -------------------------------
    // Builds the level grid of one chapter in the "will" phase (the previous build is
    // removed); nothing in the "did" phase. event.params.levelset: the chapter's set
    // (none: the set of the current level's chapter).
    void levelsetShow(engine::display::Group& view, const SceneEvent& event);
    void levelsetHide(engine::display::Group&, const SceneEvent&) {}
    std::weak_ptr<engine::display::Group> levelsetGroup;  // the grid's group of the last build

    // ---- chapter list and level trail (qd/game-ui-chapters.cpp) -----------------
    // Default steps of "qd.ui.scene-levelmap": handed to chapterDisplay (create
    // not in the "did" phase; show and hide in both); nothing without a display.
    void chapterListCreate(engine::display::Group& view, const SceneEvent& event, const Value& options);
    void chapterListShow(engine::display::Group& view, const SceneEvent& event, const Value& options);
    void chapterListHide(engine::display::Group& view, const SceneEvent& event, const Value& options);
    void chapterListCreate(engine::display::Group& view, const SceneEvent& event) {
        chapterListCreate(view, event, Value());
    }
    void chapterListShow(engine::display::Group& view, const SceneEvent& event) {
        chapterListShow(view, event, Value());
    }
    void chapterListHide(engine::display::Group& view, const SceneEvent& event) {
        chapterListHide(view, event, Value());
    }
    // Default steps of "qd.ui.scene-leveltrail": every level of every chapter of
    // the chapter list as a numbered circle on a zig-zag path down a vertical
    // scroll view; a tap loads that level. Drawn in the "will" phase of create.
    void leveltrailCreate(engine::display::Group& view, const SceneEvent& event, const Value& options);
    void leveltrailCreate(engine::display::Group& view, const SceneEvent& event) {
        leveltrailCreate(view, event, Value());
    }
    void leveltrailShow(engine::display::Group&, const SceneEvent&) {}
    void leveltrailHide(engine::display::Group&, const SceneEvent&) {}

private:
    engine::display::TapListener routerTap() const;
    engine::display::TapListener closeTap();
    App* app_;
};

// ---- chapter displays (qd/game-ui-chapters.cpp) ---------------------------------
// What the chapter-list screen draws: a module "qd.ui-func.<name>" that setApp
// loads by name (settings.leveldisp.chapterDef.display, default
// "game-chapterGrid") and hands the application object.
class ChapterDisplay {
public:
    virtual ~ChapterDisplay() = default;
    virtual void setApp(App& app) { app_ = &app; }
    virtual void create(engine::display::Group& view, const engine::scene::SceneEvent& event,
                        const Value& options = Value()) = 0;
    virtual void show(engine::display::Group& view, const engine::scene::SceneEvent& event,
                      const Value& options = Value()) = 0;
    virtual void hide(engine::display::Group& view, const engine::scene::SceneEvent& event,
                      const Value& options = Value()) = 0;

    // chapterList.sets, an empty array when it has none.
    static const Value& chapterSets(const Value& chapterList);

protected:
    // The button home at the screen's top-left corner: the play picture of
    // style.button.level, 40 x 40, mirrored to point back.
    ImgButton backButton(engine::display::Group& group);
    App* app_ = nullptr;
};

using ChapterDisplayFactory = std::function<std::shared_ptr<ChapterDisplay>()>;
// Adds (or, with an empty factory, removes) a display module under its full name
// ("qd.ui-func.game-chapterGrid"). The grid and the scroll strip are built in.
void registerChapterDisplay(const std::string& module, ChapterDisplayFactory factory);
// A new instance of the named module; nullptr for a name not registered.
std::shared_ptr<ChapterDisplay> loadChapterDisplay(const std::string& module);

}  // namespace qd
