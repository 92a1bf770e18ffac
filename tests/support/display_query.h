#pragma once
// Lookups in the display tree for tests: a walk over a subtree, the texts and
// images in it, and where an object is on the screen.

#include <string>
#include <type_traits>
#include <vector>

#include "engine/display/display.h"

namespace testsupport {

// Calls fn with `object` and then with every object below it, parents first.
// A const object gives const objects to fn.
template <class Object, class Fn>
void walk(Object& object, const Fn& fn) {
    fn(object);
    if (!object.isGroup()) return;
    using Group = std::conditional_t<std::is_const_v<Object>, const engine::display::Group, engine::display::Group>;
    using Child = std::conditional_t<std::is_const_v<Object>, const engine::display::DisplayObject,
                                     engine::display::DisplayObject>;
    for (const auto& c : static_cast<Group&>(object).children()) {
        Child& child = *c;
        walk(child, fn);
    }
}

// Every text object below root (root included) showing exactly `text`.
inline std::vector<engine::display::Text*> findTexts(engine::display::DisplayObject& root, const std::string& text) {
    std::vector<engine::display::Text*> out;
    walk(root, [&](engine::display::DisplayObject& o) {
        if (auto* t = dynamic_cast<engine::display::Text*>(&o); t && t->text() == text) out.push_back(t);
    });
    return out;
}

inline engine::display::Text* findText(engine::display::DisplayObject& root, const std::string& text) {
    auto all = findTexts(root, text);
    return all.empty() ? nullptr : all.front();
}

// What every text object below root shows, in tree order.
inline std::vector<std::string> textsIn(const engine::display::DisplayObject& root) {
    std::vector<std::string> out;
    walk(root, [&](const engine::display::DisplayObject& o) {
        if (auto* t = dynamic_cast<const engine::display::Text*>(&o)) out.push_back(t->text());
    });
    return out;
}

inline std::vector<engine::display::Image*> findImages(engine::display::DisplayObject& root, const std::string& path) {
    std::vector<engine::display::Image*> out;
    walk(root, [&](engine::display::DisplayObject& o) {
        if (auto* i = dynamic_cast<engine::display::Image*>(&o); i && i->path() == path) out.push_back(i);
    });
    return out;
}

// The centre of an object in content coordinates.
inline engine::display::Point centreOf(const engine::display::DisplayObject& o) {
    auto b = o.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

}  // namespace testsupport
