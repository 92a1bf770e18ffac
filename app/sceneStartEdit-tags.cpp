// The setup screen's two panels: the scene-number picker (SCENE #) and the
// clip-tag editor (SETUP), and the clip-tag text they read and write. Both
// only change what the screen shows; START stores and checks the values.
#include <string>
#include <utility>

#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "app/sceneStartEdit.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace brevola {

namespace display = engine::display;
using startedit::addLabel;
using startedit::buttonColor;

namespace {

const display::Color kWhite{1, 1, 1, 1};
const display::Color kSeqBlue{0, 0.5, 1, 1};
// Also sets how far down the legend of the tag editor sits.
constexpr int kTagRows = 10;
// The CLOSE button of the picker is placed below five rows (5 * 50), which matches 20 numbers in
// rows of four; a different count needs that offset changed too.
constexpr int kSceneNumbers = 20;

// A box with a caption that runs `onTap` (and takes its tap).
std::shared_ptr<display::Group> addBox(display::Group& parent, double x, double y, double w, double h,
                                       display::Color colour, double alpha, const std::string& caption,
                                       const std::string& font, double size, display::Color captionColour,
                                       std::function<void()> onTap) {
    // Box and caption are children placed relative to the group, and the listener sits on the
    // group, so a tap on either one runs `onTap`.
    auto g = parent.addGroup();
    g->x = x;
    g->y = y;
    auto back = g->addRoundedRect(0, 0, w, h, 4);
    back->setFillColor(colour);
    back->alpha = alpha;
    auto t = addLabel(*g, caption, 0, 1, font, size);
    t->setFillColor(captionColour);
    // `onTap` may close the panel that holds this very box, so nothing of the box is used after
    // the call. Returning true keeps the tap from the panel background, which would close the
    // panel.
    g->addTapListener([onTap = std::move(onTap)](const engine::input::TapEvent&) {
        onTap();
        return true;
    });
    return g;
}

}  // namespace

// ---- clip-tag text -------------------------------------------------------------------------

