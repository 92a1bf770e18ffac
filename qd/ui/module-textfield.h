#pragma once
// Bordered single-line text fields in the framework's look: a native text
// field drawn over two rounded rectangles (border and background) taken from
// an input style (the entry "b1" of "input" of the app's style record).
//
// One shared instance makes every field. Its input listener is module-wide:
// every field it made forwards its input events to the listener given with
// the field made last (none clears it). A screen with several fields passes
// its listener with the last one, or passes none and reads the fields' texts.
//
//     auto& tf = qd::ui::moduleTextField();
//     tf.app = &app;
//     auto [field, frame] = tf.newTextField(group, 160, 200, 240, std::nullopt, style, {.placeholder = "e-mail"});

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/native/text_field.h"
#include "qd/game-ui.h"

namespace qd {
class App;
}

namespace qd::ui {

// {height, radius, border {color, size}, color, tx {font, size, color}}.
struct InputStyle {
    double height = 0;   // used when the caller gives no height
    double radius = 0;   // the border's corner radius
    BorderStyle border;  // colour and thickness of the border
    Value color;         // the background inside the border
    FontStyle tx;        // font file, size and colour of the typed text
    static InputStyle fromJson(const Value& v);
};

struct TextFieldOptions {
    std::optional<std::string> text;             // none: empty, the placeholder shows
    engine::native::TextInputListener listener;  // becomes the module's listener (empty clears it)
    std::string placeholder;
};

class TextFieldFrame;

// The native field with its starting y and its frame.
class StyledTextField : public engine::native::TextField {
public:
    StyledTextField(double w, double h) : TextField(false, w, h) {}
    double yy = 0;                                        // y at creation
    engine::display::WeakHandle<TextFieldFrame> fieldcc;  // the field's frame
};

// A container the size of the field at the field's centre; the border, the
// background and the native field sit beside it in the same parent.
class TextFieldFrame : public engine::display::Container {
public:
    TextFieldFrame(double w, double h) : Container(w, h) {}
    engine::display::WeakHandle<engine::display::RoundedRect> border;
    engine::display::WeakHandle<engine::display::RoundedRect> bk;  // screens put tap listeners here
    engine::display::WeakHandle<StyledTextField> txfield;
};

struct NewTextField {
    std::shared_ptr<StyledTextField> field;
    std::shared_ptr<TextFieldFrame> frame;
};

class ModuleTextField {
public:
    App* app = nullptr;  // set by every user before the first field
    engine::native::TextInputListener listenFunc;

    // A field centred on (x, y) in `parent`, `width` wide and `height` high
    // (the style's height when none is given).
    NewTextField newTextField(engine::display::Group& parent, double x, double y, double width,
                              std::optional<double> height, const InputStyle& style, TextFieldOptions options = {});
    // The forwarder every field of the module calls: hands the event to listenFunc.
    void textListener(const engine::native::TextInputEvent& event);
};

// The shared instance.
ModuleTextField& moduleTextField();

}  // namespace qd::ui
