#pragma once
// Native text fields (one line) and text boxes (several lines).
//
// They are display objects, so they sit in a group, move with it and go when
// it is removed; but the platform draws them above the whole canvas, and
// their own painting is not part of the engine's picture. The position,
// size and visibility are read from the tree: a field centred on (x, y) with
// the default anchors covers its width x height there, and is hidden while it
// or a parent is invisible.

#include <functional>
#include <memory>
#include <string>

#include "engine/display/display.h"

namespace engine::native {

class TextField;

enum class TextInputPhase { Began, Editing, Submitted, Ended };
const char* toString(TextInputPhase phase);  // "began", "editing", "submitted", "ended"

struct TextInputEvent {
    TextInputPhase phase = TextInputPhase::Began;
    std::string text;  // the field's text (for Editing: the text after the edit)
    TextField* target = nullptr;
};

using TextInputListener = std::function<void(const TextInputEvent&)>;

// What the platform widget shows; set through TextField's setters.
struct TextFieldLook {
    std::string placeholder;
    std::string font;      // a font file of the resource folder ("Kanit-Regular.ttf") or a family; "" = system
    double fontSize = 14;  // content units
    display::Color color{0, 0, 0, 1};
    display::TextAlign align = display::TextAlign::Left;
    bool secure = false;  // password entry (single line only)
    bool editable = true;
    bool background = true;  // false: no frame and a transparent background
};

class TextField : public display::DisplayObject {
public:
    TextField(bool multiline, double w, double h);
    ~TextField() override;

    bool multiline() const { return multiline_; }

    const std::string& text() const { return text_; }
    void setText(const std::string& text);  // raises no input event

    const TextFieldLook& look() const { return look_; }
    void setPlaceholder(const std::string& placeholder);
    void setFont(const std::string& font, double size);
    void setFontSize(double size);
    void setTextColor(display::Color color);
    void setAlign(display::TextAlign align);
    void setSecure(bool secure);
    void setEditable(bool editable);
    void setBackground(bool on);

    void setSize(double w, double h) override;

    // One listener per field; an empty one removes it.
    void setInputListener(TextInputListener listener) { listener_ = std::move(listener); }

    // Backend side: the user's input, already applied to the platform widget.
    void userInput(TextInputPhase phase, const std::string& text);

protected:
    void onRemoved() override;

private:
    void changed();
    bool multiline_;
    std::string text_;
    TextFieldLook look_;
    TextInputListener listener_;
};

// Creates a field (or a multi-line box) centred on (x, y) in `parent`
// (the stage's top layer when parent is nullptr).
std::shared_ptr<TextField> createTextField(display::Group* parent, double x, double y, double w, double h);
std::shared_ptr<TextField> createTextBox(display::Group* parent, double x, double y, double w, double h);

// The field that takes the keyboard; nullptr takes the focus away (and hides the keyboard).
void setKeyboardFocus(TextField* field);
TextField* keyboardFocus();

}  // namespace engine::native
