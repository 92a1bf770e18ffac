/*
 * Switches between pages by sliding containers sideways and setting the visible flag of the listed
 * objects. Showing and hiding a page both go through InnerPage::place, and PageSet applies one or
 * the other to each of its pages. Handles are weak, so objects already removed are skipped.
 */
#include "qd/ui-func/innerpanel.h"

#include "engine/display/stage.h"

namespace qd::uifunc::innerpanel {

namespace display = engine::display;

namespace {
constexpr double kHiddenOffset = 1000;  // far enough right of any screen
}

std::vector<display::Handle> InnerPage::objects() const {
    std::vector<display::Handle> out;
    for (const auto& o : objects_) {
        if (auto p = o.lock()) out.push_back(std::move(p));
    }
    return out;
}

void InnerPage::add(const display::Handle& object) {
    if (object) objects_.emplace_back(object);
}

void InnerPage::show() { place(display::contentArea().centerX(), true); }

void InnerPage::hide() { place(display::contentArea().centerX() + kHiddenOffset, false); }

void InnerPage::place(double x, bool visible) {
    // The container and the objects are looked up separately, so listed objects still change
    // visibility after the container has gone.
    if (auto c = container_.lock()) c->x = x;
    for (const auto& o : objects_) {
        if (auto p = o.lock()) p->visible = visible;
    }
}

std::shared_ptr<InnerPage> PageSet::create(const std::shared_ptr<display::Group>& container, std::string name) {
    auto page = std::make_shared<InnerPage>(std::move(name), container);
    pages_.push_back(page);
    return page;
}

void PageSet::show(std::string_view name) {
    for (const auto& page : pages_) {
        if (page->name() == name) page->show();
        else page->hide();
    }
}

void PageSet::hide() {
    for (const auto& page : pages_) page->hide();
}

PageSet create() { return {}; }

}  // namespace qd::uifunc::innerpanel
