/*
 * Joins text fields in the display tree to the platform widgets that show them. Text and look
 * setters store a value and push it out through changed(); user input comes back through
 * userInput, which updates the stored text and the focus before the listener hears of it. gFocus
 * is shared by the whole file and owns nothing, so removal and destruction both clear it.
 */
#include "engine/native/text_field.h"

#include "engine/core/errors.h"
#include "engine/display/stage.h"
#include "engine/native/detail/backend.h"

namespace engine::native {

namespace {
TextField* gFocus = nullptr;
}

const char* toString(TextInputPhase phase) {
    switch (phase) {
        case TextInputPhase::Began: return "began";
        case TextInputPhase::Editing: return "editing";
        case TextInputPhase::Submitted: return "submitted";
        case TextInputPhase::Ended: return "ended";
    }
    return "";
}

TextField::TextField(bool multiline, double w, double h) : multiline_(multiline) {
    width_ = w;
    height_ = h;
    fieldBackend().create(*this);
}

TextField::~TextField() {
    // A field that was removed first reaches destroy twice, from onRemoved and from here, so a
    // backend has to accept one it has already let go.
    if (gFocus == this) gFocus = nullptr;
    fieldBackend().destroy(this);
}

void TextField::onRemoved() {
    if (gFocus == this) gFocus = nullptr;
    listener_ = nullptr;
    fieldBackend().destroy(this);
}

void TextField::changed() {
    if (!removed()) fieldBackend().update(*this);
}

void TextField::setText(const std::string& text) {
    text_ = text;
    changed();
}

void TextField::setPlaceholder(const std::string& placeholder) {
    look_.placeholder = placeholder;
    changed();
}

void TextField::setFont(const std::string& font, double size) {
    look_.font = font;
    // Zero or less keeps the size in use: setFont("Kanit-Regular.ttf", 0) on a new field stays at
    // 14.
    if (size > 0) look_.fontSize = size;
    changed();
}

void TextField::setFontSize(double size) {
    if (size > 0) look_.fontSize = size;
    changed();
}

void TextField::setTextColor(display::Color color) {
    look_.color = color;
    changed();
}

void TextField::setAlign(display::TextAlign align) {
    look_.align = align;
    changed();
}

void TextField::setSecure(bool secure) {
    look_.secure = secure;
    changed();
}

void TextField::setEditable(bool editable) {
    look_.editable = editable;
    changed();
}

void TextField::setBackground(bool on) {
    look_.background = on;
    changed();
}

void TextField::setSize(double w, double h) {
    width_ = w;
    height_ = h;
}

void TextField::userInput(TextInputPhase phase, const std::string& text) {
    if (removed()) return;
    if (phase == TextInputPhase::Editing) text_ = text;
    if (phase == TextInputPhase::Began) gFocus = this;
    // If the next field's Began comes before this one's Ended, the focus already belongs to that
    // field and must stay there.
    if (phase == TextInputPhase::Ended && gFocus == this) gFocus = nullptr;
    if (!listener_) return;
    // The listener may remove the field or replace itself: keep both alive for the call.
    auto self = weak_from_this().lock();
    TextInputListener listener = listener_;
    // Outside Editing the `text` argument is ignored and the event carries the stored text.
    TextInputEvent event{phase, text_, this};
    guard("text input listener", [&] { listener(event); });
}

namespace {
std::shared_ptr<TextField> make(bool multiline, display::Group* parent, double x, double y, double w, double h) {
    // The constructor calls the backend's create, so at that moment the field has neither its
    // position nor a parent.
    auto field = std::make_shared<TextField>(multiline, w, h);
    field->x = x;
    field->y = y;
    (parent ? *parent : display::stage().top()).insert(field);
    return field;
}
}  // namespace

std::shared_ptr<TextField> createTextField(display::Group* parent, double x, double y, double w, double h) {
    return make(false, parent, x, y, w, h);
}

std::shared_ptr<TextField> createTextBox(display::Group* parent, double x, double y, double w, double h) {
    return make(true, parent, x, y, w, h);
}

void setKeyboardFocus(TextField* field) {
    if (field && field->removed()) field = nullptr;
    // Set before the backend call, so input reported from inside setFocus meets the new owner.
    gFocus = field;
    fieldBackend().setFocus(field);
}

TextField* keyboardFocus() { return gFocus; }

void resetFields() { gFocus = nullptr; }

}  // namespace engine::native