std::vector<ClipTagItem> parseClipTagText(std::string_view text) {
    // Turns the comma-separated text into items: "c:Intro" gives kind "c" and label "Intro", while
    // "Intro" keeps the whole piece as label and the default kind. clipTagText is the way back.
    std::vector<ClipTagItem> items;
    if (text.empty()) return items;
    for (std::string& piece : Shell::splitString(text, ",")) {
        ClipTagItem item;
        item.label = piece;
        // Any single byte before a colon counts as a kind, so "x:foo" gets kind "x"; it is shown
        // as TAG and written back without a prefix. Nothing is trimmed here: in " c:foo" the
        // second byte is "c", so the piece stays a plain label.
        if (piece.size() >= 2 && piece[1] == ':') {
            const char first = piece[0];
            const auto c = static_cast<unsigned char>(first);
            // Only ASCII is lowered, so "C:Intro" also gives "c". The unsigned value matters
            // because std::tolower is undefined for negative chars; bytes from 128 up are kept as
            // they are.
            item.kind = std::string(1, c < 128 ? static_cast<char>(std::tolower(c)) : first);
            // The braces build a string of these two characters. The prefix keeps the case as
            // typed, because it is matched against the piece itself.
            const std::string prefix{first, ':'};
            std::string label;
            // Drops the prefix wherever it occurs, not just at the front: "c:ac:b" becomes "ab".
            for (std::size_t i = 0; i < piece.size();) {
                if (piece.compare(i, 2, prefix) == 0) {
                    i += 2;
                } else {
                    label += piece[i++];
                }
            }
            item.label = std::move(label);
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Joins the rows in order and leaves out those without a label: (c, Intro), (s, empty), (s, Part),
// (none, Plain) give "c:Intro,s:Part,Plain".
std::string clipTagText(const std::vector<ClipTagItem>& rows) {
    std::string out;
    for (const auto& r : rows) {
        if (r.label.empty()) continue;
        // The comma depends on what has been written, not on the row number, so skipped rows leave
        // no stray commas.
        if (!out.empty()) out += ",";
        if (r.kind == "c" || r.kind == "s") out += r.kind + ":";
        out += r.label;
    }
    return out;
}

// The cycle is plain, "c", "s" and back to plain. An unknown kind such as "x" enters it at "c".
std::string nextClipTagKind(const std::string& kind) {
    if (kind == "c") return "s";
    if (kind == "s") return "";
    return "c";
}

// Every kind other than "c" and "s" reads as TAG, in line with clipTagText, which writes a prefix
// for those two only.
std::string clipTagKindWord(const std::string& kind) {
    if (kind == "c") return "CLIP";
    if (kind == "s") return "SEQ";
    return "TAG";
}

// ---- the panel frame --------------------------------------------------------------------------

namespace {

// A full-screen panel over the screen: black at 0.96; a tap on its background
// (outside its controls) closes it; touches do not reach the screen beneath.
std::shared_ptr<display::Group> makePanel(display::Group& view, const std::string& name) {
    // The caller adds its controls after this, so they lie above the background. Their tap
    // listeners must return true, or the tap would go on to the background and close the panel.
    const auto m = ScreenMeasures::current();
    auto panel = view.addGroup();
    panel->name = name;
    auto back = panel->addRect(m.cx, m.top + m.Hv / 2, m.Wv, m.Hv);
    back->setFillColor(0, 0, 0);
    back->alpha = 0.96;
    back->name = "panelBackground";
    // Goes through the global function, which looks up the current screen, so no screen pointer
    // has to be captured. Its result is true in every case, so the tap ends here.
    back->addTapListener([](const engine::input::TapEvent&) { return closeSceneSelect(); });
    back->addTouchListener([](const engine::input::TouchEvent&) { return true; });
    return panel;
}

}  // namespace

// Closes either panel and brings back the screen's own fields. It may be called with no panel
// open, as both open methods do to make sure that only one exists. Unsaved tag rows are lost.
void StartEditScreen::closeSceneSelect() {
    engine::native::setKeyboardFocus(nullptr);
    for (auto* f : {&nameField, &seqField, &tagField}) {
        // A field may not have been built yet or may have been removed with its view.
        if (*f && !(*f)->removed()) (*f)->visible = true;
    }
    // Drops the handles to the row controls before the panel that contains them is removed;
    // whoever needs the typed text must read it before this call.
    tagRows.clear();
    if (panel && !panel->removed()) panel->removeSelf();
    panel.reset();
}

// ---- scene-number picker -------------------------------------------------------------------------

void StartEditScreen::openSceneSelect() {
    // Shows the numbers with the current one brighter. The label on the screen is the only source
    // for that number, and setSceneNumber writes the choice back to it.
    closeSceneSelect();
    Shell& s = shell();
    const auto m = ScreenMeasures::current();
    panel = makePanel(view(), "sceneSelect");
    // The three fields must have been built by now; closeSceneSelect makes them visible again.
    for (auto* f : {&nameField, &seqField, &tagField}) (*f)->visible = false;

    // 1.
    const auto shown = qd::values::toNumber(std::string_view(sceneNumLabel->text()));
    // A label that is not a number counts as 1. A number above 20 simply leaves no box
    // highlighted.
    const int currentNumber = shown ? static_cast<int>(*shown) : 1;
    // 2.
    addLabel(*panel, "Brevola Scene Number", m.cx, m.safeTop + 45, s.btnfont1, 18);
    // 3. 1 to 20 in rows of four.
    const double boxW = m.Wv / 5, gap = 10;
    // One and a half steps left of the centre puts four columns in the middle. With Wv = 320 a box
    // is 64 wide and a step 74, so the columns lie at cx - 111, cx - 37, cx + 37 and cx + 111.
    const double firstX = m.cx - 1.5 * (boxW + gap);
    const std::weak_ptr<int> life = alive;
    for (int n = 1; n <= kSceneNumbers; ++n) {
        // Counts from zero: n = 7 gives column 2, row 1, so its box lies at safeTop + 165.
        const int col = (n - 1) % 4, row = (n - 1) / 4;
        auto box = addBox(*panel, firstX + col * (boxW + gap), m.safeTop + 115 + row * 50, boxW, 40, kWhite,
                          n == currentNumber ? 0.5 : 0.3, std::to_string(n), s.btnfont1, 17, kWhite, [this, life, n] {
                              if (!life.expired()) setSceneNumber(n);
                          });
        box->name = "scene-" + std::to_string(n);
    }
    // 4.
    auto close = addBox(*panel, m.cx, m.safeTop + 115 + 5 * 50 + 10, m.Wv - 80, 40, {0.5, 0.5, 0.5, 1}, 1, "CLOSE",
                        s.btnfont1, 14, kWhite, [this, life] {
                            if (!life.expired()) closeSceneSelect();
                        });
    close->name = "sceneClose";
}

// Takes the number as given, without a range check, and closes any open panel, also when the call
// comes from the global operation.
void StartEditScreen::setSceneNumber(int number) {
    sceneNumLabel->setText(std::to_string(number));
    closeSceneSelect();
}

// ---- clip-tag editor ----------------------------------------------------------------------------

void StartEditScreen::drawTagKind(TagEditorRow& row) {
    // Every branch sets colour, alpha and rotation, because the row may come from any other kind;
    // a value left out would keep the look of the previous one. The row's controls must exist
    // already.
    if (row.kind == "c") {
        row.kindBox->setFillColor(buttonColor());
        row.kindBox->alpha = 1;
        row.kindIcon->rotation = 0;
    } else if (row.kind == "s") {
        row.kindBox->setFillColor(kSeqBlue);
        row.kindBox->alpha = 1;
        row.kindIcon->rotation = 180;
    } else {
        row.kindBox->setFillColor(kWhite);
        row.kindBox->alpha = 0.3;
        row.kindIcon->rotation = 0;
    }
    row.kindText->setText(clipTagKindWord(row.kind));
}

// Changes only the row in memory; the tag field on the screen is untouched until saveTagEdit.
void StartEditScreen::stepTagKind(std::size_t index) {
    // Rows are cleared when the panel closes, so an index from an earlier tap listener may no
    // longer exist.
    if (index >= tagRows.size()) return;
    tagRows[index].kind = nextClipTagKind(tagRows[index].kind);
    drawTagKind(tagRows[index]);
}

// Fills the rows from the text of tagField and keeps all edits in tagRows. SAVE writes them back
// through saveTagEdit; every other way out discards them.
void StartEditScreen::openTagEdit() {
    closeSceneSelect();
    Shell& s = shell();
    const auto m = ScreenMeasures::current();
    panel = makePanel(view(), "tagEdit");
    for (auto* f : {&nameField, &seqField, &tagField}) (*f)->visible = false;
    const double W = m.Wv - 30, left = m.cx - W / 2, top = m.safeTop;

    // 1. Title and the close icon (a tap on it is a tap on the background).
    addLabel(*panel, "Setup Clip Tags", m.cx, top + 28, s.btnfont1, 18);
    auto closeIcon = panel->addImage("qd/img/button-cancel.png", 22, 22);
    closeIcon->x = m.left + m.Wv - 24;
    closeIcon->y = top + 28;
    closeIcon->alpha = 0.7;

    // 2.
    const auto items = parseClipTagText(tagField->text());

    // 3-4. Ten rows under the headings.
    const double kindW = 60, fieldW = W - kindW - 8;
    // Both values are centres. With Wv = 320, W is 290 and fieldW 222: the name box spans 0 to 222
    // from `left` and the type box 230 to 290, with a gap of 8.
    const double kindX = left + W - kindW / 2, fieldX = left + fieldW / 2;
    const double firstY = top + 82, rowGap = 31;
    addLabel(*panel, "TAG NAME", left + 2, firstY - 22, s.font1, 9, 0.6, 0);
    addLabel(*panel, "TAG TYPE", kindX, firstY - 22, s.font1, 9, 0.6);
    const std::weak_ptr<int> life = alive;
    tagRows.clear();
    tagRows.reserve(kTagRows);
    for (int n = 1; n <= kTagRows; ++n) {
        const double y = firstY + (n - 1) * rowGap;
        // With three tags, rows 1 to 3 are filled and 4 to 10 show just their placeholder. Items
        // after the tenth get no row.
        const ClipTagItem* item = n <= static_cast<int>(items.size()) ? &items[n - 1] : nullptr;
        TagEditorRow row;
        auto back = panel->addRoundedRect(fieldX, y, fieldW, 26, 4);
        back->setFillColor(kWhite);
        back->alpha = 0.12;
        // The field is 10 narrower than the drawn box and has its own background off, so the
        // rounded box serves as its frame.
        row.field = engine::native::createTextField(panel.get(), fieldX, y, fieldW - 10, 24);
        row.field->setPlaceholder("tag " + std::to_string(n));
        row.field->setFont(s.font1, 12);
        row.field->setTextColor(kWhite);
        row.field->setBackground(false);
        row.field->name = "tagRow-" + std::to_string(n);
        if (item) {
            row.field->setText(item->label);
            row.kind = item->kind;
        }
        row.kindButton = panel->addGroup();
        row.kindButton->x = kindX;
        row.kindButton->y = y;
        row.kindButton->name = "tagKind-" + std::to_string(n);
        row.kindBox = row.kindButton->addRoundedRect(0, 0, kindW, 28, 4);
        row.kindIcon = row.kindButton->addImage("img/baseline_bookmark_white_48dp.png", 14, 14);
        row.kindIcon->x = -kindW / 2 + 11;
        row.kindText = addLabel(*row.kindButton, "", 7, 1, s.btnfont1, 10);
        // The listener keeps an index, not a reference: `row` is a local that is moved into
        // tagRows below.
        const std::size_t index = static_cast<std::size_t>(n - 1);
        row.kindButton->addTapListener([this, life, index](const engine::input::TapEvent&) {
            if (!life.expired()) stepTagKind(index);
            return true;
        });
        // Kind and controls are set by now, so the first drawing gives the type box its look and
        // its word.
        drawTagKind(row);
        tagRows.push_back(std::move(row));
    }

    // 6. The legend.
    const double legendY = firstY + kTagRows * rowGap + 4;
    auto clipIcon = panel->addImage("img/baseline_bookmark_white_48dp.png", 14, 14);
    clipIcon->x = m.cx - 110;
    clipIcon->y = legendY;
    // Colour and rotation of the two legend icons repeat what drawTagKind uses for "c" and "s";
    // change them together.
    clipIcon->setFillColor(buttonColor());
    addLabel(*panel, "Clip Tag", clipIcon->x + 12, legendY + 1, s.font1, 10, 0.8, 0);
    auto seqIcon = panel->addImage("img/baseline_bookmark_white_48dp.png", 14, 14);
    seqIcon->x = m.cx + 10;
    seqIcon->y = legendY;
    seqIcon->rotation = 180;
    seqIcon->setFillColor(kSeqBlue);
    addLabel(*panel, "Sequence Tag", seqIcon->x + 12, legendY + 1, s.font1, 10, 0.8, 0);

    // 7. CLOSE and SAVE, each half the width, at the bottom.
    const double barY = m.top + m.Hv - 28, halfW = m.Wv / 2;
    // Each button is centred in its half and 6 narrower than it. With Wv = 320 they are 154 wide,
    // at left + 80 and left + 240.
    auto close = addBox(*panel, m.left + halfW / 2, barY, halfW - 6, 44, kWhite, 1, "CLOSE", s.btnfont1, 15,
                        {0.1, 0.1, 0.1, 1}, [this, life] {
                            if (!life.expired()) closeSceneSelect();
                        });
    close->name = "tagClose";
    auto save = addBox(*panel, m.left + halfW * 1.5, barY, halfW - 6, 44, buttonColor(), 1, "SAVE", s.btnfont1, 15,
                       kWhite, [this, life] {
                           if (!life.expired()) saveTagEdit();
                       });
    save->name = "tagSave";
}

// Collects the rows as they stand, with a missing field counting as an empty label. Since
// clipTagText skips empty labels, gaps close up and later tags move up when the editor is next
// opened.
void StartEditScreen::saveTagEdit() {
    std::vector<ClipTagItem> rows;
    rows.reserve(tagRows.size());
    for (const auto& r : tagRows) rows.push_back({r.kind, r.field ? r.field->text() : std::string()});
    // Has to come before closeSceneSelect, which clears the rows.
    tagField->setText(clipTagText(rows));
    closeSceneSelect();
}

// ---- global operations -------------------------------------------------------------------------

bool openSceneSelect() {
    // This and the next two operations return false when there is no current setup screen, and do
    // nothing then.
    if (auto* s = StartEditScreen::current()) {
        s->openSceneSelect();
        return true;
    }
    return false;
}

bool setSceneNumber(int number) {
    if (auto* s = StartEditScreen::current()) {
        s->setSceneNumber(number);
        return true;
    }
    return false;
}

bool openTagEdit() {
    if (auto* s = StartEditScreen::current()) {
        s->openTagEdit();
        return true;
    }
    return false;
}

bool closeSceneSelect() {
    // Unlike the others it reports true even without a screen: afterwards no panel is open either
    // way.
    if (auto* s = StartEditScreen::current()) s->closeSceneSelect();
    return true;
}

}  // namespace brevola
