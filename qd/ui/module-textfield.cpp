/*
 * Builds a text field from pieces that share one centre in the parent: an outer rounded rectangle
 * as the border, a smaller one over it as the background, and the native field on top. A frame
 * container refers to them through weak handles and does not own them. Input events go through
 * textListener to the one stored listenFunc, which each newTextField call replaces.
 */
#include "qd/ui/module-textfield.h"

#include <utility>

#include "engine/core/errors.h"
#include "qd/app-utils.h"
#include "qd/util/values.h"

namespace qd::ui {

namespace display = engine::display;
namespace native = engine::native;

InputStyle InputStyle::fromJson(const Value& v) {
    InputStyle s;
    s.height = values::toNumberOr(values::member(v, "height"), 0);
    s.radius = values::toNumberOr(values::member(v, "radius"), 0);
    s.border = BorderStyle::fromJson(values::member(v, "border"));
    s.color = values::member(v, "color");
    s.tx = FontStyle::fromJson(values::member(v, "tx"));
    return s;
}

namespace {

// The height of one line of text in the font, so that the field shows a whole line.
double lineHeight(const FontStyle& font) {
    const display::TextOptions o{.text = "Hg", .font = font.font, .fontSize = font.size};
    return display::Text(o).height();
}

}  // namespace

NewTextField ModuleTextField::newTextField(display::Group& parent, double x, double y, double width,
                                           std::optional<double> height, const InputStyle& style,
                                           TextFieldOptions options) {
    // A height of 0 given by the caller is kept; only a missing one falls back to the style.
    const double h = height.value_or(style.height);

    auto frame = std::make_shared<TextFieldFrame>(width, h);
    frame->x = x;
    frame->y = y;
    parent.insert(frame);

    auto border = parent.addRoundedRect(x, y, width, h, style.radius);
    border->setFillColor(AppUtils::getClr(style.border.color));

    // The border size comes off the whole width, so half of it shows at each edge: 240 with size 4
    // leaves a background of 236.
    const double bkW = width - style.border.size, bkH = h - style.border.size;
    auto bk = parent.addRoundedRect(x, y, bkW, bkH, style.radius - 1);
    bk->setFillColor(AppUtils::getClr(style.color));

    auto field = std::make_shared<StyledTextField>(bkW - 8, bkH - style.radius);
    field->x = x;
    field->y = y;
    parent.insert(field);
    field->setPlaceholder(options.placeholder);
    // The engine's fields neither auto-correct nor spell-check, so there is nothing to switch off.
    if (options.text) field->setText(*options.text);
    field->setBackground(false);
    field->setFont(style.tx.font, style.tx.size);
    field->setTextColor(AppUtils::getClr(style.tx.color));
    // Replaces the height given at construction; the width stays.
    field->setSize(field->width(), lineHeight(style.tx));

    // The listener captures this, so the module must outlive its fields.
    field->setInputListener([this](const native::TextInputEvent& event) { textListener(event); });
    listenFunc = std::move(options.listener);

    frame->border = border;
    frame->bk = bk;
    frame->txfield = field;
    field->fieldcc = frame;
    field->yy = field->y;
    return {field, frame};
}

void ModuleTextField::textListener(const native::TextInputEvent& event) {
    if (!listenFunc) return;
    // A copy: the listener may make a new field, which replaces listenFunc.
    auto fn = listenFunc;
    fn(event);
}

ModuleTextField& moduleTextField() {
    static ModuleTextField instance;
    return instance;
}

}  // namespace qd::ui
